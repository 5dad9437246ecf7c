// Tests of the restore of a company from its backup: byte for byte; a
// damaged or held backup, or the data directory itself, refused with nothing
// changed; and a kill at every file call of the restore, or a power loss at
// every flush, leaving the old files or the new ones once the next start has
// run. After every test the fixture checks the files and the customers' sums.
#include "core/data/restore.h"
#include "core/data/own_store.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>

#include "core/data/backup.h"
#include "core/data/maintenance_fixture.h"
#include "support/dying_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {
namespace {

// The files a restore of company 1 replaces, as the restore's tests compare
// them.
const char* const kRestored[] = {"DIDAZEZO.DAT", "KUND01.DAT", "KUND01.IX", "FAKT0101.DAT",
                                 "FAKT0101.IX"};

class RestoreTest : public MaintenanceTest {
 protected:
  // A company with customers and invoices, backed up into the target; then
  // changed: one more invoice and one more customer.
  void BackUpThenChange() {
    FillCompany(6, 5);
    mui_.answer = MakeTarget();
    BackupFiles(s(), mui_);
    ASSERT_TRUE(s().state().kundOpen);
    AddCustomer("Ny kund");
    AddInvoice(2, 99);
  }
  // The content of the data directory's own files (not the folder of the
  // replaced files).
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (!e.is_regular_file()) continue;
      // Names as the engine finds them, in any letter case.
      std::string name = e.path().filename().string();
      for (char& c : name) c = char(std::toupper(uint8_t(c)));
      files[name] = ReadFile(e.path().string());
    }
    return files;
  }
  // The changed company saved beside the data directory for the rounds of a
  // crash test, the session ended; its files as they are.
  std::map<std::string, std::string> SaveForRounds() {
    BackUpThenChange();
    Stop();
    saved_ = dir_ + "-saved";
    fs::remove_all(saved_);
    fs::copy(dir_, saved_);
    settings_.saved = 1;
    settings_.saved_dir = dir_;
    session_.reset();
    return Contents();
  }
  // The next round starts from the saved company.
  void StartRound() {
    platform::SetCurrentEnv(&no_flush_);
    fs::remove_all(dir_);
    fs::copy(saved_, dir_);
  }
  // After an interrupted restore: the program's start (the restore finished
  // or undone first) finds the company, and its files are all the old ones
  // or all the backup's, with no temporary file left.
  void ExpectOldOrNewAfterStart(const std::map<std::string, std::string>& old_files) {
    NewSession();
    s().DataInit();
    FinishInterruptedRestore(s());
    s().OpenInfoBase();
    s().SelectSavedCompany();
    EXPECT_TRUE(s().state().kundOpen);
    Stop();
    const auto now = Contents();
    bool all_old = true, all_new = true;
    for (const char* name : kRestored) {
      all_old = all_old && now.at(name) == old_files.at(name);
      all_new = all_new && now.at(name) == InBackup(name);
    }
    EXPECT_TRUE(all_old || all_new);
    for (const auto& [name, bytes] : now) EXPECT_NE(name.rfind("ATERSTALL", 0), 0u) << name;
    CheckDirectory();
    session_.reset();
  }
  // The rounds are over: the fixture's own session again.
  void EndRounds() {
    fs::remove_all(saved_);
    NewSession();
    Start();
  }
  std::string InBackup(const std::string& name) const { return InFolder(target_, name); }
  static std::string InFolder(const std::string& dir, const std::string& name) {
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return ReadFile(e.path().string());
    }
    return "(missing " + name + ")";
  }
  std::string saved_;
};

TEST_F(RestoreTest, RestoreBringsBackTheBackupByteForByteAndKeepsTheReplacedFiles) {
  BackUpThenChange();
  Stop();
  const auto before = Contents();
  Start();
  RestoreOutcome out = RestoreBackup(s(), target_, 1, "ersatta 2024-04-16 1000");
  ASSERT_TRUE(out.restored) << out.message;
  EXPECT_NE(out.message.find("ersatta 2024-04-16 1000"), std::string::npos) << out.message;
  EXPECT_TRUE(s().state().kundOpen);  // selected again
  Stop();
  const auto after = Contents();
  for (const char* name : kRestored) {
    EXPECT_EQ(after.at(name), InBackup(name)) << name;
    EXPECT_NE(after.at(name), before.at(name)) << name;
    if (std::string(name) == "DIDAZEZO.DAT") continue;  // copied, not moved
    EXPECT_EQ(InFolder(dir_ + "/ersatta 2024-04-16 1000", name), before.at(name)) << name;
  }
  EXPECT_EQ(InFolder(dir_ + "/ersatta 2024-04-16 1000", "DIDAZEZO.DAT"), before.at("DIDAZEZO.DAT"));
  // Year 3, which the backup does not hold, is left as it was.
  EXPECT_EQ(after.at("FAKT0301.DAT"), before.at("FAKT0301.DAT"));
  for (const auto& [name, bytes] : after) EXPECT_NE(name.rfind("ATERSTALL", 0), 0u) << name;
  Start();
}

TEST_F(RestoreTest, DamagedOrIncompleteBackupIsRefusedWithNothingChanged) {
  struct Case {
    const char* file;
    const char* damage;  // "cut", "scribble", "remove"
  };
  for (const Case& c :
       {Case{"Kund01.Ix", "scribble"}, Case{"Fakt0101.Dat", "cut"}, Case{"Kund01.Dat", "remove"}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.damage);
    if (target_.empty()) BackUpThenChange();
    const std::string saved = target_ + "-saved";
    fs::remove_all(saved);
    fs::copy(target_, saved);
    const std::string path = target_ + "/" + c.file;
    if (std::string(c.damage) == "remove") {
      fs::remove(path);
    } else if (std::string(c.damage) == "cut") {
      fs::resize_file(path, fs::file_size(path) - 700);
    } else {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(fs::file_size(path) / 2));
      f.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
    }
    Stop();
    const auto before = Contents();
    Start();
    RestoreOutcome out = RestoreBackup(s(), target_, 1, "ersatta x");
    EXPECT_FALSE(out.restored);
    const std::string base = std::string(c.file).substr(0, std::string(c.file).find('.'));
    EXPECT_NE(out.message.find(base), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("inget har "), std::string::npos) << out.message;
    EXPECT_TRUE(s().state().kundOpen);
    Stop();
    EXPECT_EQ(Contents(), before);
    EXPECT_FALSE(fs::exists(dir_ + "/ersatta x"));
    Start();
    fs::remove_all(target_);
    fs::rename(saved, target_);
  }
}

TEST_F(RestoreTest, TheDataDirectoryItselfIsNoBackup) {
  BackUpThenChange();
  RestoreOutcome out = RestoreBackup(s(), dir_, 1, "ersatta x");
  EXPECT_FALSE(out.restored);
  EXPECT_NE(out.message.find(W("datamappen själv")), std::string::npos) << out.message;
  EXPECT_FALSE(fs::exists(dir_ + "/ersatta x"));
}

TEST_F(RestoreTest, RestoreIsRefusedWhileAnotherProgramHoldsTheFiles) {
  BackUpThenChange();
  SelectYear(3);
  Stop();
  const auto before = Contents();
  Start();
  std::unique_ptr<platform::File> held;
  ASSERT_EQ(platform::CurrentEnv()->OpenFile(Path("Fakt0101.DAT"),
                                             platform::OpenMode::kOpenExisting, &held),
            0u);
  RestoreOutcome out = RestoreBackup(s(), target_, 1, "ersatta x");
  held->Close();
  EXPECT_FALSE(out.restored);
  EXPECT_NE(out.message.find("Fakt0101.Dat"), std::string::npos) << out.message;
  Stop();
  EXPECT_EQ(Contents(), before);
  Start();
}

// The power fails at each flush of the restore, the changes not yet flushed
// dropped, kept or torn; after the reboot the start finds the old files or
// the new ones.
TEST_F(RestoreTest, PowerLossLeavesTheOldFilesOrTheNew) {
  const auto old_files = SaveForRounds();
  auto restore_under = [&](kv::test::PowerLossEnv& env) {
    platform::SetCurrentEnv(&env);
    NewSession();
    Start();
    env.ResetFlushCount();
    return RestoreBackup(s(), target_, 1, "ersatta p");
  };
  int total = 0;
  {
    kv::test::PowerLossEnv env(&no_flush_);
    ASSERT_TRUE(restore_under(env).restored);
    total = env.flushes();
    Stop();
    session_.reset();
  }
  ASSERT_GT(total, 5);
  using Tear = kv::test::PowerLossEnv::Tear;
  for (int n = 1; n <= total; ++n) {
    for (Tear tear : {Tear::kDropAll, Tear::kKeepAll, Tear::kTorn}) {
      SCOPED_TRACE("flush " + std::to_string(n) + " tear " + std::to_string(int(tear)));
      StartRound();
      {
        kv::test::PowerLossEnv env(&no_flush_);
        env.CrashAtFlush(n, tear, uint32_t(n));
        restore_under(env);
        EXPECT_TRUE(env.crashed());
        session_.reset();
        env.Reboot();
        platform::SetCurrentEnv(&no_flush_);
      }
      ExpectOldOrNewAfterStart(old_files);
    }
  }
  EndRounds();
}

// A child process restores and is killed at its n-th changing file call, for
// every n; the next start finishes the restore or finds it not begun: the
// files are all the old ones or all the backup's.
TEST_F(RestoreTest, KilledRestoreLeavesTheOldFilesOrTheNew) {
  const auto old_files = SaveForRounds();
  using kv::test::DyingEnv;
  // The restore in a child dying at call n; 0: never, returning the calls made.
  auto restore_in_child = [&](int n) {
    int pipe_fd[2];
    EXPECT_EQ(::pipe(pipe_fd), 0);
    pid_t pid = fork();
    if (pid == 0) {
      DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      NewSession();
      Start();
      dying.calls = 0;
      dying.die_at = n;
      RestoreOutcome out = RestoreBackup(s(), target_, 1, "ersatta k");
      int calls = dying.calls;
      if (::write(pipe_fd[1], &calls, sizeof calls) != sizeof calls) _exit(5);
      _exit(out.restored ? 3 : 4);
    }
    ::close(pipe_fd[1]);
    int calls = 0, status = 0;
    if (::read(pipe_fd[0], &calls, sizeof calls) != sizeof calls) calls = -1;
    ::close(pipe_fd[0]);
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    return calls;
  };
  const int total = restore_in_child(0);
  ASSERT_GT(total, 10);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    StartRound();
    ASSERT_EQ(restore_in_child(n), 0);
    ExpectOldOrNewAfterStart(old_files);
  }
  EndRounds();
}

// A backup made before the company had its own store: the store of the data
// directory goes with the files it belongs to (into the folder of the
// replaced files), so that no contact attaches to a restored customer.
TEST_F(RestoreTest, RestoreFromABackupWithoutAStoreTakesTheStoreAway) {
  BackUpThenChange();
  CustomerContact contact;
  contact.epost = "berg@example.se";
  ASSERT_TRUE(PutCustomerContact(s().own_store(), 1, contact));
  ASSERT_TRUE(fs::exists(dir_ + "/Egna01.DAT") || fs::exists(dir_ + "/Egna01.Dat"));
  RestoreOutcome out = RestoreBackup(s(), target_, 1, "ersatta 2024-04-16 1000");
  ASSERT_TRUE(out.restored) << out.message;
  EXPECT_TRUE(GetCustomerContact(s().own_store(), 1).empty());
  Stop();
  const auto after = Contents();
  EXPECT_EQ(after.count("EGNA01.DAT"), 0u);
  EXPECT_NE(InFolder(dir_ + "/ersatta 2024-04-16 1000", "EGNA01.DAT").rfind("(missing", 0), 0u);
  Start();
}

}  // namespace
}  // namespace kv::data::test
