// Tests of kvx check and of the index rebuild the commands restore or run:
// a rebuild killed at points spread over it and then every command run
// first, the check's proof that indexes agree with records and its repair by
// the program's rebuild, files a writer holds, and rebuild leftovers that
// cannot be restored.
#include "kvx/check_commands.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "core/data/index_rebuild.h"
#include "kvx_data_fixture.h"
#include "support/dying_env.h"

namespace kv::kvx {
namespace {

namespace fs = std::filesystem;

class KvxRebuildTest : public KvxDataTest {
 protected:
  // `kvx check ARGS`: its exit status (-1 when it did not exit) and output.
  int Check(const std::string& args) { return RunKvx("check " + args, &check_output_); }

  // The customers' names in key order, and each invoice's number with the
  // name of its customer, as the exports give them.
  std::string Contents() {
    std::string csv, err;
    EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &csv, &err), kExitOk) << err;
    std::map<std::string, std::string> names;
    std::string text;
    for (auto& row : Parse(csv).rows) {
      names[row["post"]] = row["Company"];
      text += row["Company"] + "\n";
    }
    EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk)
        << err;
    for (auto& row : Parse(csv).rows) text += row["fnr"] + " -> " + names[row["kundrec"]] + "\n";
    return text;
  }

  // A rebuild in a child process killed at its n-th call (0: never):
  // whether it was killed.
  bool RebuildKilledAt(int n) {
    pid_t pid = fork();
    if (pid == 0) {
      test::DyingEnv killing(&no_flush_);
      platform::SetCurrentEnv(&killing);
      settings_.saved = 1;
      NewSession();
      Start();
      data::QuietMaintenanceUi ui;
      killing.calls = 0;
      killing.die_at = n;
      data::RebuildIndexes(s(), ui);
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3))
        << "call " << n;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  bool AnyTempLeft() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind("filetmp", 0) == 0) return true;
    }
    return false;
  }

  std::string check_output_;
};

// The rebuild of company 1 (customers renumbered, so the invoices' links are
// rewritten) is killed at points spread over it; then the first command run,
// in turn each of kvx check --repair, export customers, export invoices and
// import, finds the company as it was or as rebuilt, never half built, and
// the customer an import adds survives the program's next start.
TEST_F(KvxRebuildTest, EveryCommandRestoresAnInterruptedRebuildFirst) {
  StartWithCompany("Firma AB", 1);
  std::vector<int32_t> recs;
  for (int i = 0; i < 14; ++i) recs.push_back(AddCustomer("Kund " + std::to_string(100 + i)));
  for (int i = 0; i < 10; ++i) AddInvoice(recs[size_t(13 - i)], 10.0 + i);
  for (int32_t k : {recs[0], recs[2]})
    data::KundDelete(s(), data::RcRtn, "", k, data::Removal::kKeysAndRecord);
  Stop();
  session_.reset();
  const std::string before = Contents();
  ASSERT_NE(before.find("1 -> Kund 113"), std::string::npos) << before;
  const std::string saved = dir_ + "-saved";
  fs::remove_all(saved);
  fs::copy(dir_, saved);

  // The calls a whole rebuild makes.
  test::DyingEnv counting(&no_flush_);
  {
    platform::SetCurrentEnv(&counting);
    settings_.saved = 1;
    NewSession();
    Start();
    data::QuietMaintenanceUi ui;
    counting.calls = 0;
    data::RebuildIndexes(s(), ui);
    Stop();
    session_.reset();
    platform::SetCurrentEnv(&no_flush_);
  }
  const int total = counting.calls;
  ASSERT_GT(total, 20);
  const std::string rebuilt = Contents();

  const int rounds = 16;
  int killed_with_leftovers = 0;
  for (int round = 0; round < rounds; ++round) {
    const int n = 1 + round * total / rounds;
    fs::remove_all(dir_);
    fs::copy(saved, dir_);
    ASSERT_TRUE(RebuildKilledAt(n)) << "call " << n;
    if (AnyTempLeft()) {
      ++killed_with_leftovers;
      // Read-only, the check reports the rebuild and changes nothing.
      EXPECT_GE(Check(dir_), 1) << check_output_;
      EXPECT_NE(check_output_.find("avbrutet indexbygge"), std::string::npos) << check_output_;
      EXPECT_TRUE(AnyTempLeft());
    }
    std::string out, err, report;
    switch (round % 4) {
      case 0:
        EXPECT_EQ(Check("--repair " + dir_), 0) << "call " << n << ": " << check_output_;
        break;
      case 1:
        EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &out, &err), kExitOk) << err;
        break;
      case 2:
        EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitOk)
            << err;
        break;
      case 3:
        EXPECT_EQ(Import("Company\nNY KUND\n", 1, &report, &err), kExitOk) << err;
        break;
    }
    EXPECT_FALSE(AnyTempLeft()) << "call " << n;
    std::string now = Contents();
    if (round % 4 == 3) {
      size_t at = now.find("NY KUND\n");
      ASSERT_NE(at, std::string::npos) << now;
      now.erase(at, 8);
    }
    EXPECT_TRUE(now == before || now == rebuilt) << "call " << n << ":\n" << now;
    EXPECT_EQ(Check(dir_), 0) << "call " << n << ": " << check_output_;
    if (round % 4 == 3) {
      // The program's next start keeps the imported customer.
      Reopen(1);
      EXPECT_TRUE(CustomerFound("NY KUND"));
      Stop();
      session_.reset();
    }
  }
  EXPECT_GT(killed_with_leftovers, rounds / 2);
  fs::remove_all(saved);
  NewSession();
  Start();
}

// Planted index entries that disagree with the records: Alfa's key pointing
// to Beta's record (the export would list Beta twice and Alfa never), and an
// invoice key pointing past the end of the file. The check names each entry;
// --repair mends both files by the program's index rebuild.
TEST_F(KvxRebuildTest, CheckProvesIndexesAgreeWithRecordsAndRepairRebuilds) {
  StartWithCompany("Firma AB", 1);
  int32_t alfa = AddCustomer("Alfa AB");
  int32_t beta = AddCustomer("Beta AB");
  AddCustomer("Gamma AB");
  AddInvoice(beta, 100.0);
  data::DeleteKey(s().kund_file(), 1, alfa, "Alfa AB");
  data::AddKey(s().kund_file(), 1, beta, "Alfa AB");
  data::AddKey(s().fakt_file(), 1, 999, "X-17");
  ASSERT_TRUE(engine::IsamSucceeded());
  Stop();
  session_.reset();
  std::string csv;
  Export({"customers", dir_, "--company", "1"}, &csv);
  ASSERT_EQ(Parse(csv).rows.size(), 3u);
  EXPECT_EQ(Parse(csv).rows[0]["Company"], "Beta AB");  // the fault as it shows

  EXPECT_EQ(Check(dir_), 1) << check_output_;
  for (const char* problem :
       {"Kund01: index 1: nyckeln \"Alfa AB\" pekar på post 2, vars nyckel är \"Beta AB\"",
        "Kund01: post 1 (nyckel \"Alfa AB\") har 0 poster i index 1",
        "Kund01: post 2 (nyckel \"Beta AB\") har 2 poster i index 1",
        "Fakt0101: index 1: nyckeln \"X-17\" pekar på post 999 utanför datafilen"}) {
    EXPECT_NE(check_output_.find(problem), std::string::npos) << problem << "\n" << check_output_;
  }
  EXPECT_EQ(Check("--repair " + dir_), 0) << check_output_;
  EXPECT_NE(check_output_.find("Kund01: indexen byggdes om av programmets indexbygge"),
            std::string::npos)
      << check_output_;
  EXPECT_NE(check_output_.find("Fakt0101: indexen byggdes om"), std::string::npos) << check_output_;
  EXPECT_EQ(Check(dir_), 0) << check_output_;

  Table customers = Parse(ExportCustomersOf(1));
  std::vector<std::string> names;
  std::map<std::string, std::string> by_post;
  for (auto& row : customers.rows) {
    names.push_back(row["Company"]);
    by_post[row["post"]] = row["Company"];
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alfa AB", "Beta AB", "Gamma AB"}));
  std::string out, err;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitOk)
      << err;
  Table invoices = Parse(out);
  ASSERT_EQ(invoices.rows.size(), 1u);
  EXPECT_EQ(by_post[invoices.rows[0]["kundrec"]], "Beta AB");
  NewSession();
  Start();
}

// While the program holds the customer file open for writing, the check
// reads nothing of it and says why, with or without --repair.
TEST_F(KvxRebuildTest, CheckRefusesFilesThatAWriterHolds) {
  MakeFixture();
  int fd = ::open(Path("Kund01.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const std::string& args : {dir_, "--repair " + dir_}) {
    EXPECT_EQ(Check(args), 2) << check_output_;
    EXPECT_NE(check_output_.find("Kund01: kan inte öppnas: "), std::string::npos) << check_output_;
    EXPECT_NE(check_output_.find("systemfel 32): filen används av ett annat program"),
              std::string::npos)
        << check_output_;
  }
  ::close(fd);
  EXPECT_EQ(Check(dir_), 0) << check_output_;
}

// Files of a rebuild that cannot be restored (the temporary data file
// without the record of which file it was): every command refuses, exit 2,
// and writes nothing.
TEST_F(KvxRebuildTest, LeftoversThatCannotBeRestoredAreRefused) {
  MakeFixture();
  session_.reset();
  fs::copy_file(Path("Kund01.DAT"), Path("filetmp.dat"));
  auto listing = [&] {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "in.csv")
        files[e.path().filename().string()] = fs::file_size(e.path());
    }
    return files;
  };
  const auto files = listing();
  std::string out, err, report;
  EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &out, &err), kExitFailed);
  EXPECT_NE(err.find("avbrutet indexbygge"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitFailed);
  EXPECT_EQ(Import("Company\nNy\n", 1, &report, &err), kExitFailed);
  EXPECT_NE(err.find("Inget har skrivits"), std::string::npos) << err;
  EXPECT_EQ(Check("--repair " + dir_), 2) << check_output_;
  EXPECT_GE(Check(dir_), 1) << check_output_;
  EXPECT_NE(check_output_.find("avbrutet indexbygge"), std::string::npos) << check_output_;
  EXPECT_EQ(listing(), files);
  fs::remove(Path("filetmp.dat"));
  NewSession();
  Start();
}

// An index that is damaged, cut short, empty or missing, beside a sound
// data file: --repair builds it anew through the program's rebuild, and
// every customer and invoice is found again as before.
TEST_F(KvxRebuildTest, RepairBuildsADamagedOrMissingIndexAnew) {
  StartWithCompany("Firma AB", 1);
  for (const char* name : {"Alfa AB", "Beta AB", "Gamma AB", "Delta AB"}) AddCustomer(name);
  AddInvoice(2, 100.0);
  AddInvoice(3, 50.0, true);
  Stop();
  session_.reset();
  const std::string before = Contents();
  const struct {
    const char* what;
    void (*damage)(const fs::path& index);
  } cases[] = {
      {"damaged",
       [](const fs::path& ix) {
         std::fstream f(ix, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(0);
         for (int i = 0; i < 64; ++i) f.put(char(0xA5));
       }},
      {"cut short", [](const fs::path& ix) { fs::resize_file(ix, fs::file_size(ix) / 2); }},
      {"empty", [](const fs::path& ix) { fs::resize_file(ix, 0); }},
      {"missing", [](const fs::path& ix) { fs::remove(ix); }},
  };
  for (const auto& c : cases) {
    for (const char* block : {"Kund01", "Fakt0101"}) {
      SCOPED_TRACE(std::string(c.what) + " " + block);
      c.damage(fs::path(Path(std::string(block) + ".IX")));
      EXPECT_NE(Check(dir_), 0) << check_output_;
      EXPECT_EQ(Check("--repair " + dir_), 0) << check_output_;
      EXPECT_NE(check_output_.find(std::string(block) + ": indexen byggdes om"), std::string::npos)
          << check_output_;
      EXPECT_EQ(Check(dir_), 0) << check_output_;
      EXPECT_EQ(Contents(), before);
      EXPECT_FALSE(fs::exists(Path(std::string(block) + ".IxOld")));
    }
  }
}

// Two invoices with one number are named by kvx check, not indexed in
// silence.
TEST_F(KvxRebuildTest, CheckNamesTwoInvoicesWithOneNumber) {
  StartWithCompany("Firma AB", 1);
  AddDatedInvoice(0, "2024-01-02", 10.0, false, "F-7");
  AddDatedInvoice(0, "2024-01-03", 10.0, false, "F-7");
  Stop();
  session_.reset();
  EXPECT_EQ(Check(dir_), 1) << check_output_;
  EXPECT_NE(
      check_output_.find("Fakt0101: fakturanumret \"F-7\" finns två gånger: post 1 och post 2."),
      std::string::npos)
      << check_output_;
}

}  // namespace
}  // namespace kv::kvx
