// Printed numbers measured with real fonts: the printouts on the Qt canvas
// (the built-in "PDF" printer, offscreen), through a canvas that records the
// box of every text as the Qt canvas measures it and every frame line. For a
// table of extreme values, up to the largest each field can hold, every
// amount and count of the invoice, the receipt, the credit invoice, the
// payment reminder, the customer list and the overdue list keeps 2 points
// from every other text on its line and from the frame lines, and stays in
// its column: inside the page column, and in the lists right-aligned under
// its heading.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/common/date_text.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/invoicing/overdue.h"
#include "core/printing/customer_lists.h"
#include "core/printing/invoice_printout.h"
#include "core/printing/print_engine.h"
#include "core/registers/overdue_printout.h"
#include "core/settings/printer_platform.h"
#include "core/settings/settings_presets.h"
#include "gui/print/qt_canvas.h"
#include "support/pdf_printer.h"

namespace kv::printing {
namespace {

namespace fs = std::filesystem;

struct Box {
  std::string text;
  int page = 1;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct VLine {
  int page = 1;
  int32_t x = 0, top = 0, bottom = 0;
};

// Passes everything on to the Qt canvas and keeps the box of each text (its
// width and height as the Qt canvas measures them in the font it is drawn
// in) and each vertical line.
class MeasuringCanvas : public PrintCanvas {
 public:
  explicit MeasuringCanvas(PrintCanvas& inner) : in_(inner) {}

  std::vector<Box> texts;
  std::vector<VLine> lines;

  int PrinterCount() override { return in_.PrinterCount(); }
  void SelectPrinter(std::string_view d, const std::vector<uint8_t>& b) override {
    in_.SelectPrinter(d, b);
  }
  void SetDocumentName(std::string_view name) override { in_.SetDocumentName(name); }
  void Reset() override { in_.Reset(); }
  void BeginDoc(std::string_view title) override {
    page_ = 1;
    in_.BeginDoc(title);
  }
  void EndDoc() override { in_.EndDoc(); }
  void NewPage() override {
    ++page_;
    in_.NewPage();
  }
  void Abort() override { in_.Abort(); }
  bool Printing() const override { return in_.Printing(); }
  bool Aborted() const override { return in_.Aborted(); }
  bool HasDevice() const override { return in_.HasDevice(); }
  int32_t PageWidth() const override { return in_.PageWidth(); }
  int32_t PageHeight() const override { return in_.PageHeight(); }
  int32_t DotsPerInch() const override { return in_.DotsPerInch(); }
  int32_t DotsPerInchY() const override { return in_.DotsPerInchY(); }
  void MoveTo(int32_t x, int32_t y) override { in_.MoveTo(x, y); }
  void LineTo(int32_t x, int32_t y) override {
    const Point from = in_.PenPos();
    if (from.x == x) lines.push_back({page_, x, std::min(from.y, y), std::max(from.y, y)});
    in_.LineTo(x, y);
  }
  Point PenPos() const override { return in_.PenPos(); }
  int32_t PenWidth() const override { return in_.PenWidth(); }
  void SetPenWidth(int32_t w) override { in_.SetPenWidth(w); }
  void SetPenBlack() override { in_.SetPenBlack(); }
  void Rectangle(const Rect& r) override { in_.Rectangle(r); }
  void FillRect(const Rect& r) override { in_.FillRect(r); }
  void TextOut(int32_t x, int32_t y, std::string_view text) override {
    TextMetrics m;
    in_.GetTextMetrics(&m);
    texts.push_back({std::string(text), page_, x, y, x + in_.TextWidth(text), y + m.height});
    in_.TextOut(x, y, text);
  }
  int32_t TextWidth(std::string_view text) override { return in_.TextWidth(text); }
  CanvasFont Font() const override { return in_.Font(); }
  void SetFont(const CanvasFont& f) override { in_.SetFont(f); }
  bool GetTextMetrics(TextMetrics* m) override { return in_.GetTextMetrics(m); }
  std::unique_ptr<PrintPicture> LoadPictureFile(std::string_view p) override {
    return in_.LoadPictureFile(p);
  }
  std::unique_ptr<PrintPicture> LoadBuiltinPicture(std::string_view n) override {
    return in_.LoadBuiltinPicture(n);
  }
  void StretchDraw(const Rect& r, const PrintPicture& p) override { in_.StretchDraw(r, p); }

 private:
  PrintCanvas& in_;
  int page_ = 1;
};

// Blanks, an optional minus, digits, optionally a point and digits, blanks.
bool IsNumber(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (i == std::string::npos) return false;
  ++end;
  if (text[i] == '-') ++i;
  auto digits = [&] {
    const size_t from = i;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < end && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == end;
}

bool SameLine(const Box& a, const Box& b) {
  return a.page == b.page && a.top < b.bottom && b.top < a.bottom;
}

// Amounts from nothing to the largest the arithmetic makes (kLargestAmount:
// the invoice dialog refuses anything larger), and a customer's sums of
// every invoice of ten years at that.
const double kAmounts[] = {0.0,
                           0.01,
                           -0.01,
                           125.50,
                           999999.99,
                           -999999.99,
                           9999999.99,
                           invoicing::kLargestAmount - 0.01,
                           -invoicing::kLargestAmount + 0.01};
const double kCustomerSums[] = {0.0, 0.01, -999999.99,
                                10.0 * data::kMaxFakturaInUse* invoicing::kLargestAmount};
// The largest six-byte real, which only a damaged file holds: printed whole
// in the smallest font, however little it fits.
const double kLargestReal6 = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
// Quantities and counts are 16-bit.
const int16_t kCounts[] = {0, 1, -1, 999, 32767, -32768};

class PrintedAmountsTest : public ::testing::Test {
 protected:
  PrintedAmountsTest() {
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    dir = fs::temp_directory_path() / ("kv_amounts_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    framework::PdfOnlyPrinters().set_pdf_folder(dir.string());
    engine.set_canvas(&measured);
    engine.set_print_setting(&setting);
  }
  ~PrintedAmountsTest() override {
    fs::remove_all(dir);
    common::SetClock({});
  }

  // The printers' fonts the tests run with: DejaVu Sans, and the presets'
  // (fixed-pitch, bold, larger) as kvx and a new user's program print.
  static std::vector<std::pair<std::string, framework::SkrivarProfil>> Profiles() {
    framework::SkrivarProfil dejavu = test::PdfPrinterProfile();
    test::SetDejaVuFonts(dejavu, 14, 10, 7);
    framework::SkrivarProfil def;
    framework::getdefdevmode(&framework::PdfOnlyPrinters(), &def, [](int, std::string_view) {});
    auto preset = std::make_unique<framework::UtskriftInstRec>();
    auto konfig = std::make_unique<framework::KonfigRec>();
    framework::PresetUtskrift(1, def, preset.get(), konfig.get());
    return {{"DejaVu Sans", dejavu}, {"presets", preset->profil()}};
  }

  void Begin(const framework::SkrivarProfil& profile) {
    measured.texts.clear();
    measured.lines.clear();
    ASSERT_TRUE(engine.printerinit("belopp", profile, nullptr));
    width_ = engine.columnwidth();
    dpi_ = canvas.DotsPerInch();
  }

  // Every number keeps 2 points from the other texts of its line and from
  // the vertical lines beside it, and stays inside the page column.
  void ExpectApart() {
    const int32_t dpi = dpi_;
    ASSERT_GE(dpi, 300);
    const double least = 2.0 * dpi / 72.0;
    int numbers = 0;
    for (const Box& n : measured.texts) {
      if (!IsNumber(n.text)) continue;
      ++numbers;
      SCOPED_TRACE(n.text);
      EXPECT_GE(n.left, 0);
      EXPECT_LE(n.right, width_);
      for (const Box& t : measured.texts) {
        if (&t == &n || !SameLine(n, t) || t.text.find_first_not_of(' ') == std::string::npos)
          continue;
        const int32_t gap = std::max(t.left - n.right, n.left - t.right);
        EXPECT_GE(gap, least) << "beside \"" << t.text << "\"";
      }
      for (const VLine& l : measured.lines) {
        if (l.page != n.page || l.bottom <= n.top || l.top >= n.bottom) continue;
        const int32_t gap = std::max(l.x - n.right, n.left - l.x);
        EXPECT_GE(gap, least) << "beside the line at x " << l.x << " from " << l.top << " to "
                              << l.bottom << ", the number at " << n.left << ".." << n.right
                              << " from " << n.top << " to " << n.bottom;
      }
    }
    EXPECT_GT(numbers, 0);
  }

  // Every number of a list's lines ends where a heading of the list ends.
  void ExpectUnderHeadings(const std::set<std::string>& headings) {
    std::set<int32_t> ends;
    for (const Box& t : measured.texts)
      if (headings.count(t.text)) ends.insert(t.right);
    ASSERT_EQ(ends.size(), headings.size());
    for (const Box& n : measured.texts)
      if (IsNumber(n.text)) {
        EXPECT_EQ(ends.count(n.right), 1u) << n.text;
      }
  }

  fs::path dir;
  int32_t width_ = 0;  // of the page column
  int32_t dpi_ = 0;
  framework::UtskriftInstRec setting;
  QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  MeasuringCanvas measured{canvas};
  PrintEngine engine;
};

data::InfoRec Company(double vat) {
  data::InfoRec info = data::InfoRec::New();
  info.set_Company("Ugglans IF");
  data::TAdress a;
  a.set_line(1, "Storgatan 1");
  a.set_line(2, "123 45 Byn");
  info.set_adress(a);
  info.set_momsreg("SE802400112201");
  info.set_EgetPG("4711-0");
  info.set_EgetBG("5050-1055");
  info.set_swish("1231234567");
  info.set_momsp(vat);
  return info;
}

data::KundRec Customer(double amount, int16_t count) {
  data::KundRec k;
  k.set_KundNr("K-0007");
  k.set_Company("Berg & S\xF6ner AB");
  k.set_referens("Kalle");
  data::TAdress a;
  for (int i = 1; i <= 4; ++i) a.set_line(i, "Adressrad " + std::to_string(i));
  k.set_adress(a);
  k.set_egetPg("1234567-8");
  k.set_egetBG("9999-99999999");
  k.set_nfakturoro(count);
  k.set_nfakturorb(count);
  k.set_debet(amount);
  k.set_kredit(-amount);
  return k;
}

// Every amount of the invoice `v`, the quantities the counts in turn.
data::FakturaRec Invoice(double v, bool paid) {
  data::FakturaRec f;
  f.set_fnr("F-1001");
  f.set_tDatum("2024-04-16");
  int i = 0;
  for (int16_t n : kCounts) {
    data::FakturaSumRec line;
    line.set_txt("Rad " + std::to_string(++i));
    line.set_nn(n);
    line.set_aprice(v);
    line.set_totprice(v);
    f.set_fsum(i, line);
  }
  for (auto set :
       {&data::FakturaRec::set_frakt, &data::FakturaRec::set_insurance,
        &data::FakturaRec::set_faktavg, &data::FakturaRec::set_totalx, &data::FakturaRec::set_momsk,
        &data::FakturaRec::set_cents, &data::FakturaRec::set_totals})
    (f.*set)(v);
  f.set_betald(paid);
  return f;
}

TEST_F(PrintedAmountsTest, InvoiceReceiptAndCreditInvoice) {
  for (const auto& [fonts, profile] : Profiles()) {
    for (double v : kAmounts) {
      for (bool paid : {false, true}) {
        SCOPED_TRACE(fonts + ", " + common::FormatAmount(v, 0) + (paid ? ", paid" : ""));
        const data::InfoRec info = Company(v);
        data::FakturaRec f = Invoice(v, paid);
        const data::KundRec k = Customer(0, 0);
        Begin(profile);
        engine.printtitle(InvoiceTitle(f));
        engine.printrule();
        PrintInvoiceForm(engine, info, f, k, 1, {}, v < 0 ? "F-0999" : "");
        engine.printerexit(0);
        ExpectApart();
      }
    }
    SCOPED_TRACE(fonts);
    for (double v : {kLargestReal6, -kLargestReal6}) {
      data::FakturaRec f = Invoice(v, false);
      Begin(profile);
      PrintInvoiceForm(engine, Company(v), f, Customer(0, 0), 1);
      engine.printerexit(0);
      int whole = 0;
      for (const Box& t : measured.texts) whole += t.text == common::FormatAmount(std::fabs(v), 0);
      // Two amounts on each of six lines, the eight totals; the credit's amount.
      EXPECT_EQ(whole, v > 0 ? 20 : 1);
    }
  }
}

TEST_F(PrintedAmountsTest, PaymentReminder) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max() / 3;
  invoicing::OverdueInvoice entry;
  entry.fnr = "F-1001";
  entry.tDatum = "1900-01-01";
  entry.due = "1900-01-31";
  entry.days = 73049;
  for (const auto& [fonts, profile] : Profiles()) {
    for (int64_t ore :
         {int64_t(0), int64_t(1), int64_t(99999999), int64_t(100000000000000), kMost}) {
      SCOPED_TRACE(fonts + ", " + invoicing::OreText(ore));
      const data::InfoRec info = Company(25.0);
      const data::FakturaRec f = Invoice(double(ore) / 100, false);
      const data::KundRec k = Customer(0, 0);
      Begin(profile);
      registers::PrintReminderForm(engine, info, f, k, entry, {ore, ore, ore}, 2, "2024-04-26", {});
      engine.printerexit(0);
      ExpectApart();
    }
  }
}

TEST_F(PrintedAmountsTest, CustomerList) {
  for (const auto& [fonts, profile] : Profiles()) {
    Begin(profile);
    PrintCustomerListHeader(engine);
    for (double v : kCustomerSums)
      for (int16_t n : {kCounts[4], kCounts[5], kCounts[2]}) {
        engine.ensurespace("", 3);
        PrintCustomerEntry(engine, Customer(v, n));
      }
    engine.printerexit(0);
    SCOPED_TRACE(fonts);
    ExpectApart();
    ExpectUnderHeadings({"obet", "bet.", "debet.", "kredit."});
  }
}

TEST_F(PrintedAmountsTest, OverdueList) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  invoicing::OverdueList list;
  int i = 0;
  for (int64_t ore : {int64_t(0), int64_t(1), int64_t(-99999999), int64_t(99999999),
                      int64_t(1000000000000000), kLargest, -kLargest - 1}) {
    for (int32_t days : {0, 73049, std::numeric_limits<int32_t>::max()}) {
      invoicing::OverdueInvoice o;
      o.fnr = "FAKTURA-" + std::to_string(++i);
      o.customer = "Berg & S\xF6ner AB";
      o.tDatum = "2024-01-01";
      o.due = "2024-01-31";
      o.days = days;
      o.amount = ore;
      o.interest = ore;
      o.reminders = 2;
      list.overdue.push_back(o);
    }
  }
  list.total_amount = kLargest;
  list.total_interest = -kLargest - 1;
  for (const auto& [fonts, profile] : Profiles()) {
    SCOPED_TRACE(fonts);
    Begin(profile);  // for the page's width
    engine.printerexit(0);
    measured.texts.clear();
    ASSERT_TRUE(registers::PrintOverdueList(engine, profile, "Ugglans IF", list, nullptr));
    ExpectApart();
    ExpectUnderHeadings({"dagar", "att betala", "r\xE4nta"});
  }
}

}  // namespace
}  // namespace kv::printing
