// Faults at every file call of AddKey and DeleteKey, in trees where the call
// splits, balances, borrows, merges, takes a page from the free chain or
// changes the root: a passing fault, a lasting one, a shortened write, and a
// second fault inside the replay that the first one starts. Whatever fails,
// the files end as they were before the call (after the replay, or after the
// next open replays what a failed replay left), the integrity check passes,
// and the index holds exactly its old entries.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "btree_file_fixture.h"
#include "core/engine/btree.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "support/fault_env.h"

namespace kv::engine {
namespace {

using platform::LoadLeI32;
using test::FaultEnv;
using test::IoKind;

struct Scenario {
  const char* name;
  std::function<void(FileBlock*)> setup;  // builds the tree in index 2
  bool add;                               // AddKey, else DeleteKey
  std::string key;
  int32_t ref;
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%05d", i);
  return buf;
}

void Add(FileBlock* fb, int i, int32_t ref) {
  AddKey(fb, 2, ref, IsamKeyStr(Key(i)));
  ASSERT_TRUE(IsamSucceeded()) << IsamError();
}
void Del(FileBlock* fb, int i) {
  DeleteKey(fb, 2, 0, IsamKeyStr(Key(i)));
  ASSERT_TRUE(IsamSucceeded()) << IsamError();
}

// Two leaves of 31 (even keys 2..62 and 66..126) under a root holding k00064.
void TwoLeaves(FileBlock* fb) {
  for (int i = 1; i <= 63; ++i) Add(fb, i * 2, i);
}

const Scenario kScenarios[] = {
    {"root leaf splits under a new root",
     [](FileBlock* fb) {
       for (int i = 1; i <= 62; ++i) Add(fb, i, i);
     },
     true, Key(63), 63},
    {"full leaf balances into its right sibling",
     [](FileBlock* fb) {
       TwoLeaves(fb);
       for (int i = 0; i < 31; ++i) Add(fb, 2 * i + 1, 500 + i);
     },
     true, "k00000", 999},
    {"full leaf splits beside a full sibling",
     [](FileBlock* fb) {
       TwoLeaves(fb);
       for (int i = 0; i < 31; ++i) Add(fb, 2 * i + 1, 500 + i);
       for (int i = 0; i < 31; ++i) Add(fb, 200 + i, 600 + i);
     },
     true, "k00000", 999},
    {"split takes a page from the free chain",
     [](FileBlock* fb) {
       TwoLeaves(fb);
       Del(fb, 126);  // the leaves merge into the root: two pages are free
     },
     true, Key(300), 999},
    {"underflowing leaf borrows from its sibling",
     [](FileBlock* fb) {
       TwoLeaves(fb);
       for (int i = 0; i < 9; ++i) Add(fb, 200 + i, 700 + i);
     },
     false, Key(2), 0},
    {"leaves merge and the root goes", [](FileBlock* fb) { TwoLeaves(fb); }, false, Key(126), 0},
    {"inner item is replaced by its predecessor",
     [](FileBlock* fb) {
       TwoLeaves(fb);
       for (int i = 0; i < 9; ++i) Add(fb, 200 + i, 700 + i);
     },
     false, Key(64), 0},
    {"last entry goes and the index is empty", [](FileBlock* fb) { Add(fb, 5, 5); }, false, Key(5),
     0},
};

class BTreeFaultTest : public BTreeFileTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  struct Files {
    std::vector<uint8_t> dat, ix, dia;
  };

  void SetUp() override {
    BTreeFileTest::SetUp();
    Make();
    for (int i = 1; i <= 10; ++i) AddKey(fb_, 1, i, IsamKeyStr(Key(i)));
    GetParam().setup(fb_);
    before_ = Scan(2);
    before_other_ = Scan(1);
    Close();
    snapshot_ = Read();
    // One clean run gives the number of calls the operation makes.
    Restore();
    platform::SetCurrentEnv(&faults_);
    Open();
    faults_.ResetCounts();
    ASSERT_EQ(RunOp(), 0);
    clean_calls_ = faults_.total();
    clean_writes_ = faults_.count(IoKind::kWrite);
    after_ = Scan(2);
    Close();
  }

  // The last two calls truncate the journal and flush it: by then the call's
  // changes are all written and flushed.
  bool Emptying(int n) const { return n >= clean_calls_ - 1; }

  Files Read() {
    return {ReadFileBytes(Path("T.DAT")), IndexBytes(), ReadFileBytes(Path("T.DIA"))};
  }
  void Restore() {
    WriteFileBytes(Path("T.DAT"), snapshot_.dat);
    WriteFileBytes(Path("T.IX"), snapshot_.ix);
    WriteFileBytes(Path("T.DIA"), snapshot_.dia);
  }
  int RunOp() {
    const Scenario& s = GetParam();
    if (s.add) {
      AddKey(fb_, 2, s.ref, IsamKeyStr(s.key));
    } else {
      DeleteKey(fb_, 2, s.ref, IsamKeyStr(s.key));
    }
    return IsamError();
  }

  // The index file equals the snapshot wherever the snapshot's headers say
  // something lives: row 0, and the items of every page in use. A page that
  // was free keeps only its link; the slot behind a page's last item and rows
  // appended by the failed call may hold what the call wrote there.
  void ExpectIndexAsBefore() {
    auto now = IndexBytes();
    const auto& was = snapshot_.ix;
    ASSERT_GE(now.size(), was.size());
    const size_t slot1 = 62 * 8 + 564;
    const size_t row = slot1 + 62 * 30 + 564;
    ASSERT_TRUE(std::equal(was.begin(), was.begin() + long(row), now.begin())) << "row 0";
    for (int k = 0; k < 2; ++k) {
      size_t start = k == 0 ? 0 : slot1;
      size_t bytes = k == 0 ? slot1 : row - slot1;
      int32_t free_head = LoadLeI32(&was[start]);
      int32_t page_count = LoadLeI32(&was[start + 8]);
      std::set<int32_t> free;
      for (int32_t p = free_head; p > 0 && free.insert(p).second;) {
        p = LoadLeI32(&was[size_t(p) * row + start]);
      }
      const size_t item_bytes = k == 0 ? 8 + 9 : 30 + 9;
      for (int32_t p = 1; p <= page_count; ++p) {
        size_t at = size_t(p) * row + start;
        size_t n = free.count(p) ? 4 : 6 + platform::LoadLe16(&was[at]) * item_bytes;
        ASSERT_LE(n, bytes);
        EXPECT_TRUE(
            std::equal(was.begin() + long(at), was.begin() + long(at + n), now.begin() + long(at)))
            << "index " << k + 1 << " page " << p;
      }
    }
  }

  // After a fault in emptying the journal: sound, with the entries from
  // before or from after the call, in this fileblock unless its replay
  // failed (`settled` false), and after a new open.
  void ExpectConsistent(bool settled) {
    std::vector<testing::Entry> now;
    if (settled) {
      auto problems = CheckFileBlock(*fb_);
      EXPECT_TRUE(problems.empty()) << problems.front();
      now = Scan(2);
      EXPECT_TRUE(now == before_ || now == after_);
    }
    CloseFileBlock(fb_);
    fb_ = nullptr;
    platform::SetCurrentEnv(&no_sync_);
    Open();
    auto problems = CheckFileBlock(*fb_);
    EXPECT_TRUE(problems.empty()) << problems.front();
    if (settled) {
      EXPECT_EQ(Scan(2), now);
    } else {
      now = Scan(2);
      EXPECT_TRUE(now == before_ || now == after_);
    }
    EXPECT_EQ(Scan(1), before_other_);
    EXPECT_EQ(ReadFileBytes(Path("T.DIA")).size(), 1u);
    Close();
  }

  // After the failed call: sound, with the old entries, both in this
  // fileblock and after a new open. `settled` is false when the replay
  // itself failed, so that only the next open repairs.
  void ExpectAsBefore(bool settled) {
    if (settled) {
      EXPECT_EQ(ReadFileBytes(Path("T.DIA")).size(), 1u);
      ExpectIndexAsBefore();
      auto problems = CheckFileBlock(*fb_);
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_EQ(Scan(2), before_);
    }
    CloseFileBlock(fb_);
    fb_ = nullptr;
    platform::SetCurrentEnv(&no_sync_);
    Open();
    ExpectIndexAsBefore();
    EXPECT_EQ(snapshot_.dat, ReadFileBytes(Path("T.DAT")));
    auto problems = CheckFileBlock(*fb_);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(Scan(2), before_);
    EXPECT_EQ(Scan(1), before_other_);
    Close();
  }

  // Opens the snapshot under the fault Env with `arm` setting the faults,
  // runs the call and returns its status number.
  int Attempt(const std::function<void()>& arm) {
    Restore();
    platform::SetCurrentEnv(&faults_);
    faults_.ClearFaults();
    Open();
    faults_.ResetCounts();
    arm();
    int e = RunOp();
    faults_.ClearFaults();
    return e;
  }

  int repaired() const { return GetParam().add ? err::kAddKeyRepaired : err::kDeleteKeyRepaired; }

  FaultEnv faults_{&no_sync_};
  Files snapshot_;
  std::vector<testing::Entry> before_, after_, before_other_;
  int clean_calls_ = 0;
  int clean_writes_ = 0;
};

TEST_P(BTreeFaultTest, PassingFaultAtEachCallIsRepaired) {
  ASSERT_GT(clean_calls_, 3);
  for (int n = 1; n <= clean_calls_; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    int e = Attempt([&] { faults_.FailNthCall(n, platform::winerr::kGenFailure); });
    ASSERT_EQ(faults_.injected(), 1);
    if (Emptying(n)) {
      // The journal is emptied on a second try: the call succeeded.
      EXPECT_EQ(e, 0);
      EXPECT_EQ(Scan(2), after_);
      ExpectConsistent(true);
      continue;
    }
    EXPECT_EQ(e, repaired());
    ExpectAsBefore(true);
  }
}

TEST_P(BTreeFaultTest, ShortWriteIsRepaired) {
  for (int n = 1; n <= clean_writes_; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    int e = Attempt([&] { faults_.ShortenNthWrite(n, 3); });
    EXPECT_EQ(e, repaired());
    ExpectAsBefore(true);
  }
}

TEST_P(BTreeFaultTest, LastingFaultIsRepairedByTheNextOpen) {
  for (int n = 1; n <= clean_calls_; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    int e = Attempt([&] { faults_.FailNthCall(n, platform::winerr::kGenFailure, true); });
    EXPECT_EQ(e, err::kReplayFailed);
    if (n == clean_calls_) {
      // Only the flush of the truncated journal failed: nothing is left to
      // undo the call, whose changes are all on disk.
      ExpectConsistent(false);
      continue;
    }
    ExpectAsBefore(false);
  }
}

TEST_P(BTreeFaultTest, FaultInsideTheReplay) {
  for (int n = 1; n <= clean_calls_; n += Emptying(n + 2) ? 1 : 3) {
    // The calls of the replay (or of the second try at emptying the
    // journal) that the fault at n starts.
    Attempt([&] { faults_.FailNthCall(n, platform::winerr::kGenFailure); });
    int replay_calls = faults_.total() - n;
    CloseFileBlock(fb_);
    for (int m = 1; m <= replay_calls; ++m) {
      SCOPED_TRACE("call " + std::to_string(n) + ", then call " + std::to_string(n + m));
      int e = Attempt([&] {
        faults_.FailNthCall(n, platform::winerr::kGenFailure);
        faults_.FailNthCall(n + m, platform::winerr::kGenFailure);
      });
      if (Emptying(n)) {
        // Done (0), undone (repaired) or not known until the next open.
        EXPECT_TRUE(e == 0 || e == err::kReplayFailed || e == repaired()) << e;
        ExpectConsistent(e != err::kReplayFailed);
        continue;
      }
      EXPECT_TRUE(e == err::kReplayFailed || e == repaired()) << e;
      ExpectAsBefore(e == repaired());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, BTreeFaultTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             name += std::isalnum(uint8_t(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace kv::engine
