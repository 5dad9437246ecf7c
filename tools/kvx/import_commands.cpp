#include "kvx/import_commands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/customer_editing.h"
#include "core/platform/codepage.h"
#include "kvx/arguments.h"
#include "kvx/csv.h"
#include "kvx/payment_commands.h"

namespace kv::kvx {
namespace {

using data::DataSession;
using data::KundRec;

constexpr int kKeyIndex = 1;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

void SetAddressLine(KundRec& k, int line, std::string_view text) {
  data::TAdress a = k.adress();
  a.set_line(line, text);
  k.set_adress(a);
}

// A text column of the import.
struct TextColumn {
  const char* name;
  size_t capacity;
  // The program converts the field from the OEM code page on read when it
  // holds one of the OEM letters (address line 5 is left alone).
  bool converted_on_read;
  void (*set)(KundRec&, std::string_view);
};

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
};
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
    size_t len = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : (b & 0xF0) == 0xE0     ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len != 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      uint8_t c = uint8_t(in[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    ok = ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
         !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      *why = "ogiltig UTF-8";
      return false;
    }
    int c = platform::UnicodeToCp1252(cp);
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
  if (data::LegacyTextToAnsi(text) == text) return {};
  for (char c : text) {
    std::string one(1, c);
    if (data::LegacyTextToAnsi(one) != one) return U(one);
  }
  return "?";
}

// The columns of an import file: for each column of the header, the text
// column it fills (-1: a column that is not read).
struct ImportLayout {
  std::vector<int> text_column;
  bool has_booking = false;
};

bool ReadHeader(const CsvRecord& header, ImportLayout* layout, std::ostream& err) {
  if (!header.error.empty()) {
    err << "kvx import: rubrikraden är felaktig: " << header.error << "\n";
    return false;
  }
  std::map<int, bool> seen;
  for (const std::string& name : header.fields) {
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
    if (found >= 0 && seen[found]) {
      err << "kvx import: kolumnen \"" << name << "\" finns två gånger i rubrikraden\n";
      return false;
    }
    if (found >= 0) seen[found] = true;
    layout->text_column.push_back(found);
  }
  if (!seen[kCompanyColumn]) {
    err << "kvx import: rubrikraden saknar kolumnen \"Company\" (kundens namn)\n";
    return false;
  }
  return true;
}

// A row checked before anything is written: the texts of its columns, or
// the reason it is refused.
struct CheckedRow {
  std::vector<std::pair<int, std::string>> texts;
  std::string why;
};

// The first control character of a field (a byte below 32, or DEL) as
// "0xNN", or the empty text.
std::string ControlCharacter(std::string_view field) {
  for (char c : field) {
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(uint8_t(c)));
      return hex;
    }
  }
  return {};
}

// Checks one row without writing: its fields, and its name against the
// stored keys and the names of the rows accepted before it (`names`, which
// receives its own).
CheckedRow CheckRow(DataSession& s, const ImportLayout& layout, const CsvRecord& header,
                    const CsvRecord& row, std::set<std::string>* names) {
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
  if (row.fields.size() != layout.text_column.size()) {
    why = std::to_string(row.fields.size()) + " fält, rubrikraden har " +
          std::to_string(layout.text_column.size());
    return checked;
  }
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
    if (j == kCompanyColumn) name = text;
    texts.emplace_back(j, std::move(text));
  }

  // The customer dialog's check: the name upper-cased must not be a key,
  // neither stored nor of a row accepted before.
  std::string upper = common::UpCaseText(name).substr(0, size_t(data::kKundKeyLength));
  int32_t found = 0;
  data::FindKey(s.kund_file(), kKeyIndex, found, upper);
  if (engine::IsamSucceeded() || names->count(upper)) {
    why = U(invoicing::DuplicateCustomerText(upper));
  } else if (engine::IsamError() != engine::err::kFindKeyNotFound) {
    why = "kundfilens index kan inte läsas: " + EngineFailureText();
  } else {
    names->insert(name.substr(0, size_t(data::kKundKeyLength)));
  }
  engine::IsamClearStatus();
  return checked;
}

// Adds the customer of a checked row; returns the reason when the engine
// refused it, the empty text when it was added (`rec` holds its number).
std::string AddRow(DataSession& s, const CheckedRow& row, int32_t* rec) {
  // As the customer register adds a customer.
  data::PrepareNewKund(s);
  for (const auto& [j, text] : row.texts) kTextColumns[j].set(s.kund(), text);
  common::MyMsg().Assign("");
  *rec = 0;
  data::KundAdd(s, data::RecordEdit::kNew, *rec);
  if (engine::IsamSucceeded()) return {};
  // A customer whose key could not be added was taken back whole.
  return common::MyMsg().size() > 0 ? U(common::MyMsg().str()) : EngineFailureText();
}

}  // namespace

int ImportCustomers(std::string_view csv_text, const std::string& dir, int company,
                    std::ostream& report, std::ostream& err, bool partial) {
  CsvReader reader(csv_text);
  CsvRecord header;
  if (!reader.Next(&header)) {
    err << "kvx import: filen är tom (rubrikraden saknas)\n";
    return kExitFailed;
  }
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
  int refused_rows = 0;
  CsvRecord row;
  while (reader.Next(&row)) {
    CheckedRow checked = CheckRow(files.s(), layout, header, row, &names);
    if (!checked.why.empty()) ++refused_rows;
    rows.emplace_back(row, std::move(checked));
  }
  // Refused rows are counted by the input lines they took.
  auto lines_of = [](const CsvRecord& r) { return r.last_line - r.line + 1; };
  auto where = [](const CsvRecord& r) {
    return "rad " + std::to_string(r.line) +
           (r.last_line > r.line ? "-" + std::to_string(r.last_line) : "");
  };
  int added = 0, refused = 0;
  for (auto& [r, checked] : rows) {
    if (checked.why.empty() && (partial || refused_rows == 0)) {
      int32_t rec = 0;
      checked.why = AddRow(files.s(), checked, &rec);
      if (checked.why.empty()) {
        ++added;
        report << where(r) << ": tillagd som kund nr " << rec << ": "
               << U(files.s().kund().Company()) << "\n";
        continue;
      }
    }
    if (checked.why.empty()) continue;
    refused += lines_of(r);
    report << where(r) << ": avvisad: " << checked.why << "\n";
  }
  report << added << (added == 1 ? " kund tillagd, " : " kunder tillagda, ") << refused
         << (refused == 1 ? " rad avvisad\n" : " rader avvisade\n");
  if (!partial && refused_rows > 0) {
    report << "Inget lades till, eftersom rader avvisades. Rätta filen, eller lägg till de "
              "godkända raderna med --partial.\n";
  }
  if (!files.Close(&err)) return kExitFailed;
  return refused ? kExitRowsRefused : kExitOk;
}

int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "import";
  if (!args.empty() && args[0] == "payments") return RunImportPayments(args, out, err);
  if (args.empty() || args[0] != "customers") {
    err << "kvx import: ange customers eller payments (se kvx --help)\n";
    return kExitFailed;
  }
  // --partial is the one flag without a value.
  std::vector<std::string> rest;
  bool partial = false;
  for (const std::string& a : args) {
    if (a == "--partial") {
      partial = true;
    } else {
      rest.push_back(a);
    }
  }
  Arguments parsed;
  if (!ParseArguments(rest, 1, {"--company"}, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 2) {
    err << "kvx import: ange en CSV-fil och en datamapp (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;

  const std::string& path = parsed.positional[0];
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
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
  return ImportCustomers(text, parsed.positional[1], *company, out, err, partial);
}

}  // namespace kv::kvx
