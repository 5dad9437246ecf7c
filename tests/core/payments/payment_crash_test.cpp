// Crash tests of a payment file's import: the booking of the invoices and
// the payments register's entries run in a child process killed at each of
// its file calls that change the disk, and under a power loss at each of its
// flushes. The next start finds the invoices, the customers' sums and the
// register as before the import or as after it.
//
//   KV_OP_CRASH_POINTS=0 kv_payments_crash_tests   (every point; 6 by default)
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/data/operation_fixture.h"
#include "core/payments/payment_matching.h"
#include "core/payments/payment_register.h"

namespace kv::data::test {
namespace {

// The import of three payments to the saved company: Adam's invoice paid in
// full, Bertil's in part, one unmatched.
void ImportPayments(DataSession& s) {
  payments::PaymentFile file;
  file.ok = true;
  auto pay = [](const std::string& ref, int64_t ore, const char* serial) {
    payments::Payment p;
    p.account = "9912346";
    p.date = "2024-04-15";
    p.ore = ore;
    p.currency = "SEK";
    p.reference = ref;
    p.code = payments::kOcr;
    p.serial = serial;
    return p;
  };
  FakturaRec f;
  GetRec(s.fakt_file(), kAdamsInvoice, f);
  const std::string adam = OcrReference(f.fnr(), OcrMode::kCheckDigit);
  GetRec(s.fakt_file(), kBertilsInvoice, f);
  const std::string bertil = OcrReference(f.fnr(), OcrMode::kCheckDigit);
  file.payments = {pay(adam, 10000, "1"), pay(bertil, 10000, "2"), pay("99", 5, "3")};
  payments::NumberPayments(file);
  payments::StorePaymentRegister reg(s.own_store());
  std::vector<payments::Invoice> invoices;
  std::vector<payments::PaymentEntry> known;
  int unreadable = 0;
  if (!payments::ReadInvoices(s, OcrMode::kCheckDigit, invoices, unreadable) ||
      !payments::RegisterEntries(reg, known)) {
    return;
  }
  const payments::MatchPlan plan =
      payments::MatchPayments(file, "bank.txt", invoices, "991-2346", known);
  EXPECT_EQ(plan.paid + plan.part + plan.unmatched, 3);
  (void)payments::ApplyPlan(s, plan, reg);  // the outcome is in the engine status
}

class PaymentCrashTest : public OperationTest {};

TEST_F(PaymentCrashTest, KillOrPowerLossAtAnyWriteLeavesBeforeOrAfter) {
  SaveCompany();
  const RegisterOperation op{"import payments", ImportPayments};
  std::map<std::string, std::string> before, after;
  BeforeAndAfter(op, before, after);
  int as_before = 0, as_after = 0;
  auto classify = [&](const std::map<std::string, std::string>& state) {
    if (state == before) {
      ++as_before;
    } else if (state == after) {
      ++as_after;
    } else {
      ADD_FAILURE() << "between: before" << Difference(state, before) << " after"
                    << Difference(state, after);
    }
  };

  using kv::test::DyingEnv;
  DyingEnv counting(&no_flush_);
  const int calls = CountCalls(
      op, &counting, [&] { counting.calls = 0; }, [&] { return counting.calls; });
  ASSERT_GT(calls, 3);
  for (int n : PointsOf(calls)) {
    SCOPED_TRACE("killed at call " + std::to_string(n) + " of " + std::to_string(calls));
    ASSERT_EQ(RunKilledAt(op, n), 0);
    classify(StateAtNextStart());
    if (HasFailure()) return;
  }

  using Tear = kv::test::PowerLossEnv::Tear;
  kv::test::PowerLossEnv power(&no_flush_);
  power.Crash(Tear::kDropAll);
  power.Reboot();
  const int flushes = CountCalls(
      op, &power, [&] { power.ResetFlushCount(); }, [&] { return power.flushes(); });
  ASSERT_GT(flushes, 3);
  for (int n : PointsOf(flushes)) {
    for (Tear tear : {Tear::kDropAll, Tear::kTorn, Tear::kKeepAll}) {
      SCOPED_TRACE("power lost at flush " + std::to_string(n) + ", tear " +
                   std::to_string(int(tear)));
      EXPECT_TRUE(RunWithPowerLostAt(op, power, n, tear));
      classify(StateAtNextStart());
      if (HasFailure()) return;
    }
  }
  std::printf("import payments: %d kill points, %d flush points x 3, %d as before, %d as after\n",
              int(PointsOf(calls).size()), int(PointsOf(flushes).size()), as_before, as_after);
  EXPECT_GT(as_before, 0);
  EXPECT_GT(as_after, 0);
}

}  // namespace
}  // namespace kv::data::test
