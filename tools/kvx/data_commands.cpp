#include "kvx/data_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/file_maintenance.h"
#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/engine/fileblock.h"
#include "core/engine/status.h"
#include "core/invoicing/overdue.h"
#include "core/invoicing/sie_export.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/settings/settings_store.h"
#include "kvx/arguments.h"
#include "kvx/csv.h"

namespace kv::kvx {
namespace {

using data::DataSession;
using data::FakturaRec;
using data::KundRec;

constexpr int kKeyIndex = 1;
constexpr int kLineSlots = 13;  // item lines 1..13 of an invoice

// --- Texts ---------------------------------------------------------------------

std::string U(std::string_view cp1252) {
  return platform::Cp1252ToUtf8(cp1252);
}
std::string Int(int64_t v) {
  return std::to_string(v);
}
// Two decimals and a point; a value that rounds to zero has no sign.
std::string Amount(double v) {
  std::string text = common::FormatAmount(v, 0);
  return text == "-0.00" ? "0.00" : text;
}

std::string EngineFailure() {
  return EngineFailureText();
}

// The failed open was the engine's sharing failure: another program holds
// the files open.
bool HeldElsewhere() {
  return !engine::IsamSucceeded() &&
         uint32_t(engine::IsamDosError()) == platform::winerr::kSharingViolation;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

// --- An interrupted index rebuild --------------------------------------------------

// Restores an interrupted index rebuild in the session's data directory with
// the program's own code, as its start does, and says so on `err`. False,
// after a message, when files of the rebuild are left: the company's files
// under their own names may then be half built and are not to be opened.
bool RestoreRebuild(DataSession& s, const std::string& dir, std::ostream& err) {
  common::MyMsg().Assign("");
  data::RestoreInterruptedRebuild(s);
  if (common::MyMsg().size() > 0) err << "kvx: " << U(common::MyMsg().str()) << "\n";
  if (!data::InterruptedRebuildRemains(s)) return true;
  err << "kvx: i datamappen \"" << dir
      << "\" finns filer från ett avbrutet indexbygge (filetmp.*) som inte kunde återställas. "
         "Inget har skrivits. Starta kund- och fakturaregistret med datamappen, eller "
         "kontakta supporten innan filerna ändras.\n";
  return false;
}

// --- The company's files -----------------------------------------------------------

}  // namespace

CompanyFiles::~CompanyFiles() {
  Close(nullptr);
  if (cwd_ >= 0) {
    if (::fchdir(cwd_) != 0) std::perror("kvx");
    ::close(cwd_);
  }
}

bool CompanyFiles::DataFileExists(const std::string& name) {
  return platform::CurrentEnv()->FileExists(engine::NamesOf(session_.PathOf(name)).data);
}

bool CompanyFiles::Held(std::ostream& err, const std::string& name) {
  err << "kvx: " << U(name) << " i \"" << dir_
      << "\" används av ett annat program (kund- och fakturaregistret har troligen företag "
      << company_ << " öppet). Stäng företaget där, eller programmet, och försök igen.\n";
  return false;
}

bool CompanyFiles::Open(const std::string& dir, int company, std::ostream& err) {
  dir_ = dir;
  company_ = company;
  std::string dir_cp = platform::Utf8ToCp1252(dir);
  if (platform::Cp1252ToUtf8(dir_cp) != dir) {
    // A path that the data files' code page cannot hold is used as it is
    // given: the command works in it as its working directory, and the
    // files' names (plain ASCII) are relative to it.
    cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cwd_ < 0 || ::chdir(dir.c_str()) != 0) {
      err << "kvx: datamappen \"" << dir << "\" finns inte\n";
      return false;
    }
    dir_cp = ".";
  }
  if (!platform::CurrentEnv()->DirectoryExists(dir_cp)) {
    err << "kvx: datamappen \"" << dir << "\" finns inte\n";
    return false;
  }
  settings_.saved_dir = dir_cp;
  settings_.saved = 0;
  session_.DataInit();
  started_ = true;
  if (!session_.engine_started()) {
    err << "kvx: lagringsmotorn kan inte startas: " << EngineFailure() << "\n";
    return false;
  }
  if (!RestoreRebuild(session_, dir, err)) return false;
  data::DataState& st = session_.state();
  session_.OpenInfoBase();
  if (!st.infoBaseOk) {
    if (HeldElsewhere()) return Held(err, data::kInfoFileName);
    if (!DataFileExists(data::kInfoFileName)) {
      err << "kvx: \"" << dir << "\" är ingen datamapp (informationsfilen " << data::kInfoFileName
          << " saknas)\n";
    } else {
      err << "kvx: informationsfilen " << data::kInfoFileName
          << " kan inte öppnas: " << EngineFailure() << "\n";
    }
    return false;
  }
  int32_t nr = company;
  bool exists = false, file_end = false;
  session_.InfoSelect(data::RcRtn, "", nr, exists, file_end);
  if (!exists) {
    err << "kvx: företag " << company << (file_end ? " finns inte" : " är raderat")
        << " i datamappen \"" << dir << "\"\n";
    return false;
  }
  session_.OpenKundFile();
  if (!st.kundOpen) {
    std::string name = data::KundFileName(company);
    if (HeldElsewhere()) return Held(err, name);
    err << "kvx: kundfilen " << name << " kan inte öppnas: " << EngineFailure() << "\n";
    return false;
  }
  return true;
}

bool CompanyFiles::OpenYear(int year, std::ostream& err) {
  data::DataState& st = session_.state();
  if (st.faktOpen && session_.info().bokfval() == year) return true;
  session_.CloseFaktFile();
  std::string name = data::FaktFileName(year, company_);
  // Checked first, so that no file of a year without invoices is made.
  if (!DataFileExists(name)) {
    err << "kvx: företag " << company_ << " har inga fakturor för år " << year << " (" << name
        << " finns inte)\n";
    return false;
  }
  session_.info().set_bokfval(int16_t(year));
  session_.OpenFaktFile(false);
  if (!st.faktOpen) {
    if (HeldElsewhere()) return Held(err, name);
    err << "kvx: fakturafilen " << name << " kan inte öppnas: " << EngineFailure() << "\n";
    return false;
  }
  return true;
}

bool CompanyFiles::Close(std::ostream* err) {
  if (!started_) return true;
  started_ = false;
  session_.DataExit();
  if (session_.engine_started()) {
    if (err) *err << "kvx: filerna kan inte stängas: " << EngineFailure() << "\n";
    return false;
  }
  return true;
}

namespace {

// --- Export --------------------------------------------------------------------

std::vector<std::string> CustomerRow(int32_t rec, const KundRec& k) {
  data::TAdress a = k.adress();
  std::vector<std::string> row = {Int(rec), U(k.KundNr()), U(k.Company())};
  for (int line = 1; line <= data::TAdress::kLines; ++line) row.push_back(U(a.line(line)));
  for (const std::string& t :
       {U(k.egetPg()), U(k.egetBG()), U(k.momsreg()), Amount(k.kredit()), Amount(k.debet()),
        Int(k.nfakturorb()), Int(k.nfakturoro()), U(k.referens())}) {
    row.push_back(t);
  }
  return row;
}

std::vector<std::string> InvoiceRow(int32_t rec, const FakturaRec& f, data::OcrMode ocr) {
  std::vector<std::string> row = {Int(rec), U(f.fnr()), U(f.tDatum()), U(f.fDatum())};
  for (int k = 1; k <= kLineSlots; ++k) {
    data::FakturaSumRec line = f.fsum(k);
    for (const std::string& t :
         {U(line.txt()), Int(line.nn()), Amount(line.aprice()), Amount(line.totprice())}) {
      row.push_back(t);
    }
  }
  for (const std::string& t :
       {Amount(f.frakt()), Amount(f.faktavg()), Amount(f.cents()), Amount(f.insurance()),
        Amount(f.momsk()), Amount(f.totalx()), Amount(f.totals()), Int(f.kundrec()),
        Int(f.betald() ? 1 : 0), data::OcrReference(f.fnr(), ocr)}) {
    row.push_back(t);
  }
  return row;
}

}  // namespace

bool WalkInKeyOrder(DataSession& s, SelectFn select, const std::string& name,
                    const std::function<void(int32_t)>& row, std::ostream& err) {
  int32_t rc = 0;
  bool exists = false, file_end = false;
  select(s, data::ClearRtn, "", rc, exists, file_end);
  if (!engine::IsamSucceeded()) {
    err << "kvx: " << U(name) << " kan inte läsas: " << EngineFailure() << "\n";
    return false;
  }
  for (;;) {
    select(s, data::NextRtn, "", rc, exists, file_end);
    if (file_end) {
      if (engine::IsamError() == engine::err::kNextKeyNone) return true;
      err << "kvx: " << U(name) << " kan inte läsas till slut: ";
      if (engine::IsamSucceeded()) {
        err << "indexet pekar på post " << rc << " utanför filen";
      } else {
        err << EngineFailure();
      }
      err << ". Kör kvx check på datamappen.\n";
      return false;
    }
    if (exists) {
      row(rc);
    } else if (!engine::IsamSucceeded()) {
      err << "kvx: post " << rc << " i " << U(name) << " kan inte läsas: " << EngineFailure()
          << "\n";
      return false;
    }
  }
}

namespace {

// --- Import --------------------------------------------------------------------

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
      why += " (raderna " + Int(row.line) + "-" + Int(row.last_line) + " läses inte som data)";
    }
    return checked;
  }
  if (row.fields.size() != layout.text_column.size()) {
    why = Int(int64_t(row.fields.size())) + " fält, rubrikraden har " +
          Int(int64_t(layout.text_column.size()));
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
      why = "kolumnen " + std::string(col.name) + ": " + Int(int64_t(text.size())) +
            " tecken, högst " + Int(int64_t(col.capacity)) + " får plats";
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
    why = "kunden finns redan registrerad. \"" + U(upper) + "\" Måste vara unik.";
  } else if (engine::IsamError() != engine::err::kFindKeyNotFound) {
    why = "kundfilens index kan inte läsas: " + EngineFailure();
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
  std::string why = common::MyMsg().size() > 0 ? U(common::MyMsg().str()) : EngineFailure();
  // The record was added but its key was not: the record goes again, so that
  // the row is added whole or not at all.
  if (s.state().curKund > 0) {
    int32_t added = s.state().curKund;
    data::DeleteKey(s.kund_file(), kKeyIndex, added, s.kund().Company());
    data::DeleteRec(s.kund_file(), added);
    if (!engine::IsamSucceeded()) {
      why += "; posten " + Int(added) + " blev kvar utan nyckel: " + EngineFailure();
    }
    s.state().curKund = 0;
  }
  return why;
}

// kvx export sie DIR --company N --year Y OUTFILE
int RunExportSie(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "export sie";
  Arguments parsed;
  if (!ParseArguments(args, 1, {"--company", "--year"}, command, &parsed, err)) {
    return kExitSieRefused;
  }
  if (parsed.positional.size() != 2) {
    err << "kvx export sie: ange en datamapp och en SIE-fil att skriva (se kvx --help)\n";
    return kExitSieRefused;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitSieRefused;
  std::optional<int> year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitSieRefused;
  return ExportSie(parsed.positional[0], *company, *year, parsed.positional[1], out, err);
}

}  // namespace

std::string EngineFailureText() {
  return U(data::EngineFailureText());
}

std::vector<std::string> CustomerColumns() {
  return {"post",    "KundNr",     "Company",    "adress1", "adress2", "adress3",
          "adress4", "adress5",    "egetPg",     "egetBG",  "momsreg", "kredit",
          "debet",   "nfakturorb", "nfakturoro", "referens"};
}

std::vector<std::string> InvoiceColumns() {
  std::vector<std::string> columns = {"post", "fnr", "tDatum", "fDatum"};
  for (int k = 1; k <= kLineSlots; ++k) {
    for (const char* field : {"txt", "nn", "aprice", "totprice"}) {
      columns.push_back(field + std::to_string(k));
    }
  }
  for (const char* field : {"frakt", "faktavg", "cents", "insurance", "momsk", "totalx", "totals",
                            "kundrec", "betald", "ocr"}) {
    columns.push_back(field);
  }
  return columns;
}

int ExportCustomers(const std::string& dir, int company, std::string* csv, std::ostream& err) {
  CompanyFiles files;
  if (!files.Open(dir, company, err)) return kExitFailed;
  DataSession& s = files.s();
  std::string text = CsvLine(CustomerColumns());
  bool ok = WalkInKeyOrder(
      s, &data::KundSelect, data::KundFileName(company),
      [&](int32_t rc) { text += CsvLine(CustomerRow(rc, s.kund())); }, err);
  if (!files.Close(&err) || !ok) return kExitFailed;
  *csv = std::move(text);
  return kExitOk;
}

int ExportInvoices(const std::string& dir, int company, int year, std::string* csv,
                   std::ostream& err) {
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitFailed;
  DataSession& s = files.s();
  // The OCR reference as the company's invoices carry it (KundVX64.ini).
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const data::OcrMode ocr = data::ReadPaymentOptions(ini, company, s.info()).ocr;
  if (ini.damaged()) err << "kvx: " << U(data::kPaymentIniDamagedText) << "\n";
  std::string text = CsvLine(InvoiceColumns());
  bool ok = WalkInKeyOrder(
      s, &data::FaktSelect, data::FaktFileName(year, company),
      [&](int32_t rc) { text += CsvLine(InvoiceRow(rc, s.faktura(), ocr)); }, err);
  if (!files.Close(&err) || !ok) return kExitFailed;
  *csv = std::move(text);
  return kExitOk;
}

std::vector<std::string> OverdueColumns() {
  return {"post",   "fnr",  "KundNr", "Company",  "tDatum",
          "fDatum", "days", "totals", "interest", "reminders"};
}

int ExportOverdue(const std::string& dir, int company, int year, std::string* csv,
                  std::ostream& err) {
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitFailed;
  DataSession& s = files.s();
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const invoicing::OverdueList list = invoicing::CollectOverdue(s, ini);
  std::string text = CsvLine(OverdueColumns());
  for (const auto* part : {&list.overdue, &list.damaged}) {
    for (const invoicing::OverdueInvoice& o : *part) {
      text += CsvLine({Int(o.rec), U(o.fnr), U(o.kundnr), U(o.customer), U(o.tDatum),
                       o.damaged ? U(invoicing::kInvalidDateText) : o.due,
                       o.damaged ? "" : Int(o.days), invoicing::OreText(o.amount),
                       o.damaged ? "" : invoicing::OreText(o.interest), Int(o.reminders)});
    }
  }
  if (!files.Close(&err)) return kExitFailed;
  *csv = std::move(text);
  return kExitOk;
}

int ExportSie(const std::string& dir, int company, int year, const std::string& outfile,
              std::ostream& out, std::ostream& err) {
  std::string path = platform::Utf8ToCp1252(outfile);
  if (U(path) != outfile) {
    err << "kvx export sie: filnamnet \"" << outfile
        << "\" har tecken som programmets filnamn inte kan ha\n";
    return kExitSieRefused;
  }
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitSieRefused;
  std::string bytes;
  invoicing::SieSummary summary;
  std::string why = invoicing::BuildSieFile(files.s(), {framework::kApplicationName, "kvx"}, {},
                                            &bytes, &summary);
  if (!files.Close(&err)) return kExitSieRefused;
  if (why.empty()) why = invoicing::WriteSieFile(path, bytes);
  if (!why.empty()) {
    err << "kvx export sie: " << U(why) << "\n";
    return kExitSieRefused;
  }
  out << U(invoicing::SieSummaryText(summary)) << "\n";
  if (!summary.uneven.empty()) {
    out << "Fakturor som inte gick jämnt ut (differensen bokförd på " << summary.rounding_account
        << "):";
    for (const std::string& fnr : summary.uneven) out << " " << U(fnr);
    out << "\n";
  }
  return kExitOk;
}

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
    return "rad " + Int(r.line) + (r.last_line > r.line ? "-" + Int(r.last_line) : "");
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

RebuildLeftovers RestoreInterruptedRebuildIn(const std::string& dir, bool restore,
                                             std::ostream& err) {
  data::PlainCompanySettings settings;
  settings.dir = settings.saved_dir = platform::Utf8ToCp1252(dir);
  DataSession s(settings);
  if (!data::InterruptedRebuildRemains(s)) return RebuildLeftovers::kNone;
  if (!restore) return RebuildLeftovers::kLeft;
  s.DataInit();
  bool restored = s.engine_started() && RestoreRebuild(s, dir, err);
  s.DataExit();
  return restored ? RebuildLeftovers::kRestored : RebuildLeftovers::kLeft;
}

bool RebuildCompanyIndexes(const std::string& dir, int company, int year, std::ostream& out) {
  data::PlainCompanySettings settings;
  settings.saved_dir = platform::Utf8ToCp1252(dir);
  settings.saved = company;
  DataSession s(settings);
  s.DataInit();
  bool ok = s.engine_started() && RestoreRebuild(s, dir, out);
  if (ok) {
    s.OpenInfoBase();
    s.SelectSavedCompany();
    ok = s.state().kundOpen;
    if (!ok) out << "kvx: företag " << company << " kan inte öppnas för indexbygge\n";
  }
  const int selected = ok ? s.info().bokfval() : 0;
  if (ok && year > 0 && year != selected) {
    // The year is selected for the rebuild only; the company keeps its own.
    s.CloseFaktFile();
    s.info().set_bokfval(int16_t(year));
    s.OpenFaktFile(false);
    ok = s.state().faktOpen;
    if (!ok) out << "kvx: " << data::FaktFileName(year, company) << " kan inte öppnas\n";
  }
  if (ok) {
    data::QuietMaintenanceUi ui;
    common::MyMsg().Assign("");
    data::RebuildIndexes(s, ui);
    if (common::MyMsg().size() > 0) out << "kvx: " << U(common::MyMsg().str()) << "\n";
    ok = s.state().kundOpen && !data::InterruptedRebuildRemains(s);
    if (year > 0 && year != selected) s.info().set_bokfval(int16_t(selected));
  }
  s.CloseCompany();
  s.CloseInfoBase();
  s.DataExit();
  return ok;
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "export";
  if (!args.empty() && args[0] == "sie") return RunExportSie(args, out, err);
  if (args.empty() || (args[0] != "customers" && args[0] != "invoices" && args[0] != "overdue")) {
    err << "kvx export: ange customers, invoices, overdue eller sie (se kvx --help)\n";
    return kExitFailed;
  }
  const bool overdue = args[0] == "overdue";
  bool invoices = args[0] == "invoices" || overdue;
  Arguments parsed;
  std::vector<std::string> allowed = {"--company", "--out"};
  if (invoices) allowed.push_back("--year");
  if (!ParseArguments(args, 1, allowed, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 1) {
    err << "kvx export: ange en datamapp (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  std::optional<int> year = 0;
  if (invoices) year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitFailed;

  std::string csv;
  const std::string& dir = parsed.positional[0];
  int status = overdue    ? ExportOverdue(dir, *company, *year, &csv, err)
               : invoices ? ExportInvoices(dir, *company, *year, &csv, err)
                          : ExportCustomers(dir, *company, &csv, err);
  if (status != kExitOk) return status;

  auto target = parsed.options.find("--out");
  if (target == parsed.options.end()) {
    out << csv;
    out.flush();
    if (!out) {
      err << "kvx export: standard ut kan inte skrivas\n";
      return kExitFailed;
    }
    return kExitOk;
  }
  std::ofstream file(target->second, std::ios::binary | std::ios::trunc);
  file << csv;
  file.close();
  if (!file) {
    std::remove(target->second.c_str());
    err << "kvx export: \"" << target->second << "\" kan inte skrivas\n";
    return kExitFailed;
  }
  return kExitOk;
}

int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "import";
  if (args.empty() || args[0] != "customers") {
    err << "kvx import: ange customers (se kvx --help)\n";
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

int StderrInteraction::ShowMessageBox(const common::MessageBox& box) {
  std::fprintf(stderr, "kvx: [%s] %s\n", platform::Cp1252ToUtf8(box.caption).c_str(),
               platform::Cp1252ToUtf8(box.text).c_str());
  switch (box.buttons) {
    case common::BoxButtons::kYesNo:
      return common::IDNO;
    case common::BoxButtons::kAbortRetryIgnore:
      return common::IDABORT;
    case common::BoxButtons::kOk:
      break;
  }
  return common::IDOK;
}

}  // namespace kv::kvx
