/*
 * Backs up a company's files to a folder and restores them from one, by running the core's own
 * backup and restore without a user present. Both commands check arguments and folders first, then
 * open the data, run the core operation and turn its result into text and an exit status. Backup
 * learns its messages from the boxes the core would have shown, while restore gets its message in
 * the outcome it is handed.
 */
#include "kvx/maintenance_commands.h"

#include <optional>

#include "core/common/user_interaction.h"
#include "core/data/backup.h"
#include "core/data/company_files.h"
#include "core/data/restore.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "kvx/arguments.h"
#include "kvx/company_opening.h"

namespace kv::kvx {
namespace {

// Keeps the boxes' texts (UTF-8) instead of showing them.
class KeptBoxes : public common::UserInteraction {
 public:
  // The previous handler is remembered and put back by the destructor, so objects of this class
  // must end in the reverse order of their creation, as locals do.
  KeptBoxes() : before_(&common::CurrentUserInteraction()) { common::SetUserInteraction(this); }
  ~KeptBoxes() override { common::SetUserInteraction(before_); }
  int ShowMessageBox(const common::MessageBox& box) override {
    texts.push_back(U(box.text));
    // Nobody can answer, so a yes/no question gets No and any other box gets OK. A step that the
    // core asks about is therefore declined, not agreed to.
    return box.buttons == common::BoxButtons::kYesNo ? common::IDNO : common::IDOK;
  }
  std::optional<std::string> EnterNumber(const common::NumberRequest&) override {
    return std::nullopt;
  }
  void Beep(int, int) override {}
  std::vector<std::string> texts;

 private:
  common::UserInteraction* before_;
};

// A path given as `arg` in the data files' code page; nothing after a
// message when that code page cannot hold it.
std::optional<std::string> Cp1252Path(const std::string& arg, const char* command,
                                      std::ostream& err) {
  // Converts there and back and compares: "Å" returns unchanged, whereas a Polish "Ł", which
  // Windows-1252 lacks, can't, so the path is refused instead of naming another folder.
  std::string path = platform::Utf8ToCp1252(arg);
  if (platform::Cp1252ToUtf8(path) == arg) return path;
  err << command << ": sökvägen \"" << arg
      << "\" har tecken som Windows-1252 saknar; välj en mapp utan dem\n";
  return std::nullopt;
}

}  // namespace

int RunBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "kvx backup";
  Arguments parsed;
  if (!ParseArguments(args, 0, {"--company", "--out"}, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 1 || parsed.Value("--out").empty()) {
    err << command << ": ange DATAMAPP, --company N och --out MAPP (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  std::optional<std::string> target = Cp1252Path(parsed.Value("--out"), command, err);
  if (!target) return kExitFailed;
  if (!platform::CurrentEnv()->DirectoryExists(*target)) {
    err << command << ": mappen \"" << parsed.Value("--out") << "\" finns inte\n";
    return kExitFailed;
  }
  CompanyFiles files;
  if (!files.Open(parsed.positional[0], *company, err)) return kExitFailed;
  data::ChosenDirectoryUi ui(*target);
  // Installed after Open, so messages from the opening still reach the handler set in main, and
  // those of the backup are collected.
  KeptBoxes boxes;
  const bool copied = data::BackupFiles(files.s(), ui);
  // The files are closed before anything is reported, so success is printed only when the close
  // went well too.
  if (!files.Close(&err)) return kExitFailed;
  std::ostream& to = copied ? out : err;
  for (const std::string& text : boxes.texts) to << (copied ? "" : "kvx: ") << text << "\n";
  // With no box shown, the core's message buffer is the remaining source of an explanation.
  if (boxes.texts.empty() && common::MyMsg().size() > 0) {
    to << "kvx: " << U(common::MyMsg().str()) << "\n";
  }
  return copied ? kExitOk : kExitFailed;
}

int RunRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* command = "kvx restore";
  Arguments parsed;
  if (!ParseArguments(args, 0, {"--company"}, command, &parsed, err)) return kExitFailed;
  if (parsed.positional.size() != 2) {
    err << command << ": ange BACKUPMAPP, DATAMAPP och --company N (se kvx --help)\n";
    return kExitFailed;
  }
  std::optional<int> company =
      NumberOption(parsed, "--company", 1, data::kMaxCompanies, command, err);
  if (!company) return kExitFailed;
  std::optional<std::string> backup = Cp1252Path(parsed.positional[0], command, err);
  // Both paths are converted before either is tested, so one run reports both if both are
  // unusable.
  std::optional<std::string> dir = Cp1252Path(parsed.positional[1], command, err);
  if (!backup || !dir) return kExitFailed;
  if (!platform::CurrentEnv()->DirectoryExists(*dir)) {
    err << "kvx: datamappen \"" << parsed.positional[1] << "\" finns inte\n";
    return kExitFailed;
  }
  data::PlainCompanySettings settings;
  settings.saved_dir = *dir;
  data::DataSession s(settings);
  s.DataInit();
  if (!s.engine_started()) {
    err << "kvx: lagringsmotorn kan inte startas: " << EngineFailureText() << "\n";
    return kExitFailed;
  }
  int status = kExitFailed;
  // The session holds the directory in Windows-1252, but this call gets the path as typed, in
  // UTF-8. If it fails, the backup is not touched and the status stays at failure, while the
  // session is still shut down below.
  if (RestoreRebuild(s, parsed.positional[1], err)) {
    data::RestoreOutcome outcome = data::RestoreBackup(s, *backup, *company);
    (outcome.restored ? out : err)
        << (outcome.restored ? "" : "kvx: ") << U(outcome.message) << "\n";
    if (outcome.restored) status = kExitOk;
  }
  s.CloseInfoBase();
  s.DataExit();
  return status;
}

}  // namespace kv::kvx
