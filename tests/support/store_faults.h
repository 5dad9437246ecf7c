// The fault and kill tests that the framework's single-file stores (giro
// forms, labels) share: every file call of a delete failing in turn, and a
// change through the register broken off while its dialog is open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/operation_log.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"
#include "support/fault_env.h"

namespace kv::test {

// A store as these tests drive it: `add(text)` adds a record of that text as
// the register does and gives its number; `reopen()` closes and opens the
// store's file again; `find(text)` is the record the text's key names, 0 for
// none.
template <class Store>
struct StoreUnderTest {
  Store& store;
  std::function<int32_t(const std::string&)> add;
  std::function<void()> reopen;
  std::function<int32_t(const std::string&)> find;
};

// Every file call of a delete failing in turn: a failure is reported and
// the record stays with its key; a delete reported done leaves neither; no
// key names a freed record. The store's file is open.
template <class Store>
void ExpectDeleteWholeOrGone(StoreUnderTest<Store> t) {
  FaultEnv env;
  platform::SetCurrentEnv(&env);
  t.reopen();
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    const std::string text = "Post " + std::to_string(n);
    const int32_t rec = t.add(text);
    ASSERT_TRUE(engine::IsamSucceeded());
    const int32_t used = engine::UsedRecs(t.store.file());
    env.ResetCounts();
    env.FailNthCall(n, platform::winerr::kAccessDenied);
    t.store.DelRecSelect(data::RcRtn, "", rec, data::Removal::kKeysAndRecord);
    const bool deleted = engine::IsamSucceeded();
    const int injected = env.injected();
    env.ClearFaults();
    t.reopen();
    EXPECT_EQ(engine::UsedRecs(t.store.file()), used - (deleted ? 1 : 0));
    EXPECT_EQ(t.find(text), deleted ? 0 : rec);
    std::vector<std::string> problems =
        engine::CheckIndexesAgainstRecords(*t.store.file(), nullptr);
    EXPECT_TRUE(problems.empty()) << problems.front();
    if (injected == 0 || ::testing::Test::HasFailure()) break;
  }
  platform::SetCurrentEnv(nullptr);
  t.reopen();
}

// A kill while a record's dialog is open (its key removed for the change)
// leaves the record without its key; the next start's recovery in
// `data_dir` gives it back.
template <class Store>
void ExpectBrokenOffChangeKeyed(StoreUnderTest<Store> t, const std::string& data_dir) {
  const int32_t rec = t.add("Andras");
  t.store.DelRecSelect(data::RcRtn, "", rec, data::Removal::kKeysOnly);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(t.find("Andras"), 0);
  data::AbandonOperation();  // killed: no store after the dialog
  EXPECT_TRUE(data::RecoverOperation(data_dir)) << engine::IsamError();
  t.reopen();
  EXPECT_EQ(t.find("Andras"), rec);
}

}  // namespace kv::test
