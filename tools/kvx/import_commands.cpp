/*
 * Reads customers or invoices from CSV text and adds them to a company's registers. The command
 * arguments choose the import, the whole input is read into memory, and the header row is turned
 * into a layout that says what each field of the later rows means. Customer rows are all checked
 * before the first is written, while invoice rows are checked and written one by one through the
 * invoice editor. In both, an empty reason text means that a row is accepted, and a filled one is
 * printed as its refusal. Without --partial one operation batch spans all the rows, so a single
 * refusal leaves the registers as they were.
 */
#include "kvx/import_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/ocr_reference.h"
#include "core/data/operation_log.h"
#include "core/data/own_store.h"
#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/contact_check.h"
#include "core/invoicing/customer_editing.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/invoicing/invoice_editing.h"
#include "core/platform/codepage.h"
#include "kvx/arguments.h"
#include "kvx/csv.h"
#include "kvx/payment_commands.h"

namespace kv::kvx {
namespace {

using data::DataSession;
using data::KundRec;

constexpr int kKeyIndex = 1;

// Compares byte by byte without regard to capitals, so a header may say "company" or "COMPANY".
// The cast to uint8_t is needed because std::tolower is undefined for negative values, which a
// plain char holding a UTF-8 byte can have.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

// The address is taken out as a whole, changed in one line and put back, so lines set by earlier
// columns are kept.
void SetAddressLine(KundRec& k, int line, std::string_view text) {
  data::TAdress a = k.adress();
  a.set_line(line, text);
  k.set_adress(a);
}

// A text column of the import.
struct TextColumn {
  const char* name;
  // The limit is counted after conversion to Windows-1252, where each character is one byte.
  // "Åkeri" counts as 5 here although it takes 6 bytes in the UTF-8 file.
  size_t capacity;
  // The program converts the field from the OEM code page on read when it
  // holds one of the OEM letters (address line 5 is left alone).
  bool converted_on_read;
  // Null for the contact columns, which fill `set_contact` instead. Each entry of the table below
  // has exactly one of the two, and AddRow calls the one that is there.
  void (*set)(KundRec&, std::string_view);
  // The contact columns, kept in the company's own store, with their check.
  void (*set_contact)(data::CustomerContact&, std::string_view) = nullptr;
  // Takes the Windows-1252 text and returns what is wrong with it, or the empty text. Null means
  // that the column has no check beyond length and characters.
  std::string (*check)(std::string_view) = nullptr;
};

// A column is known elsewhere by its index in this table: ImportLayout and CheckedRow both store
// it. Entries may be added at the end freely, but one placed before "Company" moves the index that
// kCompanyColumn must match.
const TextColumn kTextColumns[] = {
    {"KundNr", 8, true, [](KundRec& k, std::string_view t) { k.set_KundNr(t); }},
    {"Company", 30, true, [](KundRec& k, std::string_view t) { k.set_Company(t); }},
    {"adress1", 22, true, [](KundRec& k, std::string_view t) { SetAddressLine(k, 1, t); }},
    {"adress2", 22, true, [](KundRec& k, std::string_view t) { SetAddressLine(k, 2, t); }},
    {"adress3", 22, true, [](KundRec& k, std::string_view t) { SetAddressLine(k, 3, t); }},
    {"adress4", 22, true, [](KundRec& k, std::string_view t) { SetAddressLine(k, 4, t); }},
    {"adress5", 22, false, [](KundRec& k, std::string_view t) { SetAddressLine(k, 5, t); }},
    {"egetPg", 14, true, [](KundRec& k, std::string_view t) { k.set_egetPg(t); }},
    {"egetBG", 14, true, [](KundRec& k, std::string_view t) { k.set_egetBG(t); }},
    {"momsreg", 18, true, [](KundRec& k, std::string_view t) { k.set_momsreg(t); }},
    {"referens", 22, true, [](KundRec& k, std::string_view t) { k.set_referens(t); }},
    {"epost", 80, false, nullptr,
     [](data::CustomerContact& c, std::string_view t) { c.epost = std::string(t); },
     invoicing::EpostProblem},
    {"telefon", 30, false, nullptr,
     [](data::CustomerContact& c, std::string_view t) { c.telefon = std::string(t); },
     invoicing::TelefonProblem},
    {"orgnr", 11, false, nullptr,
     [](data::CustomerContact& c, std::string_view t) { c.orgnr = std::string(t); },
     invoicing::OrgnrProblem},
    {"peppol", 60, false, nullptr,
     [](data::CustomerContact& c, std::string_view t) { c.peppol = std::string(t); },
     invoicing::PeppolProblem},
};
// The index of "Company" in kTextColumns. ReadHeader uses it to demand the column and CheckRow to
// pick out the name for the duplicate check.
constexpr int kCompanyColumn = 1;

// Columns of the export that the import does not read.
const char* const kBookingColumns[] = {"kredit", "debet", "nfakturorb", "nfakturoro"};
constexpr const char* kPostColumn = "post";

// Converts strict UTF-8 to Windows-1252; false, with the reason, when the text
// is not UTF-8 or holds a character that the code page lacks.
bool ToCp1252(std::string_view in, std::string* out, std::string* why) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = uint8_t(in[i]);
    // The length follows from the lead byte, and 0 marks a byte that cannot start a character.
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form, and bytes above
    // 0xF4 because they would pass U+10FFFF.
    size_t len = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : (b & 0xF0) == 0xE0     ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    // The lead byte gives its low bits and each following byte adds six more. For "ö", the bytes
    // C3 B6, this starts at 0x03 and becomes (0x03 << 6) | 0x36 = 0xF6.
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    // A character cut off by the end of the text fails here, before the loop below could read past
    // the end.
    bool ok = len != 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      uint8_t c = uint8_t(in[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses values written with more bytes than they need, and the surrogate range. E0 80 80 has
    // the right bit pattern but gives 0, which is below 0x800, so it is not valid UTF-8.
    ok = ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
         !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      *why = "ogiltig UTF-8";
      return false;
    }
    int c = platform::UnicodeToCp1252(cp);
    // A negative value means that the code page has no such character. `out` then still holds the
    // part converted so far, so callers must look at the result before they use it.
    if (c < 0) {
      *why = "tecknet \"" + std::string(in.substr(i, len)) + "\" finns inte i Windows-1252";
      return false;
    }
    *out += char(c);
    i += len;
  }
  return true;
}

// The first character of `text` that the read conversion of old OEM text
// would change, as UTF-8; empty when the text reads back as it is.
std::string ReadsAsOemText(const std::string& text) {
  // The text is tried as a whole first, since that is how it will be read back. The loop then only
  // searches for a character to name in the message.
  if (data::LegacyTextToAnsi(text) == text) return {};
  for (char c : text) {
    std::string one(1, c);
    if (data::LegacyTextToAnsi(one) != one) return U(one);
  }
  // Reached when the whole text changes but no character does so alone. The result must not be
  // empty here, because the caller takes an empty text to mean that nothing changes.
  return "?";
}

// The columns of an import file: for each column of the header, the text
// column it fills (-1: a column that is not read).
struct ImportLayout {
  // Has one entry per header field in the same order, so entry i belongs to field i of every row.
  std::vector<int> text_column;
  bool has_booking = false;
};

// Fills the layout and stops at the first fault with a message. It needs no company files, so a
// wrong header is found before anything is opened.
bool ReadHeader(const CsvRecord& header, ImportLayout* layout, std::ostream& err) {
  if (!header.error.empty()) {
    err << "kvx import: rubrikraden är felaktig: " << header.error << "\n";
    return false;
  }
  std::map<int, bool> seen;
  for (const std::string& name : header.fields) {
    // -2 stands for a name not recognised, -1 for a known column that is not read, and 0 or more
    // for an index in kTextColumns. Only -2 is an error.
    int found = -2;
    for (int j = 0; j < int(std::size(kTextColumns)); ++j) {
      if (SameName(name, kTextColumns[j].name)) found = j;
    }
    if (SameName(name, kPostColumn)) found = -1;
    for (const char* booking : kBookingColumns) {
      if (SameName(name, booking)) {
        found = -1;
        layout->has_booking = true;
      }
    }
    if (found == -2) {
      err << "kvx import: okänd kolumn \"" << name << "\" i rubrikraden\n";
      return false;
    }
    // Two columns filling the same field would leave it open which one counts. Columns that are
    // not read may occur more than once, as they have no effect.
    if (found >= 0 && seen[found]) {
      err << "kvx import: kolumnen \"" << name << "\" finns två gånger i rubrikraden\n";
      return false;
    }
    if (found >= 0) seen[found] = true;
    layout->text_column.push_back(found);
  }
  // Looking up a missing key in the map inserts false, so a column that never appeared counts as
  // not seen.
  if (!seen[kCompanyColumn]) {
    err << "kvx import: rubrikraden saknar kolumnen \"Company\" (kundens namn)\n";
    return false;
  }
  return true;
}

// A row checked before anything is written: the texts of its columns, or
// the reason it is refused.
struct CheckedRow {
  // Pairs of an index in kTextColumns and the text for it, already in Windows-1252. They are
  // complete only when `why` is empty.
  std::vector<std::pair<int, std::string>> texts;
  // Empty while the row is accepted. A later failure fills it too: the customer limit in
  // ImportCustomers, or a refused write in AddAcceptedRows.
  std::string why;
};

// The first control character of a field (a byte below 32, or DEL) as
// "0xNN", or the empty text.
std::string ControlCharacter(std::string_view field) {
  for (char c : field) {
    // This works on the UTF-8 bytes directly, because every byte of a multi-byte character is 0x80
    // or higher and cannot be mistaken for a control character. Tabs and line breaks inside a
    // quoted field are caught as well.
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(uint8_t(c)));
      return hex;
    }
  }
  return {};
}

// Checks one row without writing: its fields, and its name against the
// names of the stored customers and of the rows accepted before it (`names`,
// in capitals, which receives its own).
CheckedRow CheckRow(const ImportLayout& layout, const CsvRecord& header, const CsvRecord& row,
                    std::set<std::string>* names) {
  CheckedRow checked;
  std::string& why = checked.why;
  if (!row.error.empty()) {
    why = "felaktig rad: " + row.error;
    if (row.last_line > row.line) {
      why += " (raderna " + std::to_string(row.line) + "-" + std::to_string(row.last_line) +
             " läses inte som data)";
    }
    return checked;
  }
  // The equal count is what allows the loops below to use the same index for the row, the header
  // and the layout.
  if (row.fields.size() != layout.text_column.size()) {
    why = std::to_string(row.fields.size()) + " fält, rubrikraden har " +
          std::to_string(layout.text_column.size());
    return checked;
  }
  // Every field is looked at, also those of columns that are not read, which the next loop skips.
  for (size_t i = 0; i < row.fields.size(); ++i) {
    std::string control = ControlCharacter(row.fields[i]);
    if (!control.empty()) {
      why = "kolumnen " + header.fields[i] + ": styrtecknet " + control + " är inte tillåtet";
      return checked;
    }
  }
  std::string name;
  std::vector<std::pair<int, std::string>>& texts = checked.texts;
  for (size_t i = 0; i < row.fields.size(); ++i) {
    int j = layout.text_column[i];
    if (j < 0) continue;
    const TextColumn& col = kTextColumns[j];
    std::string text, bad;
    if (!ToCp1252(row.fields[i], &text, &bad)) {
      why = "kolumnen " + std::string(col.name) + ": " + bad;
      return checked;
    }
    if (text.size() > col.capacity) {
      why = "kolumnen " + std::string(col.name) + ": " + std::to_string(text.size()) +
            " tecken, högst " + std::to_string(col.capacity) + " får plats";
      return checked;
    }
    if (col.converted_on_read) {
      std::string oem = ReadsAsOemText(text);
      if (!oem.empty()) {
        why = "kolumnen " + std::string(col.name) + ": tecknet \"" + oem +
              "\" kan inte lagras (texten skulle läsas som gammal DOS-text)";
        return checked;
      }
    }
    // The check runs for an empty field too, so it decides itself whether the column may be left
    // blank.
    if (col.check) {
      const std::string problem = col.check(text);
      if (!problem.empty()) {
        why = "kolumnen " + std::string(col.name) + ": " + U(problem);
        return checked;
      }
    }
    if (j == kCompanyColumn) name = text;
    texts.emplace_back(j, std::move(text));
  }

  // The customer dialog's check: the name, whatever its capitals, must not
  // be a stored customer's nor that of a row accepted before.
  const std::string key = invoicing::NameInCapitals(name);
  // Rows refused above have already returned, so their names do not block a later row with the
  // same name. With "Berg AB" accepted, a following "BERG ab" gives the same key and is refused.
  if (names->count(key)) {
    why = U(invoicing::DuplicateCustomerText(key));
  } else {
    names->insert(key);
  }
  return checked;
}

// Adds the customer of a checked row; returns the reason when the engine
// refused it, the empty text when it was added (`rec` holds its number).
std::string AddRow(DataSession& s, const CheckedRow& row, int32_t* rec) {
  // As the customer register adds a customer.
  data::PrepareNewKund(s);
  // Starts out empty, and columns that the file lacks leave it so. The record likewise keeps what
  // PrepareNewKund gave it in fields without a column.
  data::CustomerContact contact;
  for (const auto& [j, text] : row.texts) {
    if (kTextColumns[j].set) kTextColumns[j].set(s.kund(), text);
    if (kTextColumns[j].set_contact) kTextColumns[j].set_contact(contact, text);
  }
  // The shared message is emptied first, so that any text found in it after a failure belongs to
  // this row and not to an earlier one.
  common::MyMsg().Assign("");
  *rec = 0;
  // The customer and its contact fields are one operation.
  data::OperationBatch op(s);
  data::KundAdd(s, data::RecordEdit::kNew, *rec);
  // The order matters: the contact fields are stored under the record number that KundAdd gave, so
  // the add must have succeeded first, and the commit comes only after both writes.
  if (engine::IsamSucceeded() && data::PutCustomerContact(s.own_store(), *rec, contact) &&
      op.Commit()) {
    return {};
  }
  // A customer whose key could not be added was taken back whole.
  return common::MyMsg().size() > 0 ? U(common::MyMsg().str()) : EngineFailureText();
}

// Refused rows are counted by the input lines they took.
int LinesOf(const CsvRecord& r) {
  return r.last_line - r.line + 1;
}
std::string Where(const CsvRecord& r) {
  return "rad " + std::to_string(r.line) +
         (r.last_line > r.line ? "-" + std::to_string(r.last_line) : "");
}

// The import's writing: adds every accepted row (when `write`), reporting
// each row added or refused, and counts them.
void AddAcceptedRows(DataSession& s, std::vector<std::pair<CsvRecord, CheckedRow>>& rows,
                     bool write, std::ostream& report, int* added, int* refused) {
  // With `write` false nothing is stored and only refusals are reported. A failed write does not
  // end the loop: its reason is kept in the row and the rows after it are still tried.
  for (auto& [r, checked] : rows) {
    if (checked.why.empty() && write) {
      int32_t rec = 0;
      checked.why = AddRow(s, checked, &rec);
      if (checked.why.empty()) {
        ++*added;
        report << Where(r) << ": tillagd som kund nr " << rec << ": " << U(s.kund().Company())
               << "\n";
        continue;
      }
    }
    // Only accepted rows that were not to be written stop here. They get no line of their own, and
    // the caller's summary explains why they were not added.
    if (checked.why.empty()) continue;
    *refused += LinesOf(r);
    report << Where(r) << ": avvisad: " << checked.why << "\n";
  }
}

// --- Invoices -----------------------------------------------------------------

// The columns of an invoice import: those of the export, and the customer
// named by Company or KundNr.
struct InvoiceLayout {
  std::map<std::string, size_t> column;  // lower-cased name -> field index
  bool Has(const std::string& name) const { return column.count(Lower(name)) != 0; }
  static std::string Lower(std::string name) {
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    return name;
  }
};

// The names that an invoice header may use. Computed values such as totprice, totals and ocr are
// among them so that an exported file can be read, but InvoiceRow only compares them with its own
// results. The order has no meaning here.
std::vector<std::string> InvoiceImportColumns() {
  std::vector<std::string> columns = {"post", "fnr", "tDatum", "fDatum"};
  for (int k = 1; k <= invoicing::kItemLines; ++k) {
    for (const char* field : {"txt", "nn", "aprice", "totprice"}) {
      columns.push_back(field + std::to_string(k));
    }
  }
  for (const char* field : {"frakt", "faktavg", "cents", "insurance", "momsk", "totalx", "totals",
                            "kundrec", "betald", "ocr", "Company", "KundNr"}) {
    columns.push_back(field);
  }
  return columns;
}

bool ReadInvoiceHeader(const CsvRecord& header, InvoiceLayout* layout, std::ostream& err) {
  if (!header.error.empty()) {
    err << "kvx import: rubrikraden är felaktig: " << header.error << "\n";
    return false;
  }
  const std::vector<std::string> known = InvoiceImportColumns();
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    bool found = false;
    for (const std::string& k : known) found = found || SameName(name, k);
    if (!found) {
      err << "kvx import: okänd kolumn \"" << name << "\" i rubrikraden\n";
      return false;
    }
    // emplace reports false when the lower-cased name is already there, so "Fnr" and "fnr" count
    // as the same column. Because repeats are refused, the map has as many entries as the header
    // has fields, which InvoiceRow::Add relies on when it counts a row's fields.
    if (!layout->column.emplace(InvoiceLayout::Lower(name), i).second) {
      err << "kvx import: kolumnen \"" << name << "\" finns två gånger i rubrikraden\n";
      return false;
    }
  }
  if (!layout->Has("Company") && !layout->Has("KundNr") && !layout->Has("kundrec")) {
    err << "kvx import: rubrikraden saknar kunden: kolumnen \"Company\" (kundens namn), "
           "\"KundNr\" eller \"kundrec\"\n";
    return false;
  }
  return true;
}

// One row of an invoice import, added as the invoice dialog adds an invoice:
// returns the refusal, or the empty text when it was added (`rec`, the
// number in `fnr`).
class InvoiceRow {
 public:
  // The layout and the row are kept as references, so the object must not outlive them.
  // ImportInvoices makes a new one for each row and uses it at once.
  InvoiceRow(DataSession& s, const InvoiceLayout& layout, const CsvRecord& row, data::OcrMode ocr)
      : s_(s), layout_(layout), row_(row), ocr_(ocr) {}

  // The customer is found first, then the given fields go through the invoice editor, which
  // computes the rest. The results are compared with the computed columns of the file, and FaktAdd
  // stores the invoice last. The caller holds the operation batch and must not commit it when a
  // reason comes back.
  std::string Add(int32_t* rec, std::string* fnr) {
    if (!row_.error.empty()) return "felaktig rad: " + row_.error;
    if (row_.fields.size() != layout_.column.size()) {
      return std::to_string(row_.fields.size()) + " fält, rubrikraden har " +
             std::to_string(layout_.column.size());
    }
    for (const auto& [name, i] : layout_.column) {
      std::string control = ControlCharacter(row_.fields[i]);
      if (!control.empty())
        return "kolumnen " + name + ": styrtecknet " + control + " är inte tillåtet";
    }
    std::string why;
    const int32_t customer = Customer(&why);
    if (!why.empty()) return why;
    // A true result means that no new invoice can be started. The count of records in use tells
    // the two causes apart: the register is full, or no invoice number is free.
    if (data::PrepareNewFaktura(s_)) {
      return data::UsedRecs(s_.fakt_file()) > data::kMaxFakturaInUse
                 ? U(data::LimitText(data::kMaxFakturaInUse + 2))
                 : data::NoFreeInvoiceNumberText(U(s_.info().fmask()));
    }
    invoicing::InvoiceEditor ed(s_, true);
    ed.Open();
    invoicing::InvoiceFields& f = ed.fields();
    std::string text;
    // A column that is missing or empty leaves the value the editor opened with. Given also
    // returns false for text it cannot read, so `why` has to be looked at after each call.
    if (Given("fnr", &text, &why)) f.fakturanr = text;
    if (!why.empty()) return why;
    if (Given("tDatum", &text, &why)) {
      f.fakturadatum = text;
      if (!ed.DateLeft()) return "kolumnen tDatum: " + U(ed.refusal());
    }
    if (!why.empty()) return why;
    for (int k = 1; k <= invoicing::kItemLines; ++k) {
      const std::string n = std::to_string(k);
      // The line total is not among the cells to fill in. It follows from the others and is
      // compared further down.
      const struct {
        const char* name;
        int col;
      } cells[] = {{"txt", invoicing::kColText},
                   {"nn", invoicing::kColQuantity},
                   {"aprice", invoicing::kColPrice}};
      for (const auto& cell : cells) {
        if (!Given(cell.name + n, &text, &why)) {
          if (!why.empty()) return why;
          continue;
        }
        if (cell.col == invoicing::kColText && text.size() > size_t(kLineTextLength)) {
          return "kolumnen txt" + n + ": " + std::to_string(text.size()) + " tecken, högst " +
                 std::to_string(kLineTextLength) + " får plats";
        }
        // The editor is asked about the text before it is put in the cell, so a refused text never
        // reaches the invoice.
        const std::string refused = ed.CellRefusal(k, cell.col, text);
        if (!refused.empty()) return "kolumnen " + std::string(cell.name) + n + ": " + U(refused);
        if (ed.SetCell(k, cell.col, text) == invoicing::InvoiceEditor::Edit::kTooLarge) {
          return "kolumnen " + std::string(cell.name) + n + ": " +
                 U(invoicing::kAmountTooLargeText);
        }
      }
    }
    using Field = invoicing::InvoiceEditor::Field;
    const struct {
      const char* name;
      std::string* text;
      Field field;
    } typed[] = {{"frakt", &f.frakt, Field::kFrakt},
                 {"faktavg", &f.faktavg, Field::kFaktavg},
                 {"insurance", &f.forsakr, Field::kForsakr}};
    for (const auto& t : typed) {
      if (Given(t.name, &text, &why)) *t.text = text;
      if (!why.empty()) return why;
    }
    // A second loop, so that all three texts are in place before the first amount is handled. It
    // also runs for columns that the file leaves out, on the text the editor already had.
    for (const auto& t : typed) {
      if (ed.AmountLeft(t.field) == invoicing::InvoiceEditor::Edit::kNotANumber) {
        return "kolumnen " + std::string(t.name) + ": " + U(ed.refusal());
      }
    }
    if (Given("betald", &text, &why)) {
      if (text != "0" && text != "1")
        return "kolumnen betald: \"" + text + "\" är varken 0 eller 1";
      ed.PaidClicked(text == "1");
    }
    if (!why.empty()) return why;
    data::KundRec named;
    // The editor takes the customer by name, while the row may have named it by number or record.
    // The name is therefore read from the record that was found.
    data::GetRec(s_.kund_file(), customer, named);
    engine::IsamClearStatus();
    if (ed.Accept(named.Company()) != invoicing::InvoiceEditor::Ok::kAccepted) {
      return U(ed.refusal());
    }
    // Accept was given only a name, which two customers may share. If it settled on another record
    // than the one the row asked for, the invoice would go to the wrong customer, so the row is
    // refused.
    if (s_.faktura().kundrec() != customer) {
      return "kunden \"" + U(named.Company()) + "\" finns två gånger i kundfilen";
    }
    // The values the dialog computed against those given.
    const data::FakturaRec& inv = s_.faktura();
    // From here on the file's computed columns act as a check. One that is missing or empty is
    // passed over, and a given value that differs refuses the row before it is stored.
    for (int k = 1; k <= invoicing::kItemLines; ++k) {
      why = SameAmount("totprice" + std::to_string(k), inv.fsum(k).totprice());
      if (!why.empty()) return why;
    }
    const struct {
      const char* name;
      double value;
    } sums[] = {{"cents", inv.cents()},
                {"momsk", inv.momsk()},
                {"totalx", inv.totalx()},
                {"totals", inv.totals()}};
    for (const auto& sum : sums) {
      why = SameAmount(sum.name, sum.value);
      if (!why.empty()) return why;
    }
    why = SameText("fDatum", inv.fDatum());
    if (why.empty()) why = SameText("kundrec", std::to_string(inv.kundrec()));
    if (why.empty()) why = SameText("ocr", data::OcrReference(inv.fnr(), ocr_));
    if (!why.empty()) return why;
    *fnr = inv.fnr();
    // The register operation of the invoice dialog's OK.
    *rec = 0;
    common::MyMsg().Assign("");
    data::FaktAdd(s_, data::RecordEdit::kNew, *rec);
    if (!engine::IsamSucceeded()) {
      return common::MyMsg().size() > 0 ? U(common::MyMsg().str()) : EngineFailureText();
    }
    // The record number is known only after the add, so this comparison comes last. A mismatch
    // refuses a row that has already been written, and it is the uncommitted batch of the caller
    // that keeps it from staying.
    return SameText("post", std::to_string(*rec));
  }

 private:
  // Counted in Windows-1252 characters, like the capacities of the customer columns.
  static constexpr int kLineTextLength = 30;

  // The field of column `name` in Windows-1252, when the row has it and it
  // is not empty; `why` says what is wrong with one that cannot be read.
  bool Given(const std::string& name, std::string* text, std::string* why) {
    // False has three causes: no such column, an empty field, or text that cannot be converted.
    // Only the last one sets `why`, which is how callers tell a fault from a value that was not
    // given.
    auto at = layout_.column.find(InvoiceLayout::Lower(name));
    if (at == layout_.column.end()) return false;
    const std::string& field = row_.fields[at->second];
    if (field.empty()) return false;
    std::string bad;
    if (!ToCp1252(field, text, &bad)) {
      *why = "kolumnen " + name + ": " + bad;
      return false;
    }
    return true;
  }
  std::string Refusal(const std::string& name, const std::string& given,
                      const std::string& computed) {
    return "kolumnen " + name + ": angivet " + given + ", beräknat " + computed;
  }
  // The comparison is exact, so a kundrec given as "007" does not match the computed "7". An
  // unreadable field returns its own reason.
  std::string SameText(const std::string& name, const std::string& computed) {
    std::string text, why;
    if (!Given(name, &text, &why)) return why;
    if (text == computed) return {};
    return Refusal(name, U(text), U(computed));
  }
  std::string SameAmount(const std::string& name, double computed) {
    std::string text, why;
    if (!Given(name, &text, &why)) return why;
    const std::string shown = common::FormatAmount(computed, 0);
    const std::optional<double> typed = invoicing::ReadAmountText(text);
    if (!typed) return "kolumnen " + name + ": " + U(invoicing::NotAnAmountText(name, text));
    // The amounts are compared as numbers through OreOf and not as text, so the same amount
    // written in another way is accepted.
    if (invoicing::OreOf(*typed) == invoicing::OreOf(computed)) return {};
    // A tiny negative value is formatted as "-0.00", and the message shows it without the sign.
    return Refusal(name, U(text), shown == "-0.00" ? "0.00" : shown);
  }

  // The record of the customer the row names: by Company (any capitals), by
  // KundNr, or by kundrec; 0 with `why` when there is none.
  int32_t Customer(std::string* why) {
    // All three columns are read first, so unreadable text in any of them refuses the row even
    // when another one would decide. Company goes before KundNr, and kundrec is used for the
    // search only when both are empty. A kundrec given beside them is compared later, in Add.
    std::string name, number, recno;
    const bool by_name = Given("Company", &name, why);
    if (!why->empty()) return 0;
    const bool by_number = Given("KundNr", &number, why);
    if (!why->empty()) return 0;
    const bool by_rec = Given("kundrec", &recno, why);
    if (!why->empty()) return 0;
    if (!by_name && !by_number && !by_rec) {
      *why = "kunden saknas: ange Company, KundNr eller kundrec";
      return 0;
    }
    int32_t found = 0;
    // Record 0 is not a customer, so a file length of 5 means the records 1 to 4.
    const int32_t n = data::FileLen(s_.kund_file()) - 1;
    if (by_name || by_number) {
      const std::string wanted = invoicing::NameInCapitals(name);
      for (int32_t r = 1; r <= n; ++r) {
        data::KundRec k;
        data::GetRec(s_.kund_file(), r, k);
        if (!engine::IsamSucceeded()) {
          *why = "kundfilen kan inte läsas: " + EngineFailureText();
          // The failed status is cleared after its text has been taken, so that it does not linger
          // into the next row.
          engine::IsamClearStatus();
          return 0;
        }
        // Records not in use are still in the file and could hold an old name, so they must not
        // match.
        if (k.DataStatus() != 0) continue;
        const bool match =
            by_name ? invoicing::NameInCapitals(k.Company()) == wanted : k.KundNr() == number;
        if (!match) continue;
        // The search goes on after a match to find out whether there is a second one. An ambiguous
        // name or number is refused rather than given to the first customer found.
        if (found != 0) {
          *why = by_name ? "kunden \"" + U(name) + "\" finns två gånger i kundfilen"
                         : "kundnumret \"" + U(number) + "\" finns hos flera kunder";
          return 0;
        }
        found = r;
      }
      if (found == 0) {
        *why = by_name ? "kunden \"" + U(name) + "\" finns inte i kundregistret"
                       : "ingen kund har kundnumret \"" + U(number) + "\"";
        return 0;
      }
      return found;
    }
    char* end = nullptr;
    const long r = std::strtol(recno.c_str(), &end, 10);
    data::KundRec k;
    // The whole field must be a number: for "12a" `end` stops at the "a". The range is tested
    // before the record is read, so a number outside the file is never asked for.
    if (*end == '\0' && r >= 1 && r <= n) {
      data::GetRec(s_.kund_file(), int32_t(r), k);
      if (engine::IsamSucceeded() && k.DataStatus() == 0) found = int32_t(r);
    }
    engine::IsamClearStatus();
    if (found == 0) *why = "kolumnen kundrec: ingen kund har post " + U(recno);
    return found;
  }

  DataSession& s_;
  const InvoiceLayout& layout_;
  const CsvRecord& row_;
  data::OcrMode ocr_;
};

// The header row of an import file; false after a message.
bool HeaderRow(CsvReader& reader, CsvRecord* header, std::ostream& err) {
  if (reader.Next(header)) return true;
  err << "kvx import: filen är tom (rubrikraden saknas)\n";
  return false;
}

}  // namespace

// Checks every row, compares the accepted ones with the room left, and only then writes. The exit
// status is kExitFailed when the import could not be carried out or the files not closed, and
// kExitRowsRefused when at least one row was refused.
int ImportCustomers(std::string_view csv_text, const std::string& dir, int company,
                    std::ostream& report, std::ostream& err, bool partial) {
  CsvReader reader(csv_text);
  CsvRecord header;
  if (!HeaderRow(reader, &header, err)) return kExitFailed;
  ImportLayout layout;
  if (!ReadHeader(header, &layout, err)) return kExitFailed;

  CompanyFiles files;
  if (!files.Open(dir, company, err)) return kExitFailed;
  if (layout.has_booking) {
    report << "Obs: kolumnerna kredit, debet, nfakturorb och nfakturoro läses inte in; de är "
              "summor av kundens bokförda fakturor, och en ny kund har inga.\n";
  }
  // Every row is checked before the first write.
  std::vector<std::pair<CsvRecord, CheckedRow>> rows;
  std::set<std::string> names;
  // The set starts with the names already stored, and CheckRow adds those of accepted rows, so one
  // lookup covers both kinds of duplicate.
  if (!invoicing::CustomerNamesInCapitals(files.s().kund_file(), 0, &names)) {
    err << "kvx import: kundfilen kan inte läsas: " << EngineFailureText() << "\n";
    files.Close(nullptr);
    return kExitFailed;
  }
  int refused_rows = 0;
  CsvRecord row;
  while (reader.Next(&row)) {
    CheckedRow checked = CheckRow(layout, header, row, &names);
    // This counts rows and decides whether anything is written, while `refused` below counts input
    // lines for the summary. A refused row over three lines adds 1 here and 3 there.
    if (!checked.why.empty()) ++refused_rows;
    rows.emplace_back(row, std::move(checked));
  }
  // The customer limit, counted before anything is written: all or nothing
  // holds for it too.
  int accepted = 0;
  for (const auto& [r, checked] : rows) accepted += checked.why.empty() ? 1 : 0;
  // With three places left this is 3, and a register already at or over its limit gives 0 rather
  // than a negative number. With --partial the comparison below is skipped and each row is tried
  // in turn.
  const int room =
      std::max(0, int(data::kMaxKundInUse + 1 - data::UsedRecs(files.s().kund_file())));
  bool over_limit = false;
  if (accepted > room && !partial) {
    over_limit = true;
    const std::string why = "kundregistret rymmer " + std::to_string(room) +
                            " kunder till (högst " + std::to_string(data::kMaxKundInUse + 1) +
                            "), filen har " + std::to_string(accepted) + " godkända rader";
    // Every row that was still accepted gets the same reason, so that the report shows it as
    // refused. Adding them to `refused_rows` then makes sure that the branch without writing is
    // taken.
    for (auto& [r, checked] : rows) {
      if (checked.why.empty()) checked.why = why;
    }
    refused_rows += accepted;
  }
  int added = 0, refused = 0;
  bool taken_back = false;
  // `partial` is passed on as the `write` argument: with it the good rows are stored, and without
  // it this branch is reached only because rows were refused, so the call just reports them.
  if (partial || refused_rows > 0) {
    // Each row its own operation (or, with rows refused, nothing written).
    AddAcceptedRows(files.s(), rows, partial, report, &added, &refused);
  } else {
    // All or nothing: every row in one logged operation, which a failed
    // write or a kill undoes whole (core/data/operation_log.h).
    std::ostringstream rows_report;
    data::OperationBatch batch(files.s());
    // The lines go to a separate text first, because "tillagd" holds true only once the whole
    // batch is committed. On failure that text is dropped.
    AddAcceptedRows(files.s(), rows, true, rows_report, &added, &refused);
    std::string why;
    if (refused == 0 && !batch.Commit()) why = EngineFailureText();
    if (refused == 0 && why.empty()) {
      report << rows_report.str();
    } else {
      batch.RollBack();
      taken_back = true;
      added = 0;
      // Only the rows that failed are listed. Those added before the roll-back get no line, as
      // they are no longer in the register.
      for (const auto& [r, checked] : rows) {
        if (!checked.why.empty()) report << Where(r) << ": avvisad: " << checked.why << "\n";
      }
      if (!why.empty()) report << "Importen kunde inte avslutas: " << why << "\n";
      // A failed commit can happen with no row refused. The count is raised to 1 so that the exit
      // status still tells of the failure.
      refused = std::max(refused, 1);
    }
  }
  report << added << (added == 1 ? " kund tillagd, " : " kunder tillagda, ") << refused
         << (refused == 1 ? " rad avvisad\n" : " rader avvisade\n");
  if (taken_back) {
    report << "Inget lades till: en skrivning misslyckades, och de rader som redan lagts till "
              "togs bort igen. Kör importen på nytt när felet är åtgärdat.\n";
  } else if (over_limit) {
    report << "Inget lades till: raderna ryms inte i kundregistret. Lägg till högst " << room
           << " kunder, eller de som ryms med --partial.\n";
  } else if (!partial && refused_rows > 0) {
    report << "Inget lades till, eftersom rader avvisades. Rätta filen, eller lägg till de "
              "godkända raderna med --partial.\n";
  }
  // A failure to close outranks the row results, so the status can be kExitFailed although the
  // summary has already been printed.
  if (!files.Close(&err)) return kExitFailed;
  return refused ? kExitRowsRefused : kExitOk;
}

// Each row is added as soon as it has been read, so a later row meets the register with the
// earlier invoices in it. A refusal does not stop the reading, and one run reports the faults of
// all rows.
int ImportInvoices(std::string_view csv_text, const std::string& dir, int company, int year,
                   std::ostream& report, std::ostream& err, bool partial) {
  CsvReader reader(csv_text);
  CsvRecord header;
  if (!HeaderRow(reader, &header, err)) return kExitFailed;
  InvoiceLayout layout;
  if (!ReadInvoiceHeader(header, &layout, err)) return kExitFailed;
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err, true)) return kExitFailed;
  DataSession& s = files.s();
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  // The OCR mode is needed only to compute the reference that a given `ocr` column is compared
  // with.
  const data::OcrMode ocr = data::ReadPaymentOptions(ini, company, s.info()).ocr;

  std::ostringstream added_lines;
  int added = 0, refused = 0;
  bool undone = false;
  {
    // Without --partial every row is one logged operation with the others,
    // taken back whole when any row is refused (core/data/operation_log.h).
    std::optional<data::OperationBatch> batch;
    // The batch lives in this inner block so that it is gone before the files are closed below.
    if (!partial) batch.emplace(s);
    CsvRecord row;
    while (reader.Next(&row)) {
      std::optional<data::OperationBatch> own;
      // With --partial each row has its own batch, which ends with the loop turn. It is committed
      // only when the row gave no reason, so one bad row does not affect the others.
      if (partial) own.emplace(s);
      int32_t rec = 0;
      std::string fnr;
      std::string why = InvoiceRow(s, layout, row, ocr).Add(&rec, &fnr);
      if (why.empty() && own && !own->Commit()) why = EngineFailureText();
      if (why.empty()) {
        ++added;
        // Kept back until the outcome is known. The refusals are printed at once, so in the report
        // they come before the added rows, whatever their order in the file.
        added_lines << Where(row) << ": tillagd som faktura " << U(fnr) << " (post " << rec
                    << ")\n";
      } else {
        refused += LinesOf(row);
        report << Where(row) << ": avvisad: " << why << "\n";
      }
    }
    if (batch) {
      std::string why;
      if (refused == 0 && !batch->Commit()) why = EngineFailureText();
      if (refused > 0 || !why.empty()) {
        batch->RollBack();
        // Must be set before `added` is cleared, since it records whether there was anything to
        // take back for the closing message.
        undone = added > 0;
        added = 0;
        if (!why.empty()) {
          report << "Importen kunde inte avslutas: " << why << "\n";
          refused = std::max(refused, 1);
        }
      }
    }
  }
  if (added > 0) report << added_lines.str();
  report << added << (added == 1 ? " faktura tillagd, " : " fakturor tillagda, ") << refused
         << (refused == 1 ? " rad avvisad\n" : " rader avvisade\n");
  if (!partial && refused > 0) {
    report << "Inget lades till" << (undone ? " (de rader som lagts till togs bort igen)" : "")
           << ", eftersom rader avvisades. Rätta filen, eller lägg till de godkända raderna med "
              "--partial.\n";
  }
  if (!files.Close(&err)) return kExitFailed;
  return refused ? kExitRowsRefused : kExitOk;
}

int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "import";
  // The payments import gets all the arguments unchanged, before --partial is looked for or the
  // options are parsed here.
  if (!args.empty() && args[0] == "payments") return RunImportPayments(args, out, err);
  if (args.empty() || (args[0] != "customers" && args[0] != "invoices")) {
    err << "kvx import: ange customers, invoices eller payments (se kvx --help)\n";
    return kExitFailed;
  }
  const bool invoices = args[0] == "invoices";
  // --partial is the one flag without a value.
  std::vector<std::string> rest;
  bool partial = false;
  // The flag is taken out wherever it stands, because the option lists given to ParseArguments
  // hold only options that take a value.
  for (const std::string& a : args) {
    if (a == "--partial") {
      partial = true;
    } else {
      rest.push_back(a);
    }
  }
  Arguments parsed;
  const std::vector<std::string> options = invoices
                                               ? std::vector<std::string>{"--company", "--year"}
                                               : std::vector<std::string>{"--company"};
  // Parsing starts at 1 to pass over the word customers or invoices, which is still first in
  // `rest`. --year is an accepted option only for invoices.
  if (!ParseArguments(rest, 1, options, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 2) {
    err << "kvx import: ange en CSV-fil och en datamapp (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  // The 0 only makes the test below pass for customers, whose import takes no year.
  std::optional<int> year = 0;
  if (invoices) year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitFailed;

  const std::string& path = parsed.positional[0];
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    // Opened as binary so that the bytes and line ends reach the CSV reader as they are in the
    // file, also on Windows.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      err << "kvx import: \"" << path << "\" kan inte läsas\n";
      return kExitFailed;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
      err << "kvx import: \"" << path << "\" kan inte läsas\n";
      return kExitFailed;
    }
  }
  if (invoices)
    return ImportInvoices(text, parsed.positional[1], *company, *year, out, err, partial);
  return ImportCustomers(text, parsed.positional[1], *company, out, err, partial);
}

}  // namespace kv::kvx
