// The fixture of the index tests on real files: a started engine, a fresh
// folder, flushes that return at once, and a fileblock "T" of two indexes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "btree_model.h"
#include "btree_test_env.h"
#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/engine_fixture.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {

// An index of an open fileblock, answering through the engine operations.
class FileIndex : public testing::IndexApi {
 public:
  FileIndex(FileBlock*& fb, int index) : fb_(fb), index_(index) {}
  int AddKey(const std::string& key, int32_t ref) override {
    engine::AddKey(fb_, index_, ref, IsamKeyStr(key));
    return IsamError();
  }
  int DeleteKey(const std::string& key, int32_t ref) override {
    engine::DeleteKey(fb_, index_, ref, IsamKeyStr(key));
    return IsamError();
  }
  int FindKey(const std::string& key, int32_t* ref) override {
    engine::FindKey(fb_, index_, *ref, IsamKeyStr(key));
    return IsamError();
  }
  int SearchKey(std::string* key, int32_t* ref) override {
    IsamKeyStr k(*key);
    engine::SearchKey(fb_, index_, *ref, k);
    *key = k.str();
    return IsamError();
  }
  int NextKey(std::string* key, int32_t* ref) override {
    IsamKeyStr k(*key);
    engine::NextKey(fb_, index_, *ref, k);
    *key = k.str();
    return IsamError();
  }
  void ClearKey() override { engine::ClearKey(fb_, index_); }
  std::vector<std::string> Check() override { return CheckFileBlock(*fb_); }

 private:
  FileBlock*& fb_;
  int index_;
};

class BTreeFileTest : public test::EngineTest {
 protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    platform::SetCurrentEnv(&no_sync_);
  }

  // A fileblock with index 1 (KeyLen 8, unique) and index 2 (KeyLen 30,
  // duplicates as asked), so that index 2's slot does not start a row.
  // With `page_size2` below 62 index 2 gets that PageSize and the PageBytes
  // that fit it, as a file written elsewhere may hold; small pages make deep
  // trees out of few keys.
  void Make(bool dups2 = false, int key_len1 = 8, int page_size2 = kPageSize) {
    KeySpecTable specs{};
    specs[0] = {uint8_t(key_len1), 0};
    specs[1] = {30, uint8_t(dups2 ? 1 : 0)};
    MakeFileBlock(Path("T"), 64, 2, specs);
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
    if (page_size2 != kPageSize) {
      auto ix = IndexBytes();
      const size_t slot1 = size_t(62 * key_len1 + 564);
      std::vector<uint8_t> header2(ix.begin() + long(slot1), ix.begin() + long(slot1) + 28);
      platform::StoreLeI32(&header2[12], 39 * page_size2 + 6);
      platform::StoreLeI16(&header2[26], int16_t(page_size2));
      ix.assign(slot1 + size_t(39 * page_size2 + 6), 0);
      std::copy(header2.begin(), header2.end(), ix.begin() + long(slot1));
      // Index 1's header is at the start of the row; rebuild it from a fresh
      // file of one index.
      KeySpecTable one{};
      one[0] = specs[0];
      MakeFileBlock(Path("one"), 64, 1, one);
      auto first = ReadFileBytes(Path("one.IX"));
      std::copy(first.begin(), first.begin() + 28, ix.begin());
      DeleteFileBlock(Path("one"));
      WriteFileBytes(Path("T.IX"), ix);
    }
    Open();
  }
  void Open() {
    OpenFileBlock(fb_, Path("T"));
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
  }
  void Close() {
    CloseFileBlock(fb_);
    ASSERT_TRUE(IsamSucceeded()) << IsamError();
  }
  void Restart(int buffers) {
    if (fb_) Close();
    ExitIsam();
    ASSERT_EQ(InitIsam(0, buffers), buffers);
  }
  std::vector<uint8_t> IndexBytes() { return ReadFileBytes(Path("T.IX")); }
  int64_t JournalLength() { return int64_t(ReadFileBytes(Path("T.DIA")).size()); }
  void ExpectSound() {
    auto problems = CheckFileBlock(*fb_);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }

  static std::string Key(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%05d", i);
    return buf;
  }

  testing::NoSyncEnv no_sync_;
  // Index `index`'s entries in key order, read with ClearKey and NextKey.
  std::vector<testing::Entry> Scan(int index) {
    std::vector<testing::Entry> out;
    IsamKeyStr key;
    int32_t ref = 0;
    ClearKey(fb_, index);
    for (NextKey(fb_, index, ref, key); IsamSucceeded(); NextKey(fb_, index, ref, key)) {
      out.push_back({key.str(), ref});
    }
    EXPECT_EQ(IsamError(), err::kNextKeyNone);
    return out;
  }

  FileBlock* fb_ = nullptr;
};

}  // namespace kv::engine
