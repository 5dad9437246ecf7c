// Label sheets and the customer printouts: further cases, against the
// recording canvas on a printer of 254 dots per inch (one dot is one tenth of
// a millimetre) and an A4 page.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/messages.h"
#include "printing/labels.h"
#include "printing/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::printing {
namespace {

constexpr int kLaser3x8 = 1;

class LabelSheetTest : public ::testing::Test {
 protected:
  LabelSheetTest() {
    canvas.page_width = 2100;
    canvas.page_height = 2970;
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&print_setting);
    auto konfig = std::make_unique<framework::KonfigRec>();
    framework::SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    framework::PresetEtikett(kLaser3x8, printer, &setting, konfig.get());
    framework::SkrivarProfil p = setting.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(254);
    p.set_dm_dpi_y(254);
    setting.set_profil(p);
    common::MyMsg().Assign("");
  }

  void PrintLabels(int n) {
    for (int i = 0; i < n; ++i)
      sheet.printlabel([this](const void*, const Rect& cell, std::string_view,
                              int32_t) { cells.push_back(cell); },
                       nullptr, "", 0);
  }

  int owner = 0;
  framework::EtikettInstRec setting;
  framework::UtskriftInstRec print_setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  test::ScriptedUserInteraction ui;
  PrintEngine engine;
  LabelSheet sheet{engine, &setting};
  std::vector<Rect> cells;
};

// A damaged setting whose margins lie beyond any page: no label is placed
// (a cell just below the 32-bit limit must not wrap round onto the page).
TEST_F(LabelSheetTest, MarginsFarOutsideThePagePlaceNoLabel) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t left, top;
  };
  const Case cases[] = {{kMax, 0}, {0, kMax}, {0, kMin}, {kMax - 50, 0}};
  for (const Case& c : cases) {
    cells.clear();
    canvas.ops.clear();
    setting.set_left_margin(c.left);
    setting.set_top_margin(c.top);
    ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
    PrintLabels(2);
    EXPECT_TRUE(cells.empty()) << c.left << " " << c.top;
    EXPECT_TRUE(sheet.unplaceable()) << c.left << " " << c.top;
    sheet.labelexit();
  }
}

}  // namespace
}  // namespace kv::printing
