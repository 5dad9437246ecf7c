#include "gui/shell/store_settings.h"

namespace kv::shell {

void StoreSettings::ProgramInit(uint8_t app, int32_t left, int32_t top) {
  store_.ProgramInit(app, left, top);
}

void StoreSettings::ProgramExit(int16_t form_scale, int32_t left, int32_t top, int32_t width,
                                int32_t height) {
  if (store_.started()) store_.ProgramExit(form_scale, left, top, width, height);
}

void StoreSettings::StoreChosenCompany() {
  store_.StoreChosenCompany();
}

int32_t StoreSettings::current_company() const {
  return store_.started() ? store_.konfig().current_company() : 0;
}

void StoreSettings::set_current_company(int32_t nr) {
  if (store_.started()) store_.konfig().set_current_company(nr);
}

std::string StoreSettings::data_dir() const {
  return store_.started() ? store_.konfig().data_dir() : std::string();
}

void StoreSettings::set_data_dir(std::string_view dir) {
  if (store_.started()) store_.konfig().set_data_dir(dir);
}

int16_t StoreSettings::form_scale() const {
  return store_.started() ? store_.konfig().form_scale() : 0;
}

int32_t StoreSettings::window_left() const {
  return store_.started() ? store_.konfig().window_left() : 0;
}
int32_t StoreSettings::window_top() const {
  return store_.started() ? store_.konfig().window_top() : 0;
}
int32_t StoreSettings::window_width() const {
  return store_.started() ? store_.konfig().window_width() : 0;
}
int32_t StoreSettings::window_height() const {
  return store_.started() ? store_.konfig().window_height() : 0;
}

std::string StoreSettings::print_setting_name() const {
  if (!store_.started()) return {};
  return store_.konfig().print_name(store_.konfig().current_print());
}

std::string StoreSettings::label_setting_name() const {
  if (!store_.started()) return {};
  return store_.konfig().label_name(store_.konfig().current_label());
}

std::string StoreSettings::text_dir() const {
  return store_.text_dir();
}

}  // namespace kv::shell
