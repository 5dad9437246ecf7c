// Failures in the middle of AddRec and DeleteRec: a fault injected at each
// file call in turn, and a power loss at each flush of a run of adds and
// deletes. After a failure the files must be as before the call (repaired at
// once, or by the next OpenFileBlock); after a power loss they must open,
// repair, and hold every record whose operation succeeded.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "core/engine/engine_fixture.h"
#include "core/engine/journal.h"
#include "core/platform/byte_order.h"
#include "support/fault_env.h"
#include "support/power_loss_env.h"

namespace kv::engine {
namespace {

using platform::LoadLeI32;
using platform::StoreLeI32;
using test::FaultEnv;
using test::PowerLossEnv;

constexpr int32_t kLength = 32;

std::vector<uint8_t> Record(int seed) {
  std::vector<uint8_t> r(kLength, uint8_t(seed));
  StoreLeI32(r.data(), 0);
  return r;
}

// The free chain of a data file image, head first; fails the test when a link
// is out of range or the chain runs in a circle.
std::vector<int32_t> FreeChain(const std::vector<uint8_t>& dat) {
  std::vector<int32_t> chain;
  int32_t count = LoadLeI32(dat.data() + 8);
  std::set<int32_t> seen;
  for (int32_t r = LoadLeI32(dat.data()); r != -1;
       r = LoadLeI32(dat.data() + size_t(r) * kLength)) {
    EXPECT_TRUE(r >= 1 && r <= count) << "link " << r;
    EXPECT_TRUE(seen.insert(r).second) << "circle at " << r;
    if (r < 1 || r > count || (size_t(r) + 1) * kLength > dat.size() || chain.size() > 1000) break;
    chain.push_back(r);
  }
  EXPECT_EQ(int32_t(chain.size()), LoadLeI32(dat.data() + 4)) << "FreeCount";
  return chain;
}

// The state a reader can see: the header, every live record, and the links
// of the deleted ones (the rest of a deleted record is dead space). Record
// `loose` is compared without its first 4 bytes.
void ExpectSameState(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                     const std::string& what, int32_t loose = 0) {
  ASSERT_GE(got.size(), size_t(kDataHeaderSize)) << what;
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + kDataHeaderSize, got.begin())) << what;
  int32_t count = LoadLeI32(want.data() + 8);
  ASSERT_GE(got.size(), (size_t(count) + 1) * kLength) << what;
  auto chain = FreeChain(want);
  std::set<int32_t> free(chain.begin(), chain.end());
  for (int32_t r = 1; r <= count; ++r) {
    size_t at = size_t(r) * kLength;
    size_t from = r == loose ? 4 : 0;
    size_t to = free.count(r) ? 4 : kLength;
    EXPECT_TRUE(std::equal(want.begin() + long(at + from), want.begin() + long(at + to),
                           got.begin() + long(at + from)))
        << what << ": record " << r;
  }
}

class FaultTest : public test::EngineTest {
 protected:
  // Six records; 2 and then 4 deleted (FreeHead 4 -> 2 -> -1) when `holes`.
  void MakeFixture(bool holes) {
    MakeFileBlock(Path("Kund"), kLength, 0, KeySpecTable{});
    FileBlock* fb = Open();
    for (int i = 1; i <= 6; ++i) {
      int32_t nr = 0;
      AddRec(fb, nr, Record(i).data());
    }
    if (holes) {
      DeleteRec(fb, 2);
      DeleteRec(fb, 4);
    }
    CloseFileBlock(fb);
    ASSERT_TRUE(IsamSucceeded());
    dat_ = ReadFileBytes(Path("Kund.DAT"));
    dia_ = ReadFileBytes(Path("Kund.DIA"));
  }
  void RestoreFixture() {
    WriteFileBytes(Path("Kund.DAT"), dat_);
    WriteFileBytes(Path("Kund.DIA"), dia_);
  }
  FileBlock* Open() {
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path("Kund"));
    EXPECT_NE(fb, nullptr) << IsamError();
    return fb;
  }

  enum class Op { kAdd, kDelete };
  // Runs the operation; returns its error number.
  int Run(FileBlock* fb, Op op) {
    if (op == Op::kAdd) {
      int32_t nr = -7;
      AddRec(fb, nr, Record(0x77).data());
      if (!IsamSucceeded()) {
        EXPECT_EQ(nr, 0);
      }
    } else {
      DeleteRec(fb, 5);
    }
    return IsamError();
  }

  // Walks every file call of `op` on the fixture: each one fails once
  // (passing), fails from then on (lasting), or, for writes, writes only a
  // part.
  void WalkFaults(bool holes, Op op, int repaired_error) {
    MakeFixture(holes);
    platform::SetCurrentEnv(&env_);
    FileBlock* fb = Open();
    env_.ResetCounts();
    ASSERT_EQ(Run(fb, op), 0);
    const int calls = env_.total();
    const int writes = env_.count(test::IoKind::kWrite);
    CloseFileBlock(fb);
    after_ = ReadFileBytes(Path("Kund.DAT"));
    ASSERT_GE(calls, 7);

    enum Mode { kPassing, kLasting, kShortWrite };
    for (Mode mode : {kPassing, kLasting, kShortWrite}) {
      int last = mode == kShortWrite ? writes : calls;
      for (int i = 1; i <= last; ++i) {
        std::string what = std::string(mode == kPassing   ? "passing"
                                       : mode == kLasting ? "lasting"
                                                          : "short write") +
                           " fault at call " + std::to_string(i);
        RestoreFixture();
        fb = Open();
        ASSERT_NE(fb, nullptr);
        const int32_t len = FileLen(fb), used = UsedRecs(fb);
        env_.ResetCounts();
        if (mode == kShortWrite) {
          env_.ShortenNthWrite(i, 1);
        } else {
          env_.FailNthCall(i, platform::winerr::kGenFailure, mode == kLasting);
        }
        int error = Run(fb, op);
        env_.ClearFaults();
        ASSERT_EQ(env_.injected() > 0, true) << what;
        if (error == repaired_error) {
          EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat_) << what;
          EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u) << what;
          EXPECT_EQ(FileLen(fb), len) << what;
          EXPECT_EQ(UsedRecs(fb), used) << what;
          CloseFileBlock(fb);
          EXPECT_TRUE(IsamSucceeded()) << what;
        } else {
          // Nothing could be written back: the journal (and the files) are
          // left for the next open, which shows the files as before the call,
          // or as after it when the failure struck only the emptying of the
          // journal. A record whose delete was cut short may keep the link
          // in its first 4 bytes: the journal holds no record contents.
          EXPECT_EQ(error, err::kReplayFailed) << what;
          EXPECT_NE(mode, kPassing) << what;
          CloseFileBlock(fb);
          fb = Open();
          ASSERT_NE(fb, nullptr) << what;
          CloseFileBlock(fb);
          auto got = ReadFileBytes(Path("Kund.DAT"));
          bool as_before = std::equal(dat_.begin(), dat_.begin() + kDataHeaderSize, got.begin());
          ExpectSameState(as_before ? dat_ : after_, got, what,
                          as_before && op == Op::kDelete ? 5 : 0);
          EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u) << what;
        }
      }
    }
    platform::SetCurrentEnv(nullptr);
  }

  FaultEnv env_;
  std::vector<uint8_t> dat_;    // the fixture
  std::vector<uint8_t> after_;  // the fixture after a successful call
  std::vector<uint8_t> dia_;
};

TEST_F(FaultTest, AddRecAtTheEndSurvivesAFaultAtEveryCall) {
  WalkFaults(false, Op::kAdd, err::kAddRecRepaired);
}

TEST_F(FaultTest, AddRecOfAReusedRecordSurvivesAFaultAtEveryCall) {
  WalkFaults(true, Op::kAdd, err::kAddRecRepaired);
}

TEST_F(FaultTest, DeleteRecSurvivesAFaultAtEveryCall) {
  WalkFaults(true, Op::kDelete, err::kDeleteRecRepaired);
}

TEST_F(FaultTest, FailedReuseLeavesTheRecordAtTheHeadWithItsLink) {
  MakeFixture(true);
  platform::SetCurrentEnv(&env_);
  FileBlock* fb = Open();
  env_.ResetCounts();
  env_.FailNth(test::IoKind::kWrite, 3, platform::winerr::kDiskFull);  // the header write
  int32_t nr = 0;
  AddRec(fb, nr, Record(0x77).data());
  EXPECT_ISAM_ERROR(err::kAddRecRepaired);
  EXPECT_EQ(IsamDosError(), 112);
  EXPECT_EQ(IsamErrorClass(), 3);
  env_.ClearFaults();
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  EXPECT_EQ(LoadLeI32(dat.data()), 4);
  EXPECT_EQ(LoadLeI32(dat.data() + 4 * kLength), 2);
  AddRec(fb, nr, Record(0x78).data());  // the chain still works
  EXPECT_EQ(nr, 4);
  AddRec(fb, nr, Record(0x79).data());
  EXPECT_EQ(nr, 2);
  CloseFileBlock(fb);
}

TEST_F(FaultTest, AJournalLeftByAFailedRepairIsReplayedBeforeTheNextChange) {
  MakeFixture(true);
  platform::SetCurrentEnv(&env_);
  FileBlock* fb = Open();
  env_.ResetCounts();
  // The header write of DeleteRec fails, and so does every later write: the
  // record's link is written, but neither the header nor the repair.
  env_.FailNth(test::IoKind::kWrite, 3, platform::winerr::kWriteFault, true);
  DeleteRec(fb, 5);
  EXPECT_ISAM_ERROR(err::kReplayFailed);
  EXPECT_TRUE(fb->needs_repair);
  EXPECT_GT(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
  env_.ClearFaults();

  int32_t nr = 0;
  AddRec(fb, nr, Record(0x55).data());  // replays first, then adds
  EXPECT_ISAM_OK();
  EXPECT_EQ(nr, 4);
  EXPECT_FALSE(fb->needs_repair);
  CloseFileBlock(fb);
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  EXPECT_EQ(FreeChain(dat), std::vector<int32_t>{2});
  // Record 5 is whole again: live, with DataStatus 0.
  std::vector<uint8_t> r5(dat.begin() + 5 * kLength, dat.begin() + 6 * kLength);
  EXPECT_EQ(r5, Record(5));
}

TEST_F(FaultTest, FlushOutOfHandlesReopensTheFile) {
  MakeFixture(false);
  platform::SetCurrentEnv(&env_);
  FileBlock* fb = Open();
  env_.ResetCounts();
  env_.FailNth(test::IoKind::kFlush, 2, platform::winerr::kTooManyOpenFiles);  // the data flush
  int32_t nr = 0;
  AddRec(fb, nr, Record(9).data());
  EXPECT_ISAM_OK();
  EXPECT_EQ(nr, 7);
  EXPECT_EQ(env_.count(test::IoKind::kOpen), 1);
  EXPECT_EQ(env_.count(test::IoKind::kClose), 1);
  AddRec(fb, nr, Record(10).data());  // the reopened handle works
  EXPECT_EQ(nr, 8);
  CloseFileBlock(fb);
  EXPECT_ISAM_OK();
}

TEST_F(FaultTest, MakeAndOpenFailuresLeaveNoFilesBehind) {
  platform::SetCurrentEnv(&env_);
  KeySpecTable specs{};
  specs[0] = {8, 0};
  MakeFileBlock(Path("Kund"), kLength, 1, specs);
  const int make_calls = env_.total();
  for (int i = 1; i <= make_calls; ++i) {
    env_.ClearFaults();
    env_.ResetCounts();
    env_.FailNthCall(i, platform::winerr::kGenFailure);
    MakeFileBlock(Path("Kund"), kLength, 1, specs);
    if (env_.count(test::IoKind::kDelete) >= i) {
      EXPECT_ISAM_OK();  // a failed delete of an old file is ignored
      continue;
    }
    EXPECT_FALSE(IsamSucceeded()) << i;
    EXPECT_FALSE(Exists(Path("Kund.DAT"))) << i;
    EXPECT_FALSE(Exists(Path("Kund.IX"))) << i;
  }
  env_.ClearFaults();
  MakeFileBlock(Path("Kund"), kLength, 1, specs);
  env_.ResetCounts();
  FileBlock* fb = nullptr;
  OpenFileBlock(fb, Path("Kund"));
  ASSERT_NE(fb, nullptr);
  const int open_calls = env_.total();
  CloseFileBlock(fb);
  std::filesystem::remove(Path("Kund.DIA"));
  for (int i = 1; i <= open_calls; ++i) {
    env_.ClearFaults();
    env_.ResetCounts();
    env_.FailNthCall(i, platform::winerr::kGenFailure);
    OpenFileBlock(fb, Path("Kund"));
    EXPECT_EQ(fb, nullptr) << i;
    EXPECT_FALSE(IsamSucceeded()) << i;
    EXPECT_FALSE(Exists(Path("Kund.DIA"))) << i;  // the journal it made is gone again
    EXPECT_TRUE(OpenFileBlocks().empty());
  }
}

TEST_F(FaultTest, AReplayingOpenSurvivesAFaultAtEveryCall) {
  // The files as a failed AddRec of a reused record leaves them when nothing
  // could be repaired: the record written, the journal full.
  MakeFixture(true);
  platform::SetCurrentEnv(&env_);
  FileBlock* fb = Open();
  env_.ResetCounts();
  env_.FailNth(test::IoKind::kFlush, 2, platform::winerr::kWriteFault, true);
  int32_t nr = 0;
  AddRec(fb, nr, Record(0x77).data());
  ASSERT_EQ(IsamError(), err::kReplayFailed);
  env_.ClearFaults();
  CloseFileBlock(fb);
  const auto crashed_dat = ReadFileBytes(Path("Kund.DAT"));
  const auto crashed_dia = ReadFileBytes(Path("Kund.DIA"));
  ASSERT_GT(crashed_dia.size(), 1u);

  env_.ResetCounts();
  fb = Open();
  const int calls = env_.total();
  CloseFileBlock(fb);
  for (bool lasting : {false, true}) {
    for (int i = 1; i <= calls; ++i) {
      std::string what =
          std::string(lasting ? "lasting" : "passing") + " fault at call " + std::to_string(i);
      WriteFileBytes(Path("Kund.DAT"), crashed_dat);
      WriteFileBytes(Path("Kund.DIA"), crashed_dia);
      env_.ClearFaults();
      env_.ResetCounts();
      env_.FailNthCall(i, platform::winerr::kGenFailure, lasting);
      fb = nullptr;
      OpenFileBlock(fb, Path("Kund"));
      EXPECT_EQ(fb, nullptr) << what;
      EXPECT_FALSE(IsamSucceeded()) << what;
      EXPECT_TRUE(OpenFileBlocks().empty()) << what;
      env_.ClearFaults();
      fb = Open();  // the journal was kept: this open repairs
      ASSERT_NE(fb, nullptr) << what;
      EXPECT_EQ(UsedRecs(fb), 4) << what;
      CloseFileBlock(fb);
      ExpectSameState(dat_, ReadFileBytes(Path("Kund.DAT")), what);
      EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u) << what;
    }
  }
}

TEST_F(FaultTest, WithoutTheJournalAFailureKeepsItsOwnNumber) {
  MakeFixture(true);
  platform::SetCurrentEnv(&env_);
  FileBlock* fb = nullptr;
  OpenOptions options;
  options.journal = false;
  OpenFileBlock(fb, Path("Kund"), options);
  ASSERT_NE(fb, nullptr);
  env_.ResetCounts();
  env_.FailNth(test::IoKind::kWrite, 2, platform::winerr::kDiskFull);  // the header write
  int32_t nr = 0;
  AddRec(fb, nr, Record(0x77).data());
  EXPECT_ISAM_ERROR(err::kSystemCall);
  EXPECT_EQ(IsamDosError(), 112);
  EXPECT_EQ(env_.count(test::IoKind::kWrite), 4);  // record, header, record back, header back
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat_);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")), dia_);  // never written
  env_.ClearFaults();
  AddRec(fb, nr, Record(0x77).data());
  EXPECT_ISAM_OK();
  EXPECT_EQ(nr, 4);
  CloseFileBlock(fb);
}

// A run of adds and deletes with a power loss at every flush point: the files
// must open, repair, and hold every record whose operation succeeded, with a
// sound free chain. KV_CRASH_OPS sets the length of the run.
class PowerLossTest : public test::EngineTest {
 protected:
  struct Outcome {
    std::map<int32_t, std::vector<uint8_t>> live;  // what succeeded
    int32_t in_flight = 0;                         // record of the interrupted call
  };

  // Opens the fileblock and runs `ops` operations from `seed` until the
  // power fails; `crash_at` counts the flushes after the open.
  Outcome RunOps(int ops, uint32_t seed, int crash_at = 0,
                 PowerLossEnv::Tear tear = PowerLossEnv::Tear::kDropAll, uint32_t tear_seed = 1) {
    Outcome out;
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path("Kund"));
    EXPECT_NE(fb, nullptr);
    env_.ResetFlushCount();
    if (crash_at) env_.CrashAtFlush(crash_at, tear, tear_seed);
    std::mt19937 rng(seed);
    for (int i = 0; i < ops && !env_.crashed(); ++i) {
      bool add = out.live.size() < 2 || rng() % 2 != 0;
      if (add) {
        auto rec = Record(i + 1);
        int32_t nr = 0;
        AddRec(fb, nr, rec.data());
        if (IsamSucceeded()) {
          out.live[nr] = rec;
        } else {
          out.in_flight = -1;  // an add: any new number
        }
      } else {
        auto it = std::next(out.live.begin(), long(rng() % out.live.size()));
        int32_t nr = it->first;
        DeleteRec(fb, nr);
        if (IsamSucceeded()) {
          out.live.erase(it);
        } else {
          out.in_flight = nr;
        }
      }
    }
    return out;
  }

  void Check(const Outcome& out, const std::string& what) {
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path("Kund"));
    ASSERT_NE(fb, nullptr) << what << ": " << IsamError();
    EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u) << what;
    auto dat = ReadFileBytes(Path("Kund.DAT"));
    auto chain = FreeChain(dat);
    std::set<int32_t> free(chain.begin(), chain.end());
    int32_t count = LoadLeI32(dat.data() + 8);
    std::vector<uint8_t> buf(kLength);
    for (const auto& [nr, rec] : out.live) {
      // The record of an interrupted delete is free, or live; its first 4
      // bytes may then hold the link the delete wrote (the journal keeps
      // headers, not record contents).
      if (nr == out.in_flight) continue;
      EXPECT_FALSE(free.count(nr)) << what << ": live record " << nr << " in the free chain";
      GetRec(fb, nr, buf.data());
      EXPECT_EQ(buf, rec) << what << ": record " << nr;
    }
    // Every other record is free, except perhaps the one of the interrupted call.
    int32_t unexplained = 0;
    for (int32_t r = 1; r <= count; ++r) {
      if (!out.live.count(r) && !free.count(r) && r != out.in_flight) ++unexplained;
    }
    EXPECT_LE(unexplained, out.in_flight == -1 ? 1 : 0) << what;
    int32_t nr = 0;
    AddRec(fb, nr, Record(0xAB).data());  // and the fileblock goes on working
    EXPECT_TRUE(IsamSucceeded()) << what;
    CloseFileBlock(fb);
  }

  PowerLossEnv env_;
};

TEST_F(PowerLossTest, EveryFlushPointRecovers) {
  int ops = 12;
  if (const char* s = std::getenv("KV_CRASH_OPS")) ops = std::max(1, std::atoi(s));

  // A run without a crash tells how many flushes there are.
  platform::SetCurrentEnv(&env_);
  MakeFileBlock(Path("Kund"), kLength, 0, KeySpecTable{});
  RunOps(ops, 42);
  const int flushes = env_.flushes();
  ExitIsam();
  ASSERT_GT(flushes, ops);

  // Each flush point: nothing kept, everything kept, and four torn prefixes.
  const PowerLossEnv::Tear tears[] = {PowerLossEnv::Tear::kDropAll, PowerLossEnv::Tear::kKeepAll,
                                      PowerLossEnv::Tear::kTorn,    PowerLossEnv::Tear::kTorn,
                                      PowerLossEnv::Tear::kTorn,    PowerLossEnv::Tear::kTorn};
  for (int k = 1; k <= flushes; ++k) {
    for (size_t t = 0; t < std::size(tears); ++t) {
      const PowerLossEnv::Tear tear = tears[t];
      const uint32_t seed = uint32_t(k * 16 + t);
      std::string what = "crash at flush " + std::to_string(k) + " tear " +
                         std::to_string(int(tear)) + " seed " + std::to_string(seed);
      // The power-loss Env writes through on flush without syncing the
      // disk, which keeps the loop fast; after a reboot it behaves as the
      // plain file system.
      env_.Reboot();
      ASSERT_GT(InitIsam(0, 200), 0);
      MakeFileBlock(Path("Kund"), kLength, 0, KeySpecTable{});
      Outcome out = RunOps(ops, 42, k, tear, seed);
      ASSERT_TRUE(env_.crashed()) << what;
      ExitIsam();  // the dead files close without complaint
      EXPECT_TRUE(IsamSucceeded()) << what;

      env_.Reboot();
      ASSERT_GT(InitIsam(0, 200), 0);
      Check(out, what);
      ExitIsam();
    }
  }
  ASSERT_GT(InitIsam(0, 200), 0);
}

}  // namespace
}  // namespace kv::engine
