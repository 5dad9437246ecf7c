#include "kvx/credit_commands.h"

#include <optional>

#include "core/data/company_files.h"
#include "core/invoicing/credit_invoice.h"
#include "core/platform/codepage.h"
#include "kvx/arguments.h"
#include "kvx/company_opening.h"

namespace kv::kvx {

int RunCredit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "kvx credit";
  Arguments parsed;
  if (!ParseArguments(args, 0, {"--company", "--year", "--number", "--line"}, command, &parsed, err,
                      {"--line"})) {
    return kExitFailed;
  }
  if (parsed.positional.size() != 1 || parsed.Value("--number").empty()) {
    err << command << ": ange DATAMAPP, --company N, --year ÅR och --number NR (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  std::optional<int> year = NumberOption(parsed, "--year", 1, data::kYears, command, err);
  if (!year) return kExitFailed;
  std::vector<int> lines;
  auto given = parsed.repeated.find("--line");
  if (given != parsed.repeated.end()) {
    for (const std::string& text : given->second) {
      std::optional<int> k = Number(text, 1, data::FakturaRec::kSlots - 1);
      if (!k) {
        err << command << ": --line " << text << " är inget radnummer 1-13\n";
        return kExitFailed;
      }
      lines.push_back(*k);
    }
  }
  CompanyFiles files;
  if (!files.Open(parsed.positional[0], *company, err) || !files.OpenYear(*year, err)) {
    return kExitFailed;
  }
  const std::string number = platform::Utf8ToCp1252(parsed.Value("--number"));
  const int32_t rec = invoicing::FindInvoiceByNumber(files.s(), number);
  if (rec == 0) {
    err << command << ": faktura " << parsed.Value("--number") << " finns inte för år " << *year
        << "\n";
    return kExitFailed;
  }
  const invoicing::CreditOutcome made = invoicing::CreditInvoice(files.s(), rec, lines);
  if (!made.ok) {
    err << command << ": " << U(made.message) << "\n";
    return kExitFailed;
  }
  if (!files.Close(&err)) return kExitFailed;
  out << "Kreditfaktura " << U(made.fnr) << " krediterar faktura " << parsed.Value("--number")
      << (lines.empty() ? " (hela fakturan)" : "") << "\n";
  return kExitOk;
}

}  // namespace kv::kvx
