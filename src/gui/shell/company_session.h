// The shell's data session over the program's company file set, with the
// file set's settings (current and saved data directory and company) kept in
// the settings store's general record under this program's identifier.
#pragma once

#include "core/data/company_files.h"
#include "core/settings/settings_store.h"
#include "gui/shell/data_session.h"

namespace kv::shell {

class StoreCompanySettings : public data::CompanySettings {
 public:
  StoreCompanySettings(framework::SettingsStore& store, uint8_t app) : store_(store), app_(app) {}

  std::string data_dir() const override;
  void set_data_dir(std::string_view dir) override;
  int32_t current_company() const override;
  void set_current_company(int32_t nr) override;
  std::string saved_data_dir() const override;
  void set_saved_data_dir(std::string_view dir) override;
  int32_t saved_company() const override;
  void set_saved_company(int32_t nr) override;

 private:
  framework::SettingsStore& store_;
  uint8_t app_;
};

class CompanySession : public DataSession {
 public:
  explicit CompanySession(framework::SettingsStore& store);

  // The company file set itself, for the parts of the program that work on
  // it directly (registers, printouts, file maintenance).
  data::DataSession& files() { return files_; }
  // The folder under which the backup proposes one per company.
  const std::string& backup_dir() const { return store_.backup_dir(); }

  // Starts the file set, then puts back what an interrupted index rebuild
  // left in the data directory, before any file of it is opened.
  void DataInit() override;
  void DataExit() override { files_.DataExit(); }
  void OpenInfoBase() override { files_.OpenInfoBase(); }
  void CloseInfoBase() override { files_.CloseInfoBase(); }
  void SelectSavedCompany() override { files_.SelectSavedCompany(); }
  void CloseCompany() override { files_.CloseCompany(); }
  void ReopenCompany(int nr) override { files_.ReopenCompany(nr); }
  void OpenKundFile() override { files_.OpenKundFile(); }
  void CreateKundFile() override { files_.CreateKundFile(); }
  void OpenFaktFile(bool create) override { files_.OpenFaktFile(create); }
  void CloseFaktFile() override { files_.CloseFaktFile(); }
  void NewInfoRec() override { files_.NewInfoRec(); }
  void InfoAddPut(bool adding, int32_t& nr) override { files_.InfoAddPut(adding, nr); }
  CompanyMenus FillCompanyMenus() override;

  bool infoBaseOk() const override { return files_.state().infoBaseOk; }
  bool kundOpen() const override { return files_.state().kundOpen; }
  bool faktOpen() const override { return files_.state().faktOpen; }
  int32_t infoFileLen() const override { return files_.state().infoFileLen; }
  int32_t infoUsedRecs() const override { return files_.state().infoUsedRecs; }
  int32_t curCompany() const override { return files_.state().curCompany; }
  void set_curCompany(int32_t nr) override { files_.state().curCompany = nr; }
  data::InfoRec& info() override { return files_.info(); }
  int32_t CustomerCount() override { return files_.CustomerCount(); }
  int32_t InvoiceCount() override { return files_.InvoiceCount(); }
  std::string ProgramIniPath() const override;

 private:
  framework::SettingsStore& store_;
  StoreCompanySettings settings_;
  data::DataSession files_;
};

}  // namespace kv::shell
