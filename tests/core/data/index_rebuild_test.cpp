// Tests of the index rebuild: without gaps, with every invoice's customer
// link kept, with few flushes, and restored after an interruption at any
// point, a power loss included. After every test the fixture checks the files
// and the customers' sums.
#include "core/data/index_rebuild.h"
#include "core/data/own_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>

#include "core/data/build_files.h"
#include "core/data/maintenance_fixture.h"
#include "support/dying_env.h"
#include "support/fault_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {
namespace {

class IndexRebuildTest : public MaintenanceTest {
 protected:
  // Customer name -> its sums, and every invoice (year, number) -> the name
  // of its customer, as the files hold them now.
  struct Snapshot {
    std::map<std::string, Sums> customers;
    std::map<std::string, std::string> invoices;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
    friend void PrintTo(const Snapshot& snap, std::ostream* os) {
      for (const auto& [name, sums] : snap.customers) *os << "\n  " << name << ": " << sums;
      for (const auto& [number, name] : snap.invoices) *os << "\n  " << number << " -> " << name;
    }
  };
  Snapshot Take() {
    Snapshot snap;
    std::map<int32_t, std::string> names;
    int32_t rc = 0;
    bool exists = false, end = false;
    KundSelect(s(), ClearRtn, "", rc, exists, end);
    for (;;) {
      KundSelect(s(), NextRtn, "", rc, exists, end);
      if (end) break;
      names[rc] = s().kund().Company();
      snap.customers[s().kund().Company()] = SumsOf(rc);
    }
    int selected = s().info().bokfval();
    for (int year : {1, 3}) {
      SelectYear(year);
      FaktSelect(s(), ClearRtn, "", rc, exists, end);
      for (;;) {
        FaktSelect(s(), NextRtn, "", rc, exists, end);
        if (end) break;
        int32_t k = s().faktura().kundrec();
        auto name = names.find(k);
        snap.invoices[std::to_string(year) + " " + s().faktura().fnr()] =
            k == 0                ? ""
            : name == names.end() ? "?" + std::to_string(k)
                                  : name->second;
      }
    }
    SelectYear(selected);
    return snap;
  }
  // The company reopened as a start selects it.
  void Reopen() {
    s().OpenInfoBase();
    s().SelectSavedCompany();
  }

  // A company with gaps in its customer file, stopped, and its data
  // directory copied to `saved` for the rounds of a crash test.
  Snapshot SaveCompanyWithGaps(const std::string& saved) {
    FillCompany(25, 15);
    for (int32_t k : {3, 11}) KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
    const Snapshot before = Take();
    Stop();
    session_.reset();
    fs::remove_all(saved);
    fs::copy(dir_, saved);
    return before;
  }

  std::string Listing() const {
    std::string out;
    for (const auto& e : fs::directory_iterator(dir_))
      out += e.path().filename().string() + " " + std::to_string(e.file_size()) + "\n";
    return out;
  }
  bool AnyTempLeft() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind("filetmp", 0) == 0) return true;
    }
    return false;
  }

  // Ends the session and starts the next run of the program under the
  // fixture's own Env (files opened through a test's Env are closed first).
  void RestartPlain() {
    Stop();
    platform::SetCurrentEnv(&no_flush_);
    NewSession();
    Start();
  }

  // Ends the session and leaves the state a rebuild leaves when it dies while
  // building the new customer file: the marker, the originals under the
  // temporary names, a half-built Kund01. A new session has started the
  // engine, nothing more.
  void LeaveInterruptedRebuild() {
    Stop();
    std::ofstream(dir_ + "/filetmp.Kund01");
    for (const char* ext : {"IX", "DAT", "DIA"}) {
      std::string lower = ext;
      for (char& c : lower) c = char(std::tolower(uint8_t(c)));
      fs::rename(dir_ + "/Kund01." + ext, dir_ + "/filetmp." + lower);
    }
    NewSession();
    s().DataInit();
    CreateFileBlock(Path("Kund01"), 480, 1, s().kund_keys());
  }
};

TEST_F(IndexRebuildTest, RebuildLeavesNoGapsAndKeepsEveryCustomerLink) {
  FillCompany(12, 6);
  // Gaps: customers 2, 5 and 9 deleted (their invoices name no one now); an
  // old invoice of year 3 still names deleted customer 9, as files of an
  // earlier generation may.
  for (int32_t k : {2, 5, 9}) DeleteCustomerAndForgetIt(k);
  SelectYear(3);
  FakturaRec old = InvoiceOnDisk(5);
  ASSERT_EQ(old.kundrec(), 0);  // it named customer 5
  old.set_kundrec(9);
  PutRec(s().fakt_file(), 5, old);
  SelectYear(1);
  FaktDelete(s(), RcRtn, "", 2, data::Removal::kKeysAndRecord);
  // Contact fields follow their customers' new numbers; those left under a
  // deleted customer's number go.
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 3, {"c3@firma.se", "", "", ""}));
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 12, {"", "08-1212", "", ""}));
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 5, {"borta@firma.se", "", "", ""}));
  Snapshot before = Take();
  ASSERT_EQ(before.invoices["3 FKT93-0005"], "?9");

  RebuildIndexes(s(), mui_);
  EXPECT_EQ(GetCustomerContact(s().own_store(), 2).epost, "c3@firma.se");
  EXPECT_EQ(GetCustomerContact(s().own_store(), 9).telefon, "08-1212");
  int contacts = 0;
  EXPECT_TRUE(s().own_store().Walk('K', [&](const OwnEntry&) { return ++contacts > 0; }));
  EXPECT_EQ(contacts, 2);
  EXPECT_EQ(mui_.counters, (std::vector<std::string>{"indexering"}));
  EXPECT_EQ(mui_.level, 0);
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_TRUE(s().state().faktOpen);
  EXPECT_EQ(s().kund_file()->header.record_count, 9);  // no gaps
  EXPECT_EQ(s().fakt_file()->header.record_count, 5);
  // The progress counts the new numbers from 1.
  EXPECT_EQ(mui_.lines[0], "Kund01");
  EXPECT_EQ(mui_.lines[1], "Rec:   1 00000001");
  EXPECT_EQ(mui_.lines[2], "Rec:   2 00000003");
  Snapshot after = Take();
  before.invoices["3 FKT93-0005"] = "";  // the link to a deleted customer
  EXPECT_EQ(after, before);
  EXPECT_FALSE(AnyTempLeft());
  // Done: the rebuild says so, naming the files.
  EXPECT_EQ(mui_.reports, (std::vector<std::string>{"Indexbygget klart: Kund01, Fakt0101."}));
}

// Files larger than the blocks the rebuild holds of each, so that blocks
// make room while records are read, added and relinked.
TEST_F(IndexRebuildTest, RebuildOfFilesLargerThanItsBlocksKeepsEverything) {
  FillCompany(1200, 450);
  for (int32_t k = 7; k <= 1200; k += 50) DeleteCustomerAndForgetIt(k);
  ASSERT_GT(fs::file_size(Path("Kund01.DAT")), BlockFile::kMostBlocks * BlockFile::kBlockSize);
  for (const char* f : {"Fakt0101.DAT", "Fakt0301.DAT"})
    ASSERT_GT(fs::file_size(Path(f)), BlockFile::kMostBlocks * BlockFile::kBlockSize) << f;
  const Snapshot before = Take();
  RebuildIndexes(s(), mui_);
  EXPECT_EQ(mui_.reports, (std::vector<std::string>{"Indexbygget klart: Kund01, Fakt0101."}));
  EXPECT_EQ(s().kund_file()->header.record_count, 1200 - 24);
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(AnyTempLeft());
}

TEST_F(IndexRebuildTest, RebuildNeedsADatabaseAndACompany) {
  Start();
  RebuildIndexes(s(), mui_);
  EXPECT_EQ(common::MyMsg().str(), "Databas ej vald/ datafiler saknas!");
  EXPECT_TRUE(mui_.counters.empty());
  s().CreateInfoBase();
  RebuildIndexes(s(), mui_);
  EXPECT_EQ(mui_.level, 0);
  EXPECT_EQ(mui_.counters.size(), 1u);
  EXPECT_EQ(common::MyMsg().str(), "Kan ej bygga ytterligare index om inte \"UxBas\" vald!");
  EXPECT_TRUE(s().state().infoBaseOk);
  EXPECT_TRUE(mui_.reports.empty());
}

TEST_F(IndexRebuildTest, RebuildFlushesDoNotGrowWithTheRecords) {
  FillCompany(200, 200);
  std::vector<int> flushes;
  for (int n : {20, 200}) {
    // The first round rebuilds files of 20 customers and invoices in use.
    for (int32_t k = n + 1; k <= 200 && s().CustomerCount() > n; ++k) DeleteCustomerAndForgetIt(k);
    for (int32_t f = n + 1; f <= 200 && s().InvoiceCount() > n; ++f)
      FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
    // The company's record is written back first (a year switch leaves it
    // changed; the invoice counter is on disk already), so that both rounds
    // count the rebuild alone.
    s().InfoSave(s().state().curCompany);
    kv::test::FaultEnv counting(&no_flush_);
    platform::SetCurrentEnv(&counting);
    RebuildIndexes(s(), mui_);
    flushes.push_back(counting.count(kv::test::IoKind::kFlush));
    EXPECT_EQ(s().CustomerCount(), n);
    RestartPlain();
    if (n == 20) {
      for (int i = 0; i < 180; ++i) AddCustomer("Ny " + std::to_string(i));
      for (int i = 0; i < 180; ++i) AddInvoice(1 + i % 20, 1);
    }
  }
  EXPECT_EQ(flushes[0], flushes[1]);
  EXPECT_LT(flushes[1], 40);
}

TEST_F(IndexRebuildTest, RebuildRefusesWhileUnknownTemporaryFilesExist) {
  FillCompany(3, 2);
  std::ofstream(dir_ + "/filetmp.dat") << "x";
  Snapshot before = Take();
  RebuildIndexes(s(), mui_);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[0].text, "Kan ej \"Rename\" fil Kund01 misslyckad \"indexBuild\" ");
  EXPECT_EQ(ui_.boxes[1].text, "Kan ej \"Rename\" fil Fakt0101 misslyckad \"indexBuild\" ");
  EXPECT_TRUE(mui_.reports.empty());  // nothing was rebuilt: no "klart"
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(Take(), before);
  fs::remove(dir_ + "/filetmp.dat");
}

TEST_F(IndexRebuildTest, FailedRebuildPutsTheOriginalsBack) {
  FillCompany(30, 10);
  Snapshot before = Take();
  // Every write to the new customer file fails with a full disk.
  TargetFaultEnv full(&no_flush_, Path("Kund01"), TargetFaultEnv::Fault::kWrite, 112);
  platform::SetCurrentEnv(&full);
  RebuildIndexes(s(), mui_);
  RestartPlain();
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes[0].text.rfind(W("Kan ej bygga index för Kund01: "), 0), 0u)
      << ui_.boxes[0].text;
  // The cause, not only the close that followed it.
  EXPECT_NE(ui_.boxes[0].text.find(W("systemfel 112): disken är full")), std::string::npos)
      << ui_.boxes[0].text;
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(AnyTempLeft());
}

// A child process rebuilds and is killed at the n-th file call; the next start (or
// the next rebuild) restores everything as it was, or keeps a finished
// rebuild. Rounds: KV_CRASH_ROUNDS (default 40).
TEST_F(IndexRebuildTest, InterruptedRebuildIsRestoredAtAnyPoint) {
  const std::string saved = dir_ + "-saved";
  const Snapshot before = SaveCompanyWithGaps(saved);

  using kv::test::DyingEnv;
  // One rebuild in a child, dying at call n (0: never).
  auto rebuild_in_child = [&](int n) {
    pid_t pid = fork();
    if (pid == 0) {
      DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      NewSession();
      s().DataInit();
      s().OpenInfoBase();
      s().SelectSavedCompany();
      dying.calls = 0;
      dying.die_at = n;
      RebuildIndexes(s(), mui_);
      _exit(n == 0 ? 3 : 4);  // 3: finished; 4: n was past the end
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 0: killed as planned; an exit status; -1: ended otherwise (a crash of
    // the rebuild itself must not read as a planned kill).
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : -1;
  };
  settings_.saved = 1;
  settings_.saved_dir = dir_;
  // The file calls an uninterrupted rebuild makes (opens, renames, deletes).
  ASSERT_EQ(rebuild_in_child(0), 3);
  DyingEnv counting(&no_flush_);
  int total = 0;
  {
    fs::remove_all(dir_);
    fs::copy(saved, dir_);
    platform::SetCurrentEnv(&counting);
    NewSession();
    Start();
    counting.calls = 0;
    RebuildIndexes(s(), mui_);
    total = counting.calls;
    Stop();
    session_.reset();
    platform::SetCurrentEnv(&no_flush_);
  }
  ASSERT_GT(total, 10);
  const char* env_rounds = std::getenv("KV_CRASH_ROUNDS");
  const int rounds = std::max(1, env_rounds ? std::atoi(env_rounds) : 40);
  for (int round = 0; round < rounds; ++round) {
    const int n = 1 + int(int64_t(round) * total / rounds);
    settings_.saved = 1;
    fs::remove_all(dir_);
    fs::copy(saved, dir_);
    int code = rebuild_in_child(n);
    ASSERT_EQ(code, 0) << "round " << round << " call " << n;
    NewSession();
    s().DataInit();
    // The program's start restores; every other round leaves it to the next
    // rebuild, which must restore before it renames anything.
    if (round % 2 == 0) (void)RestoreInterruptedRebuild(s());
    Reopen();
    if (round % 2 == 1) {
      RebuildIndexes(s(), mui_);
      // A start that found the customer file half-built or missing selected
      // no company; the user selects it again.
      if (!s().state().kundOpen) SelectCompany(1);
    }
    ASSERT_TRUE(s().state().kundOpen) << "call " << n;
    EXPECT_EQ(Take(), before) << "call " << n;
    EXPECT_FALSE(AnyTempLeft()) << "call " << n;
    Stop();
    CheckDirectory();
    session_.reset();
  }
  fs::remove_all(saved);
  NewSession();
  Start();
}

TEST_F(IndexRebuildTest, StartRestoresAndSaysSo) {
  FillCompany(4, 2);
  Snapshot before = Take();
  LeaveInterruptedRebuild();
  EXPECT_TRUE(RestoreInterruptedRebuild(s()));
  EXPECT_EQ(common::MyMsg().str(),
            W("Avbrutet indexbygge: \"Kund01\" återställd från \"filetmp\"."));
  Reopen();
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(AnyTempLeft());
}

// Temporary files without a marker name no fileblock: the start says so and
// leaves them; without the data among them they are leftovers and go.
TEST_F(IndexRebuildTest, TemporaryFilesWithoutAMarkerAreLeftAndNamed) {
  FillCompany(3, 2);
  Stop();
  std::ofstream(dir_ + "/filetmp.dat") << "x";
  std::ofstream(dir_ + "/filetmp.dia") << "x";
  NewSession();
  s().DataInit();
  EXPECT_FALSE(RestoreInterruptedRebuild(s()));
  EXPECT_EQ(common::MyMsg().str(),
            W("Filerna \"filetmp\" finns kvar från ett avbrutet indexbygge; okänt för vilken "
              "fil."));
  EXPECT_TRUE(fs::exists(dir_ + "/filetmp.dat"));
  EXPECT_TRUE(fs::exists(dir_ + "/filetmp.dia"));
  EXPECT_TRUE(InterruptedRebuildRemains(s()));

  fs::remove(dir_ + "/filetmp.dat");
  std::ofstream(dir_ + "/filetmp.lnk") << "Fakt0101 1 1\n";
  common::MyMsg().Assign("");
  EXPECT_FALSE(RestoreInterruptedRebuild(s()));
  EXPECT_EQ(common::MyMsg().str(), "");
  EXPECT_FALSE(AnyTempLeft());
  Reopen();
  EXPECT_TRUE(s().state().kundOpen);
}

// A restore that cannot finish (the data file cannot get its name back) says
// so and keeps the marker and the rest of the temporary files; the next start
// finishes it.
TEST_F(IndexRebuildTest, RestoreThatFailsIsFinishedByTheNextStart) {
  FillCompany(6, 3);
  const Snapshot before = Take();
  LeaveInterruptedRebuild();
  class RefusingEnv : public platform::EnvWrapper {
   public:
    using EnvWrapper::EnvWrapper;
    uint32_t RenameFile(const std::string& from, const std::string& to) override {
      if (from.size() >= 11 && from.compare(from.size() - 11, 11, "filetmp.dat") == 0)
        return platform::winerr::kSharingViolation;
      return target()->RenameFile(from, to);
    }
  } refusing(&no_flush_);
  platform::SetCurrentEnv(&refusing);
  EXPECT_FALSE(RestoreInterruptedRebuild(s()));
  platform::SetCurrentEnv(&no_flush_);
  EXPECT_EQ(common::MyMsg().str(),
            W("Avbrutet indexbygge av \"Kund01\" kunde inte återställas; filerna \"filetmp\" "
              "finns kvar."));
  EXPECT_TRUE(fs::exists(dir_ + "/filetmp.dat"));
  EXPECT_TRUE(fs::exists(dir_ + "/filetmp.Kund01"));

  EXPECT_TRUE(RestoreInterruptedRebuild(s()));
  Reopen();
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(AnyTempLeft());
}

// The link file's last line, cut off by an interruption, was written before
// its change was made: the restore undoes the complete lines only.
TEST_F(IndexRebuildTest, RestoreIgnoresACutOffLastLinkLine) {
  FillCompany(25, 4);
  const Snapshot before = Take();
  // Invoices 1 and 3 of year 1 name customers 1 and 11 (FillCompany).
  int32_t first = 0, second = 0;
  {
    int32_t rc = 0;
    bool exists = false, end = false;
    FaktSelect(s(), RcRtn, "", rc = 1, exists, end);
    first = s().faktura().kundrec();
    FaktSelect(s(), RcRtn, "", rc = 3, exists, end);
    second = s().faktura().kundrec();
  }
  ASSERT_LT(first, 10);
  ASSERT_GE(second, 10);
  LeaveInterruptedRebuild();
  // The relinking had changed invoice 1 and logged it; the line of invoice 3
  // was being written when the rebuild died.
  engine::FileBlock* fb = nullptr;
  OpenFileBlock(fb, Path("Fakt0101"));
  ASSERT_TRUE(engine::IsamSucceeded());
  FakturaRec f;
  GetRec(fb, 1, f);
  f.set_kundrec(first + 1);
  PutRec(fb, 1, f);
  CloseFileBlock(fb);
  std::ofstream(dir_ + "/filetmp.lnk")
      << "Fakt0101 1 " << first << "\nFakt0101 3 " << std::to_string(second).substr(0, 1);

  EXPECT_TRUE(RestoreInterruptedRebuild(s()));
  Reopen();
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(AnyTempLeft());
}

// The power fails at each flush of a rebuild in turn, dropping, keeping or
// tearing what was not flushed; the next start finds the company as it was,
// or rebuilt, and no temporary file left.
TEST_F(IndexRebuildTest, PowerLossDuringTheRebuildIsMendedByTheNextStart) {
  const std::string saved = dir_ + "-saved";
  const Snapshot before = SaveCompanyWithGaps(saved);

  kv::test::PowerLossEnv power(&no_flush_);
  platform::SetCurrentEnv(&power);
  NewSession();
  Start();
  power.ResetFlushCount();
  RebuildIndexes(s(), mui_);
  const int flushes = power.flushes();
  Stop();
  session_.reset();
  ASSERT_GT(flushes, 5);

  using Tear = kv::test::PowerLossEnv::Tear;
  for (int n = 1; n <= flushes && !HasFailure(); ++n) {
    for (Tear tear : {Tear::kDropAll, Tear::kTorn, Tear::kKeepAll}) {
      SCOPED_TRACE("flush " + std::to_string(n) + " tear " + std::to_string(int(tear)));
      // The Env forgets the files of the last round, then they are replaced.
      power.Crash(Tear::kDropAll);
      power.Reboot();
      fs::remove_all(dir_);
      fs::copy(saved, dir_);
      NewSession();
      Start();
      power.ResetFlushCount();
      power.CrashAtFlush(n, tear, uint32_t(n));
      RebuildIndexes(s(), mui_);
      ASSERT_TRUE(power.crashed());
      // The program died with the power: what it still holds open goes
      // without reaching the disk.
      Stop();
      if (engine::IsamInitialized()) engine::ExitIsam();
      session_.reset();
      power.Reboot();

      NewSession();
      s().DataInit();
      (void)RestoreInterruptedRebuild(s());  // the rebuild below checks
      Reopen();
      if (!s().state().kundOpen) SelectCompany(1);
      ASSERT_TRUE(s().state().kundOpen) << Listing() << common::MyMsg().str();
      EXPECT_EQ(Take(), before);
      EXPECT_FALSE(AnyTempLeft());
      Stop();
      CheckDirectory();
      session_.reset();
      if (HasFailure()) break;
    }
  }
  platform::SetCurrentEnv(&no_flush_);
  fs::remove_all(saved);
  NewSession();
  Start();
}

}  // namespace
}  // namespace kv::data::test
