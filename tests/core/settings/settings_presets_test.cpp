// The presets of the twenty setting slots and of the general record, checked
// against the named formats.
#include "core/settings/settings_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"
#include "core/settings/printer_profile.h"
#include "support/fake_printers.h"

namespace kv::framework {
namespace {

using platform::LoadLe16;
using platform::LoadLe32;
using platform::Utf8ToCp1252;
using test::FakePrinters;

// The records hold Windows-1252 text while the literals here are UTF-8: "ö" is two bytes in the
// source and one in the record. Plain ASCII is the same in both, so such names are also compared
// directly.
std::string A(std::string_view utf8) {
  return Utf8ToCp1252(utf8);
}

// The presets, checked against the named formats.
TEST(SettingsPresetsTest, LabelSettings) {
  // The default printer reaches the slots through def: getdefdevmode fills it, and each preset
  // builds its profile on it. That is why "Kontor" is expected in all ten.
  FakePrinters printers({FakePrinters::Laser("Kontor")}, "Kontor");
  SkrivarProfil def;
  ASSERT_TRUE(getdefdevmode(&printers, &def, nullptr));
  struct Row {
    const char* name;
    // Margins are signed, and several presets start left of or above zero.
    int32_t left, top;
    uint16_t width, height, col_pitch, row_pitch, columns, rows;
    int16_t paper, orientation;
  };
  // Each pitch is at least the label's own size, as in 703 against 600 for the first row. The row
  // count does not follow from the name: "Löpande 2x12 I" has 11 rows, "Löpande 1x12 I" has 12.
  const Row rows[10] = {
      {"Laser 3x8", -50, -20, 600, 320, 703, 360, 3, 8, 9, 1},
      {"Laser 6x8", 0, 0, 348, 370, 349, 370, 6, 8, 9, 1},
      {"Laser 2x8", -30, -10, 900, 300, 1060, 356, 2, 8, 9, 1},
      {"Löpande 2x12 I", -50, 0, 900, 230, 1040, 254, 2, 11, 40, 1},
      {"Löpande 2x12 II", -100, 0, 750, 230, 930, 254, 2, 11, 40, 1},
      {"Löpande 3x12", -100, 0, 800, 200, 918, 254, 3, 11, 40, 1},
      {"Löpande 1x8", 80, -30, 1790, 300, 1810, 380, 1, 8, 40, 1},
      {"Löpande 1x12 I", 190, -40, 1750, 240, 1800, 254, 1, 12, 40, 1},
      {"Löpande 1x12 II", 70, -30, 1850, 220, 1910, 254, 1, 12, 40, 1},
      {"Giroblanketter", 25, 10, 1850, 1018, 1850, 1018, 1, 1, 27, 2},
  };
  // One general record serves all ten calls, because each preset also stores its name there under
  // its slot number.
  KonfigRec k;
  for (int i = 1; i <= 10; ++i) {
    const Row& r = rows[i - 1];
    EtikettInstRec e;
    // The slot is filled with a non-zero mark first, so a byte the preset leaves alone shows up as
    // 0xEE instead of passing as zero.
    std::memset(e.data(), 0xEE, EtikettInstRec::kSize);
    PresetEtikett(i, def, &e, &k);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(k.label_name(i), A(r.name));
    EXPECT_EQ(e.left_margin(), r.left);
    EXPECT_EQ(e.top_margin(), r.top);
    EXPECT_EQ(e.label_width(), r.width);
    EXPECT_EQ(e.label_height(), r.height);
    EXPECT_EQ(e.column_pitch(), r.col_pitch);
    EXPECT_EQ(e.row_pitch(), r.row_pitch);
    EXPECT_EQ(e.columns(), r.columns);
    EXPECT_EQ(e.rows(), r.rows);
    EXPECT_EQ(e.copies(), 1);
    // These fields are read straight from the bytes. The three laser presets, slots 1 to 3, differ
    // here and at 9644 from the other seven.
    EXPECT_EQ(LoadLe16(e.data() + 16), i <= 3 ? 30 : 0);
    EXPECT_EQ(LoadLe32(e.data() + 24), 10u);
    EXPECT_EQ(LoadLe32(e.data() + 28), 10u);
    EXPECT_EQ(e.data()[9644], i <= 3 ? 1 : 0);
    // A byte in the tail of the record: zero here means the preset cleared the mark.
    EXPECT_EQ(e.data()[9700], 0);
    SkrivarProfil p = e.profil();
    EXPECT_EQ(p.device_name(), "Kontor");
    EXPECT_EQ(p.dm_paper_size(), r.paper);
    EXPECT_EQ(p.dm_orientation(), r.orientation);
    EXPECT_EQ(p.columns(), 1);
    // The OR is zero only when all four margins are zero.
    EXPECT_EQ(p.margin_left() | p.margin_top() | p.margin_right() | p.margin_bottom(), 0);
    const int32_t heights[3] = {16, 12, 10};
    for (int s = 0; s < 3; ++s) {
      FontRec f = p.font(SkrivarProfil::FontSlot(s));
      EXPECT_EQ(f.height(), heights[s]);
      EXPECT_EQ(f.color(), 0u);
      // Only slots 4 and 5 use the fixed-pitch "cpi" fonts, with one size of 15 for all three and
      // the last one not bold. Slots 6 to 9 have the same paper number but take Courier New.
      if (i == 4 || i == 5) {
        const char* cpi[3] = {"Courier 5cpi", "Courier 10cpi", "Courier 17cpi"};
        EXPECT_EQ(f.name(), cpi[s]);
        EXPECT_EQ(f.size(), 15);
        EXPECT_EQ(f.pitch(), FontRec::kPitchFixed);
        EXPECT_EQ(f.style(), s == 2 ? 0 : FontRec::kBold);
      } else {
        EXPECT_EQ(f.name(), "Courier New");
        // Slot 10 steps its sizes evenly, 16, 14, 12, while its heights stay 16, 12, 10. In the
        // other Courier New slots size and height are equal.
        EXPECT_EQ(f.size(), i == 10 ? 16 - 2 * s : heights[s]);
        EXPECT_EQ(f.style(), FontRec::kBold);
      }
    }
  }
}

TEST(SettingsPresetsTest, PrintSettingsAndGeneralRecord) {
  // With no printer added the default falls to the PDF printer, whose name is expected in every
  // profile below.
  FakePrinters printers;  // only the PDF printer
  SkrivarProfil def;
  ASSERT_TRUE(getdefdevmode(&printers, &def, nullptr));
  KonfigRec k;
  // The general preset gives each slot a numbered placeholder name. PresetUtskrift later replaces
  // it in the same record, so these names must be checked before the loop.
  PresetKonfig(kKundApp, "/hem/data", &k);
  EXPECT_EQ(k.label_name(3), A("Etikettinställning03 default"));
  EXPECT_EQ(k.print_name(10), A("Utskriftsinställning10 default"));
  EXPECT_EQ(k.comm_name(), A("Kommunikationsinställning default"));
  // The directory goes to two places: the application's own entry and the current directory.
  EXPECT_EQ(k.saved_data_dir(kKundApp), "/hem/data");
  EXPECT_EQ(k.data_dir(), "/hem/data");
  EXPECT_EQ(k.flag7217(), 1);

  struct Row {
    const char* name;
    int16_t orientation;
    const char* font;
    int32_t sizes[3];
  };
  // Names need not be unique: slots 1 and 5 differ only in the case of the first letter, and the
  // last three share one name.
  const Row rows[10] = {
      {"arial.stående", 1, "Arial", {14, 11, 8}},
      {"arial.liggande", 2, "Arial", {14, 11, 8}},
      {"Courier.stående", 1, "Courier New", {16, 12, 8}},
      {"Courier.liggande", 2, "Courier New", {16, 14, 10}},
      {"Arial.stående", 1, "Arial", {14, 11, 8}},
      {"Arial.liggande", 2, "Arial", {14, 11, 8}},
      {"Proprinter.A3.40,36,16", 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
  };
  for (int i = 1; i <= 10; ++i) {
    const Row& r = rows[i - 1];
    SCOPED_TRACE(r.name);
    UtskriftInstRec u;
    std::memset(u.data(), 0xEE, UtskriftInstRec::kSize);
    PresetUtskrift(i, def, &u, &k);
    EXPECT_EQ(k.print_name(i), A(r.name));
    EXPECT_EQ(u.fottext(), A(kPresetFottext));
    SkrivarProfil p = u.profil();
    EXPECT_EQ(p.device_name(), "PDF");
    EXPECT_EQ(p.dm_orientation(), r.orientation);
    EXPECT_EQ(p.margin_left(), 500);
    EXPECT_EQ(p.margin_top(), 500);
    EXPECT_EQ(p.margin_right(), 100);
    EXPECT_EQ(p.margin_bottom(), 0);
    EXPECT_EQ(p.columns(), 1);
    // Heights are the same for all ten slots even where the sizes differ: slot 4 has sizes 16, 14,
    // 10 with heights 14, 11, 8.
    const int32_t heights[3] = {14, 11, 8};
    for (int s = 0; s < 3; ++s) {
      FontRec f = p.font(SkrivarProfil::FontSlot(s));
      EXPECT_EQ(f.name(), r.font);
      EXPECT_EQ(f.size(), r.sizes[s]);
      EXPECT_EQ(f.height(), heights[s]);
      EXPECT_EQ(f.style(), FontRec::kBold);
    }
    // Only the first picture is active, but the inactive ones still get a count per row.
    const int32_t per_row[5] = {6, 4, 5, 5, 5};
    for (int n = 0; n < 5; ++n) {
      EXPECT_EQ(u.picture_active(n), n == 0);
      EXPECT_EQ(u.picture_per_row(n), per_row[n]);
      EXPECT_EQ(u.picture_file(n), "");
    }
    // The profile ends at 1096 + 9600 = 10696, so these three bytes lie just after it and before
    // the pictures at 10720.
    EXPECT_EQ(u.data()[10696], 0);
    EXPECT_EQ(u.data()[10697], 1);
    EXPECT_EQ(u.data()[10698], 0);
    EXPECT_EQ(u.data()[0], 0);
    // Five pictures of 1032 bytes end at 15880, so this byte is in the tail, where zero again
    // shows that the mark was cleared.
    EXPECT_EQ(u.data()[15900], 0);
  }
}

}  // namespace
}  // namespace kv::framework
