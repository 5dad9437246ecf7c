/*
 * Turns one company's registers into CSV text or a SIE file. RunExport reads the command line,
 * passes sie and peppol on to their own runners, and otherwise calls one export function that
 * fills a string; the string goes to standard output or to the --out file only after that function
 * returned kExitOk. The export functions here open the company (and year) in a CompanyFiles, read
 * through its session and close it, and hand over a result only when the close succeeded too.
 * Header rows and data rows are matched by position alone, so a column added to a column list
 * needs its value at the same place in the row.
 */
#include "kvx/export_commands.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "core/common/date_text.h"
#include "core/data/company_files.h"
#include "core/data/own_store.h"
#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/invoicing/overdue.h"
#include "core/invoicing/sie_export.h"
#include "core/payments/payment_register.h"
#include "core/platform/atomic_file.h"
#include "core/platform/codepage.h"
#include "core/settings/settings_store.h"
#include "kvx/arguments.h"
#include "kvx/csv.h"
#include "kvx/payment_commands.h"
#include "kvx/peppol_command.h"

namespace kv::kvx {
namespace {

using data::DataSession;
using data::FakturaRec;
using data::KundRec;

// Shared by InvoiceColumns and InvoiceRow, which keeps both at the same width: 4 leading columns,
// 13 * 4 for the item lines and 10 closing ones, 66 in all.
constexpr int kLineSlots = 13;  // item lines 1..13 of an invoice

std::string Int(int64_t v) {
  return std::to_string(v);
}
// Two decimals and a point; a value that rounds to zero has no sign.
std::string Amount(double v) {
  std::string text = common::FormatAmount(v, 0);
  // For example -0.004 is formatted as "-0.00" and returned as "0.00", while -0.01 keeps its sign.
  return text == "-0.00" ? "0.00" : text;
}

// The contact fields c come from the own store, not from the customer record, and fill the last
// four columns. The row has the 20 columns of CustomerColumns only while TAdress::kLines is 5, the
// number of adress columns named there.
std::vector<std::string> CustomerRow(int32_t rec, const KundRec& k,
                                     const data::CustomerContact& c) {
  data::TAdress a = k.adress();
  std::vector<std::string> row = {Int(rec), U(k.KundNr()), U(k.Company())};
  for (int line = 1; line <= data::TAdress::kLines; ++line) row.push_back(U(a.line(line)));
  for (const std::string& t :
       {U(k.egetPg()), U(k.egetBG()), U(k.momsreg()), Amount(k.kredit()), Amount(k.debet()),
        Int(k.nfakturorb()), Int(k.nfakturoro()), U(k.referens()), U(c.epost), U(c.telefon),
        U(c.orgnr), U(c.peppol)}) {
    row.push_back(t);
  }
  return row;
}

// The caller reads the OCR mode once for the company; the reference itself is made here for each
// invoice from its number.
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

// kvx export sie DIR --company N --year Y OUTFILE
int RunExportSie(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "export sie";
  Arguments parsed;
  // Parsing starts at index 1 because args[0] is still the word "sie". Bad arguments give
  // kExitSieRefused (1) here, where RunExport gives kExitFailed (2) for the CSV exports.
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
  // The year is a position from 1 to data::kYears, not a calendar year.
  std::optional<int> year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitSieRefused;
  return ExportSie(parsed.positional[0], *company, *year, parsed.positional[1], out, err);
}

}  // namespace

std::vector<std::string> CustomerColumns() {
  return {"post",       "KundNr",   "Company", "adress1", "adress2", "adress3", "adress4",
          "adress5",    "egetPg",   "egetBG",  "momsreg", "kredit",  "debet",   "nfakturorb",
          "nfakturoro", "referens", "epost",   "telefon", "orgnr",   "peppol"};
}

std::vector<std::string> InvoiceColumns() {
  std::vector<std::string> columns = {"post", "fnr", "tDatum", "fDatum"};
  for (int k = 1; k <= kLineSlots; ++k) {
    for (const char* field : {"txt", "nn", "aprice", "totprice"}) {
      // The names run line by line, not field by field: txt1, nn1, aprice1, totprice1, txt2 and so
      // on, the order in which InvoiceRow appends the values.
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
      [&](int32_t rc) {
        // The walk loads each record into the session's one working record, so the row has to be
        // built inside the callback, before the next step replaces it. The contact is looked up by
        // the same record number.
        text += CsvLine(CustomerRow(rc, s.kund(), data::GetCustomerContact(s.own_store(), rc)));
      },
      err);
  // Close stands first in the condition so that it also runs, and reports its own failure, after a
  // walk that failed. On either failure *csv keeps what it had.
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
  // The options depend on the company number and its company information, so they can be read only
  // once Open has succeeded.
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
  // The list is collected in full from the opened year, part payments included, so OpenYear must
  // have succeeded first.
  const invoicing::OverdueList list =
      invoicing::CollectOverdue(s, ini, payments::PartPaymentsOfOpenYear(s));
  std::string text = CsvLine(OverdueColumns());
  // Both lists go through the same row code; their order here is what puts the damaged invoices
  // last.
  for (const auto* part : {&list.overdue, &list.damaged}) {
    for (const invoicing::OverdueInvoice& o : *part) {
      // A damaged invoice still gets all ten cells, with days and interest as empty texts, so that
      // its later columns stay under their headings.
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
  // A character that Windows-1252 lacks, such as a Greek omega, does not survive the conversion
  // there and back, so the texts differ and the name is refused before any company file is opened.
  // Without this the file could end up under another name than the one asked for.
  if (U(path) != outfile) {
    err << "kvx export sie: filnamnet \"" << outfile
        << "\" har tecken som programmets filnamn inte kan ha\n";
    return kExitSieRefused;
  }
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitSieRefused;
  std::string bytes;
  invoicing::SieSummary summary;
  std::vector<invoicing::SiePayment> payments;
  // An empty text in `why` means success so far; each later step runs only while it is empty, and
  // the first refusal is the one printed.
  std::string why = payments::SiePaymentsOfOpenYear(files.s(), payments);
  if (why.empty()) {
    why = invoicing::BuildSieFile(files.s(), {framework::kApplicationName, "kvx"}, {}, &bytes,
                                  &summary, payments);
  }
  // The files are closed before OUTFILE is written, also after a refusal, so a failed close leaves
  // no new SIE file behind.
  if (!files.Close(&err)) return kExitSieRefused;
  if (why.empty()) why = invoicing::WriteSieFile(path, bytes);
  if (!why.empty()) {
    err << "kvx export sie: " << U(why) << "\n";
    return kExitSieRefused;
  }
  out << U(invoicing::SieSummaryText(summary)) << "\n";
  // Uneven invoices do not refuse the export: the file is already written, and their numbers are
  // listed for the user to look at.
  if (!summary.uneven.empty()) {
    out << "Fakturor som inte gick jämnt ut (differensen bokförd på " << summary.rounding_account
        << "):";
    for (const std::string& fnr : summary.uneven) out << " " << U(fnr);
    out << "\n";
  }
  return kExitOk;
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "export";
  if (!args.empty() && args[0] == "sie") return RunExportSie(args, out, err);
  if (!args.empty() && args[0] == "peppol") return RunExportPeppol(args, out, err);
  if (args.empty() || (args[0] != "customers" && args[0] != "invoices" && args[0] != "overdue" &&
                       args[0] != "payments")) {
    err << "kvx export: ange customers, invoices, overdue, payments, sie eller peppol (se kvx "
           "--help)\n";
    return kExitFailed;
  }
  const bool overdue = args[0] == "overdue";
  // The overdue export reads an invoice year as well, so it counts as an invoice export here and
  // takes --year.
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
  // The 0 only makes the optional hold a value: the test below asks whether there is one, not
  // whether it is zero. Customers and payments therefore pass it, and it stops only an invoice
  // export whose --year was missing or unusable.
  std::optional<int> year = 0;
  if (invoices) year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitFailed;

  std::string csv;
  const std::string& dir = parsed.positional[0];
  // Overdue must be tested before invoices, since `invoices` is true for both.
  int status = overdue                 ? ExportOverdue(dir, *company, *year, &csv, err)
               : invoices              ? ExportInvoices(dir, *company, *year, &csv, err)
               : args[0] == "payments" ? ExportPayments(dir, *company, &csv, err)
                                       : ExportCustomers(dir, *company, &csv, err);
  if (status != kExitOk) return status;

  auto target = parsed.options.find("--out");
  if (target == parsed.options.end()) {
    out << csv;
    // A buffered stream may notice a full disk or a closed pipe only when it is flushed, so the
    // state is tested after the flush.
    out.flush();
    if (!out) {
      err << "kvx export: standard ut kan inte skrivas\n";
      return kExitFailed;
    }
    return kExitOk;
  }
  // Written whole or not at all: an earlier file stays as it was on failure.
  const std::string path = platform::Utf8ToCp1252(target->second);
  platform::Env* env = platform::CurrentEnv();
  // Temporary files left in the target's folder by an interrupted write are cleared before a new
  // one is made.
  platform::RemoveLeftoverTemporaries(env, platform::FolderOfPath(path));
  if (platform::WriteFileReplacing(env, path, csv) != 0) {
    err << "kvx export: \"" << target->second << "\" kan inte skrivas\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace kv::kvx
