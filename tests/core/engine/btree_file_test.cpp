// The index operations on real files: the operations with their entry checks
// and status numbers, the index file byte for byte, the page pool with 200
// and with 8 buffers, and a long random run against the reference model with
// the integrity check after the changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "btree_file_fixture.h"
#include "btree_model.h"
#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/engine_fixture.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using platform::LoadLe16;
using platform::LoadLeI32;

TEST_F(BTreeFileTest, EntryChecksAndPlainAnswers) {
  Make();
  int32_t ref = 7;
  IsamKeyStr key("A");
  for (int index : {0, 3}) {
    AddKey(fb_, index, 1, key);
    EXPECT_ISAM_ERROR(err::kIndexNumber);
    FindKey(fb_, index, ref, key);
    EXPECT_ISAM_ERROR(err::kIndexNumber);
  }
  FindKey(fb_, 2, ref, key);
  EXPECT_ISAM_ERROR(err::kFindKeyNotFound);
  EXPECT_EQ(ref, 0);
  SearchKey(fb_, 2, ref, key);
  EXPECT_ISAM_ERROR(err::kSearchKeyNotFound);
  NextKey(fb_, 2, ref, key);
  EXPECT_ISAM_ERROR(err::kNextKeyNone);
  DeleteKey(fb_, 2, 1, key);
  EXPECT_ISAM_ERROR(err::kDeleteKeyNotFound);
  EXPECT_EQ(JournalLength(), 1);

  FileBlock* closed = fb_;
  Close();
  AddKey(closed, 1, 1, key);
  EXPECT_ISAM_ERROR(err::kBadHandle);
}

TEST_F(BTreeFileTest, TooLongKeyIsRefusedBeforeAnythingChanges) {
  Make(false, 4);
  AddKey(fb_, 1, 1, IsamKeyStr("abcd"));
  ASSERT_TRUE(IsamSucceeded());
  auto before = IndexBytes();
  AddKey(fb_, 1, 2, IsamKeyStr("abcde"));
  EXPECT_ISAM_ERROR(err::kKeyTooLong);
  EXPECT_EQ(IndexBytes(), before);
  EXPECT_EQ(JournalLength(), 1);
  int32_t ref = 0;
  FindKey(fb_, 1, ref, IsamKeyStr("abcd"));
  EXPECT_ISAM_OK();
  EXPECT_EQ(ref, 1);
}

TEST_F(BTreeFileTest, SplitOfThe63rdKeyOnDisk) {
  Make();
  for (int i = 1; i <= 63; ++i) {
    AddKey(fb_, 2, i, IsamKeyStr(Key(i)));
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    ASSERT_EQ(JournalLength(), 1);
  }
  auto ix = IndexBytes();
  const int64_t slot1 = 62 * 8 + 564;
  const int64_t row = slot1 + 62 * 30 + 564;
  ASSERT_EQ(int64_t(ix.size()), 4 * row);  // row 0 and three pages
  const uint8_t* h = &ix[size_t(slot1)];   // index 2's KeyHeader
  EXPECT_EQ(LoadLeI32(h + 0), -1);         // FreeHead
  EXPECT_EQ(LoadLeI32(h + 8), 3);          // PageCount
  EXPECT_EQ(LoadLeI32(h + 12), 62 * 30 + 564);
  EXPECT_EQ(LoadLeI32(h + 16), 3);  // RootPage: the new root
  EXPECT_EQ(LoadLeI32(h + 22), 63);
  EXPECT_EQ(LoadLe16(h + 26), 62);
  auto page = [&](int n) { return &ix[size_t(n * row + slot1)]; };
  EXPECT_EQ(LoadLe16(page(1)), 31);
  EXPECT_EQ(LoadLe16(page(2)), 31);
  const uint8_t* root = page(3);
  EXPECT_EQ(LoadLe16(root), 1);
  EXPECT_EQ(LoadLeI32(root + 2), 1);   // LeftChild
  EXPECT_EQ(LoadLeI32(root + 6), 32);  // DataRef of item 1
  EXPECT_EQ(LoadLeI32(root + 10), 2);  // ChildPage of item 1
  EXPECT_EQ(root[14], 6);              // key length
  EXPECT_EQ(std::string(root + 15, root + 21), Key(32));
  EXPECT_EQ(root[21], 0);  // zero padding
  // Only ItemCount * (KeyLen + 9) + 6 bytes of a page are written: the root's
  // slot is zero after its one item, index 1's slots are untouched.
  EXPECT_EQ(root[6 + 39], 0);
  EXPECT_EQ(LoadLe16(&ix[size_t(3 * row)]), 0);
  ExpectSound();
}

TEST_F(BTreeFileTest, ReadOnlyFileblockRefusesChanges) {
  Make();
  AddKey(fb_, 1, 1, IsamKeyStr("a"));
  Close();
  OpenOptions ro;
  ro.read_only = true;
  OpenFileBlock(fb_, Path("T"), ro);
  ASSERT_TRUE(IsamSucceeded());
  AddKey(fb_, 1, 2, IsamKeyStr("b"));
  EXPECT_ISAM_ERROR(err::kSystemCall);
  int32_t ref = 0;
  FindKey(fb_, 1, ref, IsamKeyStr("a"));
  EXPECT_ISAM_OK();
  EXPECT_EQ(ref, 1);
}

TEST_F(BTreeFileTest, PagesOfAClosedFileblockLeaveThePool) {
  Make();
  for (int i = 1; i <= 200; ++i) AddKey(fb_, 2, i, IsamKeyStr(Key(i)));
  Close();
  // Another fileblock may get the same address; its pages must not be found.
  KeySpecTable specs{};
  specs[0] = {8, 0};
  specs[1] = {30, 0};
  MakeFileBlock(Path("U"), 64, 2, specs);
  FileBlock* other = nullptr;
  OpenFileBlock(other, Path("U"));
  ASSERT_TRUE(IsamSucceeded());
  int32_t ref = 0;
  FindKey(other, 2, ref, IsamKeyStr(Key(5)));
  EXPECT_ISAM_ERROR(err::kFindKeyNotFound);
  CloseFileBlock(other);
  Open();
  FindKey(fb_, 2, ref, IsamKeyStr(Key(5)));
  EXPECT_ISAM_OK();
  EXPECT_EQ(ref, 5);
}

// Unique or duplicates; page buffers; PageSize of the index under test.
class BTreeFileModelTest : public BTreeFileTest,
                           public ::testing::WithParamInterface<std::tuple<bool, int, int>> {};

TEST_P(BTreeFileModelTest, RandomCallsMatchTheModel) {
  auto [dups, buffers, page_size] = GetParam();
  Restart(buffers);
  Make(dups, 8, page_size);
  // Index 1 holds entries of its own the whole time.
  for (int i = 1; i <= 100; ++i) AddKey(fb_, 1, i, IsamKeyStr(Key(i)));
  FileIndex ix(fb_, 2);
  testing::IndexModel model(dups, 30);
  testing::RunModel(ix, model, 4000, dups ? 21 : 22, 25);
  if (page_size < 10) {
    EXPECT_GE(fb_->keys[1].page_count, 100);  // the tree grew deep
  }
  // Everything is on disk: the reopened fileblock holds the model's entries.
  Close();
  Open();
  ExpectSound();
  EXPECT_EQ(Scan(2), model.Entries());
}

INSTANTIATE_TEST_SUITE_P(UniqueAndDuplicates, BTreeFileModelTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(200, 8),
                                            ::testing::Values(kPageSize, 4)));

}  // namespace
}  // namespace kv::engine
