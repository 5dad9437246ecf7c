/*
 * Gives the shell a data session with no files behind it, together with an empty set of commands.
 * Opening the information file shows a message and leaves a fresh record, the state queries answer
 * closed or zero, and the file operations do nothing.
 */
#include "shell/program_data.h"

#include "common/messages.h"

namespace kv::shell {

namespace {

// The session used while the program has no company file set: the data
// directory never holds the information file, so only the data directory,
// settings, editor, info and quit commands work.
class AbsentDataSession : public DataSession {
 public:
  explicit AbsentDataSession(ShellSettings& settings) : settings_(settings) {}

  void DataInit() override {}
  void DataExit() override {}
  void OpenInfoBase() override {
    common::MsgBox(1, common::MsgText(324));
    // The record is still made after the message, so info() hands out a fresh one.
    NewInfoRec();
  }
  void CloseInfoBase() override {}
  // Stores 0, the number curCompany() also answers, so the settings and the session agree that no
  // company is chosen.
  void SelectSavedCompany() override { settings_.set_current_company(0); }
  void CloseCompany() override {}
  void ReopenCompany(int) override {}
  void OpenKundFile() override {}
  void CreateKundFile() override {}
  void OpenFaktFile(bool) override {}
  void CloseFaktFile() override {}
  void NewInfoRec() override { info_ = data::InfoRec::New(); }
  // The caller's number is left as it was.
  void InfoAddPut(bool, int32_t&) override {}
  CompanyMenus FillCompanyMenus() override {
    CompanyMenus menus;
    for (CompanyMenuItem& item : menus) item.caption = "vakant";
    return menus;
  }
  void BackupFiles(QWidget*) override {}
  void RebuildIndexes(QWidget*) override {}
  void CreateNewFiles(QWidget*) override {}
  void EraseCompany(int) override {}
  bool infoBaseOk() const override { return false; }
  bool kundOpen() const override { return false; }
  bool faktOpen() const override { return false; }
  int32_t infoFileLen() const override { return 0; }
  int32_t infoUsedRecs() const override { return 0; }
  int32_t curCompany() const override { return 0; }
  void set_curCompany(int32_t) override {}
  data::InfoRec& info() override { return info_; }
  int32_t CustomerCount() override { return 0; }
  int32_t InvoiceCount() override { return 0; }

 private:
  ShellSettings& settings_;
  data::InfoRec info_;
};

}  // namespace

// The session keeps a reference to the settings, which must therefore outlive it.
std::unique_ptr<DataSession> MakeProgramDataSession(ShellSettings& settings) {
  return std::make_unique<AbsentDataSession>(settings);
}

ShellCommands ProgramCommands(DataSession&) {
  return ShellCommands{};
}

}  // namespace kv::shell
