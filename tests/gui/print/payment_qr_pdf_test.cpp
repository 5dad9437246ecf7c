// The invoice's QR code as a phone sees it: an invoice printed to the
// built-in "PDF" printer (offscreen), its page rendered with pdftoppm and the
// code read back with zbarimg. The bank QR's JSON must parse and carry the
// invoice's data in every field; the Swish QR must carry its text exactly.
// KV_INVOICE_QR_PNG=FILE keeps the rendered page of the bank QR invoice.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "core/common/date_text.h"
#include "core/printing/invoice_printout.h"
#include "core/printing/payment_qr.h"
#include "core/settings/printer_platform.h"
#include "gui/print/qt_canvas.h"
#include "support/pdf_printer.h"
#include "support/run_tool.h"

namespace kv::printing {
namespace {

namespace fs = std::filesystem;
using data::OcrMode;
using data::QrAccount;
using data::QrMode;

using test::RunTool;

// Each test gets a fresh fixture whose constructor fills in one complete invoice and wires the
// print engine to a Qt canvas that writes PDFs into a folder of its own. PrintAndScan takes that
// data through print job, PDF, PNG and decoder and returns either the decoded text or a short
// failure message, so a test compares a single string. Tests vary the payment options or the paid
// flag before calling it. The engine works through pointers to the canvas and the print setting,
// which are declared before it and so outlive it.
class PaymentQrPdfTest : public ::testing::Test {
 protected:
  PaymentQrPdfTest() {
    // The process id keeps parallel runs apart; the folder is emptied first in case an earlier
    // process with the same id left files.
    dir = fs::temp_directory_path() / ("kv_qr_pdf_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    framework::PdfOnlyPrinters().set_pdf_folder(dir.string());
    test::SetDejaVuFonts(profile, 14, 10, 7);
    setting = std::make_unique<framework::UtskriftInstRec>();
    setting->set_fottext("Ugglans IF");
    setting->set_picture_active(0, true);
    setting->set_picture_per_row(0, 6);
    engine.set_canvas(&canvas);
    engine.set_print_setting(setting.get());

    info = data::InfoRec::New();
    // Program text is single-byte here: \xD6 is Ö, which the bank test expects back as the UTF-8
    // pair C3 96.
    info.set_Company("Ugglans IF \xD6rebro");
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, "702 10 \xD6rebro");
    info.set_adress(a);
    // The bank QR's cid comes from this number: without SE and the closing 01, 8024001122 is
    // written 802400-1122.
    info.set_momsreg("SE802400112201");
    info.set_EgetPG("4711-0");
    info.set_EgetBG("5050-1055");
    info.set_swish("123 123 45 67");
    info.set_betvillkor(30);
    kund.set_KundNr("00000007");
    kund.set_Company("Berg AB");
    faktura.set_fnr("FKT93-0042");
    faktura.set_tDatum("2024-04-16");
    data::FakturaSumRec line;
    line.set_txt("Medlemsavgift 2024");
    // The amounts agree: 2 x 177.60 = 355.20, plus 88.80 VAT (25 %) gives 444.00.
    line.set_nn(2);
    line.set_aprice(177.6);
    line.set_totprice(355.2);
    faktura.set_fsum(1, line);
    faktura.set_totalx(355.2);
    faktura.set_momsk(88.8);
    faktura.set_totals(444.0);
  }
  ~PaymentQrPdfTest() override { fs::remove_all(dir); }

  // Prints the invoice as the printout does, renders its first page and
  // decodes the QR codes on it (raw bytes, one code per line).
  std::string PrintAndScan(const data::PaymentOptions& pay, std::string* png_out = nullptr) {
    if (!engine.printerinit(kInvoiceJobTitle, profile, nullptr)) return "printerinit failed";
    engine.printtitle("faktura.");
    engine.printrule();
    PrintInvoiceForm(engine, info, faktura, kund, 1, pay);
    PrintPaymentQr(engine, info, faktura, pay);
    engine.printpictures();
    engine.printerexit(0);
    const std::string pdf = canvas.pdf_path();
    // No extension here, because pdftoppm adds .png to the name itself. Each call writes the same
    // page.png, replacing the page before it.
    const QString png = QString::fromStdString((dir / "page").string());
    if (!RunTool("pdftoppm", {"-r", "150", "-f", "1", "-l", "1", "-singlefile", "-png",
                              QString::fromStdString(pdf), png}))
      return "pdftoppm failed";
    if (png_out != nullptr) *png_out = png.toStdString() + ".png";
    // --raw leaves out the symbology prefix and -Sbinary keeps the bytes undecoded, so Ö arrives
    // exactly as it was encoded.
    auto out = RunTool("zbarimg", {"--quiet", "--raw", "-Sbinary", png + ".png"});
    if (!out) return "zbarimg found no code";
    // zbarimg ends its output with a newline that is not part of the code, so trailing newlines
    // are stripped before comparing.
    std::string text = out->toStdString();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  fs::path dir;
  framework::SkrivarProfil profile = test::PdfPrinterProfile();
  std::unique_ptr<framework::UtskriftInstRec> setting;
  QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  PrintEngine engine;
  data::InfoRec info;
  data::KundRec kund;
  data::FakturaRec faktura;
};

TEST_F(PaymentQrPdfTest, BankQrDecodesToTheInvoicesData) {
  std::string png;
  const std::string text =
      PrintAndScan({OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro}, &png);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
  const QJsonObject o = doc.object();
  // Twelve is the number of keys checked below, so an extra field fails the test too.
  EXPECT_EQ(o.size(), 12) << text;
  EXPECT_EQ(o["uqr"].toInt(), 1);
  EXPECT_EQ(o["tp"].toInt(), 1);
  EXPECT_EQ(o["nme"].toString(), QString::fromUtf8("Ugglans IF \xC3\x96rebro"));
  EXPECT_EQ(o["cc"].toString(), "SE");
  EXPECT_EQ(o["cid"].toString(), "802400-1122");
  // The digits 930042 get a modulus-10 check digit: doubling every second digit from the right
  // sums to 4+4+0+0+6+9 = 23, and 7 more makes 30.
  EXPECT_EQ(o["iref"].toString(), "9300427");  // the OCR reference of FKT93-0042
  EXPECT_EQ(o["idt"].toString(), "20240416");
  EXPECT_EQ(o["ddt"].toString(), "20240516");  // 30 days net
  EXPECT_DOUBLE_EQ(o["due"].toDouble(), 444.0);
  EXPECT_EQ(o["cur"].toString(), "SEK");
  EXPECT_EQ(o["pt"].toString(), "BG");
  EXPECT_EQ(o["acc"].toString(), "5050-1055");
  // The copy must come before the next PrintAndScan, which overwrites the page.
  if (const char* keep = std::getenv("KV_INVOICE_QR_PNG"); keep != nullptr && !png.empty())
    fs::copy_file(png, keep, fs::copy_options::overwrite_existing);

  // The plusgiro account and the invoice number as reference.
  const QJsonObject pg =
      QJsonDocument::fromJson(QByteArray::fromStdString(PrintAndScan(
                                  {OcrMode::kOff, QrMode::kBank, QrAccount::kPlusgiro})))
          .object();
  EXPECT_EQ(pg["pt"].toString(), "PG");
  EXPECT_EQ(pg["acc"].toString(), "4711-0");
  EXPECT_EQ(pg["iref"].toString(), "FKT93-0042");
}

// The number loses its spaces and the amount takes a decimal comma. The reference is 930042, then
// length digit 8 for the full eight digits, then check digit 1.
TEST_F(PaymentQrPdfTest, SwishQrDecodesToItsPrefilledPayment) {
  EXPECT_EQ(PrintAndScan({OcrMode::kCheckAndLengthDigit, QrMode::kSwish, QrAccount::kBankgiro}),
            "C1231234567;444,00;93004281;0");
}

TEST_F(PaymentQrPdfTest, AReceiptCarriesNoCode) {
  faktura.set_betald(true);
  // This message comes only after printing and rendering succeeded, so an earlier failure cannot
  // pass as a missing code.
  EXPECT_EQ(PrintAndScan({OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro}),
            "zbarimg found no code");
}

}  // namespace
}  // namespace kv::printing

int main(int argc, char** argv) {
  // Fonts and painting in Qt need an application object, so it must exist before any fixture is
  // built.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Checked up front, since a scan that never ran could look like the missing code the receipt
  // test expects.
  for (const char* tool : {"pdftoppm", "zbarimg"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::fprintf(stderr, "%s is missing: run scripts/setup\n", tool);
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
