// Label sheets and the customer printouts against the recording canvas. The
// label settings are the program's named presets on a printer of 254 dots
// per inch, so that one dot is one tenth of a millimetre, and an A4 page
// (2100 x 2970 dots). The preset fonts are 16 (big), 12 (normal) and 10
// (small) dots high: on the canvas a big character is 32 dots wide and a big
// line 72 high.
#include "core/printing/labels.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/printing/customer_lists.h"
#include "core/settings/settings_presets.h"
#include "support/data_dir_fixture.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::printing {
namespace {

using framework::EtikettInstRec;
using test::DrawOp;

constexpr int kLaser3x8 = 1, kLaser6x8 = 2, kLopande1x12I = 8;

struct Placed {
  Rect cell;
  int32_t sheet, row, column;
};

class LabelTest : public ::testing::Test {
 protected:
  LabelTest() {
    canvas.page_width = 2100;
    canvas.page_height = 2970;
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&print_setting);
    Preset(kLaser3x8);
    common::MyMsg().Assign("");
  }

  void Preset(int slot) {
    auto konfig = std::make_unique<framework::KonfigRec>();
    framework::SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    framework::PresetEtikett(slot, printer, &setting, konfig.get());
    framework::SkrivarProfil p = setting.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(254);
    p.set_dm_dpi_y(254);
    setting.set_profil(p);
  }

  // A drawer that records each cell with where the job stood.
  LabelDrawer Recorder() {
    return [this](const void*, const Rect& cell, std::string_view, int32_t) {
      placed.push_back({cell, sheet.sheet(), sheet.row(), sheet.column()});
    };
  }
  void PrintLabels(int n) {
    for (int i = 0; i < n; ++i) sheet.printlabel(Recorder(), nullptr, "", 0);
  }
  std::vector<std::string> TextsDrawn() const {
    std::vector<std::string> out;
    for (const DrawOp& op : canvas.Texts()) out.push_back(op.text);
    return out;
  }

  int owner = 0;
  EtikettInstRec setting;
  framework::UtskriftInstRec print_setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  test::ScriptedUserInteraction ui;
  PrintEngine engine;
  LabelSheet sheet{engine, &setting};
  std::vector<Placed> placed;
};

TEST_F(LabelTest, CellsOfTheNamedFormats) {
  struct Case {
    int slot, row, column;
    Rect cell;
  };
  // Halves round to the even neighbour: 1.5 -> 2, 704.5 -> 704, 1407.5 -> 1408.
  const Case cases[] = {
      {kLaser3x8, 1, 1, {2, 0, 602, -320}},
      {kLaser3x8, 1, 2, {704, 0, 1304, -320}},
      {kLaser3x8, 1, 3, {1408, 0, 2008, -320}},
      {kLaser3x8, 8, 3, {1408, -2520, 2008, -2840}},
      {kLaser6x8, 1, 1, {0, 0, 348, -370}},
      {kLaser6x8, 1, 2, {350, 0, 698, -370}},
      {kLaser6x8, 2, 6, {1746, -370, 2094, -740}},
      {kLopande1x12I, 1, 1, {215, 33, 1965, -207}},
      {kLopande1x12I, 12, 1, {215, -2761, 1965, -3001}},
  };
  for (const Case& c : cases) {
    Preset(c.slot);
    EXPECT_EQ(LabelCell(setting, c.row, c.column), c.cell)
        << "slot " << c.slot << " row " << c.row << " column " << c.column;
  }
}

TEST_F(LabelTest, Laser3x8FillsRowsThenStartsTheNextSheetAtLabel25) {
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  EXPECT_TRUE(ui.number_requests.empty());  // the preset has copies 1
  PrintLabels(24);
  EXPECT_TRUE(canvas.Of(DrawOp::kNewPage).empty());  // a full sheet waits for a 25th
  PrintLabels(2);
  ASSERT_EQ(placed.size(), 26u);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(placed[i].sheet, 1) << i;
    EXPECT_EQ(placed[i].row, i / 3 + 1) << i;
    EXPECT_EQ(placed[i].column, i % 3 + 1) << i;
    EXPECT_EQ(placed[i].cell, LabelCell(setting, i / 3 + 1, i % 3 + 1)) << i;
  }
  EXPECT_EQ(placed[24].sheet, 2);
  EXPECT_EQ(placed[24].cell, LabelCell(setting, 1, 1));
  EXPECT_EQ(placed[25].cell, LabelCell(setting, 1, 2));
  EXPECT_EQ(view.status[2], "Ark nr:  2");
  EXPECT_EQ(canvas.Of(DrawOp::kNewPage).size(), 1u);
  EXPECT_EQ(engine.font_depth(), 1);

  sheet.labelexit();
  // Label sheets have no footer and no closing pictures.
  EXPECT_TRUE(canvas.Texts().empty());
  EXPECT_TRUE(canvas.Of(DrawOp::kPicture).empty());
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
  EXPECT_TRUE(ui.boxes.empty());
}

// The cells are placed in the dots of the device the job prints on, not of
// the resolution the profile names (or 300 when it names none): a profile
// from another printer, or one without a device mode, still puts every
// label in its place.
TEST_F(LabelTest, CellsFollowTheResolutionOfTheDevice) {
  struct Case {
    bool device_mode;
    int32_t device_dpi, want_dpi;
    int32_t column2_left;  // 704 tenths of a millimetre, in dots
  } cases[] = {
      {true, 0, 254, 704}, {true, 508, 508, 1408}, {false, 0, 300, 831}, {false, 600, 600, 1663}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device_dpi));
    framework::SkrivarProfil p = setting.profil();
    p.set_device_mode_present(c.device_mode);
    setting.set_profil(p);
    canvas.dots_per_inch = c.device_dpi;
    placed.clear();
    ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
    EXPECT_EQ(sheet.dots_per_inch(), c.want_dpi);
    PrintLabels(2);
    sheet.labelexit();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(sheet.CellDots(placed[1].cell).left, c.column2_left);
  }
}

// A damaged setting whose margins lie beyond any page: no label is placed
// (a cell just below the 32-bit limit must not wrap round onto the page).
TEST_F(LabelTest, MarginsFarOutsideThePagePlaceNoLabel) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t left, top;
  };
  const Case cases[] = {{kMax, 0}, {0, kMax}, {0, kMin}, {kMax - 50, 0}};
  for (const Case& c : cases) {
    placed.clear();
    setting.set_left_margin(c.left);
    setting.set_top_margin(c.top);
    ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
    PrintLabels(2);
    EXPECT_TRUE(placed.empty()) << c.left << " " << c.top;
    EXPECT_TRUE(sheet.unplaceable()) << c.left << " " << c.top;
    sheet.labelexit();
  }
}

TEST_F(LabelTest, OneColumnFormatTurnsThePageAfterItsLastRow) {
  Preset(kLopande1x12I);
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(13);
  ASSERT_EQ(placed.size(), 13u);
  EXPECT_EQ(placed[11].row, 12);
  EXPECT_EQ(placed[11].sheet, 1);
  EXPECT_EQ(placed[12].sheet, 2);
  EXPECT_EQ(placed[12].row, 1);
  EXPECT_EQ(placed[12].column, 1);
  sheet.labelexit();
}

TEST_F(LabelTest, CopiesGoToConsecutiveCells) {
  setting.set_copies(2);
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(2);
  ASSERT_EQ(placed.size(), 4u);
  const int expected_columns[] = {1, 2, 3, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(placed[i].column, expected_columns[i]) << i;
  EXPECT_EQ(placed[3].row, 2);
  sheet.labelexit();
}

TEST_F(LabelTest, CopiesZeroAreAskedForAndComeBackAsOne) {
  struct Case {
    std::optional<std::string> typed;
    size_t labels;
  };
  const Case cases[] = {{"0", 0}, {"3", 3}, {std::nullopt, 1}};
  for (const Case& c : cases) {
    setting.set_copies(0);
    placed.clear();
    ui.AnswerNumber(c.typed);
    ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
    EXPECT_EQ(ui.number_requests.back().prompt, "Antal kopior:");
    PrintLabels(1);
    EXPECT_EQ(placed.size(), c.labels) << c.typed.value_or("cancelled");
    sheet.labelexit();
    EXPECT_EQ(setting.copies(), 1);
  }
}

TEST_F(LabelTest, NineColumnsPrintEightAndTheSettingKeepsNine) {
  Preset(kLaser6x8);
  setting.set_columns(9);
  setting.set_column_pitch(200);
  setting.set_label_width(190);
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(9);
  EXPECT_EQ(placed[7].column, 8);
  EXPECT_EQ(placed[8].column, 1);
  EXPECT_EQ(placed[8].row, 2);
  EXPECT_EQ(setting.columns(), 8);
  sheet.labelexit();
  EXPECT_EQ(setting.columns(), 9);
}

TEST_F(LabelTest, ColumnOutsideThePageGoesToTheNextRowNotTheNextSheet) {
  canvas.page_width = 1300;  // column 2 still starts inside, column 3 not
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(5);
  const int rows[] = {1, 1, 2, 2, 3};
  const int columns[] = {1, 2, 1, 2, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(placed[i].row, rows[i]) << i;
    EXPECT_EQ(placed[i].column, columns[i]) << i;
    EXPECT_EQ(placed[i].sheet, 1) << i;
  }
  sheet.labelexit();
}

TEST_F(LabelTest, RowBelowThePageStartsTheNextSheet) {
  canvas.page_height = 1000;  // rows 1 to 3 start inside
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(10);
  EXPECT_EQ(placed[8].row, 3);
  EXPECT_EQ(placed[8].sheet, 1);
  EXPECT_EQ(placed[9].row, 1);
  EXPECT_EQ(placed[9].sheet, 2);
  sheet.labelexit();
}

TEST_F(LabelTest, SheetWhoseFirstCellIsOffThePagePrintsNothingAndEnds) {
  setting.set_left_margin(3000);
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  PrintLabels(3);
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(sheet.unplaceable());
  EXPECT_EQ(common::MyMsg().str(), "Etiketten f\xE5r inte plats p\xE5 papperet");
  EXPECT_TRUE(canvas.Of(DrawOp::kNewPage).empty());
  sheet.labelexit();
}

TEST_F(LabelTest, WithoutPrinterNothingPrintsAndExitRestoresTheSetting) {
  canvas.printers = 0;
  setting.set_copies(0);
  ui.AnswerNumber("2");
  EXPECT_FALSE(sheet.labelinit("etiketter", &owner));
  PrintLabels(2);
  sheet.labelexit();
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_EQ(setting.copies(), 1);
}

TEST_F(LabelTest, CancelStopsPlacingCopies) {
  setting.set_copies(5);
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  LabelDrawer cancel_after_two = [&](const void*, const Rect& cell, std::string_view, int32_t) {
    placed.push_back({cell, 0, 0, 0});
    if (placed.size() == 2) engine.Cancel();
  };
  sheet.printlabel(cancel_after_two, nullptr, "", 0);
  EXPECT_EQ(placed.size(), 2u);
  sheet.labelexit();
  EXPECT_TRUE(canvas.Of(DrawOp::kEndDoc).empty());
}

TEST(WrapTextTest, BreaksAtLineEndsAndWrapsWords) {
  auto measure = [](std::string_view s) { return static_cast<int32_t>(s.size()) * 10; };
  struct Case {
    std::string text;
    int32_t width;
    std::vector<std::string> lines;
    int32_t widest;
  };
  const Case cases[] = {
      {"Firma AB\r\nStorgatan 1\r\n123 45 Ort",
       200,
       {"Firma AB", "Storgatan 1", "123 45 Ort"},
       110},
      {"ett tv\xE5 tre fyra", 70, {"ett tv\xE5", "tre", "fyra"}, 70},
      {"a\nb\rc", 100, {"a", "b", "c"}, 10},
      {"kort Overlongword x", 60, {"kort", "Overlongword", "x"}, 120},
      {"rad\r\n\r\nsist", 100, {"rad", "", "sist"}, 40},
      {"ab  cd  ef", 60, {"ab  cd", "ef"}, 60},
  };
  for (const Case& c : cases) {
    WrappedText w = WrapText(c.text, c.width, 7, measure);
    EXPECT_EQ(w.lines, c.lines) << c.text;
    EXPECT_EQ(w.width, c.widest) << c.text;
    EXPECT_EQ(w.height, 7 * static_cast<int32_t>(c.lines.size())) << c.text;
  }
}

// The first cell of "Laser 3x8" in dots: (2, 0) to (602, 320).
TEST_F(LabelTest, TextIsCentredInTheFirstFontThatFits) {
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  std::string text = "Firma AB\r\nStorgatan 1";
  sheet.printlabel(sheet.TextDrawer(), &text, "", 0);
  std::vector<DrawOp> texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Big font: 11 characters of 32 dots = 352 wide, two lines of 72.
  EXPECT_EQ(texts[0].text, "Firma AB");
  EXPECT_EQ(texts[0].font.height, 16);
  EXPECT_EQ(texts[0].r.left, 2 + (600 - 352) / 2);
  EXPECT_EQ(texts[0].r.top, (320 - 144) / 2);
  EXPECT_EQ(texts[1].r.top, texts[0].r.top + 72);
  EXPECT_EQ(view.status[1], "Firma AB");
  EXPECT_EQ(view.status[3], "Antal :  1");
  EXPECT_EQ(engine.font_depth(), 1);
  sheet.labelexit();
}

TEST_F(LabelTest, LongTextFallsToSmallerFontsAndLastRunsOverUncentred) {
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  // Seven lines: too high for the big (72) and normal (54) lines, fits in
  // the small ones (45 x 7 = 315 <= 320).
  std::string seven = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7";
  sheet.printlabel(sheet.TextDrawer(), &seven, "", 0);
  std::vector<DrawOp> texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0].font.height, 10);
  EXPECT_EQ(texts[0].r.top, (320 - 315) / 2);

  // A word wider than the cell in every font: drawn at half the small size
  // from the cell's corner, running over its right edge.
  canvas.ops.clear();
  std::string wide(200, 'W');
  sheet.printlabel(sheet.TextDrawer(), &wide, "", 0);
  texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].font.height, 5);
  EXPECT_EQ(texts[0].r.left, 704);
  EXPECT_EQ(texts[0].r.top, 0);
  EXPECT_GT(texts[0].r.right, 1304);
  EXPECT_EQ(engine.font_depth(), 1);
  sheet.labelexit();
}

TEST_F(LabelTest, EachFontIsWrappedInTheCellWidth) {
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  // The first word is wider than the cell in the big font (21 x 32 = 672).
  // Wrapped in the cell's 600 dots, the normal font fits in two lines;
  // wrapped in the 672 the big font took, it would make one line of
  // 27 x 24 = 648 dots that is too wide.
  std::string text = std::string(21, 'A') + " BBBBB";
  sheet.printlabel(sheet.TextDrawer(), &text, "", 0);
  std::vector<DrawOp> texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].font.height, 12);
  EXPECT_EQ(texts[1].text, "BBBBB");
  sheet.labelexit();
}

TEST_F(LabelTest, BitmapLabelStretchesThePictureIntoTheCell) {
  canvas.picture_files["/bilder/logo.bmp"] = {100, 50};
  ASSERT_TRUE(sheet.labelinit("etiketter", &owner));
  std::string text = "bitmap/bilder/logo.bmp\r\nrest";
  sheet.printlabel(sheet.TextDrawer(), &text, "", 0);
  std::vector<DrawOp> pictures = canvas.Of(DrawOp::kPicture);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].text, "/bilder/logo.bmp");
  EXPECT_EQ(pictures[0].r, (Rect{2, 0, 602, 320}));
  EXPECT_TRUE(canvas.Texts().empty());
  EXPECT_EQ(view.status[3], "Antal :  1");
  sheet.labelexit();
}

// ---------------------------------------------------------------------------
// The customer printouts, on a data directory. The label setting is the
// "Laser 3x8" preset on a printer without stored resolution (300 dots per
// inch); the list's fonts are 14, 10 and 8 points.

class CustomerPrintoutTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    data::test::DataDirTest::SetUp();
    canvas.page_width = 2100;
    canvas.page_height = 2970;
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&print_setting);
    auto konfig = std::make_unique<framework::KonfigRec>();
    framework::SkrivarProfil printer;
    printer.set_device_name("Skrivare");
    framework::PresetEtikett(kLaser3x8, printer, &label_setting, konfig.get());
    profile.set_device_name("Skrivare");
    framework::FontRec f;
    f.set_name("Arial");
    f.set_size(14);
    profile.set_font(framework::SkrivarProfil::kStor, f);
    f.set_size(10);
    profile.set_font(framework::SkrivarProfil::kMellan, f);
    f.set_size(8);
    profile.set_font(framework::SkrivarProfil::kLiten, f);
    StartWithCompany("Firma AB");
  }

  int32_t AddFullCustomer(const std::string& name, int n) {
    PrepareNewKund(s());
    s().kund().set_Company(name);
    s().kund().set_referens("Kontakt " + std::to_string(n));
    data::TAdress a;
    for (int k = 1; k <= 5; ++k) a.set_line(k, "adr" + std::to_string(k) + " " + name);
    s().kund().set_adress(a);
    s().kund().set_egetPg("12345-6");
    s().kund().set_egetBG("123-4567");
    int32_t rec = 0;
    data::KundAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
    // One unpaid invoice and two paid ones.
    AddInvoice(rec, 1234.5);
    AddInvoice(rec, 10, true);
    AddInvoice(rec, 20, true);
    return rec;
  }

  int owner = 0;
  framework::EtikettInstRec label_setting;
  framework::UtskriftInstRec print_setting;
  framework::SkrivarProfil profile;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  test::ScriptedUserInteraction ui;
  PrintEngine engine;
};

TEST_F(CustomerPrintoutTest, LabelTextsOfHeaderCustomersAndTrailer) {
  EXPECT_EQ(CustomerLabelHeader("Firma AB", false),
            "KundAdresser. .. Urval.\r\nFirma AB\r\n2024-04-16\r\n==========");
  EXPECT_EQ(CustomerLabelHeader("Firma AB", true),
            "KundAdresser. ..\r\nFirma AB\r\n2024-04-16\r\n==========");
  EXPECT_EQ(CustomerLabelTrailer(2, 3, false), "Utskrivna etiketter:  2 [  3]\r\nUrval.\r\n");
  EXPECT_EQ(CustomerLabelTrailer(12, 12, true), "Utskrivna etiketter: 12 [ 12]\r\n\r\n");
  data::KundRec k;
  k.set_Company(data::test::W("Åkeri AB"));
  data::TAdress a;
  a.set_line(1, "Box 1");
  a.set_line(2, "");
  a.set_line(3, "123 45 Ort");
  a.set_line(4, "Sverige");
  k.set_adress(a);
  EXPECT_EQ(CustomerLabelText(k), data::test::W("Åkeri AB\r\nBox 1\r\n\r\n123 45 Ort"));
}

TEST_F(CustomerPrintoutTest, AddressLabelsShareTheSheetAndSkipWhatIsNoCustomer) {
  int32_t a = AddFullCustomer("Alfa AB", 1);
  int32_t b = AddFullCustomer(data::test::W("Örn HB"), 2);
  LabelSheet sheet(engine, &label_setting);
  EXPECT_EQ(PrintCustomerLabels(s(), sheet, {b, 999, a}, false, &owner), 2);
  std::vector<std::string> texts;
  std::vector<int32_t> lefts;
  for (const DrawOp& op : canvas.Texts()) texts.push_back(op.text);
  const std::vector<std::string> expected = {
      // Header and trailer fit the cell in the big font, wrapped at spaces.
      "KundAdresser. ..",
      "Urval.",
      "Firma AB",
      "2024-04-16",
      "==========",
      data::test::W("Örn HB"),
      data::test::W("adr1 Örn HB"),
      data::test::W("adr2 Örn HB"),
      data::test::W("adr3 Örn HB"),
      "Alfa AB",
      "adr1 Alfa AB",
      "adr2 Alfa AB",
      "adr3 Alfa AB",
      "Utskrivna etiketter:",
      "2 [  3]",
      "Urval."};
  EXPECT_EQ(texts, expected);
  // The stored font height (16, the big font) reaches the canvas as it is:
  // the same platform height as in reports, whatever the resolution.
  EXPECT_EQ(canvas.Texts()[0].font.height, 16);
  EXPECT_EQ(canvas.FindText(data::test::W("Örn HB"))->font.height, 16);
  EXPECT_EQ(canvas.FindText("Utskrivna")->font.height, 16);
  // Header, two customers and the trailer in the first four cells; the
  // profile has no resolution, so 300 dots per inch: row 2 starts 425 dots
  // down, column 2 709 dots in.
  const DrawOp* trailer = canvas.FindText("Utskrivna");
  ASSERT_NE(trailer, nullptr);
  EXPECT_EQ(trailer->page, 1);
  EXPECT_LT(trailer->r.left, 709);
  EXPECT_GE(trailer->r.top, 425);
  EXPECT_FALSE(sheet.job_open());
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
}

TEST_F(CustomerPrintoutTest, CustomerListWithColumnsAndPageBreaks) {
  canvas.page_height = 1200;
  std::vector<int32_t> picked;
  for (int n = 0; n < 12; ++n) picked.push_back(AddFullCustomer("Kund " + std::to_string(n), n));
  EXPECT_EQ(PrintCustomerList(s(), engine, profile, picked, &owner), 12);

  const DrawOp* title = canvas.FindText("Kundrapport. ");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Kundrapport. \"Firma AB\"");
  // The small font's characters are 16 dots wide: column n starts at 16n.
  struct At {
    std::string text;
    int32_t x;
  };
  const At header[] = {{"F\xF6retag", 16},
                       {"kontaktperson", 16 * 31},
                       {"kundnr..", 16},
                       {"postgiro", 16 * 10},  // a blank after "kundnr..", columns 1 to 8
                       {"bankgiro", 16 * 24}};
  for (const At& h : header) {
    const DrawOp* op = canvas.FindText(h.text);
    ASSERT_NE(op, nullptr) << h.text;
    EXPECT_EQ(op->r.left, h.x) << h.text;
  }
  // The counts and amounts, and their headings, end at their column's right
  // edge.
  const At right[] = {
      {"obet", 16 * 43}, {"bet.", 16 * 48}, {"debet.", 16 * 57}, {"kredit.", 16 * 66}};
  for (const At& h : right) {
    const DrawOp* op = canvas.FindText(h.text);
    ASSERT_NE(op, nullptr) << h.text;
    EXPECT_EQ(op->r.right, h.x) << h.text;
  }
  const DrawOp* first = canvas.FindText("Kund 0");
  ASSERT_NE(first, nullptr);
  const DrawOp* contact = canvas.FindText("Kontakt 0");
  EXPECT_EQ(contact->r.left, 16 * 31);
  EXPECT_EQ(contact->r.top, first->r.top);
  EXPECT_EQ(canvas.FindText("adr3 Kund 0")->r.left, 16 * 46);
  EXPECT_EQ(canvas.FindText("adr4 Kund 0")->r.left, 16 * 69);
  EXPECT_EQ(canvas.FindText("adr5 Kund 0"), nullptr);
  const std::vector<DrawOp> texts = canvas.Texts();
  auto count = [&](const std::string& t) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const DrawOp& op) { return op.text == t; });
  };
  const data::KundRec k = CustomerOnDisk(picked[0]);
  EXPECT_EQ(count("1"), 12);
  EXPECT_EQ(count("2"), 12);
  const DrawOp* debet = canvas.FindText(common::FormatAmount(k.debet(), 0));
  ASSERT_NE(debet, nullptr);
  EXPECT_EQ(debet->r.right, 16 * 57);
  const DrawOp* kredit = canvas.FindText(common::FormatAmount(k.kredit(), 0));
  ASSERT_NE(kredit, nullptr);
  EXPECT_EQ(kredit->r.right, 16 * 66);
  // Pages break between customers, never inside one; the next page carries
  // the continuation header.
  EXPECT_GE(canvas.Of(DrawOp::kNewPage).size(), 1u);
  for (int n = 0; n < 12; ++n) {
    const std::string name = "Kund " + std::to_string(n);
    EXPECT_EQ(canvas.FindText(name)->page, canvas.FindText("adr1 " + name)->page);
  }
  EXPECT_NE(canvas.FindText("forts..  sida:   2"), nullptr);
  const DrawOp* total = canvas.FindText("Antal utskrivna kunder:");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->text, "Antal utskrivna kunder: 12");
  EXPECT_EQ(view.i_text, "   12");
  EXPECT_EQ(view.n_text, "[   12]");
  EXPECT_EQ(view.status[2], "\"Kund 11\"");
  EXPECT_EQ(engine.font_depth(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

// A customer number that fills its column, a postgiro number after it and a
// credit balance: at least a blank between the columns, the minus sign next
// to the digits and the amount at its column's right edge.
TEST_F(CustomerPrintoutTest, CustomerListColumnsNeverRunTogether) {
  const int32_t rec = AddFullCustomer("Berg AB", 1);
  s().kund().set_KundNr("00000002");
  s().kund().set_egetPg("90 20 10-4");
  data::KundPut(s(), rec);
  AddInvoice(rec, -42.5, true);  // kredit 30 - 42.50
  EXPECT_EQ(PrintCustomerList(s(), engine, profile, {rec}, &owner), 1);
  const DrawOp* number = canvas.FindText("00000002");
  const DrawOp* giro = canvas.FindText("90 20 10-4");
  ASSERT_TRUE(number && giro);
  EXPECT_EQ(giro->r.top, number->r.top);
  EXPECT_EQ(giro->r.left, number->r.right + 16);  // one blank of the small font
  const DrawOp* bankgiro = canvas.FindText("123-4567");
  ASSERT_NE(bankgiro, nullptr);
  EXPECT_EQ(bankgiro->r.left, 16 * 24);  // where there is room, at its column
  const DrawOp* kredit = canvas.FindText("-12.50");
  ASSERT_NE(kredit, nullptr);
  EXPECT_EQ(kredit->r.right, 16 * 66);
}

TEST_F(CustomerPrintoutTest, OldCodePageTextIsPrintedConverted) {
  int32_t rec = AddFullCustomer("Alfa AB", 1);
  data::TAdress a = s().kund().adress();
  a.set_line(1, "Gr\x94nv\x84g 1");  // as an old file holds it
  s().kund().set_adress(a);
  data::KundPut(s(), rec);
  ASSERT_EQ(CustomerOnDisk(rec).adress().line(1), "Gr\x94nv\x84g 1");
  LabelSheet sheet(engine, &label_setting);
  EXPECT_EQ(PrintCustomerLabels(s(), sheet, {rec}, true, &owner), 1);
  EXPECT_NE(canvas.FindText("Gr\xF6nv\xE4g 1"), nullptr);
  EXPECT_EQ(canvas.FindText("Gr\x94nv"), nullptr);
}

TEST_F(CustomerPrintoutTest, CustomerListWithoutPrinterPrintsNothing) {
  canvas.printers = 0;
  EXPECT_EQ(PrintCustomerList(s(), engine, profile, {AddFullCustomer("Alfa AB", 1)}, &owner), 0);
  EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace
}  // namespace kv::printing
