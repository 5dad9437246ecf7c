// The shell's settings over the program's settings store: the fields the main
// window reads and writes, and its start and end.
#pragma once

#include "core/settings/settings_store.h"
#include "gui/shell/data_session.h"

namespace kv::shell {

class StoreSettings : public ShellSettings {
 public:
  explicit StoreSettings(framework::SettingsStore& store) : store_(store) {}

  void ProgramInit(uint8_t app, int32_t left, int32_t top) override;
  void ProgramExit(int16_t form_scale, int32_t left, int32_t top, int32_t width,
                   int32_t height) override;
  void StoreChosenCompany() override;
  int32_t current_company() const override;
  void set_current_company(int32_t nr) override;
  std::string data_dir() const override;
  void set_data_dir(std::string_view dir) override;
  int16_t form_scale() const override;
  int32_t window_left() const override;
  int32_t window_top() const override;
  int32_t window_width() const override;
  int32_t window_height() const override;
  std::string print_setting_name() const override;
  std::string label_setting_name() const override;
  std::string text_dir() const override;

 private:
  framework::SettingsStore& store_;
};

}  // namespace kv::shell
