// The print engine against a recording canvas: the fonts of the fixture's
// profile are 14 (big), 10 (normal) and 8 (small) points, so that on the
// canvas a normal line is 45 dots high with characters 20 wide, a small line
// 36 high with characters 16 wide and descent 8, and a big character 28 wide.
#include "core/printing/print_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/settings/printer_profile.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::printing {
namespace {

using framework::FontRec;
using framework::SkrivarProfil;
using test::DrawOp;

FontRec Font(int32_t size) {
  FontRec f;
  f.set_name("Arial");
  f.set_size(size);
  return f;
}

class PrintEngineTest : public ::testing::Test {
 protected:
  PrintEngineTest() {
    profile.set_device_name("Laser");
    profile.set_driver_name("drv");
    profile.set_port_name("usb");
    profile.set_font(SkrivarProfil::kStor, Font(14));
    profile.set_font(SkrivarProfil::kMellan, Font(10));
    profile.set_font(SkrivarProfil::kLiten, Font(8));
    setting = std::make_unique<framework::UtskriftInstRec>();
    setting->set_fottext("Fottext");
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(setting.get());
    common::SetClock([] { return common::LocalTime{2026, 12, 15, 10, 20, 30}; });
  }
  ~PrintEngineTest() override { common::SetClock({}); }

  void Init(std::string_view title = "Kunder") {
    ASSERT_TRUE(engine.printerinit(title, profile, &owner));
  }
  // Lines through ensurespace until the job has `pages` pages or the
  // column changes to `column`.
  int WriteUntil(std::string_view title, uint16_t pages, int column = 0) {
    int n = 0;
    while (engine.job_page() < pages && (column == 0 || engine.current_column() != column)) {
      engine.ensurespace(title, 1);
      engine.prwriteln("rad " + std::to_string(n++));
    }
    return n;
  }

  int owner = 0;
  SkrivarProfil profile;
  std::unique_ptr<framework::UtskriftInstRec> setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  test::ScriptedUserInteraction ui;
  PrintEngine engine;
};

TEST_F(PrintEngineTest, OpensTheJobOnTheProfilePrinterAndClosesIt) {
  Init();
  EXPECT_EQ(canvas.selected_device, "Laser");
  // Without stored device settings the printer gets an all-zero block.
  ASSERT_EQ(canvas.selected_block.size(), framework::kDeviceModeBlockSize);
  for (uint8_t b : canvas.selected_block) ASSERT_EQ(b, 0);
  EXPECT_EQ(canvas.title, "KundVX64:Kunder");
  EXPECT_EQ(view.device_text, "Laser,drv,usb");
  EXPECT_EQ(view.opened_owner, &owner);
  EXPECT_EQ(view.job_title, "KundVX64:Kunder");
  EXPECT_EQ(view.page_number, "  1");
  EXPECT_EQ(engine.printablewidth(), 2000);
  EXPECT_EQ(engine.printableheight(), 3000);
  EXPECT_EQ(engine.font_depth(), 1);  // the report's base font
  EXPECT_EQ(engine.lineheight(), 45);
  EXPECT_EQ(engine.charspercolumn(), 100);

  engine.printerexit(0);
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
  EXPECT_EQ(engine.font_depth(), 0);
  EXPECT_EQ(view.closed_owner, &owner);
  EXPECT_TRUE(ui.boxes.empty());
  // The last footer has no title line, only the footer text and the time.
  std::vector<DrawOp> texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Fottext 2026-12-15 10:20:30");
  EXPECT_EQ(texts[0].r.top, 3000 - 3 * 36 + 2 * 36);
  EXPECT_FALSE(engine.job_open());
}

TEST_F(PrintEngineTest, WithoutPrinterNothingHappensAndExitIsHarmless) {
  canvas.printers = 0;
  EXPECT_FALSE(engine.printerinit("Kunder", profile, &owner));
  engine.printerexit(0);
  EXPECT_EQ(canvas.begin_count, 0);
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_EQ(view.opens + view.closes, 0);
}

TEST_F(PrintEngineTest, ASecondJobIsRefusedWhileOneIsOpen) {
  Init();
  EXPECT_FALSE(engine.printerinit("Annat", profile, &owner));
  EXPECT_EQ(canvas.begin_count, 1);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, PrinterWithoutDeviceIsReportedAndPrintingGoesOn) {
  canvas.has_device = false;
  Init();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].code, 201);
  EXPECT_EQ(ui.boxes[0].text, "Kan ej skapa vald skrivare enligt inställningar");
  engine.printerexit(0);
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
}

TEST_F(PrintEngineTest, MarginsComeFromThePageSetupInItsUnit) {
  struct Case {
    uint32_t flags;
    int32_t l, t, r, b;
    int32_t left, top, right, bottom;
  } cases[] = {
      // hundredths of a millimetre at 600 dpi: 10 mm = 236.2 dots
      {8, 1000, 2000, 1000, 1500, 236, 472, 236, 354},
      // thousandths of an inch: half an inch = 300 dots
      {4, 500, 250, 500, 1000, 300, 150, 300, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    profile.set_device_mode_present(true);
    profile.set_dm_dpi_x(600);
    profile.set_dm_dpi_y(600);
    profile.set_page_setup_flags(c.flags);
    profile.set_margins(c.l, c.t, c.r, c.b);
    Init();
    EXPECT_EQ(engine.left_margin(), c.left);
    EXPECT_EQ(engine.top_margin(), c.top);
    EXPECT_EQ(engine.right_margin(), c.right);
    EXPECT_EQ(engine.bottom_margin(), c.bottom);
    EXPECT_EQ(engine.printablewidth(), 2000 - c.left - c.right);
    EXPECT_EQ(engine.printableheight(), 3000 - c.top - c.bottom);
    // The stored device mode goes to the printer.
    EXPECT_EQ(canvas.selected_block[SkrivarProfil::kDmDpiX], 600 & 0xff);
    // Text starts at the margins.
    engine.gotocol(0);
    engine.prwrite("A");
    EXPECT_EQ(canvas.Texts().back().r.left, c.left);
    EXPECT_EQ(canvas.Texts().back().r.top, c.top);
    engine.printerexit(0);
  }
}

TEST_F(PrintEngineTest, MarginsAreZeroWithoutResolution) {
  profile.set_margins(1000, 1000, 1000, 1000);  // device mode off
  Init();
  EXPECT_EQ(engine.left_margin() | engine.top_margin() | engine.right_margin(), 0);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, ColumnsAndLines) {
  Init();
  engine.gotocol(5);
  EXPECT_EQ(engine.printx(), 100);
  EXPECT_EQ(engine.penx(), 100);
  engine.prwrite("abc");
  EXPECT_EQ(engine.printx(), 160);
  engine.gotocol(-2);  // two characters to the right of the position
  EXPECT_EQ(engine.printx(), 200);
  engine.prwriteln("x");
  EXPECT_EQ(canvas.Texts().back().r.left, 200);
  // The next line starts one character in.
  EXPECT_EQ(engine.printx(), 20);
  EXPECT_EQ(engine.printy(), 45);
  EXPECT_EQ(view.events, 1);
  // The pen goes back to a saved position; the print position stays.
  engine.pushpos();
  engine.prmoveto(7, 9);
  engine.prlineto(50, 9, 0);  // no pen width: no line
  EXPECT_EQ(engine.penx(), 7);
  engine.poppos();
  EXPECT_EQ(engine.penx(), 20);
  EXPECT_EQ(engine.peny(), 45);
  EXPECT_TRUE(canvas.Of(DrawOp::kLine).empty());
  engine.gotox(333);
  EXPECT_EQ(engine.printx(), 333);
  engine.gotocolline(3, 4);
  EXPECT_EQ(engine.printx(), 60);
  EXPECT_EQ(engine.printy(), 180);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, ANumberTooWideForItsFieldStepsTheFontDown) {
  Init();
  engine.pushfont('N');  // 10 points: 20 dots a character, ascent 30
  struct Case {
    const char* before;  // written at x 100 first
    const char* text;
    int32_t left, drop, size;
  } cases[] = {
      {"", "123.45", 180, 0, 10},        // fits: as prwriteendx writes it
      {"", "1234567890.00", 118, 9, 7},  // 10 * 200 / 260 = 7: 182 wide, ascent 21
      {"", "-99999999999999999999999999999999999999.00", 132, 24, 2},  // 38 digits
      // A text that reaches into the field leaves it from a blank after it.
      {"abcd", "123456", 204, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    canvas.ops.clear();
    const int32_t y = engine.printy();
    if (*c.before) {
      engine.gotox(100);
      engine.prwrite(c.before);
    }
    engine.prwritefit(100, 300, c.text);
    const DrawOp op = canvas.Texts().back();
    EXPECT_EQ(op.r.left, c.left);
    EXPECT_EQ(op.r.top, y + c.drop);
    EXPECT_EQ(op.r.right, 300);
    EXPECT_EQ(op.font.size, c.size);
    // The line goes on where the number ends, in the font it had.
    EXPECT_EQ(engine.printx(), 300);
    EXPECT_EQ(engine.printy(), y);
    engine.prwriteln("x");
    EXPECT_EQ(canvas.Texts().back().font.size, 10);
    EXPECT_EQ(canvas.Texts().back().r.top, y);
  }
  // Character columns as gotocol counts them.
  canvas.ops.clear();
  engine.prwritefitcols(10, 14, "12345");
  EXPECT_EQ(canvas.Texts()[0].r.left, 200);
  EXPECT_EQ(canvas.Texts()[0].r.right, 280);
  EXPECT_EQ(canvas.Texts()[0].font.size, 8);
  engine.popfont();
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, FontsArePushedAndPopped) {
  Init();
  const CanvasFont base = canvas.Font();
  EXPECT_EQ(base.size, 10);
  engine.pushfont('B');
  EXPECT_EQ(canvas.Font().size, 14);
  EXPECT_EQ(engine.metrics().ave_char_width, 28);
  engine.pushfont('s');  // half the small font
  EXPECT_EQ(canvas.Font().size, 4);
  engine.pushfont('?');
  EXPECT_EQ(canvas.Font().size, 10);
  engine.pushfont('x');  // the canvas's default font
  EXPECT_EQ(canvas.Font(), CanvasFont{});
  engine.popfont();
  engine.popfont();
  EXPECT_EQ(canvas.Font().size, 4);
  EXPECT_EQ(engine.metrics().ave_char_width, 8);
  engine.popfont();
  engine.popfont();
  EXPECT_EQ(canvas.Font(), base);
  EXPECT_EQ(engine.lineheight(), 45);
  engine.printerexit(0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrintEngineTest, FontWithoutMetricsIsReported) {
  Init();
  canvas.metrics_fail = true;
  engine.pushfont('B');
  // Message code 1 goes to the message line.
  EXPECT_EQ(common::MyMsg().str(), "Kan ej finna textinformation om denna font!");
  canvas.metrics_fail = false;
  engine.popfont();
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, PictureFileIsStretchedIntoTheRectangle) {
  canvas.picture_files["logo.bmp"] = {10, 10};
  Init();
  engine.drawpicturefile({10, 20, 110, 220}, "logo.bmp");
  engine.drawpicturefile({10, 20, 110, 220}, "saknas.bmp");  // unreadable: nothing
  std::vector<DrawOp> pictures = canvas.Of(DrawOp::kPicture);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].r, (Rect{10, 20, 110, 220}));
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, FontsNestedPastTheStackComeBackWithoutHarm) {
  Init();
  for (int i = 0; i < 20; ++i) engine.pushfont('b');
  for (int i = 0; i < 20; ++i) engine.popfont();
  EXPECT_EQ(engine.font_depth(), 1);
  EXPECT_EQ(canvas.Font().size, 10);
  engine.popfont();
  engine.popfont();  // more pops than pushes do nothing
  EXPECT_EQ(engine.font_depth(), 0);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, UnbalancedFontsAreReportedAndEmptiedAtExit) {
  Init();
  engine.pushfont('B');
  engine.pushfont('B');
  engine.printerexit(0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].code, 201);
  EXPECT_EQ(ui.boxes[0].text, "  2 savefontc<>0 prexit");
  EXPECT_EQ(engine.font_depth(), 0);
}

TEST_F(PrintEngineTest, RuleAcrossTheColumnThenASmallGap) {
  Init();
  engine.printrule();
  std::vector<DrawOp> lines = canvas.Of(DrawOp::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].r, (Rect{1999, 0, 1, 0}));
  EXPECT_EQ(lines[0].pen_width, 2);
  EXPECT_EQ(canvas.PenWidth(), 1);  // restored
  EXPECT_EQ(engine.printy(), 8);    // small descent
  EXPECT_EQ(engine.printx(), 20);   // column 1 in the normal font
  EXPECT_DOUBLE_EQ(engine.used_height(), 8);
  engine.smallgap();
  EXPECT_EQ(engine.printy(), 16);
  EXPECT_EQ(canvas.Of(DrawOp::kLine).size(), 1u);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, TitleIsCentredInTheBigFont) {
  struct Case {
    std::string title;
    int32_t x;
  } cases[] = {
      {"Kundlista", (71 - 9) / 2 * 28},
      // longer than the column: the centring column is negative, so the
      // title starts to the right of the current position
      {std::string(80, 'T'), 4 * 28},
  };
  for (const Case& c : cases) {
    canvas.ops.clear();
    Init();
    engine.printtitle(c.title);
    std::vector<DrawOp> texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, c.title);
    EXPECT_EQ(texts[0].r.left, c.x);
    EXPECT_EQ(texts[0].font.size, 14);
    EXPECT_EQ(texts[1].text, "");
    EXPECT_EQ(texts[1].r.top, 63);  // the big line, then a blank normal line
    EXPECT_DOUBLE_EQ(engine.used_height(), 63 + 45);
    engine.printerexit(0);
  }
}

TEST_F(PrintEngineTest, EnsureSpaceBreaksWhenTheLinesReachTheFooter) {
  // 60 normal lines (2700) and the footer's three small lines (108) against
  // the printable height less one.
  struct Case {
    int32_t page_height;
    bool breaks;
  } cases[] = {{2809, true}, {2810, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_height);
    canvas.page_height = c.page_height;
    Init();
    engine.ensurespace("T", 60);
    EXPECT_EQ(engine.job_page(), c.breaks ? 2 : 1);
    EXPECT_EQ(canvas.Of(DrawOp::kNewPage).size(), c.breaks ? 1u : 0u);
    engine.printerexit(0);
    canvas.ops.clear();
  }
}

TEST_F(PrintEngineTest, PageBreakWritesFooterAndContinuationHeader) {
  Init();
  int lines = WriteUntil("Kunder", 2);
  EXPECT_EQ(lines, 65);  // 64 lines fill the first page
  EXPECT_EQ(engine.report_page(), 2);
  EXPECT_EQ(view.page_number, "  2");

  const DrawOp* footer = canvas.FindText("\"Kunder\"");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->text, "\"Kunder\" forts... ");
  EXPECT_EQ(footer->page, 1);
  EXPECT_EQ(footer->font.size, 8);
  EXPECT_EQ(footer->r.left, (2000 - 18 * 16) / 2);
  EXPECT_EQ(footer->r.top, 2892 + 36);
  const DrawOp* stamp = canvas.FindText("Fottext ");
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->page, 1);
  EXPECT_EQ(stamp->r.top, 2892 + 72);
  std::vector<DrawOp> lines_drawn = canvas.Of(DrawOp::kLine);
  ASSERT_GE(lines_drawn.size(), 2u);
  EXPECT_EQ(lines_drawn[0].r, (Rect{1999, 2892, 1, 2892}));

  const DrawOp* header = canvas.FindText("forts.. ");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text, "forts.. \"Kunder\" sida:   2");
  EXPECT_EQ(header->page, 2);
  EXPECT_EQ(header->r.left, (125 - 26) / 2 * 16);
  EXPECT_EQ(header->r.top, 0);
  EXPECT_EQ(lines_drawn[1].r, (Rect{1999, 36, 1, 36}));
  EXPECT_EQ(lines_drawn[1].page, 2);
  // A blank small line, then the line that did not fit, back in the normal
  // font.
  const DrawOp next = canvas.Texts().back();  // a copy: Texts() is made anew
  EXPECT_EQ(next.text, "rad 64");
  EXPECT_EQ(next.page, 2);
  EXPECT_EQ(next.r.top, 36 + 8 + 36);
  EXPECT_EQ(next.r.left, 20);
  EXPECT_EQ(next.font.size, 10);
  EXPECT_EQ(engine.font_depth(), 1);
  engine.printerexit(0);
  EXPECT_EQ(engine.font_depth(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrintEngineTest, ThreePageColumnsFillBeforeThePageBreaks) {
  profile.set_columns(3);
  profile.set_font(SkrivarProfil::kMellan, Font(12));
  profile.set_font(SkrivarProfil::kLiten, Font(9));
  Init();
  EXPECT_EQ(engine.template_font(1).size, 4);  // a third, rounded
  EXPECT_EQ(engine.template_font(2).size, 3);
  EXPECT_EQ(engine.template_font(0).size, 5);
  // Without a right margin the gap is 5 % of the width, shared out.
  EXPECT_EQ(engine.right_margin(), 33);
  EXPECT_EQ(engine.columnwidth(), 1967 / 3);

  WriteUntil("Lista", 99, 2);
  EXPECT_TRUE(canvas.Of(DrawOp::kNewPage).empty());
  // The line that broke to column 2: left margin + column width + gap, one
  // character in, below two blank lines level with the continuation header.
  EXPECT_TRUE(canvas.Texts().back().text.starts_with("rad "));
  EXPECT_EQ(canvas.Texts().back().r.left, 655 + 33 + 8);
  EXPECT_EQ(canvas.Texts().back().r.top, 36);
  engine.printrule();
  EXPECT_EQ(canvas.Of(DrawOp::kLine).back().r.left, 2 * 655 - 1 + 33);
  EXPECT_EQ(canvas.Of(DrawOp::kLine).back().r.right, 655 + 1 + 33);

  WriteUntil("Lista", 99, 3);
  EXPECT_TRUE(canvas.Of(DrawOp::kNewPage).empty());
  WriteUntil("Lista", 99, 1);
  EXPECT_EQ(canvas.Of(DrawOp::kNewPage).size(), 1u);
  EXPECT_EQ(engine.job_page(), 2);
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, PageTooShortForTheHeaderStillEndsEachBreak) {
  canvas.page_height = 150;
  Init();
  for (int i = 0; i < 3; ++i) {
    engine.ensurespace("T", 1);
    engine.prwriteln("x");
  }
  EXPECT_EQ(engine.job_page(), 4);
  engine.printerexit(0);
  EXPECT_EQ(engine.font_depth(), 0);
}

TEST_F(PrintEngineTest, CancelStopsAllOutputAndGivesTheOwnerBack) {
  view.on_events = [&](int n) {
    if (n == 3) engine.Cancel();
  };
  Init();
  for (int i = 0; i < 200; ++i) {
    engine.ensurespace("Kunder", 1);
    engine.prwriteln("rad");
    engine.printrule();
  }
  engine.printpictures();
  engine.printerexit(0);
  EXPECT_TRUE(engine.praborted());
  EXPECT_EQ(canvas.Texts().size(), 3u);
  for (const DrawOp& op : canvas.ops) EXPECT_FALSE(op.text.starts_with("AFTER ABORT"));
  EXPECT_TRUE(canvas.Of(DrawOp::kEndDoc).empty());
  EXPECT_EQ(view.closed_owner, &owner);
  EXPECT_EQ(engine.font_depth(), 0);
}

TEST_F(PrintEngineTest, ProgressAndStatusReachTheDialog) {
  Init();
  engine.showprogress(3, 8);
  EXPECT_EQ(view.i_text, "    3");
  EXPECT_EQ(view.n_text, "[    8]");
  EXPECT_EQ(view.percent, 38);  // 37.5 to the even neighbour
  engine.showprogress(7, 0);
  EXPECT_EQ(view.percent, 7);
  engine.showstatus2("fakturor");
  EXPECT_EQ(view.status[2], "fakturor");
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, PresetClosingPictureSitsInTheBottomRightCorner) {
  setting->set_picture_active(0, true);
  setting->set_picture_per_row(0, 6);
  Init();
  engine.prwriteln("rad");
  engine.printpictures();
  std::vector<DrawOp> rects = canvas.Of(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  const Rect r = rects[0].r;
  // A sixth of the width less the gaps: (2000 - 12) div 6 = 331.
  EXPECT_NEAR(r.right - r.left, 331, 1);
  EXPECT_EQ(r.right, 1998);
  EXPECT_EQ(r.bottom, 2892 - 2);
  std::vector<DrawOp> pictures = canvas.Of(DrawOp::kPicture);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].text, "PrBildres0");
  EXPECT_EQ(pictures[0].r, (Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}));
  EXPECT_EQ(view.status[5], "PrBildres0");
  engine.printerexit(0);
}

TEST_F(PrintEngineTest, ClosingPicturesFillRowsUpwardsBelowTheLastLine) {
  // Five pictures four to a row, each 249 x 100 scaled to (2000 - 8) div 4
  // = 498 x 200: a row of four from the right at y 2690, the fifth above.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv_print_pictures";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 5; ++i) {
    std::string file = (dir / ("p" + std::to_string(i) + ".bmp")).string();
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    canvas.picture_files[file] = {249, 100};
    setting->set_picture_file(i, file);
    setting->set_picture_active(i, true);
    setting->set_picture_per_row(i, 4);
  }
  struct Case {
    double last_line;  // print y = 45 x this
    size_t drawn;
  } cases[] = {{10, 5}, {58, 4}, {62, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_line);
    canvas.ops.clear();
    Init();
    engine.gotocolline(1, c.last_line);
    engine.printpictures();
    std::vector<DrawOp> rects = canvas.Of(DrawOp::kRect);
    ASSERT_EQ(rects.size(), c.drawn);
    const Rect expected[] = {{1500, 2690, 1998, 2890},
                             {1000, 2690, 1498, 2890},
                             {500, 2690, 998, 2890},
                             {0, 2690, 498, 2890},
                             {1500, 2488, 1998, 2688}};
    for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i].r, expected[i]) << i;
    engine.printerexit(0);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(PrintEngineTest, ClosingPicturesThatCannotBeSizedAreSkipped) {
  setting->set_picture_active(0, true);
  setting->set_picture_per_row(0, 0);  // no count: one to a row
  setting->set_picture_active(3, true);
  setting->set_picture_per_row(3, 1);  // a square as wide as the page: too tall
  Init();
  engine.printpictures();
  std::vector<DrawOp> rects = canvas.Of(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].r.right, 1998);
  engine.printerexit(0);
}

}  // namespace
}  // namespace kv::printing
