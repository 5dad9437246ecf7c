// Engine status, start and end, and the entry check.
#include <iterator>

#include "core/engine/engine_fixture.h"

namespace kv::engine {
namespace {

using test::EngineTest;

TEST(IsamErrorClass, MapsNumbersToClasses) {
  struct Case {
    int error;
    int cls;
  } cases[] = {
      {0, 0},
      {err::kFileNotFound, 1},
      {err::kNotFoundFirst, 1},
      {err::kAddKeyExists, 1},
      {err::kNotFoundLast, 1},
      {err::kReorgFileNotFound, 1},
      {err::kPathNotFound, 2},
      {err::kPathOrNameErrors[0], 2},
      {err::kPathOrNameErrors[std::size(err::kPathOrNameErrors) - 1], 2},
      {err::kRepairedFirst, 3},
      {err::kAddKeyRepaired, 3},
      {err::kRepairedLast, 3},
      {err::kRepairedFirst - 1, 4},
      {err::kRepairedLast + 1, 4},
      {err::kNotFoundFirst - 1, 4},
      {err::kNotFoundLast + 1, 4},
      {err::kSystemCall, 4},
      {err::kReplayFailed, 4},
      {err::kTooManyOpenFiles, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(IsamErrorClassOf(c.error), c.cls) << c.error;
}

TEST(IsamStatus, KeepsTheFirstSystemCode) {
  IsamClearStatus();
  IsamSetDosError(5);
  IsamSetError(err::kSystemCall);
  IsamSetDosError(32);
  IsamSetError(err::kClose);
  EXPECT_FALSE(IsamSucceeded());
  EXPECT_EQ(IsamError(), err::kClose);
  EXPECT_EQ(IsamDosError(), 5);
  EXPECT_EQ(IsamErrorClass(), 4);
  IsamClearStatus();
  EXPECT_TRUE(IsamSucceeded());
  EXPECT_EQ(IsamError(), 0);
  EXPECT_EQ(IsamDosError(), 0);
}

TEST(InitIsam, RefusesBadStarts) {
  ASSERT_FALSE(IsamInitialized());
  EXPECT_EQ(InitIsam(0, 7), 0);
  EXPECT_ISAM_ERROR(err::kInitFewBuffers);
  EXPECT_EQ(InitIsam(1, 200), 0);
  EXPECT_ISAM_ERROR(err::kNetMode);
  EXPECT_FALSE(IsamInitialized());

  EXPECT_EQ(InitIsam(2, 8), 8);
  EXPECT_ISAM_OK();
  EXPECT_EQ(IsamNetMode(), 2);
  EXPECT_EQ(InitIsam(0, 200), 0);
  EXPECT_ISAM_ERROR(err::kInitTwice);
  ExitIsam();
  EXPECT_ISAM_OK();
  EXPECT_FALSE(IsamInitialized());
  ExitIsam();
  EXPECT_ISAM_ERROR(err::kNotInitialized);
}

class EntryCheckTest : public EngineTest {};

TEST_F(EntryCheckTest, EveryOperationNeedsAStartedEngine) {
  std::string name = Path("Kund");
  KeySpecTable specs{};
  MakeFileBlock(name, 40, 0, specs);
  EXPECT_ISAM_OK();
  FileBlock* fb = nullptr;
  OpenFileBlock(fb, name);
  ASSERT_NE(fb, nullptr);
  ExitIsam();
  EXPECT_ISAM_OK();  // ExitIsam closed the block
  auto dat = ReadFileBytes(Path("Kund.DAT"));

  FileBlock* none = nullptr;
  std::vector<uint8_t> rec(40, 0);
  int32_t nr = 7;
  MakeFileBlock(Path("Other"), 40, 0, specs);
  EXPECT_ISAM_ERROR(err::kNotInitialized);
  OpenFileBlock(none, name);
  EXPECT_ISAM_ERROR(err::kNotInitialized);
  EXPECT_EQ(none, nullptr);
  DeleteFileBlock(name);
  EXPECT_ISAM_ERROR(err::kNotInitialized);
  AddRec(fb, nr, rec.data());
  EXPECT_ISAM_ERROR(err::kNotInitialized);
  EXPECT_EQ(FileLen(fb), 0);
  EXPECT_ISAM_ERROR(err::kNotInitialized);
  EXPECT_FALSE(Exists(Path("Other.DAT")));
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat);
  ASSERT_GT(InitIsam(0, 200), 0);
}

TEST_F(EntryCheckTest, RejectsHandlesThatAreNotOpen) {
  std::string name = Path("Kund");
  MakeFileBlock(name, 40, 0, KeySpecTable{});
  FileBlock* fb = nullptr;
  OpenFileBlock(fb, name);
  ASSERT_NE(fb, nullptr);
  FileBlock* copy = fb;
  CloseFileBlock(fb);
  EXPECT_ISAM_OK();
  EXPECT_EQ(fb, nullptr);

  std::vector<uint8_t> rec(40, 0);
  int32_t nr = 0;
  GetRec(copy, 1, rec.data());  // a released handle is compared, never followed
  EXPECT_ISAM_ERROR(err::kBadHandle);
  GetRec(nullptr, 0, rec.data());
  EXPECT_ISAM_ERROR(err::kBadHandle);
  AddRec(nullptr, nr, rec.data());
  EXPECT_ISAM_ERROR(err::kBadHandle);
  EXPECT_EQ(UsedRecs(copy), 0);
  EXPECT_ISAM_ERROR(err::kBadHandle);
  CloseFileBlock(copy);
  EXPECT_ISAM_ERROR(err::kBadHandle);

  FileBlock stranger;
  stranger.stamp = kFileBlockStamp;
  EXPECT_FALSE(EnterFileBlock(&stranger));
  EXPECT_ISAM_ERROR(err::kBadHandle);
}

TEST_F(EntryCheckTest, ChecksTheIndexNumber) {
  std::string name = Path("Kund");
  KeySpecTable specs{};
  specs[0] = {10, 0};
  specs[1] = {20, 1};
  MakeFileBlock(name, 40, 2, specs);
  FileBlock* fb = nullptr;
  OpenFileBlock(fb, name);
  ASSERT_NE(fb, nullptr);
  EXPECT_TRUE(EnterIndex(fb, 1));
  EXPECT_TRUE(EnterIndex(fb, 2));
  EXPECT_FALSE(EnterIndex(fb, 0));
  EXPECT_ISAM_ERROR(err::kIndexNumber);
  EXPECT_FALSE(EnterIndex(fb, 3));
  EXPECT_ISAM_ERROR(err::kIndexNumber);
  CloseFileBlock(fb);
}

TEST_F(EntryCheckTest, ExitIsamClosesEveryBlockAndReportsAFailedClose) {
  KeySpecTable specs{};
  MakeFileBlock(Path("A"), 30, 0, specs);
  MakeFileBlock(Path("B"), 30, 0, specs);
  FileBlock* a = nullptr;
  FileBlock* b = nullptr;
  OpenFileBlock(a, Path("A"));
  OpenFileBlock(b, Path("B"));
  ASSERT_EQ(OpenFileBlocks().size(), 2u);
  a->data.file->Close();  // the next close of this file fails: invalid handle
  ExitIsam();
  EXPECT_ISAM_ERROR(err::kClose);
  EXPECT_EQ(IsamDosError(), 6);
  EXPECT_TRUE(IsamInitialized());  // the engine stays started after a failure
  EXPECT_TRUE(OpenFileBlocks().empty());
  ExitIsam();
  EXPECT_ISAM_OK();
  EXPECT_FALSE(IsamInitialized());
  ASSERT_GT(InitIsam(0, 200), 0);
}

}  // namespace
}  // namespace kv::engine
