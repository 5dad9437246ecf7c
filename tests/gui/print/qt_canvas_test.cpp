// The Qt canvas on the built-in "PDF" printer, offscreen: a small job with a
// title, lines over two pages and the preset closing picture becomes a PDF
// file in the printer's folder; a cancelled job leaves none.
#include "gui/print/qt_canvas.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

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

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
