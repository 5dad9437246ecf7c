#include "gui/shell/company_session.h"

#include "core/data/index_rebuild.h"
#include "core/data/program_ini.h"
#include "core/data/register_ops.h"
#include "gui/widgets/links.h"

namespace kv::shell {

std::string StoreCompanySettings::data_dir() const {
  return store_.started() ? store_.konfig().data_dir() : std::string();
}
void StoreCompanySettings::set_data_dir(std::string_view dir) {
  if (store_.started()) store_.konfig().set_data_dir(dir);
}
int32_t StoreCompanySettings::current_company() const {
  return store_.started() ? store_.konfig().current_company() : 0;
}
void StoreCompanySettings::set_current_company(int32_t nr) {
  if (store_.started()) store_.konfig().set_current_company(nr);
}
std::string StoreCompanySettings::saved_data_dir() const {
  return store_.started() ? store_.konfig().saved_data_dir(app_) : std::string();
}
void StoreCompanySettings::set_saved_data_dir(std::string_view dir) {
  if (store_.started()) store_.konfig().set_saved_data_dir(app_, dir);
}
int32_t StoreCompanySettings::saved_company() const {
  return store_.started() ? store_.konfig().saved_company(app_) : 0;
}
void StoreCompanySettings::set_saved_company(int32_t nr) {
  if (store_.started()) store_.konfig().set_saved_company(app_, nr);
}

CompanySession::CompanySession(framework::SettingsStore& store)
    : store_(store), settings_(store, kKundApp), files_(settings_) {
  // Every opened invoice file starts with a new invoice prepared.
  files_.set_prepare_new_invoice([](data::DataSession& s) { data::NewFakturaRec(s); });
}

void CompanySession::DataInit() {
  files_.DataInit();
  // The outcome is on the message line; nothing to restore is no failure.
  if (files_.engine_started()) (void)data::RestoreInterruptedRebuild(files_);
}

std::string CompanySession::ProgramIniPath() const {
  return files_.PathOf(data::kProgramIniName);
}

CompanyMenus CompanySession::FillCompanyMenus() {
  CompanyMenus select_menu, delete_menu;
  files_.FillCompanyMenus(select_menu, delete_menu);
  return select_menu;
}

}  // namespace kv::shell
