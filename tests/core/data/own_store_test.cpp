// The own store: entries through a reopening, the store absent until the
// first write, unsound records read as absent, and the making of the store
// killed at every call. Kills and power losses during the store's writes
// are in operation_crash_test.cpp (its operations include the store's).
#include "core/data/own_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/data/operation_log.h"
#include "core/data/register_ops.h"
#include "core/platform/byte_order.h"
#include "support/data_dir_fixture.h"
#include "support/dying_env.h"

namespace kv::data::test {
namespace {

class OwnStoreTest : public DataDirTest {
 protected:
  bool StoreExists() {
    return platform::CurrentEnv()->FileExists(
        engine::NamesOf(s().PathOf(OwnStoreFileName(company_))).data);
  }
};

TEST_F(OwnStoreTest, EntriesStandThroughAReopeningAndWalkInKeyOrder) {
  StartWithCompany();
  EXPECT_FALSE(s().own_store().is_open());
  EXPECT_EQ(GetCustomerContact(s().own_store(), 1), CustomerContact{});
  EXPECT_TRUE(PutCustomerContact(s().own_store(), 1, {}));  // nothing to store: no store
  EXPECT_FALSE(StoreExists());

  const CustomerContact anna{W("anna@örebro.se"), "070-123 45 67", "556732-1707",
                             "0007:5567321707"};
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 12, anna));
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 3, {"b@c.se", "", "", ""}));
  ASSERT_TRUE(PutCreditLink(s().own_store(), 1, "1043", {"1040", true}));
  EXPECT_TRUE(StoreExists());
  Stop();
  NewSession();
  Start();
  EXPECT_EQ(GetCustomerContact(s().own_store(), 12), anna);
  CreditLink link;
  ASSERT_TRUE(GetCreditLink(s().own_store(), 1, "1043", link));
  EXPECT_EQ(link.credited, "1040");
  EXPECT_TRUE(link.whole);
  EXPECT_FALSE(GetCreditLink(s().own_store(), 2, "1043", link));

  std::vector<std::string> owners;
  EXPECT_TRUE(s().own_store().Walk('K', [&](const OwnEntry& e) {
    owners.push_back(e.owner);
    return true;
  }));
  EXPECT_EQ(owners, (std::vector<std::string>{"00000003", "00000012"}));

  // A change keeps the rest; an empty contact removes the entry.
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 12, {"", "08-1", "", ""}));
  EXPECT_EQ(GetCustomerContact(s().own_store(), 12).telefon, "08-1");
  EXPECT_EQ(GetCustomerContact(s().own_store(), 12).epost, "");
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 12, {}));
  EXPECT_EQ(GetCustomerContact(s().own_store(), 12), CustomerContact{});
  EXPECT_EQ(engine::UsedRecs(s().own_store().file()), 2);
}

TEST_F(OwnStoreTest, UnsoundRecordsReadAsAbsent) {
  OwnEntry e;
  e.kind = 'K';
  e.owner = "00000001";
  e.SetField(1, "a@b.se");
  std::vector<uint8_t> good;
  ASSERT_TRUE(e.Encode(good));
  OwnEntry back;
  ASSERT_TRUE(back.Decode(good.data(), good.size()));
  EXPECT_EQ(back.Field(1), "a@b.se");
  EXPECT_EQ(OwnStoreRecordKey(good.data(), good.size()), "K00000001");

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"key length 0", [](auto& r) { r[4] = 0; }},
      {"key length beyond its field", [](auto& r) { r[4] = 200; }},
      {"other version", [](auto& r) { r[29] = 9; }},
      {"fields longer than their room", [](auto& r) { platform::StoreLe16(&r[30], 481); }},
      {"a field running past the list", [](auto& r) { r[33] = 250; }},
      {"tag 0", [](auto& r) { r[32] = 0; }},
      {"record cut short", [](auto& r) { r.resize(100); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    EXPECT_FALSE(back.Decode(bad.data(), bad.size())) << c.what;
  }
  // What does not fit is refused, not cut.
  e.owner = std::string(30, '1');
  EXPECT_FALSE(e.Encode(good));
  e.owner = "1";
  e.SetField(2, std::string(255, 'x'));
  e.SetField(3, std::string(255, 'x'));
  EXPECT_FALSE(e.Encode(good));
}

// The first write makes the store; killed at any call of it, the next start
// finds no store or a sound one, and the write can be made again.
TEST_F(OwnStoreTest, KillWhileTheStoreIsMadeLeavesNoneOrAWholeOne) {
  StartWithCompany();
  Stop();
  const std::string saved = dir_ + "-saved";
  fs::remove_all(saved);
  fs::copy(dir_, saved);
  const CustomerContact c{"a@b.se", "", "", ""};
  using kv::test::DyingEnv;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    session_.reset();
    fs::remove_all(dir_);
    fs::copy(saved, dir_);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      NewSession();
      Start();
      dying.calls = 0;
      dying.die_at = n;
      const bool ok = PutCustomerContact(s().own_store(), 1, c);
      _exit(ok ? 3 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const bool finished = WIFEXITED(status);
    if (finished) {
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    NewSession();
    Start();
    const CustomerContact found = GetCustomerContact(s().own_store(), 1);
    EXPECT_TRUE(found == c || found == CustomerContact{});
    ASSERT_TRUE(PutCustomerContact(s().own_store(), 1, c)) << engine::IsamError();
    EXPECT_EQ(GetCustomerContact(s().own_store(), 1), c);
    Stop();
    if (finished || HasFailure()) break;
  }
  fs::remove_all(saved);
}

}  // namespace
}  // namespace kv::data::test
