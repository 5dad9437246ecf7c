/*
 * Fills caller-owned settings records with their preset values. Each function zeroes its target
 * record and then sets the fields that differ from zero. The slot functions look up a format by
 * slot number, adapt a copy of the caller's default printer profile and store it in the slot
 * record, then write the format's name into the general record. PresetKonfig therefore has to run
 * first, since it clears that record and would replace the format names with default ones.
 */
#include "core/settings/settings_presets.h"

#include <cstring>

#include "core/common/date_text.h"
#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"
#include "core/settings/printer_platform.h"

namespace kv::framework {

using platform::Utf8ToCp1252;

// A const object at namespace scope has internal linkage by default; the extern declaration in the
// included header is what makes these two visible to other sources.
const char* const kPresetFottext = "Utskrivet med KundVX64, kund- och fakturaregister";
const char* const kPresetPrintName = "KundVX64";

namespace {

// Size and height are stored as separate fields, and the height decides when the font is applied.
// The positive heights passed here mean cell height.
FontRec MakeFont(std::string_view name, int32_t size, int32_t height, bool bold,
                 uint8_t pitch = FontRec::kPitchDefault) {
  FontRec f;
  f.set_charset(1);  // the platform's default character set
  f.set_color(0);
  f.set_height(height);
  f.set_size(size);
  f.set_name(name);
  f.set_pitch(pitch);
  f.set_style(bold ? FontRec::kBold : 0);
  return f;
}

// The table rows are filled by position, so the member order matters and differs from the record's
// byte order. A pitch runs from one label's start to the next: Laser 3x8 has width 600 and column
// pitch 703, a gap of 10.3 mm.
struct LabelFormat {
  const char* name;
  int32_t left, top;
  uint16_t width, height, col_pitch, row_pitch, columns, rows;
  int16_t paper;  // 0: the default printer's
  bool landscape;
};

// The named label formats, lengths in tenths of a millimetre.
constexpr LabelFormat kLabelFormats[kSettingSlots] = {
    {"Laser 3x8", -50, -20, 600, 320, 703, 360, 3, 8, 0, false},
    {"Laser 6x8", 0, 0, 348, 370, 349, 370, 6, 8, 0, false},
    {"Laser 2x8", -30, -10, 900, 300, 1060, 356, 2, 8, 0, false},
    {"Löpande 2x12 I", -50, 0, 900, 230, 1040, 254, 2, 11, paper::kGermanStdFanfold, false},
    {"Löpande 2x12 II", -100, 0, 750, 230, 930, 254, 2, 11, paper::kGermanStdFanfold, false},
    {"Löpande 3x12", -100, 0, 800, 200, 918, 254, 3, 11, paper::kGermanStdFanfold, false},
    {"Löpande 1x8", 80, -30, 1790, 300, 1810, 380, 1, 8, paper::kGermanStdFanfold, false},
    {"Löpande 1x12 I", 190, -40, 1750, 240, 1800, 254, 1, 12, paper::kGermanStdFanfold, false},
    {"Löpande 1x12 II", 70, -30, 1850, 220, 1910, 254, 1, 12, paper::kGermanStdFanfold, false},
    {"Giroblanketter", 25, 10, 1850, 1018, 1850, 1018, 1, 1, paper::kEnvelopeDL, true},
};

// The sizes are indexed by FontSlot: big, normal, small. A null name makes PresetUtskrift use
// kPresetPrintName.
struct PrintFormat {
  const char* name;
  bool landscape;
  bool courier;
  int32_t sizes[3];
};

constexpr PrintFormat kPrintFormats[kSettingSlots] = {
    {"arial.stående", false, false, {14, 11, 8}},
    {"arial.liggande", true, false, {14, 11, 8}},
    {"Courier.stående", false, true, {16, 12, 8}},
    {"Courier.liggande", true, true, {16, 14, 10}},
    {"Arial.stående", false, false, {14, 11, 8}},
    {"Arial.liggande", true, false, {14, 11, 8}},
    {"Proprinter.A3.40,36,16", false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
};

}  // namespace

void PresetKonfig(int app, std::string_view default_data_dir, KonfigRec* k) {
  std::memset(k->data(), 0, KonfigRec::kSize);
  k->set_current_label(1);
  k->set_current_print(1);
  k->set_system_path("c:\\windows\\command\\system32");
  k->set_file_mask("*.*");
  k->set_datornamn("vilkodator.DatorID.ejdef");
  k->set_flag7217(1);
  k->set_data_dir(default_data_dir);
  // An `app` outside 0..30 is ignored here, while the current directory above is still set. The
  // path is stored without conversion, so it must already be Windows-1252.
  k->set_saved_data_dir(app, default_data_dir);
  k->set_comm_name(Utf8ToCp1252("Kommunikationsinställning default"));
  for (int i = 1; i <= kSettingSlots; ++i) {
    k->set_label_name(i,
                      Utf8ToCp1252("Etikettinställning" + common::ZeroPadInt(i, 2) + " default"));
    k->set_print_name(i,
                      Utf8ToCp1252("Utskriftsinställning" + common::ZeroPadInt(i, 2) + " default"));
  }
  k->set_dialog_page(1);
  k->set_form_scale(1);
}

void PresetEtikett(int i, const SkrivarProfil& default_profil, EtikettInstRec* e, KonfigRec* k) {
  // Must come before the table lookup, which uses i - 1. A bad slot leaves both records untouched.
  if (!IsSettingSlot(i)) return;
  const LabelFormat& f = kLabelFormats[i - 1];
  // Tied to the table order: the first three rows are the laser formats.
  const bool laser = i <= 3;
  std::memset(e->data(), 0, EtikettInstRec::kSize);
  e->set_left_margin(f.left);
  e->set_top_margin(f.top);
  e->set_label_width(f.width);
  e->set_label_height(f.height);
  e->set_column_pitch(f.col_pitch);
  e->set_row_pitch(f.row_pitch);
  e->set_columns(f.columns);
  e->set_rows(f.rows);
  platform::StoreLe16(e->data() + 16, laser ? 30 : 0);
  platform::StoreLeI32(e->data() + 24, 10);
  platform::StoreLeI32(e->data() + 28, 10);
  e->data()[32] = 0;
  e->set_copies(1);
  e->data()[9644] = laser ? 1 : 0;

  SkrivarProfil p = default_profil;
  p.set_columns(1);
  p.set_margins(0, 0, 0, 0);
  if (f.paper != 0) p.set_dm_paper_size(f.paper);
  // A format without landscape keeps whatever orientation the default profile has; likewise paper
  // 0 keeps its paper size.
  if (f.landscape) p.set_dm_orientation(kLandscape);
  const int32_t heights[3] = {16, 12, 10};
  for (int s = 0; s < 3; ++s) {
    auto slot = SkrivarProfil::FontSlot(s);
    // Slots 4 and 5 get a differently named font per size, marked fixed pitch, all with size 15
    // and the small one not bold.
    if (i == 4 || i == 5) {
      static const char* const kCpi[3] = {"Courier 5cpi", "Courier 10cpi", "Courier 17cpi"};
      p.set_font(slot, MakeFont(kCpi[s], 15, heights[s], s != 2, FontRec::kPitchFixed));
    } else {
      // Slot 10 gets sizes 16, 14, 12 while its heights stay 16, 12, 10; in the other slots size
      // equals height.
      const int32_t size = i == 10 ? 16 - 2 * s : heights[s];
      p.set_font(slot, MakeFont("Courier New", size, heights[s], true));
    }
  }
  e->set_profil(p);
  k->set_label_name(i, Utf8ToCp1252(f.name));
}

void PresetUtskrift(int i, const SkrivarProfil& default_profil, UtskriftInstRec* u, KonfigRec* k) {
  if (!IsSettingSlot(i)) return;
  const PrintFormat& f = kPrintFormats[i - 1];
  std::memset(u->data(), 0, UtskriftInstRec::kSize);
  SkrivarProfil p = default_profil;
  // The unit comes from the default profile's page-setup flags: 500 is half an inch if they
  // contain 4, otherwise 5 mm.
  p.set_margins(500, 500, 100, 0);
  p.set_dm_orientation(f.landscape ? kLandscape : kPortrait);
  // The same heights serve every format; only the sizes come from the table, so slot 4 stores
  // sizes 16, 14, 10 with heights 14, 11, 8.
  const int32_t heights[3] = {14, 11, 8};
  for (int s = 0; s < 3; ++s)
    p.set_font(SkrivarProfil::FontSlot(s),
               MakeFont(f.courier ? "Courier New" : "Arial", f.sizes[s], heights[s], true));
  p.set_columns(1);
  u->set_profil(p);
  u->set_fottext(Utf8ToCp1252(kPresetFottext));
  const int32_t per_row[UtskriftInstRec::kPictures] = {6, 4, 5, 5, 5};
  for (int n = 0; n < UtskriftInstRec::kPictures; ++n) {
    // Only the first picture starts active. The file names stay empty from the memset above.
    u->set_picture_active(n, n == 0);
    u->set_picture_per_row(n, per_row[n]);
  }
  u->data()[10697] = 1;
  k->set_print_name(i, Utf8ToCp1252(f.name ? f.name : kPresetPrintName));
}

}  // namespace kv::framework
