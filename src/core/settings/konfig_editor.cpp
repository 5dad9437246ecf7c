#include "core/settings/konfig_editor.h"

#include <algorithm>

#include "core/platform/codepage.h"

namespace kv::framework {

namespace {

// The record holds these numbers as unsigned 16-bit: a negative or too large
// entry must not wrap round into a huge label.
uint16_t Unsigned16(int32_t v) {
  return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

}  // namespace

std::string CutText(std::string_view text, size_t length) {
  return std::string(text.substr(0, length));
}

bool KonfigEditor::LoadPrint(int n) {
  if (!store_.started() || !IsSettingSlot(n)) return false;
  if (!store_.OpenFile()) return false;
  bool ok = store_.ReadUtskrift(n);
  store_.CloseFile();
  if (ok) store_.konfig().set_current_print(uint8_t(n));
  return ok;
}

bool KonfigEditor::LoadLabel(int n) {
  if (!store_.started() || !IsSettingSlot(n)) return false;
  if (!store_.OpenFile()) return false;
  bool ok = store_.ReadEtikett(n);
  store_.CloseFile();
  if (ok) store_.konfig().set_current_label(uint8_t(n));
  return ok;
}

PrintSlotFields KonfigEditor::PrintFields() const {
  PrintSlotFields f;
  if (!store_.started()) return f;
  const UtskriftInstRec& u = store_.utskrift();
  f.name = store_.konfig().print_name(store_.konfig().current_print());
  f.fottext = u.fottext();
  f.columns = u.profil().columns();
  for (int i = 0; i < UtskriftInstRec::kPictures; ++i) {
    f.active[size_t(i)] = u.picture_active(i);
    f.per_row[size_t(i)] = u.picture_per_row(i);
  }
  return f;
}

LabelSlotFields KonfigEditor::LabelFields() const {
  LabelSlotFields f;
  if (!store_.started()) return f;
  const EtikettInstRec& e = store_.etikett();
  f.name = store_.konfig().label_name(store_.konfig().current_label());
  f.columns = e.columns();
  f.rows = e.rows();
  f.copies = e.copies();
  f.top_margin = e.top_margin();
  f.left_margin = e.left_margin();
  f.label_height = e.label_height();
  f.label_width = e.label_width();
  f.row_pitch = e.row_pitch();
  f.column_pitch = e.column_pitch();
  return f;
}

bool KonfigEditor::SavePrint(int n, const PrintSlotFields& f) {
  if (!store_.started() || !IsSettingSlot(n)) return false;
  KonfigRec& k = store_.konfig();
  UtskriftInstRec& u = store_.utskrift();
  k.set_current_print(uint8_t(n));
  u.set_fottext(CutText(f.fottext, kFottextLength));
  k.set_print_name(n, CutText(f.name, kSlotNameLength));
  SkrivarProfil p = u.profil();
  p.set_columns(f.columns);
  u.set_profil(p);
  for (int i = 1; i < UtskriftInstRec::kPictures; ++i) {
    u.set_picture_per_row(i, f.per_row[size_t(i)]);
    u.set_picture_active(i, f.active[size_t(i)]);
  }
  if (!store_.OpenFile()) return false;
  bool ok = store_.WriteUtskrift(n);
  store_.CloseFile();
  return ok;
}

bool KonfigEditor::SaveLabel(int n, const LabelSlotFields& f) {
  if (!store_.started() || !IsSettingSlot(n)) return false;
  KonfigRec& k = store_.konfig();
  EtikettInstRec& e = store_.etikett();
  k.set_current_label(uint8_t(n));
  k.set_label_name(n, CutText(f.name, kSlotNameLength));
  e.set_columns(Unsigned16(f.columns));
  e.set_copies(f.copies);
  e.set_rows(Unsigned16(f.rows));
  e.set_top_margin(f.top_margin);
  e.set_left_margin(f.left_margin);
  e.set_label_height(Unsigned16(f.label_height));
  e.set_label_width(Unsigned16(f.label_width));
  e.set_row_pitch(Unsigned16(f.row_pitch));
  e.set_column_pitch(Unsigned16(f.column_pitch));
  if (!store_.OpenFile()) return false;
  bool ok = store_.WriteEtikett(n);
  store_.CloseFile();
  return ok;
}

void KonfigEditor::Close(int page, std::string_view datornamn) {
  if (!store_.started()) return;
  store_.konfig().set_dialog_page(page == 2 ? 2 : 1);
  store_.konfig().set_datornamn(CutText(datornamn, kDatornamnLength));
}

std::string DeviceNameText(const SkrivarProfil& p) {
  if (!p.device_mode_present()) return "";
  std::string text;
  for (char16_t c : p.dm_device_name()) {
    int b = platform::UnicodeToCp1252(c);
    text.push_back(b < 0 ? '?' : char(b));
  }
  return CutText(text, kDeviceNameLength);
}

std::string FontCaption(const FontRec& f) {
  return "(" + std::to_string(f.size()) + ") \"" + f.name() + "\"";
}

}  // namespace kv::framework
