// The integrity check on damaged files, the index operations on damaged pages
// (an error number, never a crash), and `kvx check` with its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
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
using platform::StoreLe16;
using platform::StoreLeI32;

// Offsets in the files of the fixture's fileblock "T": records of 64 bytes,
// index 1 with KeyLen 8 (slot of 1060 bytes), index 2 with KeyLen 30.
constexpr size_t kSlot1 = 62 * 8 + 564;
constexpr size_t kRow = kSlot1 + 62 * 30 + 564;
constexpr size_t kItem2 = 30 + 9;

class IntegrityFileTest : public BTreeFileTest {
 protected:
  // 100 records, each with its key in index 1 ("r001".."r100") and index 2;
  // records 10 and 20 deleted. Index 2 has two leaves and a root (page 3).
  void Build() {
    Make();
    uint8_t rec[64] = {};
    for (int i = 1; i <= 100; ++i) {
      int32_t n = 0;
      AddRec(fb_, n, rec);
      ASSERT_TRUE(IsamSucceeded());
      char key[8];
      std::snprintf(key, sizeof key, "r%03d", i);
      AddKey(fb_, 1, n, IsamKeyStr(key));
      AddKey(fb_, 2, n, IsamKeyStr(Key(i)));
      ASSERT_TRUE(IsamSucceeded());
    }
    // Two records deleted with their keys, as the program deletes them.
    for (int i : {10, 20}) {
      DeleteRec(fb_, i);
      char key[8];
      std::snprintf(key, sizeof key, "r%03d", i);
      DeleteKey(fb_, 1, i, IsamKeyStr(key));
      DeleteKey(fb_, 2, i, IsamKeyStr(Key(i)));
    }
    ASSERT_TRUE(IsamSucceeded());
    ExpectSound();
    Close();
  }
  void Patch(const std::string& file, const std::function<void(std::vector<uint8_t>&)>& edit) {
    auto bytes = ReadFileBytes(Path(file));
    edit(bytes);
    WriteFileBytes(Path(file), bytes);
  }
  std::vector<std::string> CheckReadOnly() {
    OpenOptions ro;
    ro.read_only = true;
    OpenFileBlock(fb_, Path("T"), ro);
    EXPECT_TRUE(IsamSucceeded()) << IsamError();
    if (!fb_) return {"not open"};
    auto problems = CheckFileBlock(*fb_);
    CloseFileBlock(fb_);
    return problems;
  }
  // Page p of index 2 in the index file.
  static uint8_t* Page2(std::vector<uint8_t>& ix, int p) { return &ix[p * kRow + kSlot1]; }
};

TEST_F(IntegrityFileTest, EachKindOfDamageIsReported) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* expect;
  } cases[] = {
      {"record chain in a circle", "T.DAT", [](auto& b) { StoreLeI32(&b[20 * 64], 20); },
       "går i ring"},
      {"record chain link past the end", "T.DAT", [](auto& b) { StoreLeI32(&b[20 * 64], 500); },
       "utanför 1..100"},
      {"FreeCount of records", "T.DAT", [](auto& b) { StoreLeI32(&b[4], 3); }, "FreeCount är 3"},
      {"keys out of order", "T.IX", [](auto& b) { Page2(b, 1)[6 + 9 + 5] = '9'; }, "fel ordning"},
      {"equal keys in a unique index", "T.IX",
       [](auto& b) {
         uint8_t* p = Page2(b, 1);
         std::copy(p + 6 + 9, p + 6 + 9 + 7, p + 6 + kItem2 + 9);
       },
       "två gånger i ett unikt index"},
      {"EntryCount", "T.IX", [](auto& b) { StoreLeI32(&b[kSlot1 + 22], 99); }, "EntryCount är 99"},
      {"a page below half full", "T.IX", [](auto& b) { StoreLe16(Page2(b, 1), 5); }, "minst 31"},
      {"an item count no page holds", "T.IX", [](auto& b) { StoreLe16(Page2(b, 1), 200); },
       "ItemCount 200"},
      {"a child that is the page itself", "T.IX", [](auto& b) { StoreLeI32(Page2(b, 3) + 2, 3); },
       "nås två gånger"},
      {"free chain of pages out of range", "T.IX",
       [](auto& b) {
         StoreLeI32(&b[kSlot1], 7);
         StoreLeI32(&b[kSlot1 + 4], 1);
       },
       "länken 7 utanför"},
      {"a page neither used nor free", "T.IX",
       [](auto& b) {
         StoreLeI32(&b[0 + 8], 4);  // index 1 gets a fourth page row
         b.resize(b.size() + kRow, 0);
         StoreLeI32(&b[kSlot1 + 8], 4);
       },
       "sida 4 används inte och är inte fri"},
      {"journal holding images", "T.DIA",
       [](auto& b) {
         b.resize(1 + 36, 0);
         StoreLe16(&b[1], 1000);
       },
       "reparation behövs"},
  };
  Build();
  auto sound = std::vector<std::vector<uint8_t>>{ReadFileBytes(Path("T.DAT")), IndexBytes(),
                                                 ReadFileBytes(Path("T.DIA"))};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(Path("T.DAT"), sound[0]);
    WriteFileBytes(Path("T.IX"), sound[1]);
    WriteFileBytes(Path("T.DIA"), sound[2]);
    Patch(c.file, c.edit);
    auto problems = CheckReadOnly();
    bool found = false;
    for (const auto& p : problems) found = found || p.find(c.expect) != std::string::npos;
    EXPECT_TRUE(found) << (problems.empty() ? "no problem reported" : problems.front());
  }
}

TEST_F(IntegrityFileTest, OperationsOnDamagedPagesFailWithoutHarm) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
  } cases[] = {
      {"item count 200", [](auto& b) { StoreLe16(Page2(b, 1), 200); }},
      {"key length above KeyLen", [](auto& b) { Page2(b, 1)[6 + 8] = 31; }},
      {"child past PageCount", [](auto& b) { StoreLeI32(Page2(b, 3) + 2, 9); }},
      {"child that is the root", [](auto& b) { StoreLeI32(Page2(b, 3) + 2, 3); }},
      {"negative child", [](auto& b) { StoreLeI32(Page2(b, 3) + 2, -5); }},
  };
  Build();
  auto sound = IndexBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(Path("T.IX"), sound);
    Patch("T.IX", c.edit);
    Open();
    int32_t ref = 0;
    FindKey(fb_, 2, ref, IsamKeyStr(Key(1)));
    EXPECT_ISAM_ERROR(err::kFreeChain);
    ClearKey(fb_, 2);
    IsamKeyStr key;
    NextKey(fb_, 2, ref, key);
    EXPECT_ISAM_ERROR(err::kFreeChain);
    AddKey(fb_, 2, 500, IsamKeyStr(Key(0)));
    EXPECT_ISAM_ERROR(err::kFreeChain);
    DeleteKey(fb_, 2, 1, IsamKeyStr(Key(1)));
    EXPECT_ISAM_ERROR(err::kFreeChain);
    // The other index still works, and the journal is empty again.
    FindKey(fb_, 1, ref, IsamKeyStr("r050"));
    EXPECT_ISAM_OK();
    EXPECT_EQ(ReadFileBytes(Path("T.DIA")).size(), 1u);
    Close();
  }
}

class KvxCheckTest : public IntegrityFileTest {
 protected:
  int Kvx(const std::string& args) {
    std::string cmd = std::string(KVX_PATH) + " check " + args + " > " + Path("out.txt") + " 2>&1";
    int status = std::system(cmd.c_str());
    auto out = ReadFileBytes(Path("out.txt"));
    output_.assign(out.begin(), out.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output_;
};

TEST_F(KvxCheckTest, ExitStatusTellsSoundDamagedAndUnopened) {
  Build();
  EXPECT_EQ(Kvx(Path("T")), 0) << output_;
  EXPECT_NE(output_.find("1 filblock kontrollerade, 0 problem"), std::string::npos) << output_;
  EXPECT_EQ(Kvx(dir_), 0) << output_;  // the folder: every fileblock in it

  Patch("T.IX", [](auto& b) { StoreLeI32(&b[kSlot1 + 22], 99); });
  EXPECT_EQ(Kvx(dir_), 1) << output_;
  EXPECT_NE(output_.find("T: index 2: EntryCount"), std::string::npos) << output_;

  EXPECT_EQ(Kvx(Path("nothing")), 2) << output_;
  EXPECT_EQ(Kvx(Path("T") + " " + Path("nothing")), 2) << output_;
}

TEST_F(KvxCheckTest, JournalIsReportedThenReplayedWithRepair) {
  Build();
  // An AddKey whose writes fail for good leaves its images in the journal.
  test::FaultEnv faults(&no_sync_);
  platform::SetCurrentEnv(&faults);
  Open();
  faults.ResetCounts();
  faults.FailNth(test::IoKind::kFlush, 1, platform::winerr::kGenFailure, true);
  faults.FailNth(test::IoKind::kWrite, 3, platform::winerr::kGenFailure, true);
  AddKey(fb_, 2, 7, IsamKeyStr("k00000"));
  EXPECT_ISAM_ERROR(err::kReplayFailed);
  faults.ClearFaults();
  CloseFileBlock(fb_);
  platform::SetCurrentEnv(&no_sync_);
  ASSERT_GT(ReadFileBytes(Path("T.DIA")).size(), 1u);

  EXPECT_EQ(Kvx(Path("T")), 1) << output_;
  EXPECT_NE(output_.find("reparation behövs"), std::string::npos) << output_;
  EXPECT_GT(ReadFileBytes(Path("T.DIA")).size(), 1u);  // a check alone writes nothing
  EXPECT_EQ(Kvx("--repair " + Path("T")), 0) << output_;
  EXPECT_EQ(ReadFileBytes(Path("T.DIA")).size(), 1u);
}

}  // namespace
}  // namespace kv::engine
