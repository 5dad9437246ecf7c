// The journal: replay of hand-built journals at OpenFileBlock, images of
// header and pages, cut-off and damaged journals, and appends.
#include "core/engine/journal.h"
#include "core/engine/engine_fixture.h"
#include "core/engine/index_file.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using platform::LoadLe16;
using platform::LoadLeI32;
using platform::StoreLe16;
using platform::StoreLeI32;

// A journal file built byte by byte.
struct JournalBuilder {
  std::vector<uint8_t> bytes{0x5A};  // the filler byte

  void U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  void DataHeaderImage(DataHeader h, int32_t link) {
    U16(1000);
    U16(0);
    uint8_t raw[kKeyHeaderSize] = {};
    EncodeDataHeader(h, raw);
    bytes.insert(bytes.end(), raw, raw + kKeyHeaderSize);
    I32(link);
  }
  void KeyHeaderImage(int index, const IndexState& s, int32_t link) {
    U16(1000);
    U16(uint16_t(index));
    uint8_t raw[kKeyHeaderSize];
    EncodeKeyHeader(s, raw);
    bytes.insert(bytes.end(), raw, raw + kKeyHeaderSize);
    I32(link);
  }
  void PageImage(int index, int32_t page, int32_t left, const std::vector<uint8_t>& items,
                 int count) {
    U16(uint16_t(count));
    U16(uint16_t(index));
    U16(0xEEEE);  // not read
    bytes.insert(bytes.end(), items.begin(), items.end());
    I32(page);
    I32(left);
  }
};

class JournalTest : public test::EngineTest {
 protected:
  // "Kund": records of 40 bytes, numbered contents; `count` of them.
  void MakeData(int count, int16_t keys = 0, KeySpecTable specs = {}) {
    MakeFileBlock(Path("Kund"), 40, keys, specs);
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path("Kund"));
    ASSERT_NE(fb, nullptr);
    for (int i = 1; i <= count; ++i) {
      std::vector<uint8_t> r(40, uint8_t(i));
      StoreLeI32(r.data(), 0);
      int32_t nr = 0;
      AddRec(fb, nr, r.data());
    }
    CloseFileBlock(fb);
    EXPECT_ISAM_OK();
  }

  FileBlock* Open(OpenOptions options = {}) {
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path("Kund"), options);
    return fb;
  }
  void WriteJournal(const JournalBuilder& j) { WriteFileBytes(Path("Kund.DIA"), j.bytes); }
};

TEST_F(JournalTest, OpenReplaysAHeaderImageWithItsRestoreLink) {
  MakeData(3);
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  // Before the interrupted operation, record 2 was the only deleted one.
  JournalBuilder j;
  DataHeader before{2, 1, 3, 40, 0};
  j.DataHeaderImage(before, -1);
  WriteJournal(j);

  FileBlock* fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError();
  EXPECT_EQ(fb->header.free_head, 2);
  EXPECT_EQ(UsedRecs(fb), 2);
  auto now = ReadFileBytes(Path("Kund.DAT"));
  EXPECT_EQ(LoadLeI32(now.data()), 2);
  EXPECT_EQ(LoadLeI32(now.data() + 4), 1);
  EXPECT_EQ(LoadLeI32(now.data() + 80), -1);  // the restored link
  // Nothing else changed.
  StoreLeI32(dat.data(), 2);
  StoreLeI32(dat.data() + 4, 1);
  StoreLeI32(dat.data() + 80, -1);
  EXPECT_EQ(now, dat);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")), std::vector<uint8_t>{0});
  // The restored chain works: the next add takes record 2.
  int32_t nr = 0;
  AddRec(fb, nr, std::vector<uint8_t>(40, 0).data());
  EXPECT_EQ(nr, 2);
  CloseFileBlock(fb);
}

TEST_F(JournalTest, ImagesAreReplayedInOrderUpToACutOffRecord) {
  MakeData(4);
  JournalBuilder j;
  j.DataHeaderImage({-1, 0, 2, 40, 0}, -2);
  j.DataHeaderImage({-1, 0, 3, 40, 0}, -2);  // replayed after the first: wins
  JournalBuilder cut;
  cut.DataHeaderImage({-1, 0, 1, 40, 0}, -2);
  j.bytes.insert(j.bytes.end(), cut.bytes.begin() + 1, cut.bytes.begin() + 1 + 30);
  WriteJournal(j);
  FileBlock* fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError();
  EXPECT_EQ(FileLen(fb), 4);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
  CloseFileBlock(fb);

  // A cut-off code, and the end mark, end the replay the same way.
  for (bool end_mark : {false, true}) {
    JournalBuilder k;
    k.DataHeaderImage({-1, 0, 2, 40, 0}, -2);
    if (end_mark) {
      k.U16(2000);
      k.DataHeaderImage({-1, 0, 1, 40, 0}, -2);  // after the end mark: not read
    } else {
      k.bytes.push_back(0xE8);  // half a code
    }
    WriteJournal(k);
    fb = Open();
    ASSERT_NE(fb, nullptr) << IsamError();
    EXPECT_EQ(FileLen(fb), 3);
    EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
    CloseFileBlock(fb);
  }
}

TEST_F(JournalTest, DamagedJournalFailsTheOpenAndIsKept) {
  MakeData(3);
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  struct Case {
    const char* what;
    JournalBuilder journal;
  } cases[4];
  cases[0].what = "unknown code";
  cases[0].journal.U16(999);
  cases[0].journal.I32(0);
  cases[1].what = "other RecordLength";
  cases[1].journal.DataHeaderImage({-1, 0, 3, 41, 0}, -2);
  cases[2].what = "restore link into a record that is not there";
  cases[2].journal.DataHeaderImage({5, 1, 3, 40, 0}, -1);
  cases[3].what = "page image without an index";
  cases[3].journal.PageImage(1, 1, 0, std::vector<uint8_t>(14, 0), 1);
  for (const Case& c : cases) {
    WriteJournal(c.journal);
    EXPECT_EQ(Open(), nullptr) << c.what;
    EXPECT_ISAM_ERROR(err::kReplayFailed);
    auto kept = ReadFileBytes(Path("Kund.DIA"));
    kept[0] = c.journal.bytes[0];  // the replay rewrites the filler byte only
    EXPECT_EQ(kept, c.journal.bytes) << c.what;
    EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat) << c.what;
  }
}

// An index with KeyLen 5 (items of 14 bytes) and two rows of pages.
class PageReplayTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    KeySpecTable specs{};
    specs[0] = {5, 0};
    specs[1] = {2, 1};
    MakeData(2, 2, specs);
    auto ix = ReadFileBytes(Path("Kund.IX"));
    row_ = ix.size();
    ix.resize(3 * row_, 0xCC);     // rows 1 and 2, filled with a marker
    StoreLeI32(ix.data() + 8, 2);  // PageCount of index 1
    WriteFileBytes(Path("Kund.IX"), ix);
  }
  size_t row_ = 0;
};

TEST_F(PageReplayTest, PageImageIsWrittenToItsPlace) {
  std::vector<uint8_t> items(2 * 14);
  for (size_t i = 0; i < items.size(); ++i) items[i] = uint8_t(i + 1);
  JournalBuilder j;
  j.PageImage(1, 2, 7, items, 2);
  WriteJournal(j);
  FileBlock* fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError();
  CloseFileBlock(fb);

  auto ix = ReadFileBytes(Path("Kund.IX"));
  ASSERT_EQ(ix.size(), 3 * row_);
  const uint8_t* page = ix.data() + 2 * row_;
  EXPECT_EQ(LoadLe16(page), 2);
  EXPECT_EQ(LoadLeI32(page + 2), 7);
  EXPECT_TRUE(std::equal(items.begin(), items.end(), page + 6));
  // Only ItemCount, LeftChild and the items were written.
  EXPECT_EQ(page[6 + items.size()], 0xCC);
  EXPECT_EQ(ix[1 * row_], 0xCC);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
}

TEST_F(PageReplayTest, KeyHeaderImageRestoresHeaderAndFreeLink) {
  IndexState before;
  before.free_head = 1;
  before.free_count = 1;
  before.page_count = 2;
  before.page_bytes = PageBytesFor(5);
  before.root_page = 2;
  before.entry_count = 9;
  before.page_size = 62;
  JournalBuilder j;
  j.KeyHeaderImage(1, before, -1);
  WriteJournal(j);
  FileBlock* fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError();
  EXPECT_EQ(fb->keys[0].root_page, 2);
  EXPECT_EQ(fb->keys[0].entry_count, 9);
  EXPECT_EQ(fb->keys[0].free_head, 1);
  EXPECT_FALSE(fb->keys[0].header_dirty);
  CloseFileBlock(fb);

  auto ix = ReadFileBytes(Path("Kund.IX"));
  uint8_t expected[kKeyHeaderSize];
  EncodeKeyHeader(before, expected);
  EXPECT_TRUE(std::equal(expected, expected + kKeyHeaderSize, ix.begin()));
  EXPECT_EQ(LoadLeI32(ix.data() + row_), -1);  // page 1's link
  EXPECT_EQ(ix[row_ + 4], 0xCC);
}

TEST_F(PageReplayTest, DamagedPageImagesFailTheReplay) {
  struct Case {
    const char* what;
    int index;
    int32_t page;
    int count;
  } cases[] = {
      {"index 0", 0, 1, 1},
      {"index 3", 3, 1, 1},
      {"page 0", 1, 0, 1},
      {"page beyond the rows", 1, 3, 1},
  };
  for (const Case& c : cases) {
    JournalBuilder j;
    j.PageImage(c.index, c.page, 0, std::vector<uint8_t>(size_t(c.count * 14), 1), c.count);
    WriteJournal(j);
    EXPECT_EQ(Open(), nullptr) << c.what;
    EXPECT_ISAM_ERROR(err::kReplayFailed);
  }
}

TEST_F(JournalTest, ReadOnlyOpenReportsAJournalThatNeedsReplay) {
  MakeData(3);
  auto dat = ReadFileBytes(Path("Kund.DAT"));
  JournalBuilder j;
  j.DataHeaderImage({-1, 0, 1, 40, 0}, -2);
  WriteJournal(j);
  OpenOptions ro;
  ro.read_only = true;
  FileBlock* fb = Open(ro);
  ASSERT_NE(fb, nullptr) << IsamError();
  EXPECT_TRUE(fb->needs_repair);
  EXPECT_EQ(FileLen(fb), 4);
  CloseFileBlock(fb);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")), j.bytes);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DAT")), dat);

  fb = Open();  // the next ordinary open repairs
  ASSERT_NE(fb, nullptr) << IsamError();
  EXPECT_EQ(FileLen(fb), 2);
  CloseFileBlock(fb);
  fb = Open(ro);
  EXPECT_FALSE(fb->needs_repair);
  CloseFileBlock(fb);
}

TEST_F(JournalTest, AppendsImagesInTheirFormat) {
  KeySpecTable specs{};
  specs[0] = {3, 0};
  MakeData(1, 1, specs);
  FileBlock* fb = Open();
  ASSERT_NE(fb, nullptr);
  DataHeader h{-1, 0, 1, 40, 1};
  ASSERT_TRUE(JournalAppendDataHeader(*fb, h, -2));
  std::vector<uint8_t> items(2 * 12, 0x41);
  ASSERT_TRUE(JournalAppendPage(*fb, 1, 4, 2, 3, items.data()));
  ASSERT_TRUE(JournalAppendKeyHeader(*fb, 1, fb->keys[0], 6));
  ASSERT_TRUE(JournalFlush(*fb));

  JournalBuilder want;
  want.bytes[0] = 0;
  want.DataHeaderImage(h, -2);
  want.PageImage(1, 4, 3, items, 2);
  want.bytes[want.bytes.size() - 8 - items.size() - 2] = 0;  // the unread field is written as 0
  want.bytes[want.bytes.size() - 8 - items.size() - 1] = 0;
  want.KeyHeaderImage(1, fb->keys[0], 6);
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")), want.bytes);
  EXPECT_EQ(want.bytes.size(), 1u + 36u + (2u * 12u + 14u) + 36u);

  ASSERT_TRUE(JournalEmpty(*fb));
  EXPECT_EQ(ReadFileBytes(Path("Kund.DIA")).size(), 1u);
  CloseFileBlock(fb);
}

}  // namespace
}  // namespace kv::engine
