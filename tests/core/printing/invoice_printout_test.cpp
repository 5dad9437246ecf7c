// The invoice printout against a recording canvas. The profile's fonts are 14
// (big), 10 (normal) and 8 (small) points, so that on the 2000-dot wide page
// a normal character column is 20 dots (column 3 at x 60, 38 at 760, 58 at
// 1160, 66 at 1320), a normal line 45 dots high, half an X (hx) 10 dots, and
// every character of the small font 16 and of the big font 28 dots wide.
#include "core/printing/invoice_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/data/program_ini.h"
#include "core/printing/payment_qr.h"
#include "support/data_dir_fixture.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"

namespace kv::printing {
namespace {

using data::FakturaRec;
using data::FakturaSumRec;
using data::InfoRec;
using data::KundRec;
using data::TAdress;
using test::DrawOp;

// An engine on a recording canvas with the fixture's fonts.
struct Bench {
  Bench() {
    auto font = [](int32_t size) {
      framework::FontRec f;
      f.set_name("Arial");
      f.set_size(size);
      return f;
    };
    profile.set_device_name("Laser");
    profile.set_font(framework::SkrivarProfil::kStor, font(14));
    profile.set_font(framework::SkrivarProfil::kMellan, font(10));
    profile.set_font(framework::SkrivarProfil::kLiten, font(8));
    setting.set_fottext("Fot");
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&setting);
  }

  // The texts of each job (without the two spaces that open a document).
  std::vector<std::vector<DrawOp>> JobTexts() const {
    std::vector<std::vector<DrawOp>> jobs(1);
    for (const DrawOp& op : canvas.ops) {
      if (op.kind == DrawOp::kEndDoc) jobs.emplace_back();
      if (op.kind == DrawOp::kText && op.text != "  ") jobs.back().push_back(op);
    }
    jobs.pop_back();
    return jobs;
  }
  const DrawOp* Find(std::string_view text) const {
    for (const DrawOp& op : canvas.ops)
      if (op.kind == DrawOp::kText && op.text == text) return &op;
    return nullptr;
  }

  int owner = 0;
  framework::SkrivarProfil profile;
  framework::UtskriftInstRec setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  PrintEngine engine;
};

// ---------------------------------------------------------------------------
// The form of one invoice, from records in memory.

class InvoiceFormTest : public ::testing::Test {
 protected:
  InvoiceFormTest() {
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    info = InfoRec::New();  // 30 days, 16 % interest, F-tax
    info.set_Company("Ugglans IF");
    TAdress a;
    for (int i = 1; i <= 4; ++i) a.set_line(i, "Egen " + std::to_string(i));
    info.set_adress(a);
    info.set_momsreg("SE802400112201");
    info.set_EgetPG("4711-0");
    info.set_EgetBG("5050-1055");
    info.set_swish("1231234567");
    info.set_paypal("kassa@example.se");
    info.set_momsp(25.0);

    kund.set_KundNr("00000007");
    kund.set_Company("Berg AB");
    kund.set_referens("Kalle");
    TAdress k;
    for (int i = 1; i <= 5; ++i) k.set_line(i, "Kund " + std::to_string(i));
    kund.set_adress(k);

    faktura.set_fnr("FKT93-0042");
    faktura.set_tDatum("2024-04-16");
    faktura.set_fDatum("1999-01-01");
    FakturaSumRec line;
    line.set_txt("Medlemsavgift");
    line.set_nn(2);
    line.set_aprice(125.0);
    line.set_totprice(250.0);
    faktura.set_fsum(1, line);
    FakturaSumRec text_only;
    text_only.set_txt("Bara text");
    faktura.set_fsum(2, text_only);
    faktura.set_frakt(80.0);
    faktura.set_faktavg(25.0);
    // 250 + 80 + 25 + insurance 0.20, taxed: VAT 88.80, to pay 444.00.
    faktura.set_insurance(0.20);
    faktura.set_momsk(88.80);
    faktura.set_cents(0.0);
    faktura.set_totalx(250.0);
    faktura.set_totals(444.0);
  }
  ~InvoiceFormTest() override { common::SetClock({}); }

  // One job with the title, the rule and the form, as the printout prints it.
  void Print(int copy = 1) {
    ASSERT_TRUE(b.engine.printerinit(kInvoiceJobTitle, b.profile, &b.owner));
    b.engine.printtitle(InvoiceTitle(faktura));
    b.engine.printrule();
    PrintInvoiceForm(b.engine, info, faktura, kund, copy);
    b.engine.printerexit(0);
    ASSERT_EQ(b.engine.font_depth(), 0);
  }
  std::vector<std::string> TextsOnLineOf(std::string_view text) const {
    const DrawOp* op = b.Find(text);
    std::vector<std::string> out;
    if (op == nullptr) return out;
    for (const DrawOp& t : b.canvas.Texts())
      if (t.page == op->page && t.r.top == op->r.top && !t.text.empty()) out.push_back(t.text);
    return out;
  }

  test::ScriptedUserInteraction ui;
  Bench b;
  InfoRec info;
  KundRec kund;
  FakturaRec faktura;
};

TEST_F(InvoiceFormTest, TextsStandAtTheirColumnsAndFonts) {
  Print();
  struct Want {
    const char* text;
    int32_t x;
    int32_t font_size;
  } wants[] = {
      {"faktura.", 31 * 28, 14},  // centred: (2000 / 28 - 8) / 2 = 31
      {"Nummer", 760, 8},
      {"Original", 1320, 8},
      {"Ugglans IF", 60, 10},
      {"Egen 1", 60, 10},
      {"Faktura: FKT93-0042", 760, 10},
      {"Egen 4", 60, 10},
      {"Datum: 2024-04-16", 760, 10},
      {"Kund: 00000007", 1160, 10},
      {"Berg AB", 760, 10},
      {"Kalle", 760, 10},
      {"Kund 3", 760, 10},
      {"er referens: Kalle", 60, 10},
      {"30 dagar netto", 60, 10},
      {"F\xF6rfallodag: 2024-05-16", 60, 10},
      {"Innehar F-skattesedel", 60, 10},
      {"SE802400112201", 60, 10},
      {"Postg: 4711-0", 640, 10},
      {"Bankg: 5050-1055", 1160, 10},
      {"Paypl: kassa@example.se", 60, 10},
      {"Swish: 1231234567", 1160, 10},
      // The amount columns from the right edge 2000 leftwards: belopp is as
      // wide as "00000.00" (160), pris too, antal as "00000" (100), each
      // with a separator half an X before it.
      {"Specifikation", 60, 10},
      {"belopp", 1840, 10},
      {"pris", 1670, 10},
      {"antal", 1560, 10},
      {"Medlemsavgift", 60, 10},
      {"Efter f\xF6rfallodagen debiteras r\xE4nta med 16.00%", 60, 10},
      // The totals from column 3 rightwards, each field as wide as the wider
      // of its sample and the label before it; the amount to pay at
      // 2000 - width of "0000000000.00".
      {"summa", 60, 10},
      {" frakt ", 260, 10},
      {" f\xF6rs\xE4kr ", 420, 10},
      {" faktavg ", 620, 10},
      {" moms% ", 820, 10},
      {" momskr ", 980, 10},
      {" \xF6re ", 1160, 10},
      {" ATT BETALA ", 1740, 10},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.text);
    const DrawOp* op = b.Find(w.text);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->r.left, w.x);
    EXPECT_EQ(op->font.size, w.font_size);
  }
  // The numbers end half an X (10) before the separator that closes their
  // column: the item columns' at 1660, 1830 and the right edge 2000; the
  // totals' separators stand half an X before the next field (260, 420,
  // 620, 820, 980, 1160) and after " öre " (1280).
  const std::pair<const char*, int32_t> right_edges[] = {
      {"2", 1650},     {"125.00", 1820}, {"250.00", 1990}, {"250.00", 240},
      {"80.00", 400},  {"0.20", 600},    {"25.00", 800},   {"25.00", 960},
      {"88.80", 1140}, {"0.00", 1270},   {"444.00", 1990},
  };
  for (const auto& [text, right] : right_edges) {
    bool found = false;
    for (const DrawOp& op : b.canvas.Texts()) found |= op.text == text && op.r.right == right;
    EXPECT_TRUE(found) << text << " ending at " << right;
  }

  EXPECT_EQ(TextsOnLineOf("Datum: 2024-04-16"),
            (std::vector<std::string>{"Datum: 2024-04-16", "Kund: 00000007"}));
  EXPECT_EQ(TextsOnLineOf("Bara text"), (std::vector<std::string>{"Bara text"}));
  // The address box shows three of the customer's five lines.
  EXPECT_EQ(b.Find("Kund 4"), nullptr);
  // The thirteen item lines are printed also when empty: the line after the
  // last item is 13 lines below the first.
  const DrawOp* first = b.Find("Medlemsavgift");
  const DrawOp* interest = b.Find("Efter f\xF6rfallodagen debiteras r\xE4nta med 16.00%");
  ASSERT_TRUE(first && interest);
  EXPECT_EQ(interest->r.top - first->r.top, 14 * 45 + 8);  // an empty line and a gap between
  // The due date printed is written into the invoice in memory.
  EXPECT_EQ(faktura.fDatum(), "2024-05-16");
}

TEST_F(InvoiceFormTest, FrameAndSeparatorsEncloseTheForm) {
  Print();
  std::set<int32_t> vertical_x;
  std::vector<int32_t> across_y;  // lines across the whole form
  int32_t top = 1 << 30, bottom = 0;
  for (const DrawOp& op : b.canvas.Of(DrawOp::kLine)) {
    // The rule under the title is 2 wide; the footer's line is below.
    if (op.pen_width != 1 || op.r.top >= 3000 - 3 * 36) continue;
    if (op.r.left == op.r.right) vertical_x.insert(op.r.left);
    if (op.r.left == 20 && op.r.right == 2000) across_y.push_back(op.r.top);
    top = std::min({top, op.r.top, op.r.bottom});
    bottom = std::max({bottom, op.r.top, op.r.bottom});
  }
  // Left edge at column 1, the Nummer and Original boxes, the three item
  // columns, the seven totals separators (the last after " öre " plus two
  // hx), and the right edge at the column width.
  EXPECT_EQ(vertical_x, (std::set<int32_t>{20, 750, 1310, 1550, 1660, 1830, 250, 410, 610, 810, 970,
                                           1150, 1280, 2000}));
  // Across the form: above and below the header box, below the address box,
  // the terms and the payment details, a double rule above the
  // "Specifikation" section, below its header and its items, above and below the
  // totals.
  std::sort(across_y.begin(), across_y.end());
  ASSERT_EQ(across_y.size(), 11u);
  EXPECT_EQ(std::set<int32_t>(across_y.begin(), across_y.end()).size(), 11u);
  int double_rules = 0;
  for (size_t i = 1; i < across_y.size(); ++i) double_rules += across_y[i] - across_y[i - 1] == 2;
  EXPECT_EQ(double_rules, 1);
  const DrawOp* items_box = b.Find("Specifikation");
  ASSERT_NE(items_box, nullptr);
  EXPECT_EQ(across_y[6], across_y[5] + 2);
  EXPECT_EQ(across_y[5] + 8, items_box->r.top);  // a small gap below the rule
  EXPECT_EQ(across_y[7], items_box->r.top + 45);
  // The frame runs from the form's first line to below its totals.
  const DrawOp* header = b.Find("Nummer");
  const DrawOp* total = b.Find("444.00");
  ASSERT_TRUE(header && total);
  EXPECT_EQ(top, b.Find("Ugglans IF")->r.top - 45);
  EXPECT_EQ(bottom, total->r.top + 45);
  // Every text of the form lies inside the frame.
  for (const DrawOp& op : b.canvas.Texts()) {
    if (op.r.top < top || op.text.starts_with("Fot")) continue;  // title, footer
    EXPECT_LT(op.r.top, bottom) << op.text;
    EXPECT_LE(op.r.right, 2000) << op.text;
  }
}

TEST_F(InvoiceFormTest, PaidInvoiceIsAReceipt) {
  faktura.set_betald(true);
  Print();
  EXPECT_NE(b.Find("kvitto."), nullptr);
  EXPECT_EQ(b.Find("faktura."), nullptr);
  EXPECT_NE(b.Find("Kvitto/Faktura: FKT93-0042"), nullptr);
  const DrawOp* paid = b.Find("BETALD");
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(paid->r.left, 760);
  EXPECT_EQ(paid->font.size, 14);
  const DrawOp* sum = b.Find("  s u m m a ");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->r.left, 1740);
  for (const char* absent : {" ATT BETALA ", "30 dagar netto", "F\xF6rfallodag: 2024-05-16",
                             "Efter f\xF6rfallodagen debiteras r\xE4nta med 16.00%"})
    EXPECT_EQ(b.Find(absent), nullptr) << absent;
  // The due date is still made and kept.
  EXPECT_EQ(faktura.fDatum(), "2024-05-16");
}

TEST_F(InvoiceFormTest, CreditInvoiceAsksForNoPayment) {
  // A credit of the member fee: the lines and the amount to pay below zero.
  FakturaSumRec line = faktura.fsum(1);
  line.set_nn(-2);
  line.set_totprice(-250.0);
  faktura.set_fsum(1, line);
  faktura.set_frakt(0.0);
  faktura.set_faktavg(0.0);
  faktura.set_insurance(0.0);
  faktura.set_totalx(-250.0);
  faktura.set_momsk(-62.5);
  faktura.set_cents(-0.5);
  faktura.set_totals(-312.0);
  ASSERT_TRUE(IsCreditInvoice(faktura));
  for (const char* credited : {"", " 1001 "}) {
    SCOPED_TRACE(credited);
    b.canvas.ops.clear();
    ASSERT_TRUE(b.engine.printerinit(kInvoiceJobTitle, b.profile, &b.owner));
    b.engine.printtitle(InvoiceTitle(faktura));
    PrintInvoiceForm(b.engine, info, faktura, kund, 1, {data::OcrMode::kCheckDigit}, credited);
    b.engine.printerexit(0);
    EXPECT_NE(b.Find("KREDITFAKTURA"), nullptr);
    EXPECT_EQ(b.Find("faktura."), nullptr);
    // The amount to credit stands positive where the amount to pay stood.
    const DrawOp* label = b.Find(" ATT KREDITERA ");
    ASSERT_NE(label, nullptr);
    const DrawOp* amount = b.Find("312.00");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->r.right, 1990);
    EXPECT_EQ(amount->r.top, label->r.top + 45);
    EXPECT_EQ(b.Find("-312.00"), nullptr);
    // The lines and the VAT as stored.
    EXPECT_NE(b.Find("-2"), nullptr);
    EXPECT_NE(b.Find("-62.50"), nullptr);
    for (const char* absent : {" ATT BETALA ", "30 dagar netto", "F\xF6rfallodag: 2024-05-16",
                               "Efter f\xF6rfallodagen debiteras r\xE4nta med 16.00%", "OCR: "})
      EXPECT_EQ(b.canvas.FindText(absent), nullptr) << absent;
    EXPECT_EQ(b.Find("Kreditering av faktura 1001") != nullptr, *credited != 0);
  }
  // Paid back, it is still a credit invoice, marked paid.
  faktura.set_betald(true);
  b.canvas.ops.clear();
  Print();
  EXPECT_NE(b.Find("BETALD"), nullptr);
  EXPECT_NE(b.Find(" KREDITERAT "), nullptr);
  EXPECT_NE(b.Find("312.00"), nullptr);
  EXPECT_EQ(InvoiceTitle(faktura), "KREDITFAKTURA");
}

TEST_F(InvoiceFormTest, TermsInterestAndReferenceFollowTheRecords) {
  struct Case {
    int16_t terms, interest;
    const char* reference;
    const char* due;
    const char* terms_line;     // "" none
    const char* interest_line;  // "" none
  } cases[] = {
      {30, 16, "Kalle", "2024-05-16", "30 dagar netto",
       "Efter f\xF6rfallodagen debiteras r\xE4nta med 16.00%"},
      {0, 0, "", "2024-04-16", "", ""},
      {5, 8, "", "2024-04-21", " 5 dagar netto",
       "Efter f\xF6rfallodagen debiteras r\xE4nta med  8.00%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms);
    b.canvas.ops.clear();
    info.set_betvillkor(c.terms);
    info.set_frnta(c.interest);
    kund.set_referens(c.reference);
    Print();
    EXPECT_EQ(faktura.fDatum(), c.due);
    EXPECT_NE(b.Find("F\xF6rfallodag: " + std::string(c.due)), nullptr);
    if (*c.terms_line) {
      EXPECT_NE(b.Find(c.terms_line), nullptr);
    }
    if (*c.interest_line) {
      EXPECT_NE(b.Find(c.interest_line), nullptr);
    }
    for (const DrawOp& op : b.canvas.Texts()) {
      if (!*c.terms_line) {
        EXPECT_FALSE(op.text.ends_with("dagar netto")) << op.text;
      }
      if (!*c.interest_line) {
        EXPECT_FALSE(op.text.starts_with("Efter f\xF6rfallodagen")) << op.text;
      }
    }
    bool reference_line = false;
    for (const DrawOp& op : b.canvas.Texts())
      reference_line = reference_line || op.text.starts_with("er referens: ");
    EXPECT_EQ(reference_line, *c.reference != 0);
    // The reference keeps its line in the address box, empty or not.
    EXPECT_EQ(b.Find("Kund 1")->r.top - b.Find("Berg AB")->r.top, 2 * 45);
  }
}

TEST_F(InvoiceFormTest, AmountsArePrintedAsStoredNotRecomputed) {
  // A credit invoice whose stored sums do not add up: the printout shows
  // them as they are, the minus sign next to the digits, and a number wider
  // than its field whole.
  FakturaSumRec line;
  line.set_txt("Kredit");
  line.set_nn(-3);
  line.set_aprice(-12.5);
  line.set_totprice(-37.5);
  faktura.set_fsum(1, line);
  faktura.set_totalx(-250.0);
  faktura.set_cents(-0.25);
  faktura.set_momsk(-1234567.0);
  faktura.set_totals(1234567890.5);
  Print();
  for (const char* text :
       {"-3", "-12.50", "-37.50", "-250.00", "-0.25", "-1234567.00", "1234567890.50"})
    EXPECT_NE(b.Find(text), nullptr) << text;
  EXPECT_EQ(TextsOnLineOf("Kredit"),
            (std::vector<std::string>{"Kredit", "-3", "-12.50", "-37.50"}));
  EXPECT_EQ(b.Find("-37.50")->r.right, 1990);
}

TEST_F(InvoiceFormTest, CopiesAreMarkedWithTheirNumber) {
  Print(3);
  const DrawOp* mark = b.Find("Kopia 2");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->r.left, 1320);
  EXPECT_EQ(b.Find("Original"), nullptr);
}

TEST_F(InvoiceFormTest, LongInvoiceRunsOnOverPages) {
  b.canvas.page_height = 1200;
  Print();
  // The form continues after a page break with the continuation header; the
  // last item lines and the totals are on a later page.
  EXPECT_GE(b.canvas.Of(DrawOp::kNewPage).size(), 1u);
  const DrawOp* header = b.Find("forts.. \"faktura\" sida:   2");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->page, 2);
  EXPECT_EQ(b.Find("Nummer")->page, 1);
  ASSERT_NE(b.Find("444.00"), nullptr);
  EXPECT_GT(b.Find("444.00")->page, 1);
  // No text reaches into the footer of its page.
  for (const DrawOp& op : b.canvas.Texts()) {
    if (op.text.starts_with("Fot") || op.text.starts_with("\"faktura\"")) continue;
    EXPECT_LE(op.r.top + 45, 1200 - 3 * 36) << op.text;
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// ---------------------------------------------------------------------------
// The payment additions: the OCR line and the QR code below the form.

using data::OcrMode;
using data::PaymentOptions;
using data::QrAccount;
using data::QrMode;

class PaymentPrintoutTest : public InvoiceFormTest {
 protected:
  // One job as the printout prints it, with the payment options `pay`;
  // returns the text of the QR code printed.
  std::string PrintWith(const PaymentOptions& pay) {
    std::string text;
    EXPECT_TRUE(b.engine.printerinit(kInvoiceJobTitle, b.profile, &b.owner));
    b.engine.printtitle(InvoiceTitle(faktura));
    b.engine.printrule();
    PrintInvoiceForm(b.engine, info, faktura, kund, 1, pay);
    text = PrintPaymentQr(b.engine, info, faktura, pay);
    b.engine.printpictures();
    b.engine.printerexit(0);
    EXPECT_EQ(b.engine.font_depth(), 0);
    return text;
  }
  // The smallest rectangle around every filled rectangle.
  printing::Rect FillBounds() const {
    const auto fills = b.canvas.Of(DrawOp::kFill);
    printing::Rect r{1 << 30, 1 << 30, -1, -1};
    for (const DrawOp& op : fills) {
      r.left = std::min(r.left, op.r.left);
      r.top = std::min(r.top, op.r.top);
      r.right = std::max(r.right, op.r.right);
      r.bottom = std::max(r.bottom, op.r.bottom);
    }
    return r;
  }
};

TEST_F(PaymentPrintoutTest, BankQrBelowTheFormWithTheOcrLineInThePaymentBlock) {
  const PaymentOptions pay{OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro};
  const std::string text = PrintWith(pay);
  EXPECT_EQ(text,
            "{\"uqr\":1,\"tp\":1,\"nme\":\"Ugglans IF\",\"cc\":\"SE\",\"cid\":\"802400-1122\","
            "\"iref\":\"9300427\",\"idt\":\"20240416\",\"ddt\":\"20240516\",\"due\":444.00,"
            "\"cur\":\"SEK\",\"pt\":\"BG\",\"acc\":\"5050-1055\"}");

  // "OCR: " on a line of its own right after the PayPal and Swish line.
  const DrawOp* ocr = b.Find("OCR: 9300427");
  const DrawOp* paypal = b.Find("Paypl: kassa@example.se");
  ASSERT_NE(ocr, nullptr);
  ASSERT_NE(paypal, nullptr);
  EXPECT_EQ(ocr->r.left, 60);
  EXPECT_EQ(ocr->r.top, paypal->r.top + 45);
  EXPECT_EQ(TextsOnLineOf("OCR: 9300427"), std::vector<std::string>{"OCR: 9300427"});

  // The code: one square per dark module, all of one size, at least 25 mm
  // (295 dots at 300 dpi) wide, below the form's bottom edge with a quiet
  // zone of four modules, the caption to its right.
  const QrMatrix m = EncodeQr(text);
  const auto fills = b.canvas.Of(DrawOp::kFill);
  const int32_t module = fills.at(0).r.right - fills[0].r.left;
  size_t dark = 0;
  for (bool d : m.dark) dark += d;
  EXPECT_EQ(fills.size(), dark);
  const printing::Rect box = FillBounds();
  EXPECT_GE(m.size * module, 295);
  for (const DrawOp& op : fills) {
    EXPECT_EQ(op.r.right - op.r.left, module);
    EXPECT_EQ(op.r.bottom - op.r.top, module);
    EXPECT_EQ(op.page, 1);
    // The finder pattern makes the top-left module dark.
    EXPECT_TRUE(m.at((op.r.left - box.left) / module, (op.r.top - box.top) / module));
  }
  int32_t form_bottom = 0;
  for (const DrawOp& op : b.canvas.Of(DrawOp::kLine))
    if (op.r.top == op.r.bottom && op.r.top < 2000) form_bottom = std::max(form_bottom, op.r.top);
  EXPECT_GE(box.top - kQrQuietModules * module, form_bottom);
  EXPECT_EQ(box.left - kQrQuietModules * module, 20);  // column 1
  const DrawOp* caption = b.Find(kBankQrCaption);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->r.left, box.left + (m.size + kQrQuietModules) * module);
  EXPECT_EQ(caption->r.top, box.top);
  EXPECT_EQ(caption->font.size, 8);
}

TEST_F(PaymentPrintoutTest, SwishQrAndThePlusgiroAccount) {
  EXPECT_EQ(PrintWith({OcrMode::kCheckAndLengthDigit, QrMode::kSwish, QrAccount::kBankgiro}),
            "C1231234567;444,00;93004281;0");
  EXPECT_NE(b.Find(kSwishQrCaption), nullptr);
  EXPECT_NE(b.Find("OCR: 93004281"), nullptr);
  // Without an OCR reference the invoice number is the message, URL-encoded.
  faktura.set_fnr("\xC5 R/7");
  EXPECT_EQ(SwishQrText(info, faktura, {OcrMode::kOff, QrMode::kSwish, QrAccount::kBankgiro}),
            "C1231234567;444,00;%C3%85%20R%2F7;0");
  // The plusgiro account, the invoice number as reference, no VAT number.
  info.set_momsreg("");
  info.set_Company("\"Ugglan\" \xD6rebro");
  // The due date is the one the form wrote.
  EXPECT_EQ(BankQrText(info, faktura, {OcrMode::kOff, QrMode::kBank, QrAccount::kPlusgiro}),
            "{\"uqr\":1,\"tp\":1,\"nme\":\"\\\"Ugglan\\\" \xC3\x96rebro\",\"cc\":\"SE\","
            "\"iref\":\"\xC3\x85 R/7\",\"idt\":\"20240416\",\"ddt\":\"20240516\","
            "\"due\":444.00,\"cur\":\"SEK\",\"pt\":\"PG\",\"acc\":\"4711-0\"}");
}

TEST_F(PaymentPrintoutTest, OrganisationNumberFromTheVatNumber) {
  struct Case {
    const char* momsreg;
    const char* want;
  } cases[] = {
      {"SE802400112201", "802400-1122"},
      {"SE 802400-1122 01", "802400-1122"},
      {"802400-1122", "802400-1122"},
      {"SE80240011220", ""},
      {"SE802400112299", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OrganisationNumber(c.momsreg), c.want) << c.momsreg;
}

TEST_F(PaymentPrintoutTest, NoCodeWhereThereIsNothingToPayOrNoNumber) {
  const PaymentOptions bank{OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro};
  const PaymentOptions swish{OcrMode::kCheckDigit, QrMode::kSwish, QrAccount::kBankgiro};
  struct Case {
    const char* name;
    std::function<void()> change;
    PaymentOptions pay;
    bool ocr_line;
  } cases[] = {
      {"receipt", [this] { faktura.set_betald(true); }, bank, false},
      {"credit invoice", [this] { faktura.set_totals(-444.0); }, bank, false},
      {"nothing to pay", [this] { faktura.set_totals(0.004); }, bank, true},
      {"no bankgiro", [this] { info.set_EgetBG(""); }, bank, true},
      {"no swish number", [this] { info.set_swish(" "); }, swish, true},
      {"qr off", [] {}, {OcrMode::kCheckDigit}, true},
      {"number without digits",
       [this] { faktura.set_fnr("FAKTURA"); },
       {OcrMode::kCheckDigit},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.canvas.ops.clear();
    const FakturaRec saved_f = faktura;
    const InfoRec saved_i = info;
    c.change();
    EXPECT_EQ(PrintWith(c.pay), "");
    EXPECT_TRUE(b.canvas.Of(DrawOp::kFill).empty());
    EXPECT_EQ(b.canvas.FindText("OCR: ") != nullptr, c.ocr_line);
    faktura = saved_f;
    info = saved_i;
  }
}

TEST_F(PaymentPrintoutTest, ClosingPicturesKeepClearOfTheCode) {
  // Small pictures (six to a row), which the page has room for below the code.
  for (int slot : {0, 1}) {
    b.setting.set_picture_active(slot, true);
    b.setting.set_picture_per_row(slot, 6);
  }
  PrintWith({OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro});
  const printing::Rect box = FillBounds();
  const auto pictures = b.canvas.Of(DrawOp::kPicture);
  ASSERT_FALSE(pictures.empty());
  for (const DrawOp& p : pictures) EXPECT_GE(p.r.top, box.bottom) << p.text;
}

TEST_F(PaymentPrintoutTest, APageWithoutRoomForTheCodeBreaksFirst) {
  const PaymentOptions pay{OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro};
  PrintWith(pay);
  // A page that ends 200 dots below where the code began: the form fits, the
  // code does not.
  const int32_t height = FillBounds().top + 200;
  b.canvas = test::RecordingCanvas();
  b.canvas.page_height = height;
  PrintWith(pay);
  const auto fills = b.canvas.Of(DrawOp::kFill);
  ASSERT_FALSE(fills.empty());
  const int32_t footer_top = height - 3 * 36;
  for (const DrawOp& op : fills) {
    EXPECT_EQ(op.page, 2);
    EXPECT_LT(op.r.bottom, footer_top);
  }
  // The form on page 1 is as it was.
  EXPECT_EQ(b.Find(" ATT BETALA ")->page, 1);
}

// ---------------------------------------------------------------------------
// The printouts over a company's files.

class InvoicePrintoutTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    StartWithCompany("Ugglans IF");
  }
  int32_t Invoice(int32_t kundrec, double totals, bool paid = false) {
    return AddInvoice(kundrec, totals, paid);
  }
  int32_t Picked(const std::vector<int32_t>& recs) {
    return PrintPickedInvoices(s(), b.engine, b.profile, recs, &b.owner);
  }
  int32_t OfCustomers(const std::vector<int32_t>& recs) {
    return PrintCustomerInvoices(s(), b.engine, b.profile, recs, &b.owner);
  }
  // The first text of each job that starts with `prefix`.
  std::vector<std::string> PerJob(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& job : b.JobTexts()) {
      std::string found;
      for (const DrawOp& op : job)
        if (op.text.starts_with(prefix)) {
          found = op.text;
          break;
        }
      out.push_back(found);
    }
    return out;
  }

  Bench b;
};

TEST_F(InvoicePrintoutTest, EachPickedInvoiceInTheCompanysNumberOfCopies) {
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 100);
  struct Case {
    uint8_t copies;
    std::vector<std::string> marks;
    const char* status;
  } cases[] = {
      {0, {"Original"}, "cpy:  1 [  0]"},
      {1, {"Original"}, "cpy:  1 [  1]"},
      {3, {"Original", "Kopia 1", "Kopia 2"}, "cpy:  3 [  3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.copies));
    b.canvas.ops.clear();
    s().info().set_fcopies(c.copies);
    EXPECT_EQ(Picked({f1}), int32_t(c.marks.size()));
    std::vector<std::string> marks;
    for (const auto& job : b.JobTexts()) {
      for (const DrawOp& op : job)
        if (op.text == "Original" || op.text.starts_with("Kopia ")) marks.push_back(op.text);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(b.view.status[2], c.status);
  }
  EXPECT_EQ(b.view.status[1], "fakturor");
  EXPECT_EQ(b.view.status[3], "\"Berg AB\"");
  EXPECT_EQ(b.canvas.title, "KundVX64:faktura");
  EXPECT_EQ(b.view.opened_owner, &b.owner);
}

TEST_F(InvoicePrintoutTest, OriginalsAreOneJobPerInvoiceWhateverTheCopies) {
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 100);
  const int32_t f2 = Invoice(berg, 200);
  s().info().set_fcopies(3);
  EXPECT_EQ(PrintInvoiceOriginals(s(), b.engine, b.profile, {f1, f2}, &b.owner), 2);
  EXPECT_EQ(PerJob("Original"), (std::vector<std::string>{"Original", "Original"}));
}

TEST(InvoiceDocumentNameTest, NamedAfterNumberCustomerAndPaid) {
  const struct {
    const char* fnr;
    const char* customer;
    int32_t kundrec;
    bool paid;
    const char* name;
    double totals = 100.0;
  } cases[] = {
      {"1001", "Berg AB", 4, false, "Faktura 1001 Berg AB"},
      {"1002", "Berg AB", 4, true, "Kvitto 1002 Berg AB"},
      {"  2026-17 ", " \xC5sa & S\xF6ner ", 1, false, "Faktura 2026-17 \xC5sa & S\xF6ner"},
      {"1003", "", 4, false, "Faktura 1003"},
      // An invoice without a customer is not named after the working record.
      {"1004", "N\xE5gon annan", 0, false, "Faktura 1004"},
      {"", "Berg AB", 4, false, "Faktura Berg AB"},
      {"1005", "Berg AB", 4, false, "Kreditfaktura 1005 Berg AB", -1125.0},
      {"1006", "Berg AB", 4, true, "Kreditfaktura 1006 Berg AB", -0.01},
      {"1007", "Berg AB", 4, false, "Faktura 1007 Berg AB", -0.004},
  };
  for (const auto& c : cases) {
    data::FakturaRec f;
    data::KundRec k;
    f.set_fnr(c.fnr);
    f.set_kundrec(c.kundrec);
    f.set_betald(c.paid);
    f.set_totals(c.totals);
    k.set_Company(c.customer);
    EXPECT_EQ(InvoiceDocumentName(f, k), c.name) << c.fnr;
  }
}

TEST_F(InvoicePrintoutTest, PickedInvoicesPrintWithTheirOwnCustomers) {
  s().info().set_fcopies(1);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t ek = AddCustomer("Ek HB");
  const int32_t f1 = Invoice(berg, 100);
  const int32_t f2 = Invoice(0, 200);  // no customer
  const int32_t f3 = Invoice(ek, 300, true);
  const int32_t gone = Invoice(ek, 50);
  data::FaktDelete(s(), data::RcRtn, "", gone, data::Removal::kKeysAndRecord);
  // Pick order, and numbers that are no invoice in use passed over.
  s().info().set_betvillkor(10);
  EXPECT_EQ(Picked({f3, 0, gone, f1, 9999, f2, -1}), 3);
  EXPECT_EQ(PerJob("Kund: "),
            (std::vector<std::string>{"Kund: 00000002", "Kund: 00000001", "Kund: "}));
  EXPECT_EQ(PerJob("Faktura: ").size(), 3u);
  EXPECT_EQ(PerJob("Kvitto/")[0], "Kvitto/Faktura: FKT93-0003");
  EXPECT_EQ(PerJob("Faktura: ")[1], "Faktura: FKT93-0001");
  const auto jobs = b.JobTexts();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_TRUE(std::any_of(jobs[2].begin(), jobs[2].end(),
                          [](const DrawOp& op) { return op.text == "200.00"; }));
  // The invoice without a customer shows none, not the one printed before.
  for (const DrawOp& op : jobs[2]) EXPECT_NE(op.text, "Berg AB");
  EXPECT_EQ(b.view.i_text, "    3");
  EXPECT_EQ(b.view.n_text, "[    7]");
  // The last invoice printed stays in the working record with the due date
  // printed; the file keeps its own.
  EXPECT_NE(b.Find("F\xF6rfallodag: 2024-04-26"), nullptr);
  EXPECT_EQ(s().state().curFaktura, f2);
  EXPECT_EQ(s().faktura().fDatum(), "2024-04-26");
  EXPECT_EQ(InvoiceOnDisk(f2).fDatum(), "2024-05-16");
}

TEST_F(InvoicePrintoutTest, InvoicesOfPickedCustomersInKeyOrderOneCopyEach) {
  s().info().set_fcopies(3);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t ek = AddCustomer("Ek HB");
  Invoice(berg, 100);
  Invoice(ek, 200);
  Invoice(0, 300);
  Invoice(berg, 400, true);
  EXPECT_EQ(OfCustomers({ek, berg, 0}), 3);
  EXPECT_EQ(PerJob("Faktura: "),
            (std::vector<std::string>{"Faktura: FKT93-0002", "Faktura: FKT93-0001", ""}));
  EXPECT_EQ(PerJob("Kvitto/")[2], "Kvitto/Faktura: FKT93-0004");
  EXPECT_EQ(PerJob("Original").size(), 3u);
  EXPECT_EQ(b.view.status[2], "\"Berg AB\"");
  // A customer without invoices, or a number that is nobody's, prints nothing.
  b.canvas.ops.clear();
  const int32_t alm = AddCustomer("Alm KB");
  EXPECT_EQ(OfCustomers({alm, 777}), 0);
  EXPECT_EQ(b.canvas.begin_count, 3);
}

TEST_F(InvoicePrintoutTest, CancelEndsTheCopyAndEverythingAfterIt) {
  s().info().set_fcopies(2);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 100);
  const int32_t f2 = Invoice(berg, 200);
  b.view.on_events = [&](int n) {
    if (n == 5) b.engine.Cancel();
  };
  EXPECT_EQ(Picked({f1, f2}), 1);
  EXPECT_EQ(b.canvas.begin_count, 1);
  EXPECT_FALSE(b.engine.job_open());
  EXPECT_EQ(b.view.closes, 1);

  b.canvas = test::RecordingCanvas();
  b.view.events = 0;
  EXPECT_EQ(OfCustomers({berg}), 1);
  EXPECT_EQ(b.canvas.begin_count, 1);
}

TEST_F(InvoicePrintoutTest, NoPrinterOrABusyEngineSkipsTheJobs) {
  s().info().set_fcopies(2);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 100);
  b.canvas.printers = 0;
  EXPECT_EQ(Picked({f1}), 0);
  EXPECT_EQ(OfCustomers({berg}), 0);
  EXPECT_EQ(b.canvas.begin_count, 0);
  EXPECT_TRUE(ui_.boxes.empty());

  // A job someone else holds open stays open and untouched.
  b.canvas.printers = 1;
  ASSERT_TRUE(b.engine.printerinit("Kunder", b.profile, &b.owner));
  EXPECT_EQ(Picked({f1}), 0);
  EXPECT_EQ(OfCustomers({berg}), 0);
  EXPECT_TRUE(b.engine.job_open());
  EXPECT_EQ(b.canvas.begin_count, 1);
  b.engine.printerexit(0);
}

TEST_F(InvoicePrintoutTest, WithoutAnOpenYearNothingIsPrinted) {
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 100);
  s().CloseFaktFile();
  EXPECT_EQ(Picked({f1}), 0);
  EXPECT_EQ(OfCustomers({berg}), 0);
  EXPECT_EQ(b.canvas.begin_count, 0);
}

TEST_F(InvoicePrintoutTest, PaymentOptionsComeFromTheCompanysSectionOfKundVX64Ini) {
  s().info().set_fcopies(1);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 444.0);
  // A company with a bankgiro and no settings of its own: OCR reference and
  // bank QR.
  s().info().set_EgetBG("5050-1055");
  EXPECT_EQ(Picked({f1}), 1);
  EXPECT_NE(b.canvas.FindText("OCR: "), nullptr);
  EXPECT_NE(b.Find(kBankQrCaption), nullptr);
  EXPECT_FALSE(b.canvas.Of(DrawOp::kFill).empty());
  // Its own choice in the file: Swish without OCR, for both printouts.
  s().info().set_swish("123 123 45 67");
  data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.Set(s().state().curCompany, "ocr", "0");
  ini.Set(s().state().curCompany, "qr", "2");
  ASSERT_EQ(ini.Save(), 0u);
  for (auto print : {std::function<int32_t()>([&] { return Picked({f1}); }),
                     std::function<int32_t()>([&] { return OfCustomers({berg}); })}) {
    b.canvas.ops.clear();
    EXPECT_EQ(print(), 1);
    EXPECT_EQ(b.canvas.FindText("OCR: "), nullptr);
    EXPECT_NE(b.Find(kSwishQrCaption), nullptr);
    EXPECT_FALSE(b.canvas.Of(DrawOp::kFill).empty());
  }
}

// ---------------------------------------------------------------------------
// With the payment options off, the drawing is the one the printout made
// before it had them: the recording below was taken from that printout.

// One line per drawing command: kind, page, coordinates, pen width, font and
// text.
std::string Describe(const std::vector<DrawOp>& ops) {
  std::ostringstream out;
  for (const DrawOp& op : ops) {
    static const char* const kKinds[] = {"text",    "line",   "rect", "picture",
                                         "newpage", "enddoc", "fill"};
    out << kKinds[op.kind] << " p" << op.page << " " << op.r.left << "," << op.r.top << ","
        << op.r.right << "," << op.r.bottom << " w" << op.pen_width << " f" << op.font.name << "/"
        << op.font.size << "/" << op.font.height << "/" << int(op.font.style) << " |" << op.text
        << "|\n";
  }
  return out.str();
}

TEST_F(InvoicePrintoutTest, WithPaymentOptionsOffTheDrawingIsAsBefore) {
  s().info().set_fcopies(2);
  s().info().set_EgetBG("5050-1055");
  s().info().set_EgetPG("4711-0");
  s().info().set_swish("1231234567");
  s().info().set_momsreg("SE802400112201");
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t f1 = Invoice(berg, 444.0);
  const int32_t f2 = Invoice(berg, 100.0, true);
  data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  ini.SetInt(s().state().curCompany, "ocr", 0);
  ini.SetInt(s().state().curCompany, "qr", 0);
  ASSERT_EQ(ini.Save(), 0u);
  for (int slot : {0, 1}) {
    b.setting.set_picture_active(slot, true);
    b.setting.set_picture_per_row(slot, 2);
  }
  EXPECT_EQ(Picked({f1, f2}), 4);

  const std::string golden = KV_PRINTING_TEST_DATA "/invoice_payment_off.txt";
  std::ifstream in(golden, std::ios::binary);
  std::stringstream want;
  want << in.rdbuf();
  const std::string got = Describe(b.canvas.ops);
  if (got != want.str()) {
    std::ofstream(::testing::TempDir() + "invoice_payment_off.actual.txt", std::ios::binary) << got;
  }
  EXPECT_EQ(got, want.str()) << "actual drawing in " << ::testing::TempDir()
                             << "invoice_payment_off.actual.txt";
}

}  // namespace
}  // namespace kv::printing
