// The register operations as the program runs them, each on the same saved
// company, for the tests that break them off (a failed file call, a kill, a
// power loss): the operations, the company they start from, and the state of
// its files as a snapshot that tells "as before" from "as after" and from
// anything between.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/operation_log.h"
#include "core/data/own_store.h"
#include "support/data_dir_fixture.h"
#include "support/dying_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {

// One register operation; its outcome is the engine status afterwards.
struct RegisterOperation {
  const char* name;
  std::function<void(DataSession&)> run;
};

// The saved company's records: customers 1 Adam, 2 Bertil, 3 Cesar (no
// invoices), a freed customer slot 4; invoices 1 and 2 of Adam (2 paid), 3
// of Bertil, a freed invoice slot 4; Bertil's contact fields in the own
// store.
constexpr int32_t kAdam = 1, kBertil = 2, kCesar = 3;
constexpr int32_t kAdamsInvoice = 1, kBertilsInvoice = 3;

inline std::vector<RegisterOperation> RegisterOperations() {
  return {
      {"new customer",
       [](DataSession& s) {
         PrepareNewKund(s);
         s.kund().set_Company("Ny Kund AB");
         int32_t rec = 0;
         KundAdd(s, RecordEdit::kNew, rec);
       }},
      {"customer changed through the register",
       [](DataSession& s) {
         int32_t rc = kBertil;
         bool exists = false, end = false;
         KundSelect(s, RcRtn, "", rc, exists, end);
         KundDelete(s, RcRtn, "", kBertil, Removal::kKeysOnly);
         s.kund().set_Company("Bertil och Son");
         int32_t rec = kBertil;
         KundAdd(s, RecordEdit::kExisting, rec);
       }},
      {"customer deleted",
       [](DataSession& s) { KundDelete(s, RcRtn, "", kCesar, Removal::kKeysAndRecord); }},
      {"new invoice",
       [](DataSession& s) {
         PrepareNewFaktura(s);
         s.faktura().set_kundrec(kAdam);
         s.faktura().set_totals(500);
         int32_t rec = 0;
         FaktAdd(s, RecordEdit::kNew, rec);
       }},
      {"invoice changed through the register: paid box, other customer, other number",
       [](DataSession& s) {
         int32_t rc = kAdamsInvoice;
         bool exists = false, end = false;
         FaktSelect(s, RcRtn, "", rc, exists, end);
         FaktDelete(s, RcRtn, "", kAdamsInvoice, Removal::kKeysOnly);
         SetInvoicePaid(s, true);
         s.faktura().set_kundrec(kBertil);
         s.faktura().set_totals(777);
         s.faktura().set_fnr("FKT93-0100");
         int32_t rec = kAdamsInvoice;
         FaktAdd(s, RecordEdit::kExisting, rec);
       }},
      {"invoice deleted",
       [](DataSession& s) { FaktDelete(s, RcRtn, "", kBertilsInvoice, Removal::kKeysAndRecord); }},
      {"paid box of an invoice on disk",
       [](DataSession& s) {
         int32_t rc = kBertilsInvoice;
         bool exists = false, end = false;
         FaktSelect(s, RcRtn, "", rc, exists, end);
         SetInvoicePaid(s, true);
       }},
      {"new customer with contact fields, one operation",
       [](DataSession& s) {
         OperationBatch batch(s);
         PrepareNewKund(s);
         s.kund().set_Company("Kontakt AB");
         int32_t rec = 0;
         KundAdd(s, RecordEdit::kNew, rec);
         if (!engine::IsamSucceeded()) return;
         if (!PutCustomerContact(s.own_store(), rec, {"info@kontakt.se", "08-123 45", "", ""})) {
           return;
         }
         (void)batch.Commit();
       }},
      {"contact fields changed and added in one batch",
       [](DataSession& s) {
         OperationBatch batch(s);
         if (!PutCustomerContact(s.own_store(), kBertil,
                                 {"ny@bertil.se", "", "556732-1707", "0007:5567321707"}) ||
             !PutCustomerContact(s.own_store(), kAdam, {"", "08-1", "", ""})) {
           return;
         }
         (void)batch.Commit();
       }},
      {"contact fields removed",
       [](DataSession& s) { (void)PutCustomerContact(s.own_store(), kBertil, {}); }},
      {"a customer's invoices deleted", [](DataSession& s) { DeleteKundFakturor(s, kAdam); }},
      {"a batch of two customers and two invoices",
       [](DataSession& s) {
         OperationBatch batch(s);
         int32_t k[2] = {0, 0};
         for (int i = 0; i < 2; ++i) {
           PrepareNewKund(s);
           s.kund().set_Company("Import " + std::to_string(i));
           KundAdd(s, RecordEdit::kNew, k[i]);
           if (!engine::IsamSucceeded()) return;
         }
         for (int i = 0; i < 2; ++i) {
           PrepareNewFaktura(s);
           s.faktura().set_kundrec(k[i]);
           s.faktura().set_totals(100 + i);
           int32_t rec = 0;
           FaktAdd(s, RecordEdit::kNew, rec);
           if (!engine::IsamSucceeded()) return;
         }
         (void)batch.Commit();  // the outcome is in the engine status
       }},
  };
}

// The points 1..total of a crash test to try (KV_OP_CRASH_POINTS): `points` of them spread evenly,
// or all.
inline std::vector<int> PointsOf(int total) {
  const char* env = std::getenv("KV_OP_CRASH_POINTS");
  int points = env ? std::atoi(env) : 6;
  if (points <= 0 || points > total) points = total;
  std::vector<int> out;
  for (int i = 0; i < points; ++i) {
    int n = 1 + int(int64_t(i) * total / points);
    if (out.empty() || out.back() != n) out.push_back(n);
  }
  if (out.back() != total) out.push_back(total);
  return out;
}

// What differs between two states, for a failure's message.
inline std::string Difference(const std::map<std::string, std::string>& a,
                              const std::map<std::string, std::string>& b) {
  std::ostringstream out;
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end()) {
      out << " only first: " << k << ";";
    } else if (it->second != v) {
      out << " differs: " << k << ";";
    }
  }
  for (const auto& [k, v] : b) {
    if (!a.count(k)) out << " only second: " << k << ";";
  }
  return out.str();
}

class OperationTest : public DataDirTest {
 protected:
  void TearDown() override {
    DataDirTest::TearDown();
    std::error_code ec;
    fs::remove_all(saved_, ec);
  }

  // Makes the saved company (see kAdam) and ends the session.
  void SaveCompany() {
    StartWithCompany();
    for (const char* name : {"Adam", "Bertil", "Cesar", "Gone"}) AddCustomer(name);
    AddInvoice(kAdam, 100);
    AddInvoice(kAdam, 250, true);
    AddInvoice(kBertil, 300);
    AddInvoice(kBertil, 1);
    ASSERT_TRUE(PutCustomerContact(s().own_store(), kBertil, {"bertil@example.se", "", "", ""}));
    FaktDelete(s(), RcRtn, "", 4, Removal::kKeysAndRecord);
    KundDelete(s(), RcRtn, "", 4, Removal::kKeysAndRecord);
    ASSERT_TRUE(engine::IsamSucceeded());
    Stop();
    session_.reset();
    saved_ = dir_ + "-saved";
    fs::remove_all(saved_);
    fs::copy(dir_, saved_);
    settings_.saved = company_;
  }

  // The data directory as saved; no session.
  void RestoreCompany() {
    session_.reset();
    fs::remove_all(dir_);
    fs::copy(saved_, dir_);
    settings_.saved = company_;
    settings_.saved_dir = dir_;
  }

  // Every record in use and every key of the company's files, the way the
  // next start finds them; ends the session. Undoing an operation may leave
  // a freed slot where a record was appended: only what is in use counts.
  std::map<std::string, std::string> StateAtNextStart() {
    NewSession();
    Start();
    EXPECT_TRUE(s().state().kundOpen) << common::MyMsg().str() << " " << engine::IsamError();
    // A number offered for a new invoice is none that stands.
    PrepareNewFaktura(s());
    EXPECT_EQ(FindKeyRecord(s().fakt_file(), s().faktura().fnr()), 0) << s().faktura().fnr();
    Stop();
    session_.reset();
    std::map<std::string, std::string> state;
    if (::testing::Test::HasFatalFailure()) return state;
    EXPECT_GT(engine::InitIsam(0, 200), 0);
    for (const std::string& name : FileBlocks()) {
      engine::FileBlock* fb = OpenForReading(name);
      if (fb == nullptr) {
        state[name] = "cannot be opened";
        continue;
      }
      std::vector<uint8_t> bytes(size_t(fb->header.record_length));
      for (int32_t r = 1; r < engine::FileLen(fb); ++r) {
        engine::GetRec(fb, r, bytes.data());
        if (platform::LoadLeI32(bytes.data()) != 0) continue;
        state[name + " record " + std::to_string(r)] = std::string(bytes.begin(), bytes.end());
      }
      if (fb->header.key_count > 0) {
        engine::ClearKey(fb, kKeyIndex);
        for (;;) {
          int32_t rec = 0;
          IsamKeyStr key;
          engine::NextKey(fb, kKeyIndex, rec, key);
          if (!engine::IsamSucceeded()) break;
          state[name + " key " + std::string(key.view())] += std::to_string(rec) + " ";
        }
      }
      engine::CloseFileBlock(fb);
    }
    engine::ExitIsam();
    CheckDirectory();
    return state;
  }

  // The states before and after `op`, run in a session of its own.
  void BeforeAndAfter(const RegisterOperation& op, std::map<std::string, std::string>& before,
                      std::map<std::string, std::string>& after) {
    RestoreCompany();
    before = StateAtNextStart();
    RestoreCompany();
    NewSession();
    Start();
    op.run(s());
    EXPECT_TRUE(engine::IsamSucceeded()) << op.name << ": " << engine::IsamError();
    Stop();
    session_.reset();
    after = StateAtNextStart();
    EXPECT_NE(before, after) << op.name;
  }

  // Runs `op` on the saved company in a session under `env`: `reset` starts
  // the env's count once the session has started, `count` reads it after
  // the operation.
  int CountCalls(const RegisterOperation& op, platform::Env* env,
                 const std::function<void()>& reset, const std::function<int()>& count) {
    RestoreCompany();
    platform::SetCurrentEnv(env);
    NewSession();
    Start();
    reset();
    op.run(s());
    const int n = count();
    Stop();
    session_.reset();
    platform::SetCurrentEnv(&no_flush_);
    return n;
  }

  // Runs `op` on the saved company in a child process that dies at its
  // changing call n (0: never). 0 when it was killed, else its exit code:
  // 3 when the operation succeeded, 5 when it failed.
  int RunKilledAt(const RegisterOperation& op, int n) {
    RestoreCompany();
    return RunDyingAt(n, [&](DataSession& session) {
      op.run(session);
      return engine::IsamSucceeded();
    });
  }

  // Runs `op` on the saved company under `power`, which fails at flush n
  // with `tear`; the program dies with the power. True when it crashed.
  bool RunWithPowerLostAt(const RegisterOperation& op, kv::test::PowerLossEnv& power, int n,
                          kv::test::PowerLossEnv::Tear tear) {
    // The Env forgets the last round's files before these are copied in.
    power.Crash(kv::test::PowerLossEnv::Tear::kDropAll);
    power.Reboot();
    RestoreCompany();
    platform::SetCurrentEnv(&power);
    NewSession();
    Start();
    power.ResetFlushCount();
    power.CrashAtFlush(n, tear, uint32_t(n));
    op.run(s());
    const bool crashed = power.crashed();
    // What the program still holds goes without reaching the disk.
    AbandonOperation();
    Stop();
    if (engine::IsamInitialized()) engine::ExitIsam();
    session_.reset();
    power.Reboot();
    platform::SetCurrentEnv(&no_flush_);
    return crashed;
  }

  std::string saved_;
};

}  // namespace kv::data::test
