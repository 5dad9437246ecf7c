// The print engine and the invoice printout checked case by case against what
// they are meant to print: on the Qt canvas (the built-in "PDF" printer,
// offscreen) where the platform's font and page handling matter, otherwise
// on the recording canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/printing/print_engine.h"
#include "core/settings/printer_platform.h"
#include "gui/print/program_canvas.h"
#include "gui/print/report_dialog.h"
#include "gui/widgets/panel_status_bar.h"
#include "support/pdf_printer.h"
#include "support/recording_canvas.h"

namespace kv::printing {
namespace {

namespace fs = std::filesystem;
using framework::FontRec;
using framework::SkrivarProfil;

FontRec Font(int32_t size, int32_t height) {
  FontRec f;
  f.set_name("DejaVu Sans");
  f.set_size(size);
  f.set_height(height);
  return f;
}

// A job on the "PDF" printer at 300 dots per inch, into a folder of its own.
class QtJobTest : public ::testing::Test {
 protected:
  QtJobTest() {
    dir = fs::temp_directory_path() / ("kv_print_conf_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    framework::PdfOnlyPrinters().set_pdf_folder(dir.string());
    for (auto slot : {SkrivarProfil::kStor, SkrivarProfil::kMellan, SkrivarProfil::kLiten})
      profile.set_font(slot, Font(10, 0));
    setting = std::make_unique<framework::UtskriftInstRec>();
    engine.set_canvas(&canvas);
    engine.set_print_setting(setting.get());
  }
  ~QtJobTest() override { fs::remove_all(dir); }

  // The metrics of the normal font of a job whose normal font is `f`.
  TextMetrics NormalMetrics(const FontRec& f) {
    profile.set_font(SkrivarProfil::kMellan, f);
    EXPECT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
    TextMetrics m = engine.metrics();
    engine.printerexit(0);
    return m;
  }

  fs::path dir;
  SkrivarProfil profile = test::PdfPrinterProfile();
  std::unique_ptr<framework::UtskriftInstRec> setting;
  QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  PrintEngine engine;
};

// A stored font height is the platform's font height in screen pixels (96 to
// the inch), as the settings dialog and the preset settings store it: on the
// printer it gives the same size as the points it stands for, not that many
// of the printer's dots.
TEST_F(QtJobTest, StoredFontHeightsAreScreenPixelsNotPrinterDots) {
  const TextMetrics by_size = NormalMetrics(Font(10, 0));
  const double points10 = by_size.height;
  ASSERT_GT(by_size.height, 30);  // 10 points at 300 dots per inch
  struct Case {
    int32_t size, height;
    double want_height;  // text-metric height in dots
  } cases[] = {
      {10, -13, points10},  // 10 points chosen in the font dialog
      {0, -13, points10},
      {12, 11, 11 * 300.0 / 96},  // a preset: the cell height decides
      {16, 16, 16 * 300.0 / 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.height));
    const TextMetrics m = NormalMetrics(Font(c.size, c.height));
    EXPECT_NEAR(m.height, c.want_height, c.want_height * 0.2);
  }
}

// The program's jobs show the report dialog over the window that started
// them, which stays disabled until the job ends; the dialog follows the job,
// and its Cancel button, pressed while lines print, stops the job.
TEST_F(QtJobTest, TheProgramsJobsShowTheReportDialogAndItsCancelStopsThem) {
  framework::Settings().set_printer_platform(&framework::PdfOnlyPrinters());
  UseQtCanvas();
  PrintEngine& e = Printer();
  e.set_print_setting(setting.get());
  QWidget owner;
  owner.show();
  ASSERT_TRUE(e.printerinit("Kundlista", profile, &owner));
  auto* dlg = static_cast<TrapportDlg*>(owner.findChild<QDialog*>("rapportDlg"));
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(owner.isEnabled());
  EXPECT_TRUE(dlg->CancelBtn->isEnabled());  // the dialog takes input
  EXPECT_EQ(dlg->windowTitle(), "rapport");
  EXPECT_EQ(dlg->CancelBtn->text(), "Cancel");
  EXPECT_EQ(dlg->sbSkrivarDevice->text(), "PDF,,");
  EXPECT_EQ(dlg->sbSkrivarJobb->text(), "KundVX64:Kundlista");
  EXPECT_EQ(dlg->sbRapportSidor->panelText(0), "  sida:");
  EXPECT_EQ(dlg->sbRapportSidor->panelText(1), "  1");
  e.showstatus2("r\xE4kning");
  e.showprogress(3, 4);
  EXPECT_EQ(dlg->statusLines[1]->text(), QString::fromUtf8("r\u00e4kning"));
  EXPECT_EQ(dlg->sbAntal->panelText(0), "  antal:");
  EXPECT_EQ(dlg->sbAntal->panelText(1), "    3");
  EXPECT_EQ(dlg->sbAntal->panelText(2), "[    4]");
  EXPECT_EQ(dlg->jobProgress->value(), 75);

  // Escape is the Cancel button.
  QTimer::singleShot(0, dlg, [dlg] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg, &escape);
  });
  e.prwriteln("rad");
  EXPECT_TRUE(e.praborted());
  EXPECT_TRUE(dlg->isVisible());
  e.printerexit(0);
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_EQ(owner.findChild<QDialog*>("rapportDlg"), nullptr);
  EXPECT_TRUE(fs::is_empty(dir));
}

// A damaged settings file may hold any number of page columns: the job still
// ends when the closing pictures find no room in any column (the last line
// stands below the picture area), each picture tried in a column only while
// it could have a width there.
TEST(PrintEngineDamagedProfile, HugeColumnCountStillEndsTheJob) {
  test::RecordingCanvas canvas;
  framework::UtskriftInstRec setting;
  setting.set_picture_active(0, true);
  setting.set_picture_per_row(0, 6);
  PrintEngine engine;
  engine.set_canvas(&canvas);
  engine.set_print_setting(&setting);
  SkrivarProfil profile;
  profile.set_device_name("Laser");
  for (auto slot : {SkrivarProfil::kStor, SkrivarProfil::kMellan, SkrivarProfil::kLiten})
    profile.set_font(slot, Font(10, 0));
  profile.set_columns(2147483647);
  ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
  // The template fonts are scaled to nothing; the default font moves the
  // print position far below the footer.
  engine.pushfont('X');
  engine.gotocolline(1, canvas.page_height);
  engine.popfont();
  engine.printpictures();
  engine.printerexit(0);
  EXPECT_FALSE(engine.job_open());
  EXPECT_TRUE(canvas.Of(test::DrawOp::kPicture).empty());
}

// A damaged print setting may ask for any number of closing pictures per row:
// when the gaps between so many are wider than the page, none is drawn (the
// count is not wrapped round into a small one).
TEST(PrintEngineDamagedProfile, HugePicturesPerRowDrawNoPicture) {
  test::RecordingCanvas canvas;
  framework::UtskriftInstRec setting;
  setting.set_picture_active(0, true);
  PrintEngine engine;
  engine.set_canvas(&canvas);
  engine.set_print_setting(&setting);
  SkrivarProfil profile;
  profile.set_device_name("Laser");
  for (int32_t per_row : {2147483647, 1073741824}) {
    SCOPED_TRACE(per_row);
    setting.set_picture_per_row(0, per_row);
    ASSERT_TRUE(engine.printerinit("Kundlista", profile, nullptr));
    engine.printpictures();
    engine.printerexit(0);
    EXPECT_TRUE(canvas.Of(test::DrawOp::kRect).empty());
    EXPECT_TRUE(canvas.Of(test::DrawOp::kPicture).empty());
  }
}

}  // namespace
}  // namespace kv::printing
