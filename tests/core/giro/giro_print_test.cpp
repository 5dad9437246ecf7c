// The printed forms. A surface double with fonts of known sizes shows the
// boxes and fonts that each field gets; the print engine on a recording
// canvas shows where the text finally lands in dots.
#include "core/giro/giro_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/printing/print_engine.h"
#include "core/settings/printer_profile.h"
#include "support/recording_canvas.h"

namespace kv::framework::giro {
namespace {

// Characters w wide, lines h high, per font letter.
struct FontSize {
  char letter;
  int32_t w, h;
};
constexpr FontSize kSizes[] = {{'B', 30, 60}, {'N', 20, 40}, {'S', 15, 30},
                               {'b', 15, 30}, {'n', 10, 20}, {'s', 7, 15}};

struct Drawn {
  std::string text;
  Rect r;
  GiroAlign align;
  char font;
};

class FakeSurface : public GiroSurface {
 public:
  std::vector<char> fonts;
  std::vector<Drawn> drawn;
  int max_depth = 0;

  void PushFont(char letter) override {
    fonts.push_back(letter);
    max_depth = std::max<int>(max_depth, int(fonts.size()));
  }
  void PopFont() override {
    ASSERT_FALSE(fonts.empty());
    fonts.pop_back();
  }
  void MeasureText(std::string_view text, Rect& r, GiroAlign) override {
    const FontSize& f = Size();
    int32_t lines = 1, longest = 0, cur = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text.substr(i, 2) == "\r\n") {
        ++lines;
        ++i;
        cur = 0;
        continue;
      }
      longest = std::max(longest, ++cur);
    }
    r.right = r.left + longest * f.w;
    r.bottom = r.top - lines * f.h;
  }
  void DrawText(std::string_view text, const Rect& r, GiroAlign align) override {
    drawn.push_back({std::string(text), r, align, fonts.empty() ? '?' : fonts.back()});
  }

 private:
  const FontSize& Size() const {
    for (const FontSize& f : kSizes)
      if (!fonts.empty() && f.letter == fonts.back()) return f;
    return kSizes[0];
  }
};

// The cell of the "Giroblanketter" label format: left 25, top 10 below the
// printable area's top.
const Rect kCell{25, -10, 1875, -1028};

TEST(DrawFitTextTest, TakesTheLargestFittingFontAndCentresTheText) {
  const Rect box{100, -100, 200, -180};  // 100 x 80
  struct Case {
    const char* text;
    char font;
    int32_t left, top;
  } cases[] = {
      {"abc", 'B', 105, -110},                // 90 x 60 in B
      {"abcd", 'N', 110, -120},               // 120 wide in B; 80 x 40 in N
      {"ab\r\ncd", 'N', 130, -100},           // two lines 40 x 40 in N
      {"abcdefgh", 'n', 110, -130},           // 120 in b; 80 x 20 in n
      {"abcdefghijklmnopq", 's', 100, -100},  // fits nowhere: s, unmoved
  };
  for (const Case& c : cases) {
    FakeSurface s;
    DrawFitText(s, c.text, box, GiroAlign::kLeft);
    ASSERT_EQ(s.drawn.size(), 1u) << c.text;
    EXPECT_EQ(s.drawn[0].font, c.font) << c.text;
    EXPECT_EQ(s.drawn[0].r, (Rect{c.left, c.top, 200, -180})) << c.text;
    EXPECT_TRUE(s.fonts.empty()) << c.text;  // every font popped again
    EXPECT_EQ(s.max_depth, 1);
  }
  FakeSurface s;
  DrawFitText(s, "", box, GiroAlign::kLeft);
  EXPECT_TRUE(s.drawn.empty());
}

TEST(GiroLayoutTest, PostgiroAmountAndCharacterBoxesRunFromTheRight) {
  TGiroRec r;
  r.set_AttBetala("1234");
  r.set_TillG("12-3");
  FakeSurface s;
  DrawGiroForm(s, r, Tgirotyp::postgiro, kCell);
  // A drawn text keeps the right and bottom edges of its box.
  std::vector<std::pair<std::string, int32_t>> amount, till;
  for (const Drawn& d : s.drawn) {
    if (d.r.bottom == -10 - 670 - 80) amount.push_back({d.text, d.r.right});
    if (d.r.bottom == -10 - 140 - 80 && d.r.right > 1500) till.push_back({d.text, d.r.right});
  }
  // 0, 0, a skipped "." 34 left, 4, 3, 2, a further gap of 7, 1.
  EXPECT_EQ(amount,
            (std::vector<std::pair<std::string, int32_t>>{
                {"0", 1935}, {"0", 1872}, {"4", 1774}, {"3", 1710}, {"2", 1646}, {"1", 1575}}));
  EXPECT_EQ(till, (std::vector<std::pair<std::string, int32_t>>{
                      {"3", 1860}, {"-", 1796}, {"2", 1732}, {"1", 1668}}));
}

TEST(GiroLayoutTest, PlusgiroAmountBoxesTakeTheStopAndWidenAfterFiveAndEight) {
  auto amount_boxes = [](const char* stored) {
    TGiroRec r;
    r.set_AttBetala(stored);
    FakeSurface s;
    DrawGiroForm(s, r, Tgirotyp::plusgiro, kCell);
    std::vector<std::pair<std::string, int32_t>> out;
    for (const Drawn& d : s.drawn)
      if (d.r.bottom == -10 - 780 - 50) out.push_back({d.text, d.r.right});
    return out;
  };
  using Boxes = std::vector<std::pair<std::string, int32_t>>;
  // No amount: ".00" in the last three boxes.
  EXPECT_EQ(amount_boxes(""), (Boxes{{"0", 1215}, {"0", 1179}, {".", 1143}}));
  EXPECT_EQ(amount_boxes("123456"), (Boxes{{"0", 1215},
                                           {"0", 1179},
                                           {".", 1143},
                                           {"6", 1107},
                                           {"5", 1071},
                                           {"4", 1031},
                                           {"3", 995},
                                           {"2", 959},
                                           {"1", 919}}));
  EXPECT_EQ(amount_boxes("7.5"), (Boxes{{"5", 1215}, {".", 1179}, {"7", 1143}}));
}

TEST(GiroLayoutTest, FieldsLandInTheirKindsBoxes) {
  TGiroRec r;
  r.set_gtxt("Meddelande");
  r.set_gadrtxt("Gatan 1\r\n123 45 Byn");
  r.set_TillG("5050-1055");
  r.set_EgetKonto("1234-5674");
  r.set_Mottagare("Acme");
  r.set_Referens("R9");
  r.set_AttBetala("0");
  struct Field {
    Tgirotyp kind;
    std::string text;
    int32_t right, bottom;  // the box: x + w, -(10 + y + h), in the cell
    GiroAlign align;
  } fields[] = {
      {Tgirotyp::plusgiro, "Meddelande", 25 + 150 + 900, -(10 + 140 + 470), GiroAlign::kLeft},
      {Tgirotyp::plusgiro, r.gadrtxt(), 25 + 1100 + 700, -(10 + 360 + 220), GiroAlign::kLeft},
      {Tgirotyp::plusgiro, "5050-1055", 25 + 1100 + 370, -(10 + 100 + 50), GiroAlign::kLeft},
      {Tgirotyp::plusgiro, "Acme", 25 + 1100 + 550, -(10 + 185 + 140), GiroAlign::kLeft},
      {Tgirotyp::plusgiro, "1234-5674", 25 + 1100 + 820, -(10 + 625 + 55), GiroAlign::kLeft},
      {Tgirotyp::postgiro, "Meddelande", 25 + 190 + 900, -(10 + 260 + 320), GiroAlign::kLeft},
      {Tgirotyp::postgiro, "Acme", 25 + 1170 + 880, -(10 + 255 + 80), GiroAlign::kLeft},
      {Tgirotyp::postgiro, "1234-5674", 25 + 150 + 650, -(10 + 700 + 55), GiroAlign::kLeft},
      {Tgirotyp::postgiro, "9", 25 + 1040 + 50, -(10 + 140 + 80), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, "Meddelande", 25 + 110 + 1930, -(10 + 90 + 280), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, r.gadrtxt(), 25 + 110 + 1000, -(10 + 420 + 180), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, "5050-1055", 25 + 1180 + 440, -(10 + 670 + 55), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, "Acme", 25 + 1150 + 850, -(10 + 420 + 180), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, "1234-5674", 25 + 110 + 440, -(10 + 670 + 55), GiroAlign::kLeft},
      {Tgirotyp::bankgiro, "0", 25 + 620 + 480, -(10 + 670 + 55), GiroAlign::kRight},
  };
  for (const Field& f : fields) {
    FakeSurface s;
    DrawGiroForm(s, r, f.kind, kCell);
    bool found = false;
    for (const Drawn& d : s.drawn)
      if (d.text == f.text && d.r.right == f.right && d.r.bottom == f.bottom) {
        found = true;
        EXPECT_EQ(d.align, f.align) << f.text;
      }
    EXPECT_TRUE(found) << int(f.kind) << " " << f.text;
  }
  // The reference is a postgiro field only; the kinds without a layout draw
  // nothing.
  FakeSurface plus;
  DrawGiroForm(plus, r, Tgirotyp::plusgiro, kCell);
  for (const Drawn& d : plus.drawn) EXPECT_NE(d.text, "R9");
  for (Tgirotyp k : {Tgirotyp::postgiro1, Tgirotyp::bankgiro1}) {
    FakeSurface s;
    DrawGiroForm(s, r, k, kCell);
    EXPECT_TRUE(s.drawn.empty());
  }
}

// The print engine draws in dots on the recording canvas: with the fixture's
// fonts a big character is 28 dots wide and 56 high, a normal one 20 x 40.
class EngineSurfaceTest : public ::testing::Test {
 protected:
  EngineSurfaceTest() {
    for (auto [slot, size] : {std::pair{SkrivarProfil::kStor, 14},
                              {SkrivarProfil::kMellan, 10},
                              {SkrivarProfil::kLiten, 8}}) {
      FontRec f;
      f.set_name("Courier New");
      f.set_size(size);
      profile.set_font(slot, f);
    }
    profile.set_device_name("Laser");
    engine.set_canvas(&canvas);
    engine.set_print_setting(&setting);
  }
  std::vector<test::DrawOp> Texts() {
    std::vector<test::DrawOp> out;
    for (const test::DrawOp& op : canvas.Texts())
      if (op.text.find("KundVX64") == std::string::npos) out.push_back(op);
    return out;
  }
  SkrivarProfil profile;
  UtskriftInstRec setting;
  test::RecordingCanvas canvas;
  printing::PrintEngine engine;
};

TEST_F(EngineSurfaceTest, TextLandsInDotsAtTheScaleOfTheJob) {
  ASSERT_TRUE(engine.printerinit("giroblanketter", profile, nullptr));
  const size_t before = Texts().size();
  const int depth = engine.font_depth();
  // One dot per tenth of a millimetre: "AB" in B is 56 x 56 in a 100 x 100
  // box, so it moves 22 right and 22 down.
  EngineGiroSurface one(engine, 1.0);
  DrawFitText(one, "AB", Rect{100, -200, 200, -300}, GiroAlign::kLeft);
  // Two dots a tenth: 28 x 28 tenths, moved 36 right and 36 down, then
  // doubled into dots.
  EngineGiroSurface two(engine, 2.0);
  DrawFitText(two, "AB", Rect{100, -200, 200, -300}, GiroAlign::kLeft);
  // Right-aligned lines end at the box's right edge, one line height apart.
  DrawFitText(one, "A\r\nBCD", Rect{0, 0, 400, -400}, GiroAlign::kRight);
  EXPECT_EQ(engine.font_depth(), depth);
  std::vector<test::DrawOp> t = Texts();
  ASSERT_EQ(t.size(), before + 4);
  EXPECT_EQ(t[before].text, "AB");
  EXPECT_EQ(t[before].r.left, 122);
  EXPECT_EQ(t[before].r.top, 222);
  EXPECT_EQ(t[before].font.size, 14);
  EXPECT_EQ(t[before + 1].r.left, 272);
  EXPECT_EQ(t[before + 1].r.top, 472);
  EXPECT_EQ(t[before + 2].text, "A");
  EXPECT_EQ(t[before + 2].r.right, 400);
  EXPECT_EQ(t[before + 3].text, "BCD");
  EXPECT_EQ(t[before + 3].r.right, 400);
  EXPECT_EQ(t[before + 3].r.top - t[before + 2].r.top, 56);
  engine.printerexit(1);
}

TEST_F(EngineSurfaceTest, NothingIsDrawnAfterTheJobWasCancelled) {
  ASSERT_TRUE(engine.printerinit("giroblanketter", profile, nullptr));
  const size_t before = Texts().size();
  engine.Cancel();
  EngineGiroSurface s(engine, 1.0);
  TGiroRec r;
  r.set_Mottagare("Acme");
  r.set_AttBetala("100");
  DrawGiroForm(s, r, Tgirotyp::postgiro, kCell);
  EXPECT_EQ(Texts().size(), before);
  engine.printerexit(1);
}

}  // namespace
}  // namespace kv::framework::giro
