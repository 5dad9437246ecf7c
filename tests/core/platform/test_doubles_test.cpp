// The test doubles that engine tests stand on: the fault-injecting Env and
// the power-loss Env.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/fault_env.h"
#include "support/power_loss_env.h"
#include "temp_folder_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::OpenMode;
namespace winerr = platform::winerr;

class DoublesTest : public platform::TempFolderTest {
 protected:
  static uint32_t Write(File* f, uint64_t offset, const std::string& text, size_t* n = nullptr) {
    size_t written = 0;
    uint32_t code = f->Write(offset, text.data(), text.size(), &written);
    if (n) *n = written;
    return code;
  }
  static std::string ReadAll(File* f) {
    uint64_t length = 0;
    f->Length(&length);
    std::string s(size_t(length), '\0');
    size_t got = 0;
    f->Read(0, s.data(), s.size(), &got);
    return s.substr(0, got);
  }
};

TEST_F(DoublesTest, FaultEnvCountsAndFailsTheChosenCall) {
  FaultEnv env;
  std::unique_ptr<File> f;
  ASSERT_EQ(env.OpenFile(Path("a"), OpenMode::kCreate, &f), 0u);
  env.ResetCounts();
  env.FailNth(IoKind::kWrite, 2, winerr::kDiskFull);  // passing: the second write only
  EXPECT_EQ(Write(f.get(), 0, "ab"), 0u);
  EXPECT_EQ(Write(f.get(), 2, "cd"), winerr::kDiskFull);
  EXPECT_EQ(Write(f.get(), 2, "ef"), 0u);
  EXPECT_EQ(env.count(IoKind::kWrite), 3);
  EXPECT_EQ(env.injected(), 1);
  EXPECT_EQ(ReadAll(f.get()), "abef");  // a failed call changes nothing

  env.ClearFaults();
  env.ResetCounts();
  env.FailNthCall(2, winerr::kGenFailure, true);  // lasting, any kind
  EXPECT_EQ(f->Flush(), 0u);
  uint64_t length = 0;
  EXPECT_EQ(f->Length(&length), winerr::kGenFailure);
  EXPECT_EQ(f->Truncate(0), winerr::kGenFailure);
  EXPECT_EQ(env.total(), 3);
  EXPECT_EQ(env.count(IoKind::kTruncate), 1);
  // A failed close still lets the file go.
  EXPECT_EQ(f->Close(), winerr::kGenFailure);
  env.ClearFaults();
  ASSERT_EQ(env.OpenFile(Path("a"), OpenMode::kOpenExisting, &f), 0u);
  EXPECT_EQ(ReadAll(f.get()), "abef");

  env.ResetCounts();
  env.ShortenNthWrite(1, 1);
  size_t n = 0;
  EXPECT_EQ(Write(f.get(), 0, "XYZ", &n), 0u);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(ReadAll(f.get()), "Xbef");
  f->Close();

  env.ClearFaults();
  env.ResetCounts();
  env.FailNth(IoKind::kDelete, 1, winerr::kAccessDenied);
  env.FailNth(IoKind::kOpen, 1, winerr::kTooManyOpenFiles);
  EXPECT_EQ(env.DeleteFile(Path("a")), winerr::kAccessDenied);
  EXPECT_EQ(env.OpenFile(Path("a"), OpenMode::kReadOnly, &f), winerr::kTooManyOpenFiles);
  EXPECT_TRUE(fs::exists(Path("a")));
}

TEST_F(DoublesTest, PowerLossEnvHoldsWritesUntilFlushed) {
  PowerLossEnv env;
  std::unique_ptr<File> f;
  ASSERT_EQ(env.OpenFile(Path("a"), OpenMode::kCreate, &f), 0u);
  Write(f.get(), 0, "hello");
  EXPECT_EQ(ReadAll(f.get()), "hello");  // the program sees its writes
  EXPECT_EQ(Contents(Path("a")), "");    // the disk does not yet
  ASSERT_EQ(f->Flush(), 0u);
  EXPECT_EQ(Contents(Path("a")), "hello");
  f->Truncate(2);
  Write(f.get(), 4, "!");
  EXPECT_EQ(ReadAll(f.get()), std::string("he\0\0!", 5));
  // Closing does not make anything durable; a new handle sees the same.
  f->Close();
  ASSERT_EQ(env.OpenFile(Path("a"), OpenMode::kOpenExisting, &f), 0u);
  EXPECT_EQ(ReadAll(f.get()), std::string("he\0\0!", 5));

  env.Crash(PowerLossEnv::Tear::kDropAll);
  EXPECT_EQ(Contents(Path("a")), "hello");
  EXPECT_EQ(Write(f.get(), 0, "x"), winerr::kGenFailure);  // dead after the crash
  EXPECT_EQ(f->Close(), 0u);
  EXPECT_EQ(env.OpenFile(Path("a"), OpenMode::kOpenExisting, &f), winerr::kGenFailure);
  env.Reboot();
  ASSERT_EQ(env.OpenFile(Path("a"), OpenMode::kOpenExisting, &f), 0u);  // the lock was released
  EXPECT_EQ(ReadAll(f.get()), "hello");
}

TEST_F(DoublesTest, PowerLossKeepsAPrefixOfThePendingWrites) {
  // Three writes after the last flush; a crash keeps all, none, or a prefix
  // of them, the last one possibly in part, and never a later write without
  // the earlier ones.
  const std::string base = "................";
  auto run = [&](PowerLossEnv::Tear tear, uint32_t seed) {
    PowerLossEnv env;
    std::unique_ptr<File> f;
    EXPECT_EQ(env.OpenFile(Path("a"), OpenMode::kCreate, &f), 0u);
    Write(f.get(), 0, base);
    f->Flush();
    Write(f.get(), 0, "AAAA");
    Write(f.get(), 4, "BBBB");
    Write(f.get(), 8, "CCCC");
    env.Crash(tear, seed);
    return Contents(Path("a"));
  };
  EXPECT_EQ(run(PowerLossEnv::Tear::kDropAll, 1), base);
  EXPECT_EQ(run(PowerLossEnv::Tear::kKeepAll, 1), "AAAABBBBCCCC....");
  const std::string all = "AAAABBBBCCCC....";
  std::set<size_t> cuts;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::string got = run(PowerLossEnv::Tear::kTorn, seed);
    size_t cut = 0;
    while (cut < 12 && got[cut] == all[cut]) ++cut;
    EXPECT_EQ(got.substr(cut), base.substr(cut)) << seed;
    cuts.insert(cut);
  }
  EXPECT_GT(cuts.size(), 8u);  // the cut falls at many places

  PowerLossEnv env;
  std::unique_ptr<File> f;
  ASSERT_EQ(env.OpenFile(Path("b"), OpenMode::kCreate, &f), 0u);
  Write(f.get(), 0, "one");
  env.CrashAtFlush(2, PowerLossEnv::Tear::kDropAll);
  EXPECT_EQ(f->Flush(), 0u);
  Write(f.get(), 0, "two");
  EXPECT_NE(f->Flush(), 0u);  // the power fails instead
  EXPECT_TRUE(env.crashed());
  EXPECT_EQ(Contents(Path("b")), "one");
}

}  // namespace
}  // namespace kv::test
