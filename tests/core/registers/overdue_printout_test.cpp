// The overdue list and the payment reminder on a recording canvas (page
// 2000 x 3000 dots; fonts 14, 10 and 8 points: a normal character column 20
// dots, a small one 16), and the reminders of a data directory with their
// counts in KundVX64.ini. The clock says 2024-04-16.
#include "core/registers/overdue_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/data/program_ini.h"
#include "core/printing/invoice_printout.h"
#include "core/registers/overdue_pick.h"
#include "support/data_dir_fixture.h"
#include "support/recording_canvas.h"

namespace kv::registers {
namespace {

using invoicing::OreText;
using invoicing::OverdueInvoice;
using test::DrawOp;

// Shared by both fixtures. The engine is given plain pointers to the canvas, the view and the
// setting, so it is declared last: members are destroyed in reverse order, and the three outlive
// it.
struct Bench {
  Bench() {
    // The first pair names its type; the braced pairs after it take theirs from it, and the list
    // does not compile without that.
    for (auto [slot, size] : {std::pair{framework::SkrivarProfil::kStor, 14},
                              {framework::SkrivarProfil::kMellan, 10},
                              {framework::SkrivarProfil::kLiten, 8}}) {
      framework::FontRec f;
      f.set_name("Arial");
      f.set_size(size);
      profile.set_font(slot, f);
    }
    profile.set_device_name("Laser");
    setting.set_fottext("Fot");
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&setting);
  }
  // Matches the whole text, so "P\xE5minnelse" does not count "P\xE5minnelse 2". The pointers lead
  // into canvas.ops and dangle once ops is cleared or grows.
  std::vector<const DrawOp*> All(std::string_view text) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : canvas.ops)
      if (op.kind == DrawOp::kText && op.text == text) out.push_back(&op);
    return out;
  }
  // The texts on the line of `op` (same page, same y), left to right.
  std::vector<std::string> LineOf(const DrawOp& op) const {
    // A line is known only by its page and its exact top. Empty texts are dropped, so a blank cell
    // shortens the result instead of leaving an empty string. Sorting by the left edge frees the
    // tests from the order of drawing.
    std::vector<const DrawOp*> line;
    for (const DrawOp& o : canvas.ops)
      if (o.kind == DrawOp::kText && o.page == op.page && o.r.top == op.r.top && !o.text.empty())
        line.push_back(&o);
    std::sort(line.begin(), line.end(),
              [](const DrawOp* a, const DrawOp* b) { return a->r.left < b->r.left; });
    std::vector<std::string> out;
    for (const DrawOp* o : line) out.push_back(o->text);
    return out;
  }
  // Index of the first text op equal to `text` in drawing order, -1 if none.
  int IndexOf(std::string_view text) const {
    // The index counts all recorded operations, not just texts. It can therefore index canvas.ops
    // directly, and comparing two results compares when the texts were drawn.
    for (size_t i = 0; i < canvas.ops.size(); ++i)
      if (canvas.ops[i].kind == DrawOp::kText && canvas.ops[i].text == text) return int(i);
    return -1;
  }

  int owner = 0;
  framework::SkrivarProfil profile;
  framework::UtskriftInstRec setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  printing::PrintEngine engine;
};

class OverduePrintoutTest : public ::testing::Test {
 protected:
  OverduePrintoutTest() {
    // The clock is replaced before the refresh so that the refresh sees the fixed time. The
    // destructor takes the replacement out again, or later tests in the same process would run on
    // this date.
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
  }
  ~OverduePrintoutTest() override { common::SetClock({}); }
  Bench b;
};

TEST_F(OverduePrintoutTest, ATwoPageListRepeatsItsHeaderTotalsAndEndsWithDamagedDates) {
  invoicing::OverdueList list;
  for (int i = 0; i < 90; ++i) {
    OverdueInvoice o;
    o.fnr = std::to_string(5000 + i);
    o.customer = "Kund " + std::to_string(i);
    // Days run from 01 to 28 and start over, with a zero put before the one-digit ones: i = 3
    // gives 2024-01-04, i = 9 gives 2024-01-10.
    o.tDatum = "2024-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    o.due = "2024-02-01";
    o.days = 75;
    o.amount = 100 * (i + 1) + 5;  // 1.05, 2.05 .. 90.05 kr
    // At most 0.89 kr, so no interest text can be mistaken for one of the amounts looked up below,
    // which start at 1.05.
    o.interest = i;
    o.reminders = i == 3 ? 2 : 0;
    // The printout is handed finished totals, so the test must sum them itself. Amounts are in
    // \xF6re: 100 x (1 + .. + 90) + 90 x 5 = 409950, printed as 4099.50.
    list.total_amount += o.amount;
    list.total_interest += o.interest;
    list.overdue.push_back(o);
  }
  OverdueInvoice bad;
  bad.fnr = "9001";
  bad.tDatum = "2026-13-45";
  bad.damaged = true;
  bad.amount = 7000;
  // The list keeps a copy, so the same variable can be changed and added again; both entries have
  // the amount 70.00.
  list.damaged.push_back(bad);
  bad.fnr = "9002";
  bad.tDatum = "";
  list.damaged.push_back(bad);

  ASSERT_TRUE(PrintOverdueList(b.engine, b.profile, "Firma AB", list, &b.owner));
  // An open job holds its base font at depth 1, so 0 also tells that the printout has closed its
  // job.
  EXPECT_EQ(b.engine.font_depth(), 0);
  ASSERT_EQ(b.canvas.Of(DrawOp::kNewPage).size(), 1u);  // two pages

  // The column header on top of both pages.
  const auto headers = b.All("fakturanr");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]->page, 1);
  EXPECT_EQ(headers[1]->page, 2);
  EXPECT_EQ(b.LineOf(*headers[0]),
            (std::vector<std::string>{"fakturanr", "kund", "fakt.datum", "f\xF6rfallodag", "dagar",
                                      "att betala", "r\xE4nta"}));
  // The continuation footer of page 1.
  EXPECT_NE(b.canvas.FindText("\"f\xF6rfallna fakturor\" forts..."), nullptr);

  // Every invoice once, in the list's order, over both pages; a line with
  // its reminders.
  int last = -1;
  std::set<int> pages;
  for (const OverdueInvoice& o : list.overdue) {
    // This must stop the test on failure: with no match IndexOf would give -1, which cannot index
    // the operations below.
    ASSERT_EQ(b.All(o.fnr).size(), 1u) << o.fnr;
    const int at = b.IndexOf(o.fnr);
    EXPECT_GT(at, last) << o.fnr;
    last = at;
    pages.insert(b.canvas.ops[size_t(at)].page);
  }
  EXPECT_EQ(pages, (std::set<int>{1, 2}));
  EXPECT_EQ(b.LineOf(*b.All("5003")[0]),
            (std::vector<std::string>{"5003", "Kund 3", "2024-01-04", "2024-02-01", "75", "4.05",
                                      "0.03", "p\xE5minnelse 2"}));

  // Amounts end at one x, however wide their digits.
  std::set<int32_t> ends;
  // The texts are four and five characters long, so equal right edges mean that the left edges
  // differ: the column is set from the right.
  for (const char* amount : {"1.05", "90.05", "10.05"}) ends.insert(b.All(amount)[0]->r.right);
  EXPECT_EQ(ends.size(), 1u);

  // The total, then the damaged dates, left out of it.
  const int total = b.IndexOf("Summa, 90 f\xF6rfallna fakturor");
  ASSERT_GE(total, 0);
  EXPECT_GT(total, last);
  EXPECT_EQ(b.LineOf(b.canvas.ops[size_t(total)]),
            (std::vector<std::string>{"Summa, 90 f\xF6rfallna fakturor", OreText(list.total_amount),
                                      OreText(list.total_interest)}));
  EXPECT_EQ(OreText(list.total_amount), "4099.50");
  EXPECT_GT(b.IndexOf("9001"), total);
  EXPECT_EQ(b.LineOf(*b.All("9001")[0]),
            (std::vector<std::string>{"9001", "2026-13-45", "ogiltigt datum", "70.00"}));
  // The empty invoice date leaves no text in the line, hence three texts where 9001 has four.
  EXPECT_EQ(b.LineOf(*b.All("9002")[0]),
            (std::vector<std::string>{"9002", "ogiltigt datum", "70.00"}));
}

TEST_F(OverduePrintoutTest, AReminderShowsTheInvoiceTheInterestTheFeeAndThePaymentBlock) {
  data::InfoRec info = data::InfoRec::New();
  info.set_Company("Ugglans IF");
  data::TAdress own;
  own.set_line(1, "Storgatan 1");
  info.set_adress(own);
  info.set_momsreg("SE802400112201");
  info.set_EgetBG("5050-1055");
  info.set_betvillkor(30);
  info.set_frnta(8);
  data::KundRec kund;
  kund.set_KundNr("00000007");
  kund.set_Company("Berg AB");
  data::TAdress a;
  a.set_line(1, "Byv\xE4gen 2");
  kund.set_adress(a);
  data::FakturaRec faktura;
  faktura.set_fnr("1042");
  faktura.set_tDatum("2024-01-30");
  faktura.set_totals(1000.0);
  // Thirty days from 2024-01-30 is 2024-02-29, as 2024 is a leap year, and from there to
  // 2024-04-16 is 47 days.
  const auto entry = invoicing::OverdueEntry(info, faktura, "2024-04-16");
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->interest, 1030);  // 1000 kr x 8 % x 47 / 365 = 10.30

  // The form is written into a job that is already open, so the test opens and closes the job
  // around it.
  ASSERT_TRUE(b.engine.printerinit(kReminderTitle, b.profile, &b.owner));
  b.engine.printtitle(kReminderTitle);
  // The three amounts are in \xF6re: 100000 + 1030 + 6000 = 107030, the 1070.30 expected as the
  // sum to pay. The 2 is the number of the reminder, and the last day to pay is ten days after the
  // clock's date.
  PrintReminderForm(b.engine, info, faktura, kund, *entry, {entry->amount, entry->interest, 6000},
                    2, "2024-04-26",
                    {data::OcrMode::kCheckDigit, data::QrMode::kBank, data::QrAccount::kBankgiro});
  b.engine.printerexit(0);
  EXPECT_EQ(b.engine.font_depth(), 0);

  ASSERT_NE(b.canvas.FindText("Betalningsp\xE5minnelse"), nullptr);
  EXPECT_NE(b.canvas.FindText("P\xE5minnelse 2"), nullptr);
  // The company's and the customer's blocks where the invoice has them.
  const DrawOp* company = b.canvas.FindText("Ugglans IF");
  const DrawOp* customer = b.canvas.FindText("Berg AB");
  ASSERT_TRUE(company && customer);
  // Columns are counted in normal characters of 20 dots from the left margin, which gives 60 dots
  // for the company and 760 for the customer.
  EXPECT_EQ(company->r.left - b.engine.left_margin(), 3 * 20);
  EXPECT_EQ(customer->r.left - b.engine.left_margin(), 38 * 20);
  EXPECT_NE(b.canvas.FindText("Faktura: 1042"), nullptr);
  EXPECT_NE(b.canvas.FindText("inom tio dagar, senast 2024-04-26."), nullptr);

  // The label may be just the beginning of the text, as with "Dagar". A missing label gives an
  // empty row, so the comparison fails without following a null pointer.
  auto row = [&](std::string_view label) {
    const DrawOp* op = b.canvas.FindText(label);
    return op ? b.LineOf(*op) : std::vector<std::string>{};
  };
  EXPECT_EQ(row("Fakturadatum"), (std::vector<std::string>{"Fakturadatum", "2024-01-30"}));
  EXPECT_EQ(row("F\xF6rfallodag"), (std::vector<std::string>{"F\xF6rfallodag", "2024-02-29"}));
  EXPECT_EQ(row("Dagar"), (std::vector<std::string>{"Dagar efter f\xF6rfallodagen", "47"}));
  EXPECT_EQ(row("Fakturans belopp"), (std::vector<std::string>{"Fakturans belopp", "1000.00"}));
  EXPECT_EQ(row("Dr\xF6jsm\xE5lsr\xE4nta"),
            (std::vector<std::string>{"Dr\xF6jsm\xE5lsr\xE4nta 8 % till 2024-04-16", "10.30"}));
  EXPECT_EQ(row("P\xE5minnelseavgift"), (std::vector<std::string>{"P\xE5minnelseavgift", "60.00"}));
  EXPECT_EQ(row("ATT BETALA"), (std::vector<std::string>{"ATT BETALA", "1070.30"}));
  EXPECT_EQ(b.canvas.FindText("ATT BETALA")->font.size, 14);
  // The invoice number 1042 followed by its check digit. Doubling every other digit from the right
  // gives 4 + 4 + 0 + 1 = 9, and 1 fills it up to ten.
  EXPECT_NE(b.canvas.FindText("OCR: 10421"), nullptr);
  EXPECT_NE(b.canvas.FindText("Bankgiro: 5050-1055"), nullptr);
  EXPECT_NE(b.canvas.FindText(printing::kBankQrCaption), nullptr);
  EXPECT_FALSE(b.canvas.Of(DrawOp::kFill).empty());
  // The amounts end at one x.
  EXPECT_EQ(b.canvas.FindText("1000.00")->r.right, b.canvas.FindText("10.30")->r.right);
  EXPECT_EQ(b.canvas.FindText("1000.00")->r.right, b.canvas.FindText("60.00")->r.right);
}

// ---------------------------------------------------------------------------
// The reminders of a data directory.

// Picks every line it is shown preselected.
class TakePreselected : public PickWindow {
 public:
  bool Run(const PickWindowRequest& request, std::vector<bool>& selected) override {
    // Copied, because the test reads the lines after the request is gone.
    lines = request.lines;
    selected = request.preselected;
    return true;
  }
  std::vector<std::string> lines;
};

// No clock is set here; the day counts expected below, 67 and 45, hold for 2024-04-16.
class RemindersTest : public data::test::DataDirTest {
 protected:
  Bench b;
};

TEST_F(RemindersTest, PicksTheOverdueInvoicesPrintsOneReminderEachAndCountsThem) {
  StartWithCompany();
  s().info().set_betvillkor(30);
  s().info().set_frnta(10);
  const int32_t berg = AddCustomer("Berg AB");
  // Of the four invoices two are overdue: 1001, due 2024-03-02, and 1002, due 2024-02-09. 1003 is
  // paid, and 1004 has a month 13, so it has no due date to count from.
  AddDatedInvoice(berg, "2024-02-01", 100.0, false, "1001");
  AddDatedInvoice(berg, "2024-01-10", 200.0, false, "1002");
  const int32_t paid = AddDatedInvoice(berg, "2024-01-10", 300.0, true, "1003");
  AddDatedInvoice(berg, "2026-13-45", 300.0, false, "1004");
  {
    // The file is saved before anything reads the fee, since each later step loads the settings
    // from disk anew.
    data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
    ini.Set(company_, invoicing::kReminderFeeKey, "75");  // above the cap
    ASSERT_EQ(ini.Save(), 0u);
  }

  TakePreselected window;
  // The window is a local object behind a global setting. It has to be in place when the pick is
  // constructed, which is when it is run, and is taken out straight after so that no pointer to it
  // remains.
  SetPickWindow(&window);
  const invoicing::OverdueList list =
      invoicing::CollectOverdue(s(), data::ProgramIni::Load(Path(data::kProgramIniName)));
  TOverduePick pick(s(), list, nullptr, "V\xE4lj");
  SetPickWindow(nullptr);
  ASSERT_EQ(window.lines.size(), 2u);
  // 1002 comes before 1001 although it was added later; its due date is the earlier one.
  EXPECT_EQ(window.lines[0], "1002 2024-02-09 Berg AB");
  ASSERT_TRUE(pick.OkExec());
  ASSERT_EQ(pick.Antal(), 2);
  std::vector<int32_t> picked;
  for (int i = 0; i < pick.Antal(); ++i) picked.push_back(pick.GetPickData(i));
  // Added past the pick, to show that printing checks the invoice itself: two reminders come out
  // of three numbers, and 1003 keeps the count 0.
  picked.push_back(paid);  // never reminded

  EXPECT_EQ(PrintReminders(s(), b.engine, b.profile, picked, &b.owner), 2);
  // Each reminder is a print job of its own.
  EXPECT_EQ(b.canvas.Of(DrawOp::kEndDoc).size(), 2u);
  // 200 kr, 67 days at 10 %: 3.67, and the fee capped at 60 kr; 100 kr, 45
  // days: 1.23.
  for (const char* total : {"263.67", "161.23"}) EXPECT_EQ(b.All(total).size(), 1u) << total;
  // A first reminder bears no number; the number appears from the second one on.
  EXPECT_EQ(b.All("P\xE5minnelse").size(), 2u);

  // Counted; the next ones are reminders 2, and the list shows it.
  const data::ProgramIni ini = data::ProgramIni::Load(Path(data::kProgramIniName));
  EXPECT_EQ(invoicing::ReminderCount(ini, company_, 1, "1001"), 1);
  EXPECT_EQ(invoicing::ReminderCount(ini, company_, 1, "1002"), 1);
  EXPECT_EQ(invoicing::ReminderCount(ini, company_, 1, "1003"), 0);
  EXPECT_EQ(OverduePickLine(invoicing::CollectOverdue(s(), ini).overdue[0]).str(),
            "1002 2024-02-09 Berg AB  p\xE5minnelse 1");
  // Emptied so that the searches below see only what the next printing draws.
  b.canvas.ops.clear();
  // picked[0] is 1002, the first line of the pick, so its count goes from 1 to 2 while 1001 stays
  // at 1.
  EXPECT_EQ(PrintReminders(s(), b.engine, b.profile, {picked[0]}, &b.owner), 1);
  EXPECT_EQ(b.All("P\xE5minnelse 2").size(), 1u);

  // The invoice records are untouched: still unpaid, no interest booked.
  EXPECT_FALSE(InvoiceOnDisk(picked[0]).betald());
  // Still the 200.00 of the invoice, not the 263.67 asked for in the reminder.
  EXPECT_DOUBLE_EQ(InvoiceOnDisk(picked[0]).totals(), 200.0);

  // The session's list, printed.
  b.canvas.ops.clear();
  // This form collects the list from the session and reads the counts again, so 1002 now shows 2.
  // The damaged 1004 is printed too but is not part of the number returned.
  EXPECT_EQ(PrintOverdueList(s(), b.engine, b.profile, &b.owner), 2);
  EXPECT_EQ(b.LineOf(*b.All("1002")[0]).back(), "p\xE5minnelse 2");
  EXPECT_EQ(b.All("ogiltigt datum").size(), 1u);
}

}  // namespace
}  // namespace kv::registers
