// A payment reminder as the program prints it: the reminders of a data
// directory printed to the built-in "PDF" printer (offscreen), the text read
// back with pdftotext and the QR code with pdftoppm and zbarimg. The clock
// says 2024-04-16. KV_REMINDER_PDF=FILE keeps the PDF; and the overdue list
// after it, KV_OVERDUE_LIST_PDF=FILE.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/data/program_ini.h"
#include "core/platform/codepage.h"
#include "core/registers/overdue_printout.h"
#include "core/settings/printer_platform.h"
#include "gui/print/qt_canvas.h"
#include "support/data_dir_fixture.h"
#include "support/pdf_printer.h"
#include "support/run_tool.h"

namespace kv::registers {
namespace {

namespace fs = std::filesystem;

using test::RunTool;

class ReminderPdfTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    framework::PdfOnlyPrinters().set_pdf_folder(dir_);
    kv::test::SetDejaVuFonts(profile, 14, 10, 7);
    engine.set_canvas(&canvas);
    engine.set_print_setting(&setting);
  }

  // The last PDF written (a copy kept as the variable `keep` names), and
  // every text of `wanted` not found in it.
  QString LastPdf(const char* keep) {
    // The path is Windows-1252, as every path of the program.
    const QString pdf = QString::fromStdString(platform::Cp1252ToUtf8(canvas.pdf_path()));
    if (const char* to = std::getenv(keep))
      fs::copy_file(pdf.toStdString(), to, fs::copy_options::overwrite_existing);
    return pdf;
  }
  std::vector<std::string> Missing(const QString& pdf, std::vector<const char*> wanted) {
    const auto text = RunTool("pdftotext", {"-layout", pdf, "-"});
    if (!text) return {"pdftotext failed"};
    std::vector<std::string> missing;
    for (const char* want : wanted)
      if (!QString::fromUtf8(*text).contains(QString::fromUtf8(want)))
        missing.push_back(want + ("\n" + text->toStdString()));
    return missing;
  }

  framework::SkrivarProfil profile = kv::test::PdfPrinterProfile();
  framework::UtskriftInstRec setting;
  printing::QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  printing::PrintEngine engine;
};

TEST_F(ReminderPdfTest, TheReminderHoldsTheAmountsAndItsCodeTheTotal) {
  StartWithCompany("Ugglans IF");
  s().info().set_betvillkor(30);
  s().info().set_frnta(8);
  s().info().set_EgetBG("5050-1055");
  s().info().set_momsreg("SE802400112201");
  const int32_t berg = AddCustomer("Berg AB");
  // Due 2024-02-29, 47 days ago.
  const int32_t rec = AddDatedInvoice(berg, "2024-01-30", 1000.0, false, "1042");
  data::ProgramIni ini;
  ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.Set(company_, invoicing::kReminderFeeKey, "60");
  ini.Set(company_, data::kOcrKey, "1");
  ini.Set(company_, data::kQrKey, "1");
  ASSERT_EQ(ini.Save(), 0u);

  ASSERT_EQ(PrintReminders(s(), engine, profile, {rec}, nullptr), 1);
  const QString pdf = LastPdf("KV_REMINDER_PDF");
  EXPECT_EQ(
      Missing(pdf, {"Betalningspåminnelse", "Ugglans IF", "Berg AB", "Faktura: 1042", "2024-02-29",
                    "Fakturans belopp", "1000.00", "Dröjsmålsränta 8 % till 2024-04-16", "10.30",
                    "Påminnelseavgift", "60.00", "ATT BETALA", "1070.30", "OCR: 10421",
                    "inom tio dagar, senast 2024-04-26."}),
      std::vector<std::string>{});

  // The bank QR code asks for the reminder's total by its own date.
  const QString png = QString::fromStdString(dir_ + "/page");
  ASSERT_TRUE(
      RunTool("pdftoppm", {"-r", "150", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, png}));
  const auto code = RunTool("zbarimg", {"--quiet", "--raw", "-Sbinary", png + ".png"});
  ASSERT_TRUE(code) << "no code found";
  const QJsonObject o = QJsonDocument::fromJson(code->trimmed()).object();
  EXPECT_DOUBLE_EQ(o["due"].toDouble(), 1070.30) << code->toStdString();
  EXPECT_EQ(o["ddt"].toString(), "20240426");
  EXPECT_EQ(o["iref"].toString(), "10421");

  // Counted once, and the overdue list says so.
  EXPECT_EQ(invoicing::ReminderCount(data::ProgramIni::Load(Path(data::kProgramIniName)), company_,
                                     1, "1042"),
            1);
  ASSERT_EQ(PrintOverdueList(s(), engine, profile, nullptr), 1);
  EXPECT_EQ(Missing(LastPdf("KV_OVERDUE_LIST_PDF"),
                    {"1042", "Berg AB", "2024-01-30", "2024-02-29", "47", "1000.00", "10.30",
                     "påminnelse 1", "Summa, 1 förfallna fakturor"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::registers

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  for (const char* tool : {"pdftotext", "pdftoppm", "zbarimg"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::fprintf(stderr, "%s is missing: run scripts/setup\n", tool);
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
