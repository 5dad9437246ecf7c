// The matching of payments to the invoices of every year and its booking, on
// a data directory started as the program starts it (the fixture checks the
// customers' sums against their invoices after every test).
#include "core/payments/payment_matching.h"

#include <gtest/gtest.h>

#include "core/data/register_ops.h"
#include "core/payments/payment_register.h"
#include "support/data_dir_fixture.h"

namespace kv::payments {
namespace {

// The register in memory; `fail_at` fails the n-th Add (1-based).
class MemoryRegister : public PaymentRegister {
 public:
  // Gives the entries in the order they were added. It cannot fail, so these tests exercise only
  // failing writes.
  bool Walk(const std::function<void(const PaymentEntry&)>& fn) override {
    for (const PaymentEntry& e : entries) fn(e);
    return true;
  }
  // The count is raised before it is compared, so fail_at 1 fails the first Add, and the default 0
  // is never reached. The count is not reset, so a test that wants the failure again needs a new
  // register.
  bool Add(const PaymentEntry& e) override {
    if (++adds == fail_at) {
      // Sets the engine's error as well as returning false, because the test of a failed write
      // also reads the engine status after ApplyPlan.
      engine::IsamSetError(engine::err::kDeleteRecRange);
      return false;
    }
    entries.push_back(e);
    return true;
  }
  std::vector<PaymentEntry> entries;
  int adds = 0, fail_at = 0;
};

// Each test starts with one customer and four invoices: a_ (1250.00), b_ (1000.00) and paid_
// (300.00, already paid) in year 1, and c_ (800.00) in year 3. Year 1 is left open, so settling c_
// means reaching into a year that is not the open one.
class PaymentMatchingTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    StartWithCompany("Firma AB", 1);
    berg_ = AddCustomer("Berg AB");
    a_ = MakeInvoice(1, 1250.0);
    b_ = MakeInvoice(1, 1000.0);
    paid_ = MakeInvoice(1, 300.0, true);
    SelectYear(3);
    c_ = MakeInvoice(3, 800.0);
    SelectYear(1);
  }
  // A record number means something only within its year, so the two are kept together for
  // PaidOnDisk.
  struct Made {
    int year;
    int32_t rec;
    std::string ocr;
  };
  // The year is only noted in the result; it does not select anything. The caller must have
  // selected that year before the call, as SetUp does for c_.
  Made MakeInvoice(int year, double amount, bool paid = false) {
    const int32_t rec = AddInvoice(berg_, amount, paid);
    // The reference is built in the same mode that Match passes to ReadInvoices, so both sides
    // carry the check digit and can be compared.
    return {year, rec, data::OcrReference(InvoiceOnDisk(rec).fnr(), data::OcrMode::kCheckDigit)};
  }
  // Makes a payment with nothing wrong in it but what the caller passes; the tests then alter
  // single fields to provoke one refusal each.
  Payment Pay(const std::string& ref, int64_t ore, const std::string& serial, int code = kOcr) {
    Payment p;
    p.account = "9912346";
    p.date = "2024-04-15";
    p.ore = ore;
    p.currency = "SEK";
    p.reference = ref;
    p.code = code;
    p.serial = serial;
    p.deposit = "00001";
    return p;
  }
  // Runs the steps before booking in their required order: the payments are numbered first, since
  // their ids are what is looked up among the known entries. The file is changed in place, and
  // matching it a second time must give the same ids again.
  MatchPlan Match(PaymentFile& f, MemoryRegister& reg) {
    f.ok = true;
    NumberPayments(f);
    std::vector<Invoice> invoices;
    int unreadable = 0;
    EXPECT_TRUE(ReadInvoices(s(), data::OcrMode::kCheckDigit, invoices, unreadable));
    std::vector<PaymentEntry> known;
    // Read anew from the register at each call, so whatever an earlier ApplyPlan stored counts as
    // known. The account is passed with a hyphen while the payments carry bare digits; the two
    // forms must compare equal.
    EXPECT_TRUE(RegisterEntries(reg, known));
    return MatchPayments(f, "bank.txt", invoices, "991-2346", known);
  }
  // Leaves year 1 selected whatever was open before, which suits these tests because they all work
  // from year 1.
  bool PaidOnDisk(const Made& m) {
    SelectYear(m.year);
    const bool paid = InvoiceOnDisk(m.rec).betald();
    SelectYear(1);
    return paid;
  }

  int32_t berg_ = 0;
  Made a_, b_, paid_, c_;
};

TEST_F(PaymentMatchingTest, SettlesWhatItCanAndListsTheRestWithTheReason) {
  PaymentFile f;
  // The order of the rows matters, since each sees what earlier ones have settled: the first pays
  // a_ in full, so the eighth finds it paid, and the seventh takes its 100 from what the second
  // left of b_.
  f.payments = {Pay(a_.ocr, 125000, "1"),
                Pay(b_.ocr, 40000, "2"),
                Pay(c_.ocr, 90000, "3"),
                Pay("12345", 100, "4"),
                Pay(a_.ocr, 100, "5", kWrongRef),
                Pay(paid_.ocr, 30000, "6"),
                Pay(b_.ocr, 100, "7"),
                Pay(a_.ocr, 100, "8")};
  // This payment and the next two refer to b_, which is not fully paid, so the refusal must come
  // from the one field changed in each.
  Payment eur = Pay(b_.ocr, 100, "9");
  eur.currency = "EUR";
  Payment other = Pay(b_.ocr, 100, "10");
  other.account = "5555555";
  Payment deduction = Pay(b_.ocr, 100, "11");
  deduction.deduction = true;
  Payment split = Pay("", 100, "12", kAsGiven);
  // The two references carry no amounts of their own, so nothing tells how the 100 öre should be
  // divided; the payment must be left for the user and not guessed at.
  split.extra = {{a_.ocr, kOcr, 0}, {b_.ocr, kOcr, 0}};
  f.payments.insert(f.payments.end(), {eur, other, deduction, split});
  MemoryRegister reg;
  const data::test::Sums before = SumsOf(berg_);
  const MatchPlan plan = Match(f, reg);
  const struct {
    Status status;
    const char* reason;
  } want[] = {{Status::kPaid, ""},
              {Status::kPart, ""},
              {Status::kExcess, ""},
              {Status::kUnmatched, "ingen faktura har referensen 12345"},
              {Status::kUnmatched, "felaktig referens (kod 5)"},
              {Status::kUnmatched, "redan betald"},
              {Status::kPart, ""},                   // the second part of the same invoice
              {Status::kUnmatched, "redan betald"},  // paid by the first row
              {Status::kUnmatched, "utl\xE4ndsk valuta (EUR)"},
              {Status::kUnmatched, "annat bankgironummer (5555555)"},
              {Status::kUnmatched, "avdrag"},
              {Status::kUnmatched, "mellan 2 referenser"}};
  ASSERT_EQ(plan.rows.size(), std::size(want));
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.rows[i].entry.status, want[i].status);
    EXPECT_NE(plan.rows[i].entry.reason.find(want[i].reason), std::string::npos)
        << plan.rows[i].entry.reason;
  }
  // 100000 - 40000 leaves 60000, and the later part of 100 leaves 59900.
  EXPECT_EQ(plan.rows[1].remaining, 60000);
  EXPECT_EQ(plan.rows[6].remaining, 59900);
  // 90000 paid on an invoice of 80000 gives an excess of 10000. The invoice is found in year 3
  // although year 1 is open.
  EXPECT_EQ(plan.rows[2].excess, 10000);
  EXPECT_EQ(plan.rows[2].entry.year, 3);
  EXPECT_EQ(SumsOf(berg_), before) << "matching alone writes nothing";

  ASSERT_TRUE(ApplyPlan(s(), plan, reg));
  // Unmatched rows are registered too, so that they are recognised when the same file is read
  // again.
  EXPECT_EQ(reg.entries.size(), plan.rows.size());
  EXPECT_TRUE(PaidOnDisk(a_));
  EXPECT_FALSE(PaidOnDisk(b_));
  EXPECT_TRUE(PaidOnDisk(c_));
  // Booking c_ touches year 3, but the company must come back with year 1 open.
  EXPECT_EQ(s().info().bokfval(), 1);
  const data::test::Sums after = SumsOf(berg_);
  // Only invoices settled in full move the customer's sums, and by the invoice's amount: c_ counts
  // as 800, not the 900 received, and the 401 paid on b_ does not count yet.
  EXPECT_DOUBLE_EQ(after.kredit, before.kredit + 1250.0 + 800.0);
  EXPECT_DOUBLE_EQ(after.debet, before.debet - 1250.0 - 800.0);

  // The same payments again change nothing.
  const MatchPlan again = Match(f, reg);
  EXPECT_FALSE(again.AnyNew());
  EXPECT_EQ(again.read_before, int(f.payments.size()));
  // Applying a plan without anything new must succeed and add no entries.
  ASSERT_TRUE(ApplyPlan(s(), again, reg));
  EXPECT_EQ(reg.entries.size(), plan.rows.size());
  EXPECT_EQ(SumsOf(berg_), after);

  // The rest of b in a later file pays it.
  PaymentFile rest;
  // 59900 is b_'s 100000 less the registered parts of 40000 and 100, so this payment must come out
  // as full and not as another part.
  rest.payments = {Pay(b_.ocr, 59900, "20")};
  const MatchPlan last = Match(rest, reg);
  ASSERT_EQ(last.paid, 1);
  ASSERT_TRUE(ApplyPlan(s(), last, reg));
  EXPECT_TRUE(PaidOnDisk(b_));
}

TEST_F(PaymentMatchingTest, ExtraReferencesWithAmountsSettleEachInvoice) {
  PaymentFile f;
  Payment p = Pay("", 205000, "1", kNoRef);
  // The amounts add up to the payment, 125000 + 80000 = 205000, so each reference becomes a row of
  // its own.
  p.extra = {{a_.ocr, kOcr, 125000}, {c_.ocr, kOcr, 80000}};
  Payment credited = Pay("", 100000, "2", kAsGiven);
  // Here 125000 - 25000 = 100000 also adds up, and equals b_'s amount, yet a negative part with a
  // wrong reference makes the whole payment one unmatched row.
  credited.extra = {{b_.ocr, kOcr, 125000}, {"99", kWrongRef, -25000}};
  f.payments = {p, credited};
  MemoryRegister reg;
  const MatchPlan plan = Match(f, reg);
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_EQ(plan.paid, 2);
  EXPECT_NE(plan.rows[2].entry.reason.find("avdrag eller felaktiga"), std::string::npos);
  // Two rows from one payment need different ids, or the register could not tell them apart.
  EXPECT_NE(plan.rows[0].entry.id, plan.rows[1].entry.id);
  ASSERT_TRUE(ApplyPlan(s(), plan, reg));
  EXPECT_FALSE(Match(f, reg).AnyNew());
}

// A register write that fails undoes the invoices already marked paid, in
// every year, with their customers' sums.
TEST_F(PaymentMatchingTest, AFailedRegisterWriteChangesNothing) {
  PaymentFile f;
  f.payments = {Pay(a_.ocr, 125000, "1"), Pay(c_.ocr, 80000, "2"), Pay("1", 1, "3")};
  const data::test::Sums before = SumsOf(berg_);
  // The plan has three rows and so three Adds. Failing each in turn covers a register with none,
  // one or two entries already taken.
  for (int fail_at = 1; fail_at <= 3; ++fail_at) {
    SCOPED_TRACE(fail_at);
    MemoryRegister reg;
    // A new register for each round starts the count at 0 and knows no earlier payments.
    reg.fail_at = fail_at;
    const MatchPlan plan = Match(f, reg);
    EXPECT_FALSE(ApplyPlan(s(), plan, reg));
    // The undoing must not clear the error: the caller learns the cause from the engine status.
    EXPECT_FALSE(engine::IsamSucceeded());
    EXPECT_EQ(SumsOf(berg_), before);
    EXPECT_FALSE(PaidOnDisk(a_));
    EXPECT_FALSE(PaidOnDisk(c_));
    EXPECT_EQ(s().info().bokfval(), 1);
  }
}

// What the SIE export and the invoice dialog read of the register: the
// settlements of the open year's invoices (in full, in part, with an
// excess), never the unmatched ones or another year's.
TEST_F(PaymentMatchingTest, TheRegisterGivesTheSettlementsOfAnInvoiceAndAYear) {
  // The same invoice number is used below for year 1 and year 3, so a lookup by number alone would
  // mix up the two.
  const std::string fnr_a = InvoiceOnDisk(a_.rec).fnr();
  const std::string fnr_b = InvoiceOnDisk(b_.rec).fnr();
  struct Row {
    const char* id;
    int year;
    std::string fnr;
    Status status;
    int64_t ore;
  } rows[] = {
      {"1", 1, fnr_a, Status::kPart, 50000},   {"2", 1, fnr_b, Status::kPaid, 100000},
      {"3", 1, fnr_a, Status::kExcess, 80000}, {"4", 0, "", Status::kUnmatched, 999},
      {"5", 3, fnr_a, Status::kPaid, 80000},
  };
  {
    // The inner scope ends the writing register before the functions under test read the entries
    // through the session.
    StorePaymentRegister reg(s().own_store());
    for (const Row& r : rows) {
      PaymentEntry e;
      e.id = r.id;
      // The id gives the day, so 2024-05-03 below identifies entry 3.
      e.date = std::string("2024-05-0") + r.id;
      e.ore = r.ore;
      e.currency = "SEK";
      e.year = r.year;
      e.fnr = r.fnr;
      e.status = r.status;
      e.payer = "Berg AB";
      ASSERT_TRUE(reg.Add(e));
    }
  }
  std::vector<invoicing::SiePayment> sie;
  ASSERT_EQ(SiePaymentsOfOpenYear(s(), sie), "");
  // Entries 1, 2 and 3 remain: entry 4 is unmatched and entry 5 belongs to year 3. They come in
  // the order they were added.
  ASSERT_EQ(sie.size(), 3u);
  EXPECT_EQ(sie[0].ore, 50000);
  EXPECT_EQ(sie[1].fnr, fnr_b);
  EXPECT_EQ(sie[2].date, "2024-05-03");
  EXPECT_EQ(sie[2].payer, "Berg AB");

  // Invoice a has the part and the excess in year 1, while year 3 gives only entry 5.
  const std::vector<invoicing::InvoicePayment> of_a = PaymentsOfInvoiceInRegister(s(), 1, fnr_a);
  ASSERT_EQ(of_a.size(), 2u);
  EXPECT_EQ(of_a[0].date, "2024-05-01");
  EXPECT_EQ(of_a[1].ore, 80000);
  EXPECT_EQ(PaymentsOfInvoiceInRegister(s(), 3, fnr_a).size(), 1u);
  EXPECT_TRUE(PaymentsOfInvoiceInRegister(s(), 2, fnr_a).empty());
}

}  // namespace
}  // namespace kv::payments
