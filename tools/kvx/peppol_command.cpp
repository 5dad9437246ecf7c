/*
 * Exports invoices as e-invoice files in an existing folder. RunExportPeppol turns the argument
 * list into typed values and hands them to ExportPeppol. That one checks the folder, opens the
 * company and year, builds the whole batch, closes the data files and only then writes. Messages
 * go to `err`, the paths of written files to `out`, and the exit code tells a full export from a
 * partial one or an error.
 */
#include "kvx/peppol_command.h"

#include <optional>
#include <utility>

#include "core/data/company_files.h"
#include "core/data/payment_options.h"
#include "core/invoicing/peppol_export.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "kvx/arguments.h"
#include "kvx/company_opening.h"

namespace kv::kvx {

namespace {
constexpr const char* kCommand = "export peppol";
}

int ExportPeppol(const std::string& dir, int company, int year,
                 const std::vector<std::string>& numbers, const std::string& folder_utf8,
                 std::ostream& out, std::ostream& err) {
  const std::string folder = platform::Utf8ToCp1252(folder_utf8);
  // A character that Windows-1252 lacks does not survive the conversion there and back, so a
  // difference means that another folder name would be used.
  if (U(folder) != folder_utf8) {
    err << "kvx " << kCommand << ": mappnamnet \"" << folder_utf8
        << "\" har tecken som programmets filnamn inte kan ha\n";
    return kExitFailed;
  }
  if (!platform::CurrentEnv()->DirectoryExists(folder)) {
    err << "kvx " << kCommand << ": mappen \"" << folder_utf8 << "\" finns inte\n";
    return kExitFailed;
  }
  CompanyFiles files;
  if (!files.Open(dir, company, err) || !files.OpenYear(year, err)) return kExitFailed;
  data::DataSession& s = files.s();

  std::vector<int32_t> recs;
  if (!NumberedInvoices(s, company, year, numbers, kCommand, &recs, err)) return kExitFailed;

  const invoicing::PeppolBatch batch = invoicing::BuildPeppolDocuments(s, recs);
  // Closed before any file is written: the writing needs only the batch, and a failed close ends
  // the command with the folder untouched.
  if (!files.Close(&err)) return kExitFailed;
  if (batch.ini_damaged) err << "kvx: " << U(data::kPaymentIniDamagedText) << "\n";
  if (!batch.failure.empty()) {
    err << "kvx " << kCommand << ": " << U(batch.failure) << "\n";
    return kExitFailed;
  }
  for (const std::string& refusal : batch.Refusals())
    err << "kvx " << kCommand << ": " << U(refusal) << "\n";
  std::vector<std::string> written;
  const std::string why = invoicing::WritePeppolFiles(folder, batch, &written);
  // Listed before `why` is tested, so that files finished before a failure are still reported.
  for (const std::string& path : written) out << U(path) << "\n";
  if (!why.empty()) {
    err << "kvx " << kCommand << ": " << U(why) << "\n";
    return kExitFailed;
  }
  return batch.refused() ? kExitRowsRefused : kExitOk;
}

int RunExportPeppol(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  // "--number" stands in both lists: as a known option, and as one whose values gather in
  // a.repeated.
  if (!ParseArguments(args, 1, {"--company", "--year", "--number", "--out"}, kCommand, &a, err,
                      {"--number"}))
    return kExitFailed;
  if (a.positional.size() != 1 || a.Value("--out").empty()) {
    err << "kvx " << kCommand << ": ange en datamapp och --out (se kvx --help)\n";
    return kExitFailed;
  }
  const std::optional<int> company =
      NumberOption(a, "--company", 1, data::kMaxCompanies, kCommand, err);
  if (!company) return kExitFailed;
  const std::optional<int> year = NumberOption(a, "--year", 1, data::kYears, kCommand, err);
  if (!year) return kExitFailed;
  return ExportPeppol(a.positional[0], *company, *year, a.repeated["--number"], a.Value("--out"),
                      out, err);
}

}  // namespace kv::kvx
