// Crash tests of the register operations: each operation runs in a child
// process that is killed at one of its file calls that change the disk, and
// runs again under a simulated power loss at one of its flushes (what was
// not flushed is dropped, torn or kept). The next start then finds the files
// as before the operation or as after it, sound, booked, and offering an
// invoice number that no invoice has.
//
//   KV_OP_CRASH_POINTS=N kv_operation_tests --gtest_filter='*Crash*:*Power*'
//
// N kill points and N flush points per operation, spread over all of them
// (6 by default; 0 for every one).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "operation_fixture.h"
#include "support/dying_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {
namespace {

struct Figures {
  int operations = 0, points = 0, before = 0, after = 0, lost = 0;
};

using State = std::map<std::string, std::string>;

// Counts a state found at the next start as before, after, or lost between.
void Classify(const State& state, const State& before, const State& after, Figures& f) {
  if (state == before) {
    ++f.before;
  } else if (state == after) {
    ++f.after;
  } else {
    ++f.lost;
    ADD_FAILURE() << "between: before" << Difference(state, before) << " after"
                  << Difference(state, after);
  }
}

void Report(const char* what, const Figures& f) {
  std::printf("%s: %d operations, %d points, %d as before, %d as after, lost: %d\n", what,
              f.operations, f.points, f.before, f.after, f.lost);
}

TEST_F(OperationTest, KillAtAnyWriteLeavesBeforeOrAfter) {
  SaveCompany();
  Figures figures;
  using kv::test::DyingEnv;
  for (const RegisterOperation& op : RegisterOperations()) {
    SCOPED_TRACE(op.name);
    std::map<std::string, std::string> before, after;
    BeforeAndAfter(op, before, after);
    DyingEnv counting(&no_flush_);
    const int total = CountCalls(
        op, &counting, [&] { counting.calls = 0; }, [&] { return counting.calls; });
    ASSERT_GT(total, 3);
    ++figures.operations;
    for (int n : PointsOf(total)) {
      SCOPED_TRACE("killed at call " + std::to_string(n) + " of " + std::to_string(total));
      ASSERT_EQ(RunKilledAt(op, n), 0);
      ++figures.points;
      Classify(StateAtNextStart(), before, after, figures);
      if (HasFailure()) break;
    }
  }
  Report("killed", figures);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GT(figures.before, 0);
}

TEST_F(OperationTest, PowerLossAtAnyFlushLeavesBeforeOrAfter) {
  SaveCompany();
  Figures figures;
  using Tear = kv::test::PowerLossEnv::Tear;
  kv::test::PowerLossEnv power(&no_flush_);
  for (const RegisterOperation& op : RegisterOperations()) {
    SCOPED_TRACE(op.name);
    std::map<std::string, std::string> before, after;
    BeforeAndAfter(op, before, after);
    power.Crash(Tear::kDropAll);  // the Env forgets the last round's files
    power.Reboot();
    const int total = CountCalls(
        op, &power, [&] { power.ResetFlushCount(); }, [&] { return power.flushes(); });
    ASSERT_GT(total, 3);
    ++figures.operations;
    for (int n : PointsOf(total)) {
      for (Tear tear : {Tear::kDropAll, Tear::kTorn, Tear::kKeepAll}) {
        SCOPED_TRACE("power lost at flush " + std::to_string(n) + " of " + std::to_string(total) +
                     ", tear " + std::to_string(int(tear)));
        EXPECT_TRUE(RunWithPowerLostAt(op, power, n, tear));
        ++figures.points;
        Classify(StateAtNextStart(), before, after, figures);
        if (HasFailure()) break;
      }
      if (HasFailure()) break;
    }
  }
  Report("power lost", figures);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_GT(figures.before, 0);
}

}  // namespace
}  // namespace kv::data::test
