/*
 * Ties four of the main window's commands to the file maintenance functions, all run on the one
 * file session inside the given company session. Backup and index rebuilding also get an adapter
 * for the directory dialog and progress window, which lives on the stack for the length of the
 * call.
 */
#include "shell/program_commands.h"

#include "data/file_maintenance.h"
#include "registers/progress_window.h"
#include "shell/data_dir_dialog.h"

namespace kv::shell {

namespace {

// File maintenance's directory dialog and progress window, owned by the
// window that runs the command.
class WindowMaintenanceUi : public data::MaintenanceUi {
 public:
  explicit WindowMaintenanceUi(QWidget* owner) : owner_(owner) {}
  std::string ChooseDirectory(const std::string& caption, const std::string& start) override {
    return shell::ChooseDirectory(owner_, caption, start);
  }
  void OpenCounterNoCancel(int lines, const std::string& caption) override {
    registers::OpenCounterNoCancel(owner_, lines, caption);
  }
  void SetCounterLine(int line, const std::string& text) override {
    registers::SetCounterLine(line, text);
  }
  void CloseCounter() override { registers::CloseCounter(); }

 private:
  QWidget* owner_;
};

}  // namespace

ShellCommands ProgramCommands(CompanySession& data) {
  ShellCommands c;
  // The lambdas keep this reference after the function returns, so the company session must
  // outlive the returned commands and each copy of them.
  data::DataSession& files = data.files();
  c.backup_files = [&files](QWidget* owner) {
    WindowMaintenanceUi ui(owner);
    data::BackupFiles(files, ui);
  };
  c.rebuild_indexes = [&files](QWidget* owner) {
    WindowMaintenanceUi ui(owner);
    data::RebuildIndexes(files, ui);
  };
  c.create_new_files = [&files](QWidget*) { data::CreateNewFiles(files); };
  c.erase_company = [&files](int nr) { data::EraseCompany(files, nr); };
  return c;
}

}  // namespace kv::shell
