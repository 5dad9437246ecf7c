/*
 * Implements the accessors that need more than one line, each working directly on a record's own
 * byte array at a fixed offset, so nothing is parsed beforehand or cached. Those taking an integer
 * index check it first and turn a bad one into an empty or zero read or a skipped write. Profiles
 * and fonts travel as whole-block copies: a caller takes one out, changes it and must set it back
 * before the record changes.
 */
#include "core/settings/settings_file_layout.h"

#include <algorithm>
#include <cstring>

namespace kv::framework {

namespace rec {
void SetZText(uint8_t* p, size_t size, std::string_view text) {
  // One byte is kept back for the terminator, so `size` must be at least 1; with 0 the subtraction
  // would wrap. In a 1025-byte field a 2000-character text gives n = 1024 and one zero byte.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, size - n);
}
}  // namespace rec

FontRec SkrivarProfil::font(FontSlot slot) const {
  FontRec f;
  // The slot is not range-checked. kLiten gives 244 + 200 = 444, and its 100 bytes end at 544,
  // where the device mode flag lies.
  std::memcpy(f.data(), &bytes_[244 + 100 * size_t(slot)], FontRec::kSize);
  return f;
}

void SkrivarProfil::set_font(FontSlot slot, const FontRec& f) {
  std::memcpy(&bytes_[244 + 100 * size_t(slot)], f.data(), FontRec::kSize);
}

std::u16string SkrivarProfil::dm_device_name() const {
  std::u16string name;
  for (size_t i = 0; i < kDeviceNameUnits; ++i) {
    char16_t c = char16_t(platform::LoadLe16(device_mode() + 2 * i));
    // A name that fills all 32 units has no terminator; the loop bound ends it then.
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

void SkrivarProfil::set_dm_device_name(std::u16string_view v) {
  size_t n = std::min(v.size(), kDeviceNameUnits - 1);
  // Visits all 32 units so that the tail of a longer earlier name is zeroed; as n is at most 31,
  // the last unit ends up zero.
  for (size_t i = 0; i < kDeviceNameUnits; ++i)
    platform::StoreLe16(device_mode() + 2 * i, i < n ? uint16_t(v[i]) : 0);
}

void SkrivarProfil::set_margins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // 9028 is the page setup at 8968 plus 60. The flags that decide the unit are left as they are.
  platform::StoreLeI32(&bytes_[9028], left);
  platform::StoreLeI32(&bytes_[9032], top);
  platform::StoreLeI32(&bytes_[9036], right);
  platform::StoreLeI32(&bytes_[9040], bottom);
}

namespace {
bool ValidApp(int app) {
  return app >= 0 && app < KonfigRec::kApplications;
}
size_t LabelNameOffset(int i) {
  return KonfigRec::kNamesOffset + KonfigRec::kNameSize * size_t(i);
}
size_t PrintNameOffset(int i) {
  // The base lies one entry before the first name: i = 1 gives 59810. An i of 0 would hit label
  // name 10 at 59769, so callers check IsSettingSlot first.
  return 59769 + KonfigRec::kNameSize * size_t(i);
}
size_t PictureOffset(int i) {
  return 10720 + 1032 * size_t(i);
}
}  // namespace

int32_t KonfigRec::saved_company(int app) const {
  return ValidApp(app) ? platform::LoadLeI32(&bytes_[7220 + 4 * size_t(app)]) : 0;
}
void KonfigRec::set_saved_company(int app, int32_t v) {
  if (ValidApp(app)) platform::StoreLeI32(&bytes_[7220 + 4 * size_t(app)], v);
}
std::string KonfigRec::saved_data_dir(int app) const {
  return ValidApp(app) ? rec::ZText(&bytes_[7344 + kPathTextSize * size_t(app)], kPathTextSize)
                       : std::string();
}
void KonfigRec::set_saved_data_dir(int app, std::string_view v) {
  if (ValidApp(app)) rec::SetZText(&bytes_[7344 + kPathTextSize * size_t(app)], kPathTextSize, v);
}
std::string KonfigRec::label_name(int i) const {
  return IsSettingSlot(i) ? rec::Counted<40>(&bytes_[LabelNameOffset(i)]) : std::string();
}
void KonfigRec::set_label_name(int i, std::string_view v) {
  if (IsSettingSlot(i)) rec::SetCounted<40>(&bytes_[LabelNameOffset(i)], v);
}
std::string KonfigRec::print_name(int i) const {
  return IsSettingSlot(i) ? rec::Counted<40>(&bytes_[PrintNameOffset(i)]) : std::string();
}
void KonfigRec::set_print_name(int i, std::string_view v) {
  if (IsSettingSlot(i)) rec::SetCounted<40>(&bytes_[PrintNameOffset(i)], v);
}

SkrivarProfil EtikettInstRec::profil() const {
  SkrivarProfil p;
  std::memcpy(p.data(), profil_data(), SkrivarProfil::kSize);
  return p;
}
void EtikettInstRec::set_profil(const SkrivarProfil& p) {
  std::memcpy(profil_data(), p.data(), SkrivarProfil::kSize);
}
SkrivarProfil UtskriftInstRec::profil() const {
  SkrivarProfil p;
  std::memcpy(p.data(), profil_data(), SkrivarProfil::kSize);
  return p;
}
void UtskriftInstRec::set_profil(const SkrivarProfil& p) {
  std::memcpy(profil_data(), p.data(), SkrivarProfil::kSize);
}

std::string UtskriftInstRec::picture_file(int i) const {
  if (i < 0 || i >= kPictures) return {};
  return rec::ZText(&bytes_[PictureOffset(i)], kPathTextSize);
}
void UtskriftInstRec::set_picture_file(int i, std::string_view v) {
  if (i >= 0 && i < kPictures) rec::SetZText(&bytes_[PictureOffset(i)], kPathTextSize, v);
}
bool UtskriftInstRec::picture_active(int i) const {
  // Any nonzero byte reads as active, though the setter writes just 0 or 1.
  return i >= 0 && i < kPictures && bytes_[PictureOffset(i) + 1025] != 0;
}
void UtskriftInstRec::set_picture_active(int i, bool v) {
  if (i >= 0 && i < kPictures) bytes_[PictureOffset(i) + 1025] = v ? 1 : 0;
}
int32_t UtskriftInstRec::picture_per_row(int i) const {
  if (i < 0 || i >= kPictures) return 0;
  return platform::LoadLeI32(&bytes_[PictureOffset(i) + 1028]);
}
void UtskriftInstRec::set_picture_per_row(int i, int32_t v) {
  if (i >= 0 && i < kPictures) platform::StoreLeI32(&bytes_[PictureOffset(i) + 1028], v);
}

}  // namespace kv::framework
