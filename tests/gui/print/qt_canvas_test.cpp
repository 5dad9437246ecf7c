// The Qt canvas on the built-in "PDF" printer, offscreen: a small job with a
// title, lines over two pages and the preset closing picture becomes a PDF
// file in the printer's folder; a cancelled job leaves none.
#include "gui/print/qt_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/printing/print_engine.h"
#include "core/settings/printer_platform.h"
#include "support/pdf_printer.h"

namespace kv::printing {
namespace {

namespace fs = std::filesystem;

class QtCanvasTest : public ::testing::Test {
 protected:
  QtCanvasTest() {
    dir = fs::temp_directory_path() / ("kv_qt_canvas_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    printers.set_pdf_folder(dir.string());
    test::SetDejaVuFonts(profile, 14, 10, 7);
    setting = std::make_unique<framework::UtskriftInstRec>();
    setting->set_fottext("Testf\xF6retaget");
    setting->set_picture_active(0, true);
    setting->set_picture_per_row(0, 6);
    engine.set_canvas(&canvas);
    engine.set_print_setting(setting.get());
  }
  ~QtCanvasTest() override { fs::remove_all(dir); }

  fs::path dir;
  framework::PrinterPlatform& printers = framework::PdfOnlyPrinters();
  framework::SkrivarProfil profile = test::PdfPrinterProfile();
  std::unique_ptr<framework::UtskriftInstRec> setting;
  QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  PrintEngine engine;
};

TEST_F(QtCanvasTest, PrintsAJobToAPdfFile) {
  ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
  EXPECT_TRUE(engine.prhandle());
  // A4 at 300 dots per inch.
  EXPECT_NEAR(engine.printablewidth(), 2480, 2);
  EXPECT_NEAR(engine.printableheight(), 3508, 2);
  EXPECT_GT(engine.lineheight(), 30);
  EXPECT_GT(engine.charspercolumn(), 40);
  engine.printtitle("Kundlista");
  engine.printrule();
  for (int i = 0; i < 120; ++i) {
    engine.ensurespace("Kundlista", 1);
    engine.gotocol(3);
    engine.prwrite("Kund " + std::to_string(i));
    engine.gotocol(40);
    engine.prwriteln(
        "\xC5sa \xD6"
        "berg");
  }
  EXPECT_GE(engine.job_page(), 2);
  engine.printpictures();
  engine.printerexit(0);

  const std::string path = canvas.pdf_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).parent_path(), dir);
  ASSERT_TRUE(fs::exists(path));
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  EXPECT_EQ(std::string(head, 4), "%PDF");
  EXPECT_GT(fs::file_size(path), 1000u);
}

TEST_F(QtCanvasTest, ACancelledJobLeavesNoFile) {
  ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
  engine.prwriteln("rad");
  engine.Cancel();
  engine.prwriteln("rad");
  engine.printerexit(0);
  EXPECT_TRUE(engine.praborted());
  EXPECT_TRUE(fs::is_empty(dir));
}

// The words of `pdfinfo` about a PDF file.
std::string PdfInfo(const std::string& path) {
  std::string text;
  if (FILE* f = ::popen(("pdfinfo '" + path + "' 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
    ::pclose(f);
  }
  return text;
}

void PrintOneLine(PrintEngine& engine, const framework::SkrivarProfil& profile) {
  ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
  engine.prwriteln("rad");
  engine.printerexit(0);
}

// A job takes the time when it starts, not that of the job before it.
TEST_F(QtCanvasTest, FileNameCarriesTheTimeTheJobStarts) {
  common::SetClock([] { return common::LocalTime{2026, 3, 4, 9, 38, 46}; });
  common::RefreshNow();
  PrintOneLine(engine, profile);
  common::SetClock([] { return common::LocalTime{2026, 3, 4, 9, 43, 56}; });
  PrintOneLine(engine, profile);
  common::SetClock({});
  EXPECT_EQ(fs::path(canvas.pdf_path()).filename(), "KundVX64_Kundlista_2026-03-04_09_43_56.pdf");
}

// A named document is written under its name (printed again, over its own
// earlier file, with no temporary file left), and the message line names
// the file.
TEST_F(QtCanvasTest, NamedDocumentsAndTheMessageLine) {
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    engine.set_document_name("Faktura 12 Berg/Son AB");
    PrintOneLine(engine, profile);
    names.push_back(fs::path(canvas.pdf_path()).filename());
    EXPECT_EQ(common::MyMsg().str(), "PDF skriven: " + canvas.pdf_path());
    EXPECT_EQ(canvas.last_pdf_path(), canvas.pdf_path());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Faktura 12 Berg_Son AB.pdf", "Faktura 12 Berg_Son AB.pdf"}));
  int files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(canvas.pdf_path()).parent_path())) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".kvx-tmp")) << e.path();
    ++files;
  }
  EXPECT_EQ(files, 1);
  // The name is used up by its job: the next one is named by its title.
  PrintOneLine(engine, profile);
  EXPECT_TRUE(fs::path(canvas.pdf_path()).filename().string().starts_with("KundVX64_Kundlista_"));
  // A path too long for the message line: the file name alone.
  const std::string long_path = "/" + std::string(200, 'm') + "/Faktura 1.pdf";
  EXPECT_EQ(PdfWrittenText(long_path), "PDF skriven: Faktura 1.pdf");
}

// A print setting whose printer is not installed here keeps its paper,
// orientation and margins on the printer that takes the job, at that
// device's resolution.
TEST_F(QtCanvasTest, LandscapeProfileOfAMissingPrinterPrintsLandscape) {
  profile.set_device_name("Kontorsskrivaren i hallen");
  profile.set_dm_orientation(framework::kLandscape);
  profile.set_dm_paper_size(framework::paper::kA5);
  profile.set_dm_dpi_x(150);
  profile.set_dm_dpi_y(150);
  profile.set_margins(2540, 1270, 0, 1270);  // hundredths of a millimetre
  ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
  // The PDF printer's own resolution, 600 dots per inch: A5 landscape.
  EXPECT_EQ(canvas.DotsPerInch(), 600);
  EXPECT_NEAR(canvas.PageWidth(), 4961, 5);  // 210 x 148 mm, in whole points
  EXPECT_NEAR(canvas.PageHeight(), 3496, 5);
  EXPECT_EQ(engine.left_margin(), 600);
  EXPECT_EQ(engine.top_margin(), 300);
  EXPECT_EQ(engine.bottom_margin(), 300);
  engine.prwriteln("rad");
  engine.printerexit(0);
  const std::string info = PdfInfo(canvas.pdf_path());
  EXPECT_NE(info.find("595 x 420 pts (A5)"), std::string::npos) << info;  // landscape
}

TEST(BuiltinPictures, HaveTheirSizes) {
  for (int i = 0; i < kBuiltinPictures; ++i) {
    QImage image = BuiltinPicture(i);
    EXPECT_EQ(image.width(), BuiltinPictureSize(i).x) << i;
    EXPECT_EQ(image.height(), BuiltinPictureSize(i).y) << i;
  }
  EXPECT_TRUE(BuiltinPicture(5).isNull());
}

}  // namespace
}  // namespace kv::printing
