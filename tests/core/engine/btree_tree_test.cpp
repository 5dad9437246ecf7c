// The tree algorithms on an in-memory index file: key order, the page
// layout, the exact shapes that splitting, balancing, borrowing and merging
// leave, and a long random run against a reference model.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "btree_model.h"
#include "core/engine/btree.h"
#include "core/engine/integrity.h"
#include "core/engine/key_order.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using testing::IndexApi;
using testing::IndexModel;
using testing::RunModel;

// One index in a byte vector laid out as an index file with a single index,
// under a small least-recently-used set of page buffers. Evicted buffers are
// scribbled over, so that a page pointer kept across a fetch shows up, and
// every page write is checked to have been announced through Change().
class MemPages : public PageAccess {
 public:
  MemPages(IndexState& st, int buffers) : st_(st), buffers_(size_t(buffers)) {
    file_.assign(size_t(st.page_bytes), 0);  // row 0
    for (auto& b : buffers_) lru_.push_back(&b);
  }

  int Fetch(int32_t page_no, Page** page) override {
    for (auto it = lru_.rbegin(); it != lru_.rend(); ++it) {
      if ((*it)->page_no == page_no) {
        Buffer* b = *it;
        Touch(b);
        *page = &b->page;
        return 0;
      }
    }
    Buffer* b = TakeLru();
    if (!UnpackPage(&file_[Offset(page_no)], st_.key_len, st_.page_size, &b->page)) {
      return err::kFreeChain;
    }
    b->page_no = page_no;
    ++reads;
    *page = &b->page;
    return 0;
  }

  int Change(int32_t page_no) override {
    Buffer* b = Find(page_no);
    EXPECT_NE(b, nullptr) << "Change() of a page not in memory";
    if (!b) return err::kFreeChain;
    b->announced = true;
    b->dirty = true;
    return 0;
  }

  int Allocate(int32_t* page_no, Page** page) override {
    Buffer* b = TakeLru();
    int32_t no;
    if (st_.free_head == -1) {
      no = ++st_.page_count;
      if (Offset(no) + size_t(st_.page_bytes) > file_.size()) {
        file_.resize(file_.size() + size_t(st_.page_bytes), 0);
      }
    } else {
      no = st_.free_head;
      if (no < 1 || no > st_.page_count) return err::kFreeChain;
      st_.free_head = platform::LoadLeI32(&file_[Offset(no)]);
      --st_.free_count;
    }
    st_.header_dirty = true;
    b->page_no = no;
    b->dirty = true;
    b->announced = true;
    b->page.item_count = 0;
    b->page.left_child = 0;
    *page_no = no;
    *page = &b->page;
    return 0;
  }

  int Free(int32_t page_no) override {
    platform::StoreLeI32(&file_[Offset(page_no)], st_.free_head);
    st_.free_head = page_no;
    ++st_.free_count;
    if (Buffer* b = Find(page_no)) {
      Scribble(b);
      lru_.remove(b);
      lru_.push_front(b);
    }
    return 0;
  }

  // The end of an operation: every dirty page goes to the file.
  void WriteAll() {
    for (Buffer* b : lru_) {
      if (b->dirty) Write(b);
    }
  }

  std::vector<std::string> Check() const {
    std::vector<std::string> problems;
    ReadAtFn read = [this](int64_t off, uint8_t* buf, size_t n) {
      if (off < 0 || size_t(off) + n > file_.size()) return false;
      std::copy_n(&file_[size_t(off)], n, buf);
      return true;
    };
    int32_t rows = int32_t(file_.size() / size_t(st_.page_bytes)) - 1;
    CheckIndex(read, st_.page_bytes, rows, st_, 1, &problems);
    return problems;
  }

  // A page as it lies in the file.
  Page Read(int32_t page_no) const {
    Page p;
    EXPECT_TRUE(UnpackPage(&file_[Offset(page_no)], st_.key_len, st_.page_size, &p));
    return p;
  }

  int reads = 0;

 private:
  struct Buffer {
    int32_t page_no = 0;
    bool dirty = false;
    bool announced = false;
    Page page;
  };

  size_t Offset(int32_t page_no) const { return size_t(page_no) * size_t(st_.page_bytes); }

  Buffer* Find(int32_t page_no) {
    for (Buffer* b : lru_) {
      if (b->page_no == page_no) return b;
    }
    return nullptr;
  }
  void Touch(Buffer* b) {
    lru_.remove(b);
    lru_.push_back(b);
  }
  Buffer* TakeLru() {
    Buffer* b = lru_.front();
    if (b->dirty) Write(b);
    Scribble(b);
    Touch(b);
    return b;
  }
  void Scribble(Buffer* b) {
    b->page_no = 0;
    b->dirty = false;
    b->announced = false;
    b->page.item_count = 99;
    b->page.left_child = -7;
    for (auto& it : b->page.items) it.data_ref = it.child = -7;
  }
  void Write(Buffer* b) {
    std::vector<uint8_t> bytes(PackedPageBytes(b->page.item_count, st_.key_len));
    PackPage(b->page, st_.key_len, bytes.data());
    uint8_t* at = &file_[Offset(b->page_no)];
    EXPECT_TRUE(b->announced || std::equal(bytes.begin(), bytes.end(), at))
        << "page " << b->page_no << " changed without Change()";
    std::copy(bytes.begin(), bytes.end(), at);
    b->dirty = false;
    b->announced = false;
  }

  IndexState& st_;
  std::vector<Buffer> buffers_;
  std::list<Buffer*> lru_;
  std::vector<uint8_t> file_;
};

// An index in memory, answering as the engine operations do.
class MemIndex : public IndexApi {
 public:
  // A page size below 62 (legal in a file whose PageBytes fit it) makes deep
  // trees out of few keys.
  MemIndex(int key_len, bool dups, int buffers = 8, int page_size = kPageSize) {
    st_.key_len = key_len;
    st_.page_size = int16_t(page_size);
    st_.page_bytes = ItemBytes(key_len) * page_size + 6;
    st_.allow_duplicates = dups ? 1 : 0;
    pages_ = std::make_unique<MemPages>(st_, buffers);
    tree_ = std::make_unique<BTree>(*pages_, st_);
  }

  int AddKey(const std::string& key, int32_t ref) override {
    int e = tree_->Insert(IsamKeyStr(key), ref);
    pages_->WriteAll();
    return e;
  }
  int DeleteKey(const std::string& key, int32_t ref) override {
    int e = tree_->Remove(IsamKeyStr(key), ref);
    pages_->WriteAll();
    return e;
  }
  int FindKey(const std::string& key, int32_t* ref) override {
    int e = tree_->Find(IsamKeyStr(key), ref);
    return e == BTree::kNoEntry ? err::kFindKeyNotFound : e;
  }
  int SearchKey(std::string* key, int32_t* ref) override {
    IsamKeyStr k(*key);
    int e = tree_->SearchAtOrAbove(&k, ref);
    *key = k.str();
    return e == BTree::kNoEntry ? err::kSearchKeyNotFound : e;
  }
  int NextKey(std::string* key, int32_t* ref) override {
    IsamKeyStr k(*key);
    int e = tree_->Next(&k, ref);
    *key = k.str();
    return e == BTree::kNoEntry ? err::kNextKeyNone : e;
  }
  void ClearKey() override { tree_->Clear(); }
  std::vector<std::string> Check() override { return pages_->Check(); }

  IndexState& state() { return st_; }
  MemPages& pages() { return *pages_; }
  Page Root() { return pages_->Read(st_.root_page); }
  std::vector<int> LeafCounts() {
    std::vector<int> counts;
    Page root = Root();
    for (int i = 0; i <= root.item_count; ++i) {
      counts.push_back(pages_->Read(root.child_at(i)).item_count);
    }
    return counts;
  }

 private:
  IndexState st_;
  std::unique_ptr<MemPages> pages_;
  std::unique_ptr<BTree> tree_;
};

std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%05d", i);
  return buf;
}

TEST(KeyOrderTest, FollowsUtf16NotBytes) {
  struct Case {
    const char* smaller;
    const char* larger;
  } cases[] = {
      {"\xC4", "\xC5"},  // Ä < Å
      {"\xC5", "\xD6"},  // Å < Ö
      {"Z", "a"},        // upper case before lower case
      {"\xFF", "\x80"},  // ÿ (U+00FF) before € (U+20AC), unlike the bytes
      {"\x9F", "\x80"},  // Ÿ (U+0178) before €
      {"\x8A", "\x9F"},  // Š (U+0160) before Ÿ (U+0178), unlike the bytes
      {"Ab", "Abc"},     // a prefix first
      {"", "A"},
  };
  for (const auto& c : cases) {
    EXPECT_LT(CompareKeys(c.smaller, c.larger), 0) << c.smaller << " / " << c.larger;
    EXPECT_GT(CompareKeys(c.larger, c.smaller), 0) << c.smaller << " / " << c.larger;
  }
  EXPECT_EQ(CompareKeys("\xC5sa", "\xC5sa"), 0);
  // DataRef decides between equal keys only where duplicates are allowed.
  EXPECT_LT(CompareEntries("A", 2, "A", 5, true), 0);
  EXPECT_EQ(CompareEntries("A", 2, "A", 5, false), 0);
  EXPECT_GT(CompareEntries("B", 2, "A", 5, true), 0);
}

TEST(PageLayoutTest, PacksByteForByteAndRefusesImpossiblePages) {
  const int key_len = 4;
  Page p;
  p.item_count = 2;
  p.left_child = 7;
  p.item(1) = Item{0x01020304, 9, IsamKeyStr("ab")};
  p.item(2) = Item{5, 10, IsamKeyStr("abcd")};
  std::vector<uint8_t> bytes(PackedPageBytes(2, key_len));
  ASSERT_EQ(bytes.size(), 6u + 2 * 13);
  PackPage(p, key_len, bytes.data());
  const std::vector<uint8_t> expect = {
      2, 0, 7, 0, 0,  0,                                // ItemCount, LeftChild
      4, 3, 2, 1, 9,  0, 0, 0, 2, 'a', 'b', 0,   0,     // item 1, zero padded
      5, 0, 0, 0, 10, 0, 0, 0, 4, 'a', 'b', 'c', 'd'};  // item 2
  EXPECT_EQ(bytes, expect);

  Page back;
  ASSERT_TRUE(UnpackPage(bytes.data(), key_len, kPageSize, &back));
  EXPECT_EQ(back.item_count, 2);
  EXPECT_EQ(back.left_child, 7);
  EXPECT_EQ(back.item(1).data_ref, 0x01020304);
  EXPECT_EQ(back.item(2).key.str(), "abcd");

  std::vector<uint8_t> bad = bytes;
  bad[6 + 8] = 5;  // key length above KeyLen
  EXPECT_FALSE(UnpackPage(bad.data(), key_len, kPageSize, &back));
  std::vector<uint8_t> big(PackedPageBytes(kPageSize, key_len) + 100, 0);
  big[0] = 63;  // more items than a page holds
  EXPECT_FALSE(UnpackPage(big.data(), key_len, kPageSize, &back));
}

TEST(BTreeTest, EmptyIndexAnswersNotFound) {
  MemIndex ix(10, false);
  int32_t ref = 1;
  std::string key = "A";
  EXPECT_EQ(ix.FindKey("A", &ref), err::kFindKeyNotFound);
  EXPECT_EQ(ix.SearchKey(&key, &ref), err::kSearchKeyNotFound);
  EXPECT_EQ(ix.NextKey(&key, &ref), err::kNextKeyNone);
  EXPECT_EQ(ix.DeleteKey("A", 1), err::kDeleteKeyNotFound);
}

TEST(BTreeTest, The63rdKeySplitsTheRootLeafInto31And31) {
  MemIndex ix(6, false);
  for (int i = 1; i <= 62; ++i) ASSERT_EQ(ix.AddKey(Key(i), i), 0);
  EXPECT_EQ(ix.Root().item_count, 62);
  EXPECT_EQ(ix.Root().left_child, 0);
  ASSERT_EQ(ix.AddKey(Key(63), 63), 0);
  Page root = ix.Root();
  ASSERT_EQ(root.item_count, 1);
  EXPECT_EQ(root.item(1).key.str(), Key(32));
  EXPECT_EQ(ix.LeafCounts(), (std::vector<int>{31, 31}));
  EXPECT_EQ(ix.state().page_count, 3);
  EXPECT_TRUE(ix.Check().empty());
}

TEST(BTreeTest, AFullLeafBalancesIntoItsSiblingBeforeSplitting) {
  MemIndex ix(6, false);
  // Two leaves of 31 and 31 under a root with one item (separator k00064),
  // keys with gaps so that the left leaf can be filled up.
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(ix.AddKey(Key(i * 2), i), 0);
  ASSERT_EQ(ix.LeafCounts(), (std::vector<int>{31, 31}));
  // Fill the left leaf to 62 with odd keys below the separator.
  for (int i = 0; i < 31; ++i) ASSERT_EQ(ix.AddKey(Key(2 * i + 1), 1000 + i), 0);
  ASSERT_EQ(ix.LeafCounts(), (std::vector<int>{62, 31}));
  // One more into the full left leaf: 62 + 1 + separator + 31 = 95 items,
  // the overflowing page keeps 47, its sibling gets 47, one goes up.
  ASSERT_EQ(ix.AddKey("k00000", 2000), 0);
  EXPECT_EQ(ix.LeafCounts(), (std::vector<int>{47, 47}));
  EXPECT_EQ(ix.state().page_count, 3);  // no page was allocated
  // The right leaf is the last child: it balances with its left sibling.
  ASSERT_EQ(ix.AddKey("k", 1), 0);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ix.AddKey(Key(200 + i), 1), 0);
  ASSERT_EQ(ix.LeafCounts(), (std::vector<int>{48, 62}));
  // T = 48 + 1 + 62 + 1 = 112: the overflowing right page keeps
  // ceil(111 / 2) = 56, the left one gets 55.
  ASSERT_EQ(ix.AddKey(Key(300), 1), 0);
  EXPECT_EQ(ix.LeafCounts(), (std::vector<int>{55, 56}));
  EXPECT_TRUE(ix.Check().empty());
}

TEST(BTreeTest, UnderflowBorrowsKThenMerges) {
  MemIndex ix(6, false);
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(ix.AddKey(Key(i * 2), i), 0);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(ix.AddKey(Key(200 + i), 1), 0);
  ASSERT_EQ(ix.LeafCounts(), (std::vector<int>{31, 40}));
  // The left leaf drops to 30; m = 40, k = (40 - 31 + 1) div 2 = 5.
  ASSERT_EQ(ix.DeleteKey(Key(2), 0), 0);
  EXPECT_EQ(ix.LeafCounts(), (std::vector<int>{35, 35}));
  // Down to 31 and 31, then one more: k = 0, the leaves merge into 62 and
  // the root, empty, gives way to the merged leaf.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(ix.DeleteKey(Key(4 + 2 * i), 0), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(ix.DeleteKey(Key(200 + i), 0), 0);
  ASSERT_EQ(ix.LeafCounts(), (std::vector<int>{31, 31}));
  int32_t old_root = ix.state().root_page;
  ASSERT_EQ(ix.DeleteKey(Key(208), 0), 0);
  EXPECT_EQ(ix.Root().item_count, 62);
  EXPECT_EQ(ix.Root().left_child, 0);
  // The right leaf and the old root are free, the root freed last.
  EXPECT_EQ(ix.state().free_count, 2);
  EXPECT_EQ(ix.state().free_head, old_root);
  EXPECT_TRUE(ix.Check().empty());
  // Freed pages are reused last freed first: the split takes the old root
  // for its new leaf, the new root gets the page freed before.
  ASSERT_EQ(ix.AddKey(Key(500), 1), 0);
  EXPECT_EQ(ix.Root().child_at(1), old_root);
  EXPECT_EQ(ix.state().free_count, 0);
  EXPECT_EQ(ix.state().page_count, 3);
  EXPECT_TRUE(ix.Check().empty());
}

TEST(BTreeTest, DeletingFromAnInnerPageTakesThePredecessor) {
  MemIndex ix(6, false);
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(ix.AddKey(Key(i), i), 0);
  ASSERT_EQ(ix.Root().item(1).key.str(), Key(32));
  ASSERT_EQ(ix.DeleteKey(Key(32), 0), 0);
  // The left leaf gave k00031 and fell to 30: it borrows nothing from a right
  // sibling of 31 (k = 0), so both leaves merge into one root leaf of 61 + 1.
  EXPECT_EQ(ix.Root().left_child, 0);
  EXPECT_EQ(ix.Root().item_count, 62);
  int32_t ref;
  EXPECT_EQ(ix.FindKey(Key(32), &ref), err::kFindKeyNotFound);
  EXPECT_EQ(ix.FindKey(Key(31), &ref), 0);
  EXPECT_EQ(ref, 31);
  EXPECT_TRUE(ix.Check().empty());
}

TEST(BTreeTest, CursorEdgeCases) {
  MemIndex ix(10, true);
  int32_t ref = 0;
  std::string key;
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(ix.AddKey(Key(i % 50), i), 0);
  // Duplicates: FindKey gives the smallest DataRef; an equal entry is refused.
  EXPECT_EQ(ix.FindKey(Key(7), &ref), 0);
  EXPECT_EQ(ref, 7);
  EXPECT_EQ(ix.AddKey(Key(7), 57), err::kAddKeyExists);
  EXPECT_EQ(ix.AddKey(Key(7), 1000), 0);
  // NextKey after a fresh ClearKey gives the smallest entry; after running
  // off the end it starts over.
  ix.ClearKey();
  ASSERT_EQ(ix.NextKey(&key, &ref), 0);
  EXPECT_EQ(key, Key(0));
  EXPECT_EQ(ref, 50);
  key = "\x80";
  EXPECT_EQ(ix.SearchKey(&key, &ref), err::kSearchKeyNotFound);
  EXPECT_EQ(ix.NextKey(&key, &ref), 0);
  EXPECT_EQ(key, Key(0));
  key = "";
  EXPECT_EQ(ix.SearchKey(&key, &ref), 0);
  EXPECT_EQ(key, Key(0));
  // A DeleteKey of the entry the cursor stands on: NextKey with the old key
  // and DataRef continues after it.
  key = Key(20);
  ASSERT_EQ(ix.SearchKey(&key, &ref), 0);
  ASSERT_EQ(ref, 20);
  ASSERT_EQ(ix.DeleteKey(Key(20), 20), 0);
  ASSERT_EQ(ix.AddKey(Key(19), 5000), 0);
  ASSERT_EQ(ix.NextKey(&key, &ref), 0);
  EXPECT_EQ(key, Key(20));
  EXPECT_EQ(ref, 70);
  EXPECT_TRUE(ix.Check().empty());
}

TEST(BTreeTest, UniqueIndexEdgeCases) {
  MemIndex ix(5, false);
  ASSERT_EQ(ix.AddKey("abc", 4), 0);
  EXPECT_EQ(ix.AddKey("abc", 5), err::kAddKeyExists);
  EXPECT_EQ(ix.AddKey("abcdef", 5), err::kKeyTooLong);
  EXPECT_EQ(ix.state().entry_count, 1);
  EXPECT_EQ(ix.DeleteKey("abc", 999), 0);
  EXPECT_EQ(ix.state().root_page, 0);
  EXPECT_TRUE(ix.Check().empty());

  // A failed FindKey below every key leaves the cursor before the first
  // entry, so NextKey after an AddKey starts from the smallest entry, not
  // after the key searched for.
  ASSERT_EQ(ix.AddKey("d", 1), 0);
  int32_t ref;
  EXPECT_EQ(ix.FindKey("c", &ref), err::kFindKeyNotFound);
  ASSERT_EQ(ix.AddKey("b", 2), 0);
  std::string key = "c";
  ref = 0;
  ASSERT_EQ(ix.NextKey(&key, &ref), 0);
  EXPECT_EQ(key, "b");
}

// Unique or duplicates, page buffers, page size.
class BTreeModelTest : public ::testing::TestWithParam<std::tuple<bool, int, int>> {};

TEST_P(BTreeModelTest, RandomCallsMatchTheModel) {
  auto [dups, buffers, page_size] = GetParam();
  MemIndex ix(30, dups, buffers, page_size);
  IndexModel model(dups, 30);
  RunModel(ix, model, 6000, uint32_t(page_size * 2 + dups), 10);
  if (page_size < 10) {
    EXPECT_GE(ix.state().page_count, 100);  // the tree grew deep
  }
}

INSTANTIATE_TEST_SUITE_P(UniqueAndDuplicates, BTreeModelTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(8, 200),
                                            ::testing::Values(kPageSize, 4, 5)));

TEST(IntegrityTest, ReportsDamageWithoutStopping) {
  MemIndex ix(6, false);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(ix.AddKey(Key(i), i), 0);
  ASSERT_TRUE(ix.Check().empty());
  // A wrong EntryCount, a free chain into the tree.
  ix.state().entry_count = 99;
  ix.state().free_head = ix.state().root_page;
  ix.state().free_count = 1;
  auto problems = ix.Check();
  ASSERT_GE(problems.size(), 2u);
  bool both = false, count = false;
  for (const auto& p : problems) {
    if (p.find("både i trädet och fri") != std::string::npos) both = true;
    if (p.find("EntryCount") != std::string::npos) count = true;
  }
  EXPECT_TRUE(both);
  EXPECT_TRUE(count);
}

}  // namespace
}  // namespace kv::engine
