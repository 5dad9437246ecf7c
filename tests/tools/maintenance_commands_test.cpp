// Tests of kvx backup and kvx restore: the backup is the program's, the
// restore brings it back and is refused while the program holds the company,
// each run as kvx itself (a process of its own, as the program and kvx are).
#include "kvx/maintenance_commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/data/backup.h"
#include "core/platform/disks.h"
#include "kvx_data_fixture.h"

namespace kv::kvx {
namespace {

namespace fs = std::filesystem;

class KvxMaintenanceTest : public KvxDataTest {
 protected:
  void SetUp() override {
    KvxDataTest::SetUp();
    target_ = dir_ + "-kopia";
    fs::create_directory(target_);
  }
  void TearDown() override {
    for (const std::string& d : {target_, target_ + "-program"}) fs::remove_all(d);
    KvxDataTest::TearDown();
  }
  int Kvx(const std::string& args) { return RunKvx(args, &output_); }
  static std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  std::string target_;
  std::string output_;
};

TEST_F(KvxMaintenanceTest, BackupIsTheProgramsBackup) {
  MakeFixture();
  // The program's backup into the same folder, kept aside.
  Reopen(1);
  data::ChosenDirectoryUi ui(target_);
  platform::SetMountsFile(dir_ + "/no-mounts");
  ASSERT_TRUE(data::BackupFiles(s(), ui));
  platform::SetMountsFile("");
  Stop();
  fs::rename(target_, target_ + "-program");
  fs::create_directory(target_);
  ASSERT_EQ(Kvx("backup " + dir_ + " --company 1 --out " + target_), 0) << output_;
  EXPECT_NE(output_.find("lyckad kopiering"), std::string::npos) << output_;
  EXPECT_NE(output_.find("samma disk"), std::string::npos) << output_;
  const auto program = Files(target_ + "-program");
  EXPECT_EQ(Files(target_), program);
  EXPECT_TRUE(program.count("Kund01.Dat") && program.count("Fakt0101.Dat"));
  // While the program has the company open, the backup is refused.
  Reopen(1);
  EXPECT_EQ(Kvx("backup " + dir_ + " --company 1 --out " + target_), 2);
  EXPECT_NE(output_.find("används av ett annat program"), std::string::npos) << output_;
}

TEST_F(KvxMaintenanceTest, RestoreBringsTheBackupBackAndIsRefusedWhileTheCompanyIsOpen) {
  MakeFixture();
  ASSERT_EQ(Kvx("backup " + dir_ + " --company 1 --out " + target_), 0) << output_;
  Reopen(1);
  AddCustomer("Efter kopian AB");
  // The program has the company open: refused, nothing changed.
  EXPECT_EQ(Kvx("restore " + target_ + " " + dir_ + " --company 1"), 2);
  EXPECT_NE(output_.find("används av ett annat program"), std::string::npos) << output_;
  EXPECT_TRUE(CustomerFound("Efter kopian AB"));
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_TRUE(e.is_regular_file()) << e.path();
  Stop();
  ASSERT_EQ(Kvx("restore " + target_ + " " + dir_ + " --company 1"), 0) << output_;
  EXPECT_NE(output_.find("återställt"), std::string::npos) << output_;
  EXPECT_EQ(Files(dir_).at("Kund01.Dat"), Files(target_).at("Kund01.Dat"));
  Reopen(1);
  EXPECT_FALSE(CustomerFound("Efter kopian AB"));
  EXPECT_TRUE(CustomerFound("Berg AB"));
  // A damaged backup is refused, naming its file.
  Stop();
  fs::resize_file(target_ + "/Kund01.Dat", 100);
  EXPECT_EQ(Kvx("restore " + target_ + " " + dir_ + " --company 1"), 2);
  EXPECT_NE(output_.find("Kund01"), std::string::npos) << output_;
  EXPECT_NE(output_.find("inget har ändrats"), std::string::npos) << output_;
  Reopen(1);
}

// kvx check names an interrupted restore; --repair finishes it, as the
// program's start does, and every other command too before it opens files.
TEST_F(KvxMaintenanceTest, CheckNamesAnInterruptedRestoreAndRepairFinishesIt) {
  MakeFixture();
  std::ofstream(dir_ + "/aterstall.plan") << "ersatta 2024-04-16 1000\n";
  std::ofstream(dir_ + "/aterstall.Kund05.Dat") << "x";
  EXPECT_EQ(Kvx("check " + dir_), 1) << output_;
  EXPECT_NE(output_.find("avbruten återställning"), std::string::npos) << output_;
  EXPECT_EQ(Kvx("check --repair " + dir_), 0) << output_;
  EXPECT_FALSE(fs::exists(dir_ + "/aterstall.plan"));
  EXPECT_FALSE(fs::exists(dir_ + "/aterstall.Kund05.Dat"));
  // Without a plan, the copies of a restore that never got as far are
  // removed by the next command.
  std::ofstream(dir_ + "/aterstall.Kund01.Dat") << "x";
  std::string csv;
  EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &csv), kExitOk);
  EXPECT_FALSE(fs::exists(dir_ + "/aterstall.Kund01.Dat"));
}

}  // namespace
}  // namespace kv::kvx
