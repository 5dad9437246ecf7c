// Doubles for the shell's window tests: settings and a company file set kept
// in memory with a log of the calls made. The user interaction is the shared
// one in scripted_user_interaction.h.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/program_ini.h"
#include "gui/shell/data_session.h"
#include "gui/shell/shell_commands.h"

namespace kv::testing {

using CallLog = std::vector<std::string>;

class FakeSettings : public shell::ShellSettings {
 public:
  explicit FakeSettings(CallLog& log) : log_(log) {}

  void ProgramInit(uint8_t app, int32_t left, int32_t top) override {
    log_.push_back("ProgramInit(" + std::to_string(app) + ")");
    if (window_left_ == 0) window_left_ = left;
    if (window_top_ == 0) window_top_ = top;
    if (window_width_ == 0) window_width_ = 545;
    if (window_height_ == 0) window_height_ = 312;
    current_company_ = saved_company;
    data_dir_ = saved_data_dir;
  }
  void ProgramExit(int16_t scale, int32_t left, int32_t top, int32_t width,
                   int32_t height) override {
    log_.push_back("ProgramExit");
    saved_company = current_company_;
    saved_data_dir = data_dir_;
    stored_scale = scale;
    window_left_ = left;
    window_top_ = top;
    window_width_ = width;
    window_height_ = height;
    written = true;
  }
  void StoreChosenCompany() override {
    log_.push_back("StoreChosenCompany(" + std::to_string(current_company_) + ")");
    saved_company = current_company_;
    saved_data_dir = data_dir_;
  }
  int32_t current_company() const override { return current_company_; }
  void set_current_company(int32_t nr) override { current_company_ = nr; }
  std::string data_dir() const override { return data_dir_; }
  void set_data_dir(std::string_view dir) override { data_dir_ = std::string(dir); }
  int16_t form_scale() const override { return stored_scale; }
  int32_t window_left() const override { return window_left_; }
  int32_t window_top() const override { return window_top_; }
  int32_t window_width() const override { return window_width_; }
  int32_t window_height() const override { return window_height_; }
  std::string print_setting_name() const override {
    return "arial.st\xe5"
           "ende";
  }
  std::string label_setting_name() const override { return "Laser 3x8"; }
  std::string text_dir() const override { return "/tmp"; }

  int32_t saved_company = 0;
  std::string saved_data_dir = "/data/a";
  int16_t stored_scale = 0;
  bool written = false;
  int32_t window_left_ = 0, window_top_ = 0, window_width_ = 0, window_height_ = 0;

 private:
  CallLog& log_;
  int32_t current_company_ = 0;
  std::string data_dir_;
};

// A data directory in memory: the information file's companies and which
// customer and invoice files exist.
struct FakeCompany {
  bool deleted = false;
  data::InfoRec rec = data::InfoRec::New();
  bool kund_file = true;
  int customers = 0;
  std::map<int, int> invoices;  // year -> invoices; a year is present when its file exists
  std::set<int> broken_years;   // years whose invoice file can neither be opened nor made
};

struct FakeDirectory {
  bool info_file = true;
  std::vector<FakeCompany> companies;  // company n is companies[n - 1]
};

class FakeDataSession : public shell::DataSession {
 public:
  FakeDataSession(CallLog& log, shell::ShellSettings& settings) : log_(log), settings_(settings) {}

  std::map<std::string, FakeDirectory> dirs;

  FakeDirectory& Dir() { return dirs[settings_.data_dir()]; }
  // A number outside the directory's companies is a fault of the caller
  // (record 0 is the information file's header): it throws.
  FakeCompany& Slot(int n) { return Dir().companies.at(size_t(n - 1)); }
  // Adds a company to a directory; returns its number.
  static int AddCompany(FakeDirectory& d, const std::string& name, int year, int customers,
                        int invoices) {
    FakeCompany c;
    c.rec.set_Company(name);
    c.rec.set_bokfval(int16_t(year));
    c.customers = customers;
    if (year > 0) c.invoices[year] = invoices;
    d.companies.push_back(c);
    return int(d.companies.size());
  }

  void DataInit() override { log_.push_back("DataInit"); }
  void DataExit() override { log_.push_back("DataExit"); }
  void OpenInfoBase() override {
    log_.push_back("OpenInfoBase");
    ok_ = Dir().info_file;
    common::MsgBox(1, common::MsgText(ok_ ? 325 : 324));
    NewInfoRec();
  }
  void CloseInfoBase() override {
    log_.push_back("CloseInfoBase");
    if (ok_) common::MsgBox(1, common::MsgText(326));
    ok_ = false;
  }
  void SelectSavedCompany() override {
    log_.push_back("SelectSavedCompany");
    int c = settings_.current_company();
    if (c > 0 && c <= infoFileLen() && ok_) {
      OpenCompany(c);
    } else {
      settings_.set_current_company(0);
    }
  }
  void CloseCompany() override {
    log_.push_back("CloseCompany");
    if (!kund_) return;
    Slot(cur_).rec = info_;
    kund_ = false;
    CloseFaktFile();
  }
  void ReopenCompany(int nr) override {
    log_.push_back("ReopenCompany(" + std::to_string(nr) + ")");
    cur_ = nr;
    info_ = Slot(nr).rec;
    OpenKundFile();
  }
  void OpenKundFile() override {
    kund_ = false;
    if (!ok_ || cur_ == 0) return;
    kund_ = Slot(cur_).kund_file;
    settings_.set_current_company(kund_ ? cur_ : 0);
    if (kund_) OpenFaktFile(false);
  }
  void CreateKundFile() override {
    log_.push_back("CreateKundFile");
    if (!ok_ || cur_ == 0) return;
    Slot(cur_).kund_file = true;
    Slot(cur_).customers = 0;
    OpenKundFile();
  }
  void OpenFaktFile(bool create) override {
    if (create) log_.push_back("OpenFaktFile(create)");
    fakt_ = false;
    int y = info_.bokfval();
    if (y < 1) return;
    FakeCompany& c = Slot(cur_);
    fakt_ = c.invoices.count(y) > 0 && c.broken_years.count(y) == 0;
    if (create && !fakt_ && c.broken_years.count(y) == 0) {
      c.invoices[y] = 0;
      fakt_ = true;
    }
    if (!fakt_) info_.set_bokfval(0);
  }
  void CloseFaktFile() override {
    if (fakt_) log_.push_back("CloseFaktFile");
    fakt_ = false;
  }
  void NewInfoRec() override {
    info_ = data::InfoRec::New();
    cur_ = 0;
  }
  void InfoAddPut(bool adding, int32_t& nr) override {
    log_.push_back(adding ? "InfoAddPut(add)" : "InfoAddPut(change)");
    FakeDirectory& d = Dir();
    if (adding) {
      nr = 0;
      for (size_t i = 0; i < d.companies.size(); ++i) {
        if (d.companies[i].deleted) {
          nr = int(i + 1);
          d.companies[i] = FakeCompany{};
          break;
        }
      }
      if (nr == 0) {
        d.companies.push_back(FakeCompany{});
        nr = int(d.companies.size());
      }
      d.companies[size_t(nr - 1)].kund_file = false;
      info_.set_DataStatus(0);
    }
    Slot(nr).rec = info_;
    cur_ = nr;
  }
  // The file maintenance commands, as the main window reaches them.
  void PlugMaintenance(shell::ShellCommands& c) {
    c.backup_files = [this](QWidget* w) { BackupFiles(w); };
    c.rebuild_indexes = [this](QWidget* w) { RebuildIndexes(w); };
    c.create_new_files = [this](QWidget* w) { CreateNewFiles(w); };
    c.erase_company = [this](int nr) { EraseCompany(nr); };
  }

  shell::CompanyMenus FillCompanyMenus() override {
    shell::CompanyMenus menus;
    for (int i = 0; i < 8; ++i) {
      shell::CompanyMenuItem& item = menus[size_t(i)];
      item.caption = "vakant";
      if (!ok_) continue;
      int c = i + 1;
      if (c <= int(Dir().companies.size())) {
        if (Slot(c).deleted) {
          item.caption = "raderad";
        } else {
          item.caption = Slot(c).rec.Company();
          item.enabled = true;
        }
      }
      item.checked = c == cur_;
    }
    if (ok_ && cur_ != 0) Slot(cur_).rec = info_;
    return menus;
  }
  void BackupFiles(QWidget*) { log_.push_back("BackupFiles"); }
  void RebuildIndexes(QWidget*) { log_.push_back("RebuildIndexes"); }
  void CreateNewFiles(QWidget*) {
    log_.push_back("CreateNewFiles");
    if (infoUsedRecs() != 0) {
      common::MyMsg().Assign(common::MsgText(504));
      if (!common::MsgShow(101)) return;
    }
    CloseCompany();
    CloseInfoBase();
    Dir().companies.clear();
    Dir().info_file = true;
    OpenInfoBase();
  }
  void EraseCompany(int nr) {
    log_.push_back("EraseCompany(" + std::to_string(nr) + ")");
    if (!ok_ || kund_ || nr < 1 || nr >= infoFileLen()) return;
    cur_ = nr;
    if (Slot(nr).deleted) return;
    std::string q = "QvDataBas: " + Slot(nr).rec.Company() + " raderas ";
    if (common::MsgBox(101, q.substr(0, 50)) != common::IDYES) return;
    Slot(nr).deleted = true;
    cur_ = 0;
  }
  bool infoBaseOk() const override { return ok_; }
  bool kundOpen() const override { return kund_; }
  bool faktOpen() const override { return fakt_; }
  int32_t infoFileLen() const override {
    auto it = dirs.find(settings_.data_dir());
    return it == dirs.end() ? 0 : int32_t(it->second.companies.size()) + 1;
  }
  int32_t infoUsedRecs() const override {
    auto it = dirs.find(settings_.data_dir());
    if (it == dirs.end()) return 0;
    int n = 0;
    for (const FakeCompany& c : it->second.companies) n += c.deleted ? 0 : 1;
    return n;
  }
  int32_t curCompany() const override { return cur_; }
  void set_curCompany(int32_t nr) override { cur_ = nr; }
  data::InfoRec& info() override { return info_; }
  int32_t CustomerCount() override { return kund_ ? Slot(cur_).customers : 0; }
  int32_t InvoiceCount() override { return fakt_ ? Slot(cur_).invoices[info_.bokfval()] : 0; }
  // KundVX64.ini in the data directory's name: a real file when a test
  // names a real folder.
  std::string ProgramIniPath() const override {
    return settings_.data_dir() + "/" + data::kProgramIniName;
  }

 private:
  void OpenCompany(int nr) {
    if (kund_) CloseCompany();
    if (nr >= 1 && nr <= int(Dir().companies.size()) && !Slot(nr).deleted) {
      info_ = Slot(nr).rec;
      cur_ = nr;
    } else {
      cur_ = 0;
    }
    OpenKundFile();
  }

  CallLog& log_;
  shell::ShellSettings& settings_;
  bool ok_ = false, kund_ = false, fakt_ = false;
  int32_t cur_ = 0;
  data::InfoRec info_ = data::InfoRec::New();
};

}  // namespace kv::testing
