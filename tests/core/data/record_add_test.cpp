// Tests of adding a record with its keys as one step, on a fileblock of two
// keys: a key the index refuses, and every write of the add failing in turn.
// Whenever the add fails, the record and the keys already added are gone, the
// engine status holds the first failure with its system error, and the files
// pass the integrity check.
#include "core/data/record_add.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/platform/file_env.h"
#include "support/fault_env.h"

namespace kv::data {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kLength = 40;  // DataStatus, then two texts of 18 bytes
constexpr size_t kText = 18;

struct Rec {
  std::array<uint8_t, kLength> bytes{};
  Rec(const std::string& a, const std::string& b) {
    std::memcpy(bytes.data() + 4, a.data(), std::min(a.size(), kText));
    std::memcpy(bytes.data() + 4 + kText, b.data(), std::min(b.size(), kText));
  }
};

std::string KeyOf(int index, const uint8_t* bytes, size_t) {
  const char* text = reinterpret_cast<const char*>(bytes) + 4 + (index == 1 ? 0 : kText);
  return std::string(text, strnlen(text, kText));
}

class RecordAddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kvrecadd-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_GT(engine::InitIsam(0, 200), 0);
    KeySpecTable specs{};
    specs[0] = {kText, 0};
    specs[1] = {kText, 0};
    CreateFileBlock(name(), kLength, 2, specs);
    ASSERT_TRUE(engine::IsamSucceeded());
    Open();
  }
  void TearDown() override {
    platform::SetCurrentEnv(nullptr);
    if (fb_) CloseFileBlock(fb_);
    engine::ExitIsam();
    fs::remove_all(dir_);
  }
  std::string name() const { return (dir_ / "T").string(); }
  void Open() {
    OpenFileBlock(fb_, name());
    ASSERT_TRUE(engine::IsamSucceeded());
  }
  bool Add(const std::string& a, const std::string& b, int32_t* rec) {
    Rec r(a, b);
    const uint8_t* bytes = r.bytes.data();
    return AddRecordWithKeys(fb_, *rec, bytes, {{1, a}, {2, b}});
  }
  // The fileblock is sound, and every record in use has exactly its keys.
  void ExpectSound() {
    const EngineFailure kept = EngineFailure::Latest();
    EXPECT_EQ(engine::CheckFileBlock(*fb_), std::vector<std::string>{});
    EXPECT_EQ(engine::CheckIndexesAgainstRecords(*fb_, KeyOf), std::vector<std::string>{});
    kept.Restore();
  }

  fs::path dir_;
  FileBlock* fb_ = nullptr;
};

TEST_F(RecordAddTest, ARefusedSecondKeyTakesBackTheFirstKeyAndTheRecord) {
  int32_t first = 0, second = 0;
  ASSERT_TRUE(Add("Berg AB", "K1", &first));
  EXPECT_EQ(UsedRecs(fb_), 1);
  EXPECT_FALSE(Add("Dal AB", "K1", &second));
  EXPECT_EQ(engine::IsamError(), engine::err::kAddKeyExists);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(UsedRecs(fb_), 1);
  int32_t found = 0;
  FindKey(fb_, 1, found, "Dal AB");
  EXPECT_EQ(engine::IsamError(), engine::err::kFindKeyNotFound);
  ExpectSound();
  // The slot taken back is free for the next record.
  ASSERT_TRUE(Add("Dal AB", "K2", &second));
  FindKey(fb_, 2, found, "K2");
  EXPECT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(found, second);
  ExpectSound();
}

// Each file call of an add fails once in turn (the disk full): the add then
// either succeeds whole or leaves the file as it was, with the system error
// kept in the status.
TEST_F(RecordAddTest, AFailedCallLeavesTheRecordWholeOrGoneWithItsErrorKept) {
  kv::test::FaultEnv faults;
  platform::SetCurrentEnv(&faults);
  CloseFileBlock(fb_);
  Open();  // its files now opened through the faults
  int32_t rec = 0;
  ASSERT_TRUE(Add("Berg AB", "K0", &rec));
  int32_t used = UsedRecs(fb_);
  int failed = 0;
  for (int n = 1; n < 400; ++n) {
    const std::string a = "Kund " + std::to_string(n), b = "K" + std::to_string(n);
    faults.ResetCounts();
    faults.FailNthCall(n, platform::winerr::kDiskFull);
    const bool added = Add(a, b, &rec);
    const EngineFailure after = EngineFailure::Latest();
    const int injected = faults.injected();
    faults.ClearFaults();
    if (added) {
      ++used;
    } else {
      ++failed;
      EXPECT_NE(after.error, 0) << n;
      EXPECT_EQ(uint32_t(after.system), platform::winerr::kDiskFull) << n;
      EXPECT_EQ(rec, 0) << n;
    }
    // A failure may leave the fileblock needing its journal replayed; the
    // next open does that.
    if (engine::IsOpenFileBlock(fb_)) CloseFileBlock(fb_);
    fb_ = nullptr;
    Open();
    EXPECT_EQ(UsedRecs(fb_), used) << n;
    int32_t found = 0;
    FindKey(fb_, 1, found, a);
    EXPECT_EQ(engine::IsamSucceeded(), added) << n;
    FindKey(fb_, 2, found, b);
    EXPECT_EQ(engine::IsamSucceeded(), added) << n;
    ExpectSound();
    if (injected == 0) break;  // the add made fewer than n calls
  }
  EXPECT_GT(failed, 3);
  // Its files were opened through the faults, which end with this test.
  CloseFileBlock(fb_);
  fb_ = nullptr;
  platform::SetCurrentEnv(nullptr);
}

}  // namespace
}  // namespace kv::data
