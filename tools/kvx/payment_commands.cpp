/*
 * Books a bank's payment file on a company's invoices and writes the payment register out as CSV.
 * An import runs in fixed stages: the file is read and parsed, the company opened, its invoices
 * and earlier payments loaded, a plan matched from them, the plan printed, and only then applied.
 * Everything before the last stage only gathers and compares, which is what lets a dry run share
 * the whole path.
 */
#include "kvx/payment_commands.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "core/data/payment_options.h"
#include "core/data/program_ini.h"
#include "core/invoicing/overdue.h"
#include "core/payments/payment_file.h"
#include "core/payments/payment_matching.h"
#include "core/payments/payment_register.h"
#include "core/platform/codepage.h"
#include "kvx/arguments.h"
#include "kvx/company_opening.h"
#include "kvx/csv.h"

namespace kv::kvx {

namespace {

using payments::Status;

std::string FileNameOf(const std::string& path) {
  // "/tmp/in/bg.txt" gives "bg.txt", and a path without a slash is returned whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Line(const payments::Settlement& st) {
  const payments::PaymentEntry& e = st.entry;
  std::string line = e.date + " " + invoicing::OreText(e.ore) + " " + U(e.currency) + " ref " +
                     (e.reference.empty() ? "-" : U(e.reference)) + ": ";
  // The Swedish letters are UTF-8 bytes written as hex escapes. An escape takes in every hex digit
  // after it, so the next character in the literal must not be 0-9 or a-f; split the literal there
  // if it is.
  const std::string invoice = "faktura " + U(e.fnr) + " (\xC3\xA5r " + std::to_string(e.year) + ")";
  switch (e.status) {
    case Status::kPaid:
      return line + "betald, " + invoice;
    case Status::kPart:
      return line + "delbetalning av " + invoice + ", kvar " + invoicing::OreText(st.remaining);
    case Status::kExcess:
      return line + "betald, " + invoice + ", \xC3\xB6verbetalning " +
             invoicing::OreText(st.excess);
    case Status::kUnmatched:
      return line + "ej matchad: " + U(e.reason);
    case Status::kReadBefore:
      return line + "redan inl\xC3\xA4st, inget \xC3\xA4ndrat";
  }
  // Reached only by a status outside the five cases; the line then ends after the reference.
  return line;
}

}  // namespace

int RunImportPayments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "import payments";
  std::vector<std::string> rest;
  bool dry_run = false;
  // The flag has no value and is taken out wherever it stands, before ParseArguments sees the
  // list. Repeating it changes nothing.
  for (const std::string& a : args) {
    if (a == "--dry-run") {
      dry_run = true;
    } else {
      rest.push_back(a);
    }
  }
  Arguments parsed;
  // Parsing starts at index 1 because the first argument is the word "payments"; the two
  // positionals left are the file and the data directory.
  if (!ParseArguments(rest, 1, {"--company"}, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 2) {
    err << "kvx import payments: ange en betalningsfil och en datamapp (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  const std::string& path = parsed.positional[0];
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0);
    // A file over the limit is not loaded. A buffer of spaces, one byte longer than the limit,
    // takes its place, so memory use stays bounded and ReadPaymentFile still sees that the size is
    // exceeded.
    if (size > std::streamoff(payments::kMaxPaymentFileBytes)) {
      bytes.assign(payments::kMaxPaymentFileBytes + 1, ' ');
    } else {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // Covers a file that didn't open and one that can't be sought in, such as a pipe. Reading
  // through istreambuf_iterator leaves the stream's state alone, so reaching the end of a good
  // file is not mistaken for an error here.
  if (!in || in.bad()) {
    err << "kvx import payments: \"" << path << "\" kan inte l\xC3\xA4sas\n";
    return kExitFailed;
  }
  // Parsed before the company is opened, so a refused file never touches its data.
  const payments::PaymentFile file = payments::ReadPaymentFile(bytes);
  if (!file.ok) {
    err << "kvx import payments: filen avvisas, inget \xC3\xA4ndrat: " << U(file.refusal) << "\n";
    return kExitFailed;
  }

  CompanyFiles files;
  if (!files.Open(parsed.positional[1], *company, err)) return kExitFailed;
  data::DataSession& s = files.s();
  const data::ProgramIni ini = data::ProgramIni::Load(s.PathOf(data::kProgramIniName));
  const data::OcrMode ocr = data::ReadPaymentOptions(ini, *company, s.info()).ocr;
  std::vector<payments::Invoice> invoices;
  int unreadable = 0;
  if (!payments::ReadInvoices(s, ocr, invoices, unreadable)) {
    err << "kvx import payments: fakturorna f\xC3\xB6r \xC3\xA5r " << unreadable
        << " kan inte l\xC3\xA4sas: " << EngineFailureText() << "\n";
    return kExitFailed;
  }
  // The same register object supplies the known payments here and is passed to ApplyPlan below.
  payments::StorePaymentRegister reg(s.own_store());
  std::vector<payments::PaymentEntry> known;
  if (!payments::RegisterEntries(reg, known)) {
    err << "kvx import payments: betalningsregistret kan inte l\xC3\xA4sas: " << EngineFailureText()
        << "\n";
    return kExitFailed;
  }
  const payments::MatchPlan plan = payments::MatchPayments(
      file, platform::Utf8ToCp1252(FileNameOf(path)), invoices, s.info().EgetBG(), known);
  // These lines show the plan, before any booking. If ApplyPlan then fails, they have already been
  // printed, and the message on standard error and the exit status tell the real result.
  for (const payments::Settlement& st : plan.rows) out << Line(st) << "\n";
  out << file.format << ": " << plan.rows.size() << " betalningar, " << plan.paid << " betalda, "
      << plan.part << " delbetalningar, " << plan.excess << " \xC3\xB6verbetalningar, "
      << plan.unmatched << " ej matchade, " << plan.read_before << " redan inl\xC3\xA4sta"
      << (dry_run ? " (provk\xC3\xB6rning, inget \xC3\xA4ndrat)" : "") << "\n";
  // True for a file imported a second time, when all its rows are known. A dry run ends here with
  // the same failure status.
  if (!plan.AnyNew()) {
    err << "kvx import payments: filens betalningar \xC3\xA4r redan inl\xC3\xA4sta, inget "
           "\xC3\xA4ndrat\n";
    return kExitFailed;
  }
  // The test of dry_run comes first, so a trial run never reaches ApplyPlan.
  if (!dry_run && !payments::ApplyPlan(s, plan, reg)) {
    err << "kvx import payments: betalningarna kunde inte bokas, inget \xC3\xA4ndrat: "
        << EngineFailureText() << "\n";
    (void)files.Close(nullptr);
    return kExitFailed;
  }
  if (!files.Close(&err)) return kExitFailed;
  // With nine payments booked and one unmatched the status is that of refused rows, though the
  // nine stay booked. Part payments and overpayments count as matched.
  return plan.unmatched > 0 ? kExitRowsRefused : kExitOk;
}

// Collects the text in a local string and moves it to `csv` only at the end, so on failure the
// caller's string is left as it was.
int ExportPayments(const std::string& dir, int company, std::string* csv, std::ostream& err) {
  CompanyFiles files;
  if (!files.Open(dir, company, err)) return kExitFailed;
  payments::StorePaymentRegister reg(files.s().own_store());
  std::string text = CsvLine({"datum", "belopp", "valuta", "referens", "betalare", "fil",
                              "serienummer", "faktura", "ar", "status", "orsak"});
  const bool ok = reg.Walk([&](const payments::PaymentEntry& e) {
    // The eleven values must stand in the order of the header above. A year of zero or less
    // becomes an empty field.
    text += CsvLine({e.date, invoicing::OreText(e.ore), U(e.currency), U(e.reference), U(e.payer),
                     U(e.file), U(e.serial), U(e.fnr), e.year > 0 ? std::to_string(e.year) : "",
                     payments::StatusText(e.status), U(e.reason)});
  });
  // Closed before the result of the walk is looked at, so the files are released whether or not
  // the register could be read.
  if (!files.Close(&err)) return kExitFailed;
  if (!ok) {
    err << "kvx export payments: betalningsregistret kan inte l\xC3\xA4sas: " << EngineFailureText()
        << "\n";
    return kExitFailed;
  }
  *csv = std::move(text);
  return kExitOk;
}

}  // namespace kv::kvx
