// The operation log and the failures of the register operations: a failed
// file call at any point of any operation is reported, and the next start
// finds the files as before the operation or, when it reported success, as
// after it; the failures that a later step used to hide each have a case of
// their own; a log that describes nothing is removed at the start.
#include "core/data/operation_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/data/record_add.h"
#include "operation_fixture.h"
#include "support/fault_env.h"

namespace kv::data::test {
namespace {

using kv::test::FaultEnv;
using kv::test::IoKind;

// Fails the n-th read or write (n counted from 1 after Arm) of the files
// whose path contains a text, once.
class FileFaultEnv : public platform::EnvWrapper {
 public:
  explicit FileFaultEnv(platform::Env* target) : EnvWrapper(target) {}

  void Arm(std::string fragment, bool write, int n) {
    fragment_ = std::move(fragment);
    write_ = write;
    left_ = n;
  }
  bool fired() const { return fired_; }

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    uint32_t code = target()->OpenFile(path, mode, result);
    if (code == 0) *result = std::make_unique<Wrapped>(std::move(*result), this);
    return code;
  }

 private:
  bool Fails(const std::string& path, bool write) {
    if (left_ <= 0 || write != write_ || path.find(fragment_) == std::string::npos) return false;
    if (--left_ > 0) return false;
    fired_ = true;
    return true;
  }

  struct Wrapped : platform::File {
    Wrapped(std::unique_ptr<platform::File> f, FileFaultEnv* env) : f(std::move(f)), env(env) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      if (env->Fails(f->path(), false)) return platform::winerr::kReadFault;
      return f->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      if (env->Fails(f->path(), true)) return platform::winerr::kDiskFull;
      return f->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f->Length(l); }
    uint32_t Flush() override { return f->Flush(); }
    uint32_t Close() override { return f->Close(); }
    const std::string& path() const override { return f->path(); }
    std::unique_ptr<platform::File> f;
    FileFaultEnv* env;
  };

  std::string fragment_;
  bool write_ = true;
  int left_ = 0;
  bool fired_ = false;
};

// Each register operation with every one of its file calls failing in turn,
// once (the disk refuses one write) and from then on (the disk is gone, so
// that not even the undoing gets through and the next start must do it).
TEST_F(OperationTest, FailedCallAtAnyPointIsReportedAndLeavesBeforeOrAfter) {
  SaveCompany();
  int rounds = 0, failures = 0;
  for (const RegisterOperation& op : RegisterOperations()) {
    SCOPED_TRACE(op.name);
    std::map<std::string, std::string> before, after;
    BeforeAndAfter(op, before, after);
    FaultEnv counting(&no_flush_);
    const int total = CountCalls(
        op, &counting, [&] { counting.ResetCounts(); }, [&] { return counting.total(); });
    ASSERT_GT(total, 5);
    for (int n = 1; n <= total; ++n) {
      for (bool lasting : {false, true}) {
        SCOPED_TRACE("call " + std::to_string(n) + (lasting ? " and on" : " once"));
        RestoreCompany();
        bool ok = false;
        {
          FaultEnv fault(&no_flush_);
          platform::SetCurrentEnv(&fault);
          NewSession();
          Start();
          fault.ResetCounts();
          fault.FailNthCall(n, platform::winerr::kDiskFull, lasting);
          op.run(s());
          ok = engine::IsamSucceeded();
          EXPECT_TRUE(ok || fault.injected() > 0);
          fault.ClearFaults();
          Stop();
          session_.reset();
          platform::SetCurrentEnv(&no_flush_);
        }
        ++rounds;
        failures += ok ? 0 : 1;
        const auto state = StateAtNextStart();
        if (ok) {
          EXPECT_TRUE(state == after) << Difference(state, after);
        } else {
          EXPECT_TRUE(state == before) << Difference(state, before);
        }
        if (HasFailure()) return;
      }
    }
  }
  std::printf("failed calls: %d rounds, %d reported failures\n", rounds, failures);
  EXPECT_GT(failures, rounds / 2);
}

// The failures that a later step of an operation used to clear or step
// over: each is reported, and the files are as before.
TEST_F(OperationTest, FailureOfAnyStepReachesTheCaller) {
  struct Case {
    const char* what;
    const char* file;
    bool write;
    int nth;
    std::function<void(DataSession&)> run;
  } cases[] = {
      // The invoice goes from Adam to Bertil: taking it from Adam fails,
      // and booking it to Bertil must not wipe that out.
      {"rebooking, the first customer's write", "Kund01.DAT", true, 1,
       [](DataSession& s) {
         FaktDelete(s, RcRtn, "", kAdamsInvoice, Removal::kKeysOnly);
         s.faktura().set_kundrec(kBertil);
         int32_t rec = kAdamsInvoice;
         FaktAdd(s, RecordEdit::kExisting, rec);
       }},
      {"customer delete, its key", "Kund01.IX", true, 1,
       [](DataSession& s) { KundDelete(s, RcRtn, "", kCesar, Removal::kKeysAndRecord); }},
      {"invoice delete, its key", "Fakt0101.IX", true, 1,
       [](DataSession& s) { FaktDelete(s, RcRtn, "", kBertilsInvoice, Removal::kKeysAndRecord); }},
      {"invoice delete, its customer's booking", "Kund01.DAT", true, 1,
       [](DataSession& s) { FaktDelete(s, RcRtn, "", kBertilsInvoice, Removal::kKeysAndRecord); }},
      // Reading the customer to book a new invoice fails: the invoice must
      // not stand unbooked.
      {"new invoice, reading its customer", "Kund01.DAT", false, 1,
       [](DataSession& s) {
         PrepareNewFaktura(s);
         s.faktura().set_kundrec(kAdam);
         s.faktura().set_totals(40);
         int32_t rec = 0;
         FaktAdd(s, RecordEdit::kNew, rec);
       }},
      {"new invoice, the company's counter", "DidaZezo.DAT", true, 1,
       [](DataSession& s) {
         PrepareNewFaktura(s);
         s.faktura().set_kundrec(kAdam);
         int32_t rec = 0;
         FaktAdd(s, RecordEdit::kNew, rec);
       }},
      // The second of Adam's two invoices cannot be unbooked: the next
      // select must not clear that, and the first stays too.
      {"a customer's invoices deleted, the second", "Kund01.DAT", true, 2,
       [](DataSession& s) { DeleteKundFakturor(s, kAdam); }},
      {"the company's record written back", "DidaZezo.DAT", true, 1,
       [](DataSession& s) {
         const int16_t counter = s.info().fnr();
         s.info().set_fnr(int16_t(counter + 5));
         s.InfoSave(s.state().curCompany);
         s.info().set_fnr(counter);
       }},
  };
  SaveCompany();
  RestoreCompany();
  const auto before = StateAtNextStart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreCompany();
    FileFaultEnv fault(&no_flush_);
    platform::SetCurrentEnv(&fault);
    NewSession();
    Start();
    const int16_t counter = s().info().fnr();
    fault.Arm(c.file, c.write, c.nth);
    c.run(s());
    EXPECT_TRUE(fault.fired());
    EXPECT_FALSE(engine::IsamSucceeded());
    // A failed operation leaves the working counter as it was, or the
    // close below would store a number that no invoice took.
    EXPECT_EQ(s().info().fnr(), counter);
    fault.Arm("", true, 0);
    Stop();
    session_.reset();
    platform::SetCurrentEnv(&no_flush_);
    const auto state = StateAtNextStart();
    EXPECT_TRUE(state == before) << Difference(state, before);
  }
}

// A kill during a register's edit (the key removed, the dialog open) leaves
// the record without its key on disk; the next start gives it back.
TEST_F(OperationTest, EditLeftOpenGetsItsKeyBackAtTheNextStart) {
  SaveCompany();
  RestoreCompany();
  const auto before = StateAtNextStart();
  NewSession();
  Start();
  KundDelete(s(), RcRtn, "", kBertil, Removal::kKeysOnly);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(FindKeyRecord(s().kund_file(), "Bertil"), 0);
  EXPECT_TRUE(fs::exists(Path(kOperationLogName)));
  // The session ends as a kill ends it: no close, the log left behind.
  AbandonOperation();
  session_.reset();
  const auto state = StateAtNextStart();
  EXPECT_TRUE(state == before) << Difference(state, before);
  EXPECT_FALSE(fs::exists(Path(kOperationLogName)));
}

// Logs that describe nothing (cut before or inside their first step, of
// another kind, a step whose checksum fails) are removed and change nothing.
TEST_F(OperationTest, LogThatDescribesNothingIsRemoved) {
  SaveCompany();
  RestoreCompany();
  const auto before = StateAtNextStart();
  // A real log of one step: the key "Bertil" -> 2 was there.
  std::string step;
  {
    RestoreCompany();
    NewSession();
    Start();
    KundDelete(s(), RcRtn, "", kBertil, Removal::kKeysOnly);
    std::ifstream in(Path(kOperationLogName), std::ios::binary);
    step.assign(std::istreambuf_iterator<char>(in), {});
    AbandonOperation();
    session_.reset();
  }
  ASSERT_EQ(step.size(), 8u + 22u + 6u + 6u);  // "Kund01", "Bertil"
  std::string flipped = step;
  flipped[8 + 18 + 6 + 2] ^= 0x20;  // a letter of the key
  std::string other = step;
  other[0] = 'X';
  for (const std::string& log :
       {std::string(), step.substr(0, 5), step.substr(0, 8), step.substr(0, 20), flipped, other}) {
    SCOPED_TRACE(log.size());
    RestoreCompany();
    // The saved company has Bertil's key; the log's undo would add it again
    // and change nothing either, so take it away to see that none runs.
    {
      NewSession();
      Start();
      DeleteKey(s().kund_file(), kKeyIndex, kBertil, "Bertil");
      ASSERT_TRUE(engine::IsamSucceeded());
      Stop();
      session_.reset();
    }
    std::ofstream(Path(kOperationLogName), std::ios::binary) << log;
    NewSession();
    Start();
    EXPECT_EQ(FindKeyRecord(s().kund_file(), "Bertil"), 0);
    EXPECT_FALSE(fs::exists(Path(kOperationLogName)));
    // Put right for the check at the end.
    AddKey(s().kund_file(), kKeyIndex, kBertil, "Bertil");
    Stop();
    session_.reset();
  }
  // The whole step is undone.
  RestoreCompany();
  {
    NewSession();
    Start();
    DeleteKey(s().kund_file(), kKeyIndex, kBertil, "Bertil");
    Stop();
    session_.reset();
  }
  std::ofstream(Path(kOperationLogName), std::ios::binary) << step;
  const auto state = StateAtNextStart();
  EXPECT_TRUE(state == before) << Difference(state, before);
}

// Inside a batch, a row that fails undoes only itself; the batch's others
// stand when it commits, and nothing of it stands when it is dropped.
TEST_F(OperationTest, BatchKeepsOrDropsItsOperationsTogether) {
  SaveCompany();
  for (bool commit : {true, false}) {
    RestoreCompany();
    NewSession();
    Start();
    const int32_t customers = s().CustomerCount();
    {
      OperationBatch batch(s());
      AddCustomer("Forst");
      {
        OperationBatch row(s());
        AddCustomer("Sedan");
        row.RollBack();
      }
      AddCustomer("Sist");
      if (commit) {
        EXPECT_TRUE(batch.Commit());
      }
    }
    EXPECT_FALSE(OperationOpen());
    EXPECT_EQ(s().CustomerCount(), customers + (commit ? 2 : 0));
    EXPECT_EQ(FindKeyRecord(s().kund_file(), "Sedan"), 0);
    EXPECT_EQ(FindKeyRecord(s().kund_file(), "Sist") != 0, commit);
    EXPECT_FALSE(fs::exists(Path(kOperationLogName)));
    Stop();
    session_.reset();
    (void)StateAtNextStart();
  }
}

}  // namespace
}  // namespace kv::data::test
