// What the windows of the shell need from the company file set and the
// settings store, as two small interfaces: `DataSession`
// (the data layer's state and operations that the main window and the
// company dialog call) and `ShellSettings` (the settings fields the main
// window reads and writes). The program plugs in the real data layer and
// settings store; tests plug in doubles that record what was called.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/data/records.h"

class QWidget;

namespace kv::shell {

// The items of the two company menus ("välj" and "&radera"), as the company
// file set fills them.
using CompanyMenuItem = data::CompanyMenuItem;
using CompanyMenus = data::CompanyMenu;

class DataSession {
 public:
  virtual ~DataSession() = default;

  // Start and end of the company file set.
  virtual void DataInit() = 0;
  virtual void DataExit() = 0;
  virtual void OpenInfoBase() = 0;
  virtual void CloseInfoBase() = 0;
  // Opens the settings' current company when it exists, else sets it to 0.
  virtual void SelectSavedCompany() = 0;
  virtual void CloseCompany() = 0;
  // Company `nr` becomes current again: its information record is read and
  // its customer file (and the invoice file of its year) opened.
  virtual void ReopenCompany(int nr) = 0;
  virtual void OpenKundFile() = 0;
  virtual void CreateKundFile() = 0;
  virtual void OpenFaktFile(bool create) = 0;
  virtual void CloseFaktFile() = 0;
  virtual void NewInfoRec() = 0;
  virtual void InfoAddPut(bool adding, int32_t& nr) = 0;
  // The captions, enabled states and check marks of the company menus; also
  // writes the current company's information record back.
  virtual CompanyMenus FillCompanyMenus() = 0;

  // State.
  virtual bool infoBaseOk() const = 0;
  virtual bool kundOpen() const = 0;
  virtual bool faktOpen() const = 0;
  virtual int32_t infoFileLen() const = 0;
  virtual int32_t infoUsedRecs() const = 0;
  virtual int32_t curCompany() const = 0;
  virtual void set_curCompany(int32_t nr) = 0;
  // The working company information record.
  virtual data::InfoRec& info() = 0;
  // Records in use in the open customer file and the open invoice file.
  virtual int32_t CustomerCount() = 0;
  virtual int32_t InvoiceCount() = 0;
  // The path of KundVX64.ini in the data directory (Windows-1252).
  virtual std::string ProgramIniPath() const = 0;
};

class ShellSettings {
 public:
  virtual ~ShellSettings() = default;

  // The settings part of the main window's start: the store starts, a zero
  // window left or top becomes the given one, a zero width 545 and a zero
  // height 312, and this application's saved company and data directory
  // become the current ones.
  virtual void ProgramInit(uint8_t app, int32_t left, int32_t top) = 0;
  // The settings part of the end: the current data directory and company
  // become this application's saved ones, the form scale and the window's
  // place are stored and the settings file is written.
  virtual void ProgramExit(int16_t form_scale, int32_t left, int32_t top, int32_t width,
                           int32_t height) = 0;

  // The current data directory and company become the saved ones in the
  // settings file now (the user chose them), not only at the end.
  virtual void StoreChosenCompany() = 0;
  virtual int32_t current_company() const = 0;
  virtual void set_current_company(int32_t nr) = 0;
  // Windows-1252, at most 1024 characters.
  virtual std::string data_dir() const = 0;
  virtual void set_data_dir(std::string_view dir) = 0;
  virtual int16_t form_scale() const = 0;
  virtual int32_t window_left() const = 0;
  virtual int32_t window_top() const = 0;
  virtual int32_t window_width() const = 0;
  virtual int32_t window_height() const = 0;
  // Names of the current report (print) setting and label setting.
  virtual std::string print_setting_name() const = 0;
  virtual std::string label_setting_name() const = 0;
  // The program's text folder (export and import files).
  virtual std::string text_dir() const = 0;
};

}  // namespace kv::shell
