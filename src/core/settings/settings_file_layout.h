// The byte layout of the settings file: the general record, the label
// settings and the print settings with the printer profiles and fonts inside
// them, each as a class over its exact bytes, and where the slots lie in the
// file. The settings store reads and writes these records; the presets fill
// them.
//
// Every record below is a block of bytes of its exact size, laid out as in the
// file; the accessors read and write the fields in place. All numbers are
// little-endian. A counted string of n is one length byte followed by n
// Windows-1252 characters. A path text is 1025 bytes of zero-terminated
// Windows-1252 text (at most 1024 characters).
//
// Font description `FontRec` (100 bytes):
//   OFFSET SIZE DESCRIPTION
//        0    1 character set (the platform's charset code; 1 default)
//        1    3 unused
//        4    4 colour (the platform's colour value; 0 is black)
//        8    4 height, signed (negative: character height, positive: cell
//               height); applied after the size, so a stored height decides
//       12    4 size in points, signed
//       16   81 font name, counted string of 80
//       97    1 pitch: 0 default, 1 variable, 2 fixed
//       98    1 style bits: 1 bold, 2 italic, 4 underline, 8 strike-out
//       99    1 unused
// A font description is applied to a font in the order character set, colour,
// size, height, name, pitch, style.
//
// Printer profile `SkrivarProfil` (9600 bytes):
//   OFFSET SIZE DESCRIPTION
//        0   81 driver name, zero-terminated
//       81   81 device (printer) name, zero-terminated; the printer is
//               selected by this name
//      162   81 port name, zero-terminated
//      243    1 unused
//      244  100 font "stor" (big), FontRec
//      344  100 font "mellan" (normal), FontRec
//      444  100 font "liten" (small), FontRec
//      544    1 device mode present: 1 when the next two fields are valid
//      545    7 unused
//      552  220 device mode (see below)
//      772 8193 driver extra bytes (as many as the device mode's count says)
//     8965    3 unused
//     8968  128 page setup (see below)
//     9096  496 printer names (see below); not read back by this program
//     9592    4 number of page columns, signed (at least 1 when used)
//     9596    4 unused
//
// The device mode is the 220-byte wide-character printer device-mode
// structure of the program's original platform. This program keeps its own
// printer description in the fields that structure has at these places
// (offsets within the device mode; all words unsigned 16-bit unless said):
//        0   64 device name, UTF-16, 32 code units, zero-terminated when
//               shorter (at most 31 are written)
//       68    2 size of the structure, 220
//       70    2 count of driver extra bytes (0..8193)
//       72    4 field bits: 1 orientation, 2 paper size, 0x400 horizontal
//               resolution, 0x2000 vertical resolution
//       76    2 orientation: 1 portrait, 2 landscape
//       78    2 paper size, the Windows paper codes (9 A4, 27 DL envelope,
//               40 German standard fanfold, ...)
//       90    2 horizontal resolution, dots per inch, signed
//       96    2 vertical resolution, dots per inch, signed
// Every other byte of it is zero.
//
// The page setup is the 128-byte page-setup dialog structure of the original
// platform; the fields used (offsets within the page setup):
//        0    4 size of the structure, 128
//       32    4 flags: 4 margins in thousandths of an inch, 8 in hundredths
//               of a millimetre (the value 4 decides)
//       36    8 paper width and height, in the margin unit
//       60   16 margins left, top, right, bottom, signed 32-bit each
//
// The printer names are the original platform's printer-names structure: three
// 16-bit offsets, counted in 16-bit units from the start of the structure, of
// the driver, device and port names, a 16-bit default flag (1 for the default
// printer), then the three names as zero-terminated UTF-16 text.
//
// General record `KonfigRec` (60352 bytes):
//   OFFSET SIZE DESCRIPTION
//        0    4 unused
//        4    4 current company number, signed, 0 when none is chosen
//        8    1 current label setting, 1..10
//        9    1 current print setting, 1..10
//       10 1025 path text, preset "c:\windows\command\system32"; not used
//     1035 1025 unused
//     2060 1025 path text, preset "*.*"; not used
//     3085   32 computer name ("datornamn"), counted string of 31
//     3117 2050 unused
//     5167 1025 current data directory, path text
//     6192 1025 unused
//     7217    1 flag, preset 1; not used
//     7218    2 unused
//     7220  124 saved company number per application k = 0..30, signed
//               32-bit at 7220 + 4k (this program is 22)
//     7344 31775 saved data directory per application k, path text at
//               7344 + 1025k
//    39119 7936 unused
//    47055 12304 eight entries of 1025 + 513 bytes, zero; not used
//    59359  451 names, counted strings of 40: entry 0 names the communication
//               setting, entry i = 1..10 at 59359 + 41i the label setting i
//    59810  410 names of the print settings i = 1..10 at 59769 + 41i
//    60220    4 settings dialog page last shown, 1 or 2
//    60224    2 form scale percentage, signed (1: the shell computes it)
//    60226    2 unused
//    60228   16 main window left, top, width, height, signed 32-bit each
//    60244  108 unused
//
// Label setting `EtikettInstRec` (9776 bytes; lengths in tenths of a mm):
//   OFFSET SIZE DESCRIPTION
//        0    4 left margin, signed
//        4    2 label height
//        6    2 row pitch
//        8    2 column pitch
//       10    2 label width
//       12    4 top margin, signed
//       16    2 preset 30 for the laser formats, 0 otherwise; not used
//       18    2 columns
//       20    2 rows
//       22    2 unused
//       24    4 preset 10; not used
//       28    4 preset 10; not used
//       32    1 preset 0; not used
//       33    7 unused
//       40 9600 printer profile
//     9640    4 copies of each label, signed
//     9644    1 preset 1 for the laser formats, 0 otherwise; not used
//     9645  131 unused
//
// Print setting `UtskriftInstRec` (16016 bytes):
//   OFFSET SIZE DESCRIPTION
//        0    1 preset 0; not used
//        1 1025 zero; not used
//     1026   65 footer text ("fottext"), counted string of 64
//     1091    5 unused
//     1096 9600 printer profile
//    10696   21 flag bytes, preset 0 except 10697 which is 1; not used
//    10717    3 unused
//    10720 5160 closing pictures 0..4, picture i at 10720 + 1032i: file name
//               (path text, 1025), active flag (1 byte at +1025), 2 unused,
//               pictures per row (signed 32-bit at +1028)
//    15880  136 unused
//
// Settings file `<config>/KundVX64/KundVX64.P64` (318272 bytes):
//   OFFSET  SIZE DESCRIPTION
//        0 60352 KonfigRec
//    60352 97760 label settings 1..10, setting i at 60352 + 9776(i - 1)
//   158112 160160 print settings 1..10, setting i at 158112 + 16016(i - 1)
// A file of any other size is not read: it is made anew with every preset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/counted_string.h"
#include "core/platform/byte_order.h"

namespace kv::framework {

// Reads and writes of the fields of a byte record. `base` points at the
// record's first byte; offsets are the ones of the tables above.
namespace rec {
inline std::string ZText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n + 1 < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
// Cuts the text to size - 1 characters and zeroes the rest of the field.
void SetZText(uint8_t* p, size_t size, std::string_view text);
template <size_t N>
std::string Counted(const uint8_t* p) {
  CountedString<N> s;
  s.LoadFrom(p);
  return s.str();
}
// Sets the length and the characters; the bytes after the text keep what
// they held, as an assignment to a counted string does.
template <size_t N>
void SetCounted(uint8_t* p, std::string_view text) {
  CountedString<N> s;
  s.LoadFrom(p);
  s.Assign(text);
  s.StoreTo(p);
}
}  // namespace rec

constexpr size_t kPathTextSize = 1025;
constexpr size_t kMaxPathLength = 1024;

// Font description, 100 bytes.
class FontRec {
 public:
  static constexpr size_t kSize = 100;
  enum Pitch : uint8_t { kPitchDefault = 0, kPitchVariable = 1, kPitchFixed = 2 };
  enum Style : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

  FontRec() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  uint8_t charset() const { return bytes_[0]; }
  void set_charset(uint8_t v) { bytes_[0] = v; }
  uint32_t color() const { return platform::LoadLe32(&bytes_[4]); }
  void set_color(uint32_t v) { platform::StoreLe32(&bytes_[4], v); }
  int32_t height() const { return platform::LoadLeI32(&bytes_[8]); }
  void set_height(int32_t v) { platform::StoreLeI32(&bytes_[8], v); }
  int32_t size() const { return platform::LoadLeI32(&bytes_[12]); }
  void set_size(int32_t v) { platform::StoreLeI32(&bytes_[12], v); }
  std::string name() const { return rec::Counted<80>(&bytes_[16]); }
  void set_name(std::string_view v) { rec::SetCounted<80>(&bytes_[16], v); }
  uint8_t pitch() const { return bytes_[97]; }
  void set_pitch(uint8_t v) { bytes_[97] = v; }
  uint8_t style() const { return bytes_[98]; }
  void set_style(uint8_t v) { bytes_[98] = v; }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// Printer profile, 9600 bytes.
class SkrivarProfil {
 public:
  static constexpr size_t kSize = 9600;
  static constexpr size_t kDeviceModeOffset = 552;
  static constexpr size_t kDeviceModeSize = 220;
  static constexpr size_t kDriverExtraOffset = 772;
  static constexpr size_t kMaxDriverExtra = 8193;
  static constexpr size_t kPageSetupOffset = 8968;
  static constexpr size_t kPageSetupSize = 128;
  static constexpr size_t kNamesOffset = 9096;
  static constexpr size_t kNamesSize = 496;
  static constexpr size_t kNameFieldSize = 81;
  static constexpr size_t kDeviceNameUnits = 32;
  // Offsets inside the device mode.
  static constexpr size_t kDmSize = 68;
  static constexpr size_t kDmDriverExtra = 70;
  static constexpr size_t kDmFields = 72;
  static constexpr size_t kDmOrientation = 76;
  static constexpr size_t kDmPaperSize = 78;
  static constexpr size_t kDmDpiX = 90;
  static constexpr size_t kDmDpiY = 96;
  // Page-setup flags.
  static constexpr uint32_t kPsdInThousandthsOfInches = 4;
  static constexpr uint32_t kPsdInHundredthsOfMillimeters = 8;
  enum FontSlot { kStor = 0, kMellan = 1, kLiten = 2 };

  SkrivarProfil() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  // The three names, Windows-1252.
  std::string driver_name() const { return rec::ZText(&bytes_[0], kNameFieldSize); }
  void set_driver_name(std::string_view v) { rec::SetZText(&bytes_[0], kNameFieldSize, v); }
  std::string device_name() const { return rec::ZText(&bytes_[81], kNameFieldSize); }
  void set_device_name(std::string_view v) { rec::SetZText(&bytes_[81], kNameFieldSize, v); }
  std::string port_name() const { return rec::ZText(&bytes_[162], kNameFieldSize); }
  void set_port_name(std::string_view v) { rec::SetZText(&bytes_[162], kNameFieldSize, v); }

  FontRec font(FontSlot slot) const;
  void set_font(FontSlot slot, const FontRec& f);

  bool device_mode_present() const { return bytes_[544] == 1; }
  void set_device_mode_present(bool v) { bytes_[544] = v ? 1 : 0; }
  uint8_t* device_mode() { return &bytes_[kDeviceModeOffset]; }
  const uint8_t* device_mode() const { return &bytes_[kDeviceModeOffset]; }
  uint8_t* driver_extra() { return &bytes_[kDriverExtraOffset]; }
  const uint8_t* driver_extra() const { return &bytes_[kDriverExtraOffset]; }

  // The fields of the device mode.
  std::u16string dm_device_name() const;
  void set_dm_device_name(std::u16string_view v);
  uint16_t dm_driver_extra() const { return Dm16(kDmDriverExtra); }
  void set_dm_driver_extra(uint16_t v) { SetDm16(kDmDriverExtra, v); }
  int16_t dm_orientation() const { return int16_t(Dm16(kDmOrientation)); }
  void set_dm_orientation(int16_t v) { SetDm16(kDmOrientation, uint16_t(v)); }
  int16_t dm_paper_size() const { return int16_t(Dm16(kDmPaperSize)); }
  void set_dm_paper_size(int16_t v) { SetDm16(kDmPaperSize, uint16_t(v)); }
  int16_t dm_dpi_x() const { return int16_t(Dm16(kDmDpiX)); }
  void set_dm_dpi_x(int16_t v) { SetDm16(kDmDpiX, uint16_t(v)); }
  int16_t dm_dpi_y() const { return int16_t(Dm16(kDmDpiY)); }
  void set_dm_dpi_y(int16_t v) { SetDm16(kDmDpiY, uint16_t(v)); }

  uint8_t* page_setup() { return &bytes_[kPageSetupOffset]; }
  const uint8_t* page_setup() const { return &bytes_[kPageSetupOffset]; }
  uint32_t page_setup_flags() const { return platform::LoadLe32(&bytes_[9000]); }
  void set_page_setup_flags(uint32_t v) { platform::StoreLe32(&bytes_[9000], v); }
  // The four margins, in thousandths of an inch when the flags contain 4,
  // otherwise in hundredths of a millimetre.
  int32_t margin_left() const { return platform::LoadLeI32(&bytes_[9028]); }
  int32_t margin_top() const { return platform::LoadLeI32(&bytes_[9032]); }
  int32_t margin_right() const { return platform::LoadLeI32(&bytes_[9036]); }
  int32_t margin_bottom() const { return platform::LoadLeI32(&bytes_[9040]); }
  void set_margins(int32_t left, int32_t top, int32_t right, int32_t bottom);

  uint8_t* printer_names() { return &bytes_[kNamesOffset]; }
  const uint8_t* printer_names() const { return &bytes_[kNamesOffset]; }

  int32_t columns() const { return platform::LoadLeI32(&bytes_[9592]); }
  void set_columns(int32_t v) { platform::StoreLeI32(&bytes_[9592], v); }

 private:
  uint16_t Dm16(size_t off) const { return platform::LoadLe16(&bytes_[kDeviceModeOffset + off]); }
  void SetDm16(size_t off, uint16_t v) { platform::StoreLe16(&bytes_[kDeviceModeOffset + off], v); }
  std::array<uint8_t, kSize> bytes_;
};

// General record, 60352 bytes.
class KonfigRec {
 public:
  static constexpr size_t kSize = 60352;
  static constexpr int kApplications = 31;
  static constexpr size_t kNamesOffset = 59359;
  static constexpr size_t kNameSize = 41;

  KonfigRec() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  int32_t current_company() const { return platform::LoadLeI32(&bytes_[4]); }
  void set_current_company(int32_t v) { platform::StoreLeI32(&bytes_[4], v); }
  uint8_t current_label() const { return bytes_[8]; }
  void set_current_label(uint8_t v) { bytes_[8] = v; }
  uint8_t current_print() const { return bytes_[9]; }
  void set_current_print(uint8_t v) { bytes_[9] = v; }
  std::string system_path() const { return rec::ZText(&bytes_[10], kPathTextSize); }
  void set_system_path(std::string_view v) { rec::SetZText(&bytes_[10], kPathTextSize, v); }
  std::string file_mask() const { return rec::ZText(&bytes_[2060], kPathTextSize); }
  void set_file_mask(std::string_view v) { rec::SetZText(&bytes_[2060], kPathTextSize, v); }
  std::string datornamn() const { return rec::Counted<31>(&bytes_[3085]); }
  void set_datornamn(std::string_view v) { rec::SetCounted<31>(&bytes_[3085], v); }
  std::string data_dir() const { return rec::ZText(&bytes_[5167], kPathTextSize); }
  void set_data_dir(std::string_view v) { rec::SetZText(&bytes_[5167], kPathTextSize, v); }
  uint8_t flag7217() const { return bytes_[7217]; }
  void set_flag7217(uint8_t v) { bytes_[7217] = v; }

  // Per-application entries; an identifier outside 0..30 reads 0 or "" and
  // writes nothing.
  int32_t saved_company(int app) const;
  void set_saved_company(int app, int32_t v);
  std::string saved_data_dir(int app) const;
  void set_saved_data_dir(int app, std::string_view v);

  // Name entry 0 names the communication setting.
  std::string comm_name() const { return rec::Counted<40>(&bytes_[kNamesOffset]); }
  void set_comm_name(std::string_view v) { rec::SetCounted<40>(&bytes_[kNamesOffset], v); }
  // Names of label setting i and print setting i, i = 1..10; any other i
  // reads "" and writes nothing.
  std::string label_name(int i) const;
  void set_label_name(int i, std::string_view v);
  std::string print_name(int i) const;
  void set_print_name(int i, std::string_view v);

  int32_t dialog_page() const { return platform::LoadLeI32(&bytes_[60220]); }
  void set_dialog_page(int32_t v) { platform::StoreLeI32(&bytes_[60220], v); }
  int16_t form_scale() const { return platform::LoadLeI16(&bytes_[60224]); }
  void set_form_scale(int16_t v) { platform::StoreLeI16(&bytes_[60224], v); }
  int32_t window_left() const { return platform::LoadLeI32(&bytes_[60228]); }
  void set_window_left(int32_t v) { platform::StoreLeI32(&bytes_[60228], v); }
  int32_t window_top() const { return platform::LoadLeI32(&bytes_[60232]); }
  void set_window_top(int32_t v) { platform::StoreLeI32(&bytes_[60232], v); }
  int32_t window_width() const { return platform::LoadLeI32(&bytes_[60236]); }
  void set_window_width(int32_t v) { platform::StoreLeI32(&bytes_[60236], v); }
  int32_t window_height() const { return platform::LoadLeI32(&bytes_[60240]); }
  void set_window_height(int32_t v) { platform::StoreLeI32(&bytes_[60240], v); }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// Label setting, 9776 bytes.
class EtikettInstRec {
 public:
  static constexpr size_t kSize = 9776;
  static constexpr size_t kProfilOffset = 40;

  EtikettInstRec() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  int32_t left_margin() const { return platform::LoadLeI32(&bytes_[0]); }
  void set_left_margin(int32_t v) { platform::StoreLeI32(&bytes_[0], v); }
  uint16_t label_height() const { return platform::LoadLe16(&bytes_[4]); }
  void set_label_height(uint16_t v) { platform::StoreLe16(&bytes_[4], v); }
  uint16_t row_pitch() const { return platform::LoadLe16(&bytes_[6]); }
  void set_row_pitch(uint16_t v) { platform::StoreLe16(&bytes_[6], v); }
  uint16_t column_pitch() const { return platform::LoadLe16(&bytes_[8]); }
  void set_column_pitch(uint16_t v) { platform::StoreLe16(&bytes_[8], v); }
  uint16_t label_width() const { return platform::LoadLe16(&bytes_[10]); }
  void set_label_width(uint16_t v) { platform::StoreLe16(&bytes_[10], v); }
  int32_t top_margin() const { return platform::LoadLeI32(&bytes_[12]); }
  void set_top_margin(int32_t v) { platform::StoreLeI32(&bytes_[12], v); }
  uint16_t columns() const { return platform::LoadLe16(&bytes_[18]); }
  void set_columns(uint16_t v) { platform::StoreLe16(&bytes_[18], v); }
  uint16_t rows() const { return platform::LoadLe16(&bytes_[20]); }
  void set_rows(uint16_t v) { platform::StoreLe16(&bytes_[20], v); }
  int32_t copies() const { return platform::LoadLeI32(&bytes_[9640]); }
  void set_copies(int32_t v) { platform::StoreLeI32(&bytes_[9640], v); }

  SkrivarProfil profil() const;
  void set_profil(const SkrivarProfil& p);
  uint8_t* profil_data() { return &bytes_[kProfilOffset]; }
  const uint8_t* profil_data() const { return &bytes_[kProfilOffset]; }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// Print setting, 16016 bytes.
class UtskriftInstRec {
 public:
  static constexpr size_t kSize = 16016;
  static constexpr size_t kProfilOffset = 1096;
  static constexpr int kPictures = 5;

  UtskriftInstRec() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  std::string fottext() const { return rec::Counted<64>(&bytes_[1026]); }
  void set_fottext(std::string_view v) { rec::SetCounted<64>(&bytes_[1026], v); }

  SkrivarProfil profil() const;
  void set_profil(const SkrivarProfil& p);
  uint8_t* profil_data() { return &bytes_[kProfilOffset]; }
  const uint8_t* profil_data() const { return &bytes_[kProfilOffset]; }

  // Closing pictures i = 0..4; any other i reads empty and writes nothing.
  std::string picture_file(int i) const;
  void set_picture_file(int i, std::string_view v);
  bool picture_active(int i) const;
  void set_picture_active(int i, bool v);
  int32_t picture_per_row(int i) const;
  void set_picture_per_row(int i, int32_t v);

 private:
  std::array<uint8_t, kSize> bytes_;
};

// The settings file.
constexpr uint64_t kSettingsFileSize = 318272;
constexpr int kSettingSlots = 10;
constexpr uint64_t LabelSlotOffset(int i) {
  return 60352 + 9776ull * uint64_t(i - 1);
}
constexpr uint64_t PrintSlotOffset(int i) {
  return 158112 + 16016ull * uint64_t(i - 1);
}
static_assert(PrintSlotOffset(kSettingSlots + 1) == kSettingsFileSize);
static_assert(LabelSlotOffset(kSettingSlots + 1) == PrintSlotOffset(1));

// A setting slot number, 1..10.
constexpr bool IsSettingSlot(int i) {
  return i >= 1 && i <= kSettingSlots;
}

// The application identifier of this program in the per-application arrays.
constexpr uint8_t kKundApp = 22;

}  // namespace kv::framework
