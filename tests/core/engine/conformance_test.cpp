// A byte-level review of the engine against its file formats and its write
// order: each test here shows a fault that the review found (and that is now
// mended), on small hand-made files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/engine_fixture.h"
#include "core/engine/fileblock.h"
#include "core/engine/index_file.h"
#include "core/engine/integrity.h"
#include "core/engine/journal.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "support/fault_env.h"

namespace kv::engine {
namespace {

using platform::LoadLeI32;
using platform::StoreLeI16;
using platform::StoreLeI32;

bool EndsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Watches the write-ahead order: remembers whether the journal holds bytes
// written since its last flush, and counts the writes into watched byte
// ranges of the index file made while it does. Flushes return at once.
class WalEnv : public platform::EnvWrapper {
 public:
  WalEnv() : EnvWrapper(platform::Env::Default()) {}

  struct Range {
    int64_t from, to;
  };
  std::vector<Range> watched;
  int early_writes = 0;

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    std::unique_ptr<platform::File> f;
    uint32_t e = target()->OpenFile(path, mode, &f);
    if (e == 0) *result = std::make_unique<WalFile>(this, std::move(f));
    return e;
  }

 private:
  class WalFile : public platform::File {
   public:
    WalFile(WalEnv* env, std::unique_ptr<platform::File> f)
        : env_(env),
          f_(std::move(f)),
          journal_(EndsWith(f_->path(), ".DIA")),
          index_(EndsWith(f_->path(), ".IX")) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      if (journal_) env_->journal_dirty_ = true;
      if (index_ && env_->journal_dirty_) {
        for (const Range& r : env_->watched) {
          if (int64_t(o) < r.to && int64_t(o + n) > r.from) ++env_->early_writes;
        }
      }
      return f_->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override {
      if (journal_) env_->journal_dirty_ = true;
      return f_->Truncate(l);
    }
    uint32_t Length(uint64_t* l) override { return f_->Length(l); }
    uint32_t Flush() override {
      if (journal_) env_->journal_dirty_ = false;
      return 0;
    }
    uint32_t Close() override { return f_->Close(); }
    const std::string& path() const override { return f_->path(); }

   private:
    WalEnv* env_;
    std::unique_ptr<platform::File> f_;
    bool journal_;
    bool index_;
  };

  bool journal_dirty_ = false;
};

class ConformanceTest : public test::EngineTest {
 protected:
  void TearDown() override {
    if (fb_ && IsOpenFileBlock(fb_)) CloseFileBlock(fb_);
    test::EngineTest::TearDown();
  }

  // A fileblock "T" of 40-byte records and one unique index of KeyLen 8
  // whose pages hold `page_size` items (a small PageSize, as a file written
  // elsewhere may hold, makes deep trees out of few keys).
  void MakeSmallPages(int page_size) {
    KeySpecTable specs{};
    specs[0] = {8, 0};
    MakeFileBlock(Path("T"), 40, 1, specs);
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    auto ix = ReadFileBytes(Path("T.IX"));
    const int32_t page_bytes = (8 + 9) * page_size + 6;
    ix.resize(size_t(page_bytes));
    StoreLeI32(ix.data() + 12, page_bytes);
    StoreLeI16(ix.data() + 26, int16_t(page_size));
    WriteFileBytes(Path("T.IX"), ix);
  }

  void Open() {
    OpenFileBlock(fb_, Path("T"));
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
  }

  static std::string Key(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%05d", i);
    return buf;
  }

  FileBlock* fb_ = nullptr;
};

// A page taken from the free chain still holds the chain's next link in its
// first 4 bytes; only the journal's header image (its restore link) can give
// it back. With few page buffers a long cascade of splits pushes the new page
// out of the pool before the operation ends: it must not reach the index file
// before the journal holding that image has been flushed.
TEST_F(ConformanceTest, AReusedPageIsWrittenOnlyAfterItsRestoreLinkIsFlushed) {
  ExitIsam();
  ASSERT_EQ(InitIsam(0, 8), 8);
  const int page_size = 4;
  MakeSmallPages(page_size);
  WalEnv wal;
  platform::SetCurrentEnv(&wal);
  Open();
  std::mt19937 rng(7);
  std::vector<int> keys(1500);
  for (int i = 0; i < int(keys.size()); ++i) keys[size_t(i)] = i * 2;
  std::shuffle(keys.begin(), keys.end(), rng);
  const IndexState& st = fb_->keys[0];
  const int64_t page_bytes = st.page_bytes;
  int reused = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Every third key out again, so that the free chain keeps pages.
    wal.watched.clear();
    if (i % 3 == 2) {
      DeleteKey(fb_, 1, 0, IsamKeyStr(Key(keys[i - 1])));
      ASSERT_TRUE(IsamSucceeded()) << IsamError();
    }
    for (int32_t p = st.free_head; p > 0;) {
      wal.watched.push_back({p * page_bytes, p * page_bytes + 4});
      auto ix = ReadFileBytes(Path("T.IX"));
      p = LoadLeI32(ix.data() + p * page_bytes);
    }
    int32_t free_before = st.free_count;
    AddKey(fb_, 1, int32_t(i + 1), IsamKeyStr(Key(keys[i])));
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    if (st.free_count < free_before) ++reused;
  }
  EXPECT_GT(reused, 0);
  EXPECT_EQ(wal.early_writes, 0);
  auto problems = CheckFileBlock(*fb_);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// A call that fails and is repaired from the journal leaves the indexes as
// they were, so the reading position of every index goes on where it was:
// NextKey, given the key and DataRef it returned last, returns the next
// entry, not the first one again.
TEST_F(ConformanceTest, ARepairedCallKeepsEveryReadingPosition) {
  struct Case {
    const char* what;
    int repaired;
  } cases[] = {
      {"AddRec", err::kAddRecRepaired},
      {"DeleteRec", err::kDeleteRecRepaired},
      {"AddKey", err::kAddKeyRepaired},
      {"DeleteKey of the entry read last", err::kDeleteKeyRepaired},
  };
  WalEnv no_sync;
  test::FaultEnv faults(&no_sync);
  platform::SetCurrentEnv(&faults);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeySpecTable specs{};
    specs[0] = {8, 0};
    MakeFileBlock(Path("T"), 40, 1, specs);
    Open();
    std::vector<uint8_t> rec(40, 0);
    for (const char* k : {"a", "b", "c", "d"}) {
      int32_t nr = 0;
      AddRec(fb_, nr, rec.data());
      AddKey(fb_, 1, nr, IsamKeyStr(k));
      ASSERT_TRUE(IsamSucceeded()) << IsamError();
    }
    IsamKeyStr key;
    int32_t ref = 0;
    ClearKey(fb_, 1);
    NextKey(fb_, 1, ref, key);
    NextKey(fb_, 1, ref, key);
    ASSERT_EQ(key.str(), "b");

    faults.FailNth(test::IoKind::kWrite, faults.count(test::IoKind::kWrite) + 1,
                   platform::winerr::kWriteFault);
    int32_t nr = 0;
    switch (c.repaired) {
      case err::kAddRecRepaired:
        AddRec(fb_, nr, rec.data());
        break;
      case err::kDeleteRecRepaired:
        DeleteRec(fb_, 1);
        break;
      case err::kAddKeyRepaired:
        AddKey(fb_, 1, 9, IsamKeyStr("bb"));
        break;
      default:
        DeleteKey(fb_, 1, ref, key);
        break;
    }
    faults.ClearFaults();
    EXPECT_ISAM_ERROR(c.repaired);

    NextKey(fb_, 1, ref, key);
    EXPECT_ISAM_OK();
    EXPECT_EQ(key.str(), "c");
    CloseFileBlock(fb_);
  }
}

// A journal image whose restore link or page lies past the end of its file
// (a damaged journal, or a damaged header beside it) fails the replay: the
// replay never writes outside the files, which keep their length.
TEST_F(ConformanceTest, AReplayNeverWritesPastTheEndOfAFile) {
  KeySpecTable specs{};
  specs[0] = {8, 0};
  const int64_t row = PageBytesFor(8);
  struct Case {
    const char* what;
    int section;            // 0: data header image, 1: index 1, -1: page image
    int32_t count, target;  // RecordCount or PageCount, and the record or page
  } cases[] = {
      {"data image, restore link into record 90000", 0, 100000, 90000},
      {"key header image, restore link into page 4000", 1, 5000, 4000},
      {"page image of page 4000, PageCount 5000 on disk", -1, 5000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFileBlock(Path("T"), 40, 1, specs);
    Open();
    std::vector<uint8_t> rec(40, 0);
    int32_t nr = 0;
    AddRec(fb_, nr, rec.data());
    AddKey(fb_, 1, nr, IsamKeyStr("a"));
    CloseFileBlock(fb_);
    ASSERT_TRUE(IsamSucceeded());

    std::vector<uint8_t> image(1, 0);  // the filler byte
    auto u16 = [&](int v) {
      image.push_back(uint8_t(v));
      image.push_back(uint8_t(v >> 8));
    };
    auto i32 = [&](int32_t v) {
      for (int i = 0; i < 4; ++i) image.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    uint8_t header[kKeyHeaderSize] = {};
    if (c.section == 0) {
      EncodeDataHeader({c.target, 1, c.count, 40, 1}, header);
    } else {
      IndexState s;
      s.free_head = c.target;
      s.free_count = 1;
      s.page_count = c.count;
      s.page_bytes = int32_t(row);
      s.root_page = 1;
      s.entry_count = 1;
      EncodeKeyHeader(s, header);
    }
    if (c.section >= 0) {
      u16(kHeaderImageCode);
      u16(c.section);
      image.insert(image.end(), header, header + kKeyHeaderSize);
      i32(-1);
    } else {
      auto ix = ReadFileBytes(Path("T.IX"));
      StoreLeI32(ix.data() + 8, c.count);
      WriteFileBytes(Path("T.IX"), ix);
      u16(1);
      u16(1);
      u16(0);
      image.insert(image.end(), 8 + 9, 0);
      i32(c.target);
      i32(0);
    }
    WriteFileBytes(Path("T.DIA"), image);
    const size_t dat = ReadFileBytes(Path("T.DAT")).size();
    const size_t ix = ReadFileBytes(Path("T.IX")).size();

    OpenFileBlock(fb_, Path("T"));
    EXPECT_ISAM_ERROR(err::kReplayFailed);
    EXPECT_EQ(ReadFileBytes(Path("T.DAT")).size(), dat);
    EXPECT_EQ(ReadFileBytes(Path("T.IX")).size(), ix);
    EXPECT_EQ(ReadFileBytes(Path("T.DIA")).size(), image.size());
  }
}

// An index whose KeyHeader holds a negative PageCount names no page of the
// file; it is refused at open like a negative RecordCount. (Opened, its
// first AddKey took page number 0, wrote row 0 over every KeyHeader and
// reported success.)
TEST_F(ConformanceTest, ANegativePageCountIsRefusedAtOpen) {
  KeySpecTable specs{};
  specs[0] = {8, 0};
  MakeFileBlock(Path("T"), 40, 1, specs);
  auto ix = ReadFileBytes(Path("T.IX"));
  StoreLeI32(ix.data() + 8, -1);
  WriteFileBytes(Path("T.IX"), ix);
  OpenFileBlock(fb_, Path("T"));
  if (fb_) AddKey(fb_, 1, 1, IsamKeyStr("a"));
  EXPECT_EQ(fb_, nullptr);
  EXPECT_ISAM_ERROR(err::kShortRead);
  EXPECT_EQ(ReadFileBytes(Path("T.IX")), ix);
}

}  // namespace
}  // namespace kv::engine
