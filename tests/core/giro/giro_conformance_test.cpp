// The giro forms as a label job prints them on a printer whose dots are not
// tenths of a millimetre: the form's texts are set in the label setting's
// fonts as label text is, and placed by the size of the font chosen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/giro/giro_editor.h"
#include "core/giro/giro_print.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"
#include "core/settings/settings_presets.h"
#include "support/recording_canvas.h"

namespace kv::framework::giro {
namespace {

class GiroLabelJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto konfig = std::make_unique<KonfigRec>();
    SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    PresetEtikett(10, printer, &label_setting_, konfig.get());  // "Giroblanketter"
    SkrivarProfil p = label_setting_.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(600);
    p.set_dm_dpi_y(600);
    label_setting_.set_profil(p);
    canvas_.page_width = 5000;
    canvas_.page_height = 7000;
    engine_.set_canvas(&canvas_);
    engine_.set_view(&view_);
    engine_.set_print_setting(&print_setting_);
  }

  std::vector<test::DrawOp> TextsOf(const std::string& text) {
    std::vector<test::DrawOp> out;
    for (const test::DrawOp& op : canvas_.Texts())
      if (op.text == text) out.push_back(op);
    return out;
  }

  EtikettInstRec label_setting_;
  UtskriftInstRec print_setting_;
  test::RecordingCanvas canvas_;
  test::RecordingView view_;
  printing::PrintEngine engine_;
  printing::LabelSheet sheet_{engine_, &label_setting_};
};

TEST_F(GiroLabelJobTest, FormTextsTakeTheLabelFontsAsLabelTextDoes) {
  ASSERT_TRUE(sheet_.labelinit("giroblanketter", nullptr));
  // A text label and a postgiro form with the same recipient.
  const std::string text = "Acme";
  sheet_.printlabel(sheet_.TextDrawer(), &text, "", 0);
  TGiroRec r;
  r.set_Mottagare("Acme");
  r.set_gadrtxt("Gatan 1\r\nByn");
  const int depth = engine_.font_depth();
  EngineGiroSurface surface(sheet_);
  DrawGiroForm(surface, r, Tgirotyp::postgiro, Rect{25, -10, 1875, -1028});
  PrintGiroForm(sheet_, r, Tgirotyp::postgiro);
  EXPECT_EQ(engine_.font_depth(), depth);  // every font popped again
  sheet_.labelexit();

  // The big font (stored height 16), as the text label got it.
  std::vector<test::DrawOp> acme = TextsOf("Acme");
  ASSERT_EQ(acme.size(), 3u);
  EXPECT_EQ(acme[0].font.height, 16);
  EXPECT_EQ(acme[1].font.height, 16);
  EXPECT_EQ(acme[2].font.height, 16);
  // Measured in that font (128 x 64 dots on this canvas) and centred in the
  // recipient's box (x 1195..2075, y -265..-345 in tenths of a millimetre,
  // turned into dots at 600 dots an inch).
  EXPECT_EQ(acme[1].r.left, 3798);
  EXPECT_EQ(acme[1].r.top, 687);
  // The address block's two lines stand one text height of that font apart.
  std::vector<test::DrawOp> l1 = TextsOf("Gatan 1"), l2 = TextsOf("Byn");
  ASSERT_EQ(l1.size(), 2u);
  ASSERT_EQ(l2.size(), 2u);
  EXPECT_EQ(l2[0].r.top - l1[0].r.top, 4 * l1[0].font.height);
}

}  // namespace
}  // namespace kv::framework::giro
