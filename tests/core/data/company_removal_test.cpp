// Tests of removing companies: "skapa nya" and the deletion of one company,
// with the program's own settings following the company's files. After every
// test the fixture checks the files and the customers' sums.
#include "core/data/company_removal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/data/backup.h"
#include "core/data/maintenance_fixture.h"
#include "core/data/program_ini.h"
#include "support/dying_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {
namespace {

class CompanyRemovalTest : public MaintenanceTest {};

TEST_F(CompanyRemovalTest, NewFilesAskAndThenRemoveEveryCompanysFiles) {
  FillCompany(2, 2);
  AddCompany("Andra AB");
  SelectYear(2);
  AddCustomer("Berg AB");
  ui_.AnswerBoxes({common::IDNO});
  CreateNewFiles(s());
  EXPECT_EQ(ui_.boxes.back().text, W("Befintliga datafiler kommer att förstöras. OK?"));
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(FileBlocks().size(), 6u);

  ui_.AnswerBoxes({common::IDYES});
  CreateNewFiles(s());
  EXPECT_EQ(FileBlocks(), (std::vector<std::string>{"DidaZezo"}));
  EXPECT_FALSE(s().state().kundOpen);
  EXPECT_EQ(s().state().curCompany, 0);
  EXPECT_EQ(s().state().infoFileLen, 1);
  // A new company with an old number starts empty, in every year.
  int32_t nr = AddCompany("Ny AB");
  EXPECT_EQ(nr, 1);
  SelectYear(3);
  EXPECT_EQ(s().CustomerCount(), 0);
  EXPECT_EQ(s().InvoiceCount(), 0);
  // With no company in use nothing is asked.
  size_t asked = ui_.boxes.size();
  s().CloseCompany();
  s().CloseInfoBase();
  s().CreateInfoBase();
  CreateNewFiles(s());
  EXPECT_EQ(ui_.boxes.size(), asked);
}

TEST_F(CompanyRemovalTest, DeletingAnotherCompanyKeepsTheCurrentOne) {
  StartWithCompany("Ett AB", 1);
  AddCompany("Tva AB");
  AddCompany("Tre AB");
  SelectYear(2);
  AddCustomer("Berg AB");
  SelectYear(5);
  SelectCompany(2);
  ASSERT_EQ(s().state().curCompany, 2);

  ui_.AnswerBoxes({common::IDYES});
  DeleteCompany(s(), 3);
  EXPECT_EQ(ui_.boxes.back().text, "QvDataBas: Tre AB raderas ");
  EXPECT_EQ(common::MyMsg().str(), "\"Kund03\" \"Fakt0203\" \"Fakt0503\" ");
  EXPECT_EQ(s().state().curCompany, 2);
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(settings_.company, 2);
  EXPECT_FALSE(DataFileExists("Kund03"));
  CompanyMenu select, del;
  s().FillCompanyMenus(select, del);
  EXPECT_EQ(select[2].caption, "raderad");
  EXPECT_FALSE(del[2].enabled);
  EXPECT_EQ(select[1].caption, "Tva AB");
  EXPECT_TRUE(select[1].checked);
}

// A company whose files cannot all be removed goes all the same: the message
// line names the files deleted and those left, and its record is deleted.
TEST_F(CompanyRemovalTest, CompanyGoesEvenWhenAFileCannotBeDeleted) {
  StartWithCompany("Ett AB", 1);
  AddCompany("Tva AB");
  AddCompany("Tre AB");
  SelectYear(2);
  SelectYear(5);
  SelectCompany(1);
  const int32_t used = s().state().infoUsedRecs;
  // The data file of the year-5 invoices is held by another program.
  class HeldEnv : public platform::EnvWrapper {
   public:
    HeldEnv(platform::Env* target, std::string held) : EnvWrapper(target), held_(held) {}
    uint32_t DeleteFile(const std::string& path) override {
      return path == held_ ? platform::winerr::kAccessDenied : target()->DeleteFile(path);
    }

   private:
    std::string held_;
  } held(&no_flush_, engine::NamesOf(Path("Fakt0503")).data);
  platform::SetCurrentEnv(&held);
  ui_.AnswerBoxes({common::IDYES});
  DeleteCompany(s(), 3);
  platform::SetCurrentEnv(&no_flush_);
  EXPECT_EQ(common::MyMsg().str(),
            "\"Kund03\" \"Fakt0203\" Filerna \"Fakt0503\" kunde inta raderas!");
  EXPECT_EQ(s().state().infoUsedRecs, used - 1);
  EXPECT_EQ(s().state().curCompany, 1);
  CompanyMenu select, del;
  s().FillCompanyMenus(select, del);
  EXPECT_EQ(select[2].caption, "raderad");
  EXPECT_FALSE(DataFileExists("Kund03"));
  EXPECT_TRUE(DataFileExists("Fakt0503"));
  fs::remove(engine::NamesOf(Path("Fakt0503")).data);
}

// KundVX64.ini goes with the company's files: into the backup, out with a
// deleted company's section (the others kept), away with "skapa nya".
TEST_F(CompanyRemovalTest, TheProgramsOwnSettingsFollowTheCompanysFiles) {
  FillCompany(2, 1);
  AddCompany("Andra AB");
  SelectCompany(1);
  const std::string ini = dir_ + "/" + kProgramIniName;
  std::ofstream(ini) << "[company1]\nocr=1\n[company2]\nocr=2\n";

  mui_.answer = MakeTarget();
  BackupFiles(s(), mui_);
  EXPECT_EQ(ReadFile(target_ + "/" + kProgramIniName), ReadFile(ini));

  ui_.AnswerBoxes({common::IDYES});
  DeleteCompany(s(), 2);
  EXPECT_EQ(ReadFile(ini), "[company1]\nocr=1\n");

  ui_.AnswerBoxes({common::IDYES});
  CreateNewFiles(s());
  EXPECT_FALSE(fs::exists(ini));
}

TEST_F(CompanyRemovalTest, DeletingTheCurrentCompanyLeavesNoneUnlessRefused) {
  StartWithCompany("Ett AB", 1);
  AddCompany("Tva AB");
  SelectYear(1);
  ui_.AnswerBoxes({common::IDNO});
  DeleteCompany(s(), 2);
  EXPECT_EQ(s().state().curCompany, 2);  // refused: still selected
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_TRUE(DataFileExists("Kund02"));

  ui_.AnswerBoxes({common::IDYES});
  DeleteCompany(s(), 2);
  EXPECT_EQ(s().state().curCompany, 0);
  EXPECT_FALSE(s().state().kundOpen);
  EXPECT_EQ(settings_.company, 0);
  EXPECT_FALSE(DataFileExists("Kund02"));
  EXPECT_FALSE(DataFileExists("Fakt0102"));
  EXPECT_TRUE(DataFileExists("Kund01"));
  // Beyond the file nothing happens.
  size_t asked = ui_.boxes.size();
  DeleteCompany(s(), 7);
  EXPECT_EQ(ui_.boxes.size(), asked);
}

// Deleting a company and "skapa nya", each killed at every call that
// changes the disk and cut by a power loss at every flush: the next start
// finds the files as before the removal or as after it, never between, and
// no marker left.
TEST_F(CompanyRemovalTest, RemovalIsWholeAcrossAKillOrAPowerLoss) {
  const std::string saved = dir_ + "-saved";
  StartWithCompany("Ett AB", 1);
  AddCustomer("Berg AB");
  AddCompany("Tva AB");
  SelectYear(2);
  AddCustomer("Lund AB");
  SelectCompany(1);
  Stop();
  session_.reset();
  fs::copy(dir_, saved);

  // "before", "after" or what lies between, as the next start finds it.
  auto state = [&](bool all) {
    settings_.saved = 1;
    NewSession();
    Start();
    const bool marker = fs::exists(Path(kRemovalMarkerName));
    const bool two = DataFileExists("Kund02") && DataFileExists("Fakt0202");
    const bool one = DataFileExists("Kund01") && DataFileExists("Fakt0101");
    // The companies whose records are in use.
    int32_t used = 0;
    for (int32_t nr = 1; nr < s().state().infoFileLen; ++nr) {
      bool exists = false, end = false;
      int32_t rc = nr;
      s().InfoSelect(RcRtn, "", rc, exists, end);
      used += exists ? 1 : 0;
    }
    engine::IsamClearStatus();
    Stop();
    session_.reset();
    if (marker) return std::string("marker left");
    if (used == 2 && one && two) return std::string("before");
    if (!all && used == 1 && one && !DataFileExists("Kund02") && !DataFileExists("Fakt0202"))
      return std::string("after");
    if (all && used == 0 && FileBlocks() == std::vector<std::string>{"DidaZezo"})
      return std::string("after");
    return "between: " + std::to_string(used) + " companies, " +
           std::to_string(FileBlocks().size()) + " files";
  };
  auto remove = [&](bool all) {
    settings_.saved = 1;
    NewSession();
    Start();
    ui_.AnswerBoxes({common::IDYES});
    if (all) {
      CreateNewFiles(s());
    } else {
      DeleteCompany(s(), 2);
    }
  };
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "skapa nya" : "delete company 2");
    int kills = 0;
    for (int n = 1; n < 500; ++n) {
      fs::remove_all(dir_);
      fs::copy(saved, dir_);
      pid_t pid = fork();
      if (pid == 0) {
        kv::test::DyingEnv dying(&no_flush_);
        platform::SetCurrentEnv(&dying);
        remove(all);
        dying.calls = 0;
        dying.die_at = n;
        remove(all);
        _exit(3);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFSIGNALED(status)) break;
      ++kills;
      const std::string found = state(all);
      EXPECT_TRUE(found == "before" || found == "after") << "kill at call " << n << ": " << found;
    }
    EXPECT_GT(kills, 5);
    int crashes = 0;
    for (int n = 1; n < 200; ++n) {
      fs::remove_all(dir_);
      fs::copy(saved, dir_);
      kv::test::PowerLossEnv power(platform::Env::Default());
      platform::SetCurrentEnv(&power);
      settings_.saved = 1;
      NewSession();
      Start();
      power.ResetFlushCount();
      power.CrashAtFlush(n, kv::test::PowerLossEnv::Tear::kDropAll);
      ui_.AnswerBoxes({common::IDYES});
      if (all) {
        CreateNewFiles(s());
      } else {
        DeleteCompany(s(), 2);
      }
      const bool crashed = power.crashed();
      session_.reset();
      power.Reboot();
      platform::SetCurrentEnv(&no_flush_);
      if (!crashed) break;
      ++crashes;
      const std::string found = state(all);
      EXPECT_TRUE(found == "before" || found == "after")
          << "power loss at flush " << n << ": " << found;
    }
    EXPECT_GT(crashes, 0);
  }
  fs::remove_all(saved);
  NewSession();
  Start();
}

}  // namespace
}  // namespace kv::data::test
