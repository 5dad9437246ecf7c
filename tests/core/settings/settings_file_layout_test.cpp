// The settings file's records: each accessor at the offset the format tables
// give, and the records' sizes and the slots' offsets in the file.
#include "core/settings/settings_file_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::framework {
namespace {

// The bytes of a zero record after `set`.
template <class R>
std::function<std::vector<uint8_t>()> On(std::function<void(R&)> set) {
  // The lambda keeps its own copy of the setter and runs it when called, so the case table holds
  // recipes and each case starts from a fresh record.
  return [set] {
    // The record goes on the heap because the largest one, KonfigRec, takes 60352 bytes.
    auto r = std::make_unique<R>();
    set(*r);
    // The bytes are copied out because the record is destroyed when the lambda returns.
    return std::vector<uint8_t>(r->data(), r->data() + R::kSize);
  };
}

// Each accessor reads and writes the bytes the format tables give.
TEST(SettingsRecordsTest, FieldOffsets) {
  // The length of expected is part of the check: a byte the setter makes non-zero beyond it counts
  // as a stray change in the loop below.
  struct Case {
    const char* field;
    size_t offset;
    std::function<std::vector<uint8_t>()> bytes;  // a zero record with one field set
    std::vector<uint8_t> expected;
  };
  // A 16-bit field is stored low byte first, so 0x1234 becomes 34 12. The two bytes differ, which
  // makes a swapped order fail.
  const std::vector<uint8_t> w{0x34, 0x12};
  // The same value in a 32-bit field: the upper half is zero and follows the low bytes.
  const std::vector<uint8_t> d{0x34, 0x12, 0, 0};
  // Text with a length byte in front: "ab" is 2, 'a', 'b' with no terminator expected. Compare the
  // next form, which has no length.
  const std::vector<uint8_t> ab{2, 'a', 'b'};
  const std::vector<uint8_t> zab{'a', 'b', 0};
  // An offset written as a sum is the start of a table or nested record plus the place inside it.
  // For "font mellan" the font lies at 344 in the profile and its size at 12 in the font, giving
  // 356.
  const std::vector<Case> cases = {
      {"font colour", 4, On<FontRec>([](FontRec& r) { r.set_color(0x1234); }), d},
      {"font height", 8, On<FontRec>([](FontRec& r) { r.set_height(0x1234); }), d},
      {"font size", 12, On<FontRec>([](FontRec& r) { r.set_size(0x1234); }), d},
      {"font name", 16, On<FontRec>([](FontRec& r) { r.set_name("ab"); }), ab},
      {"font pitch", 97, On<FontRec>([](FontRec& r) { r.set_pitch(0x34); }), {0x34}},
      {"font style", 98, On<FontRec>([](FontRec& r) { r.set_style(0x34); }), {0x34}},
      {"driver", 0, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_driver_name("ab"); }), zab},
      {"device", 81, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_device_name("ab"); }), zab},
      {"port", 162, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_port_name("ab"); }), zab},
      {"font mellan", 344 + 12, On<SkrivarProfil>([](SkrivarProfil& r) {
         // A nested record is replaced whole, so the other bytes of f must be zero too, or they
         // would show up as stray changes around the size.
         FontRec f;
         f.set_size(0x1234);
         r.set_font(SkrivarProfil::kMellan, f);
       }),
       d},
      {"devmode present",
       544,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_device_mode_present(true); }),
       {1}},
      {"dm extra count", 622,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_driver_extra(0x1234); }), w},
      {"dm orientation", 628,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_orientation(0x1234); }), w},
      {"dm paper", 630, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_paper_size(0x1234); }),
       w},
      {"dm dpi x", 642, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_dpi_x(0x1234); }), w},
      {"dm dpi y", 648, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_dpi_y(0x1234); }), w},
      {"page flags", 9000,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_page_setup_flags(0x1234); }), d},
      {"margin bottom", 9040,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_margins(0, 0, 0, 0x1234); }), d},
      {"columns", 9592, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_columns(0x1234); }), d},
      {"company", 4, On<KonfigRec>([](KonfigRec& r) { r.set_current_company(0x1234); }), d},
      {"label slot", 8, On<KonfigRec>([](KonfigRec& r) { r.set_current_label(7); }), {7}},
      {"print slot", 9, On<KonfigRec>([](KonfigRec& r) { r.set_current_print(7); }), {7}},
      {"system path", 10, On<KonfigRec>([](KonfigRec& r) { r.set_system_path("ab"); }), zab},
      {"file mask", 2060, On<KonfigRec>([](KonfigRec& r) { r.set_file_mask("ab"); }), zab},
      {"datornamn", 3085, On<KonfigRec>([](KonfigRec& r) { r.set_datornamn("ab"); }), ab},
      {"data dir", 5167, On<KonfigRec>([](KonfigRec& r) { r.set_data_dir("ab"); }), zab},
      {"flag", 7217, On<KonfigRec>([](KonfigRec& r) { r.set_flag7217(1); }), {1}},
      {"saved company 22", 7220 + 88,
       On<KonfigRec>([](KonfigRec& r) { r.set_saved_company(22, 0x1234); }), d},
      {"saved dir 30", 7344 + 1025 * 30,
       On<KonfigRec>([](KonfigRec& r) { r.set_saved_data_dir(30, "ab"); }), zab},
      {"comm name", 59359, On<KonfigRec>([](KonfigRec& r) { r.set_comm_name("ab"); }), ab},
      {"label name 10", 59359 + 410,
       On<KonfigRec>([](KonfigRec& r) { r.set_label_name(10, "ab"); }), ab},
      {"print name 1", 59810, On<KonfigRec>([](KonfigRec& r) { r.set_print_name(1, "ab"); }), ab},
      {"print name 10", 59769 + 410,
       On<KonfigRec>([](KonfigRec& r) { r.set_print_name(10, "ab"); }), ab},
      {"dialog page", 60220, On<KonfigRec>([](KonfigRec& r) { r.set_dialog_page(0x1234); }), d},
      {"form scale", 60224, On<KonfigRec>([](KonfigRec& r) { r.set_form_scale(0x1234); }), w},
      {"window left", 60228, On<KonfigRec>([](KonfigRec& r) { r.set_window_left(0x1234); }), d},
      {"window height", 60240, On<KonfigRec>([](KonfigRec& r) { r.set_window_height(0x1234); }), d},
      {"left margin", 0, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_left_margin(0x1234); }),
       d},
      {"label height", 4, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_label_height(0x1234); }),
       w},
      {"row pitch", 6, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_row_pitch(0x1234); }), w},
      {"column pitch", 8, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_column_pitch(0x1234); }),
       w},
      {"label width", 10, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_label_width(0x1234); }),
       w},
      {"top margin", 12, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_top_margin(0x1234); }),
       d},
      {"label columns", 18, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_columns(0x1234); }),
       w},
      {"label rows", 20, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_rows(0x1234); }), w},
      {"label profile", 40 + 81, On<EtikettInstRec>([](EtikettInstRec& r) {
         // The profile starts at 40 in the label record and the device name at 81 in the profile,
         // so the text must appear at 121.
         SkrivarProfil p;
         p.set_device_name("ab");
         r.set_profil(p);
       }),
       zab},
      {"copies", 9640, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_copies(0x1234); }), d},
      {"fottext", 1026, On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_fottext("ab"); }), ab},
      {"print profile", 1096 + 9592, On<UtskriftInstRec>([](UtskriftInstRec& r) {
         // Column count 9592 inside a profile that starts at 1096 gives 10688. The profile is 9600
         // bytes long and so ends at 10696, before the pictures at 10720.
         SkrivarProfil p;
         p.set_columns(0x1234);
         r.set_profil(p);
       }),
       d},
      {"picture 4 file", 10720 + 4128,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_file(4, "ab"); }), zab},
      {"picture 2 active",
       10720 + 2064 + 1025,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_active(2, true); }),
       {1}},
      {"picture 1 per row", 10720 + 1032 + 1028,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_per_row(1, 0x1234); }), d},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = c.bytes();
    // This must stop the test rather than just record a failure: the next comparison moves an
    // iterator to the offset and reads from there, which is undefined past the end of the block.
    ASSERT_LE(c.offset + c.expected.size(), block.size()) << c.field;
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), block.begin() + long(c.offset)))
        << c.field;
    // Nothing else changed.
    size_t changed = 0;
    // The record started as zeros, so a non-zero byte outside the expected range was written by
    // the setter. For "font colour" the range is 4 to 7, and a byte set at 3 or 8 would be
    // counted.
    for (size_t i = 0; i < block.size(); ++i)
      if (block[i] != 0 && (i < c.offset || i >= c.offset + c.expected.size())) ++changed;
    EXPECT_EQ(changed, 0u) << c.field;
  }
}

// The file is one general record, ten label slots and ten print slots with no gaps: 60352 + 10 *
// 9776 = 158112, and 158112 + 10 * 16016 = 318272. A change to any record size moves everything
// after it.
TEST(SettingsRecordsTest, SizesAndSlotOffsets) {
  // sizeof is checked, not kSize, so padding or an extra member that made the object longer than
  // its record would fail here.
  EXPECT_EQ(sizeof(FontRec), 100u);
  EXPECT_EQ(sizeof(SkrivarProfil), 9600u);
  EXPECT_EQ(sizeof(KonfigRec), 60352u);
  EXPECT_EQ(sizeof(EtikettInstRec), 9776u);
  EXPECT_EQ(sizeof(UtskriftInstRec), 16016u);
  EXPECT_EQ(LabelSlotOffset(1), 60352u);
  // Slots count from 1, so slot 10 has nine slots before it and starts at 148336.
  EXPECT_EQ(LabelSlotOffset(10), 60352u + 9 * 9776u);
  // The first print slot starts where label slot 10 ends, 148336 + 9776.
  EXPECT_EQ(PrintSlotOffset(1), 158112u);
  // The end of the last print slot is the end of the file.
  EXPECT_EQ(PrintSlotOffset(10) + 16016u, 318272u);
  // Slot numbers outside 1..10 and applications outside 0..30 touch nothing.
  KonfigRec k;
  // Label names are 41 bytes apart, with slot 10 at 59359 + 410. Without the range check slot 0
  // would overwrite the communication name at 59359, and slot 11 the first print name at 59810.
  k.set_label_name(0, "x");
  k.set_label_name(11, "x");
  // Slot 11 would land on 59769 + 451 = 60220, the dialog page.
  k.set_print_name(11, "x");
  // Saved companies take 4 bytes each from 7220, so number 31 would fall on 7344, the first saved
  // directory.
  k.set_saved_company(31, 5);
  // A negative number must be refused as well, since it would point before the start of the
  // directory table.
  k.set_saved_data_dir(-1, "x");
  // The count equals the record size only if every byte is still zero, so this covers all five
  // calls above at once.
  EXPECT_EQ(std::count(k.data(), k.data() + KonfigRec::kSize, 0), long(KonfigRec::kSize));
  // Reading out of range gives 0, the same answer as for a saved company that is 0.
  EXPECT_EQ(k.saved_company(31), 0);
}

}  // namespace
}  // namespace kv::framework
