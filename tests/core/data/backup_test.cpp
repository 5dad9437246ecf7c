// Tests of the backup copy: what it copies, its folder and its refusals, and
// every failure leaving the previous copy as it was. After every test the
// fixture checks the files and the customers' sums.
#include "core/data/backup.h"
#include "core/data/own_store.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "core/data/maintenance_fixture.h"
#include "core/data/program_ini.h"
#include "core/platform/memory.h"

namespace kv::data::test {
namespace {

class BackupTest : public MaintenanceTest {};

TEST_F(BackupTest, BackupCopiesTheCompanysFilesAndKeepsTheTarget) {
  FillCompany(5, 4);
  ASSERT_TRUE(data::PutCustomerContact(s().own_store(), 1, {"a@firma.se", "", "", ""}));
  mui_.answer = MakeTarget() + "/";
  BackupFiles(s(), mui_);
  TakeSameDiskWarning();
  EXPECT_EQ(mui_.asked, (std::vector<std::string>{"kopiera till..|A:/"}));
  EXPECT_EQ(mui_.counters, (std::vector<std::string>{"kopiering"}));
  EXPECT_EQ(mui_.level, 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].code, 201);
  EXPECT_EQ(ui_.boxes[0].icon, common::BoxIcon::kInformation);
  EXPECT_EQ(ui_.boxes[0].text,
            "UxDataBas nr.01 kopierad till " + target_ + " ..lyckad kopiering!!");
  for (const char* f : {"DidaZezo.Dat", "Kund01.Dat", "Kund01.Ix", "Fakt0101.Dat", "Fakt0101.Ix",
                        "Egna01.Dat", "Egna01.Ix"}) {
    std::string copy = target_ + "/" + f;
    EXPECT_TRUE(fs::exists(copy)) << f;
    std::string original;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (strcasecmp(e.path().filename().c_str(), f) == 0) original = e.path();
    }
    // The information file was written back after the copy (BackupPath1).
    if (std::string(f) != "DidaZezo.Dat") {
      EXPECT_EQ(ReadFile(copy), ReadFile(original)) << f;
    }
  }
  EXPECT_FALSE(fs::exists(target_ + "/Fakt0301.Dat"));
  EXPECT_EQ(mui_.lines.back().substr(mui_.lines.back().size() - 7), " ..done");
  // The company is open again and remembers the target.
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_TRUE(s().state().faktOpen);
  EXPECT_EQ(s().info().BackupPath1(), target_);
  mui_.answer = "";
  BackupFiles(s(), mui_);
  EXPECT_EQ(mui_.asked.back(), "kopiera till..|" + target_ + "/");
}

// The copy reads 32767 bytes at a time and writes whole 32 KiB pieces: every
// size around those steps arrives whole, and the counter counts every byte.
TEST_F(BackupTest, BackupCopiesEveryByteWhateverTheSize) {
  FillCompany(2, 1);
  const std::string target = MakeTarget();
  const std::string ini = Path(kProgramIniName);
  for (size_t size : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769),
                      size_t(65534), size_t(65535), size_t(65536), size_t(98302), size_t(200000)}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
    std::ofstream(ini, std::ios::binary) << bytes;
    mui_.answer = target;
    mui_.lines.clear();
    BackupFiles(s(), mui_);
    EXPECT_EQ(ReadFile(target + "/" + kProgramIniName), bytes) << size;
    std::string counted = " bytes:" + common::RightInt(int64_t(size), 7) + " ..done";
    EXPECT_TRUE(std::any_of(mui_.lines.begin(), mui_.lines.end(), [&](const std::string& l) {
      return l == target + "/" + kProgramIniName + counted;
    })) << size;
  }
  fs::remove(ini);
}

// With a removable disk mounted, a company without a backup folder of its
// own is offered that disk, and the backup on the data's disk names it.
TEST_F(BackupTest, BackupProposesAMountedRemovableDisk) {
  StartWithCompany("Firma AB", 0);
  std::ofstream(dir_ + "/mounts") << "/dev/nvme0n1p2 / ext4 rw 0 0\n"
                                     "tmpfs /mnt/ram tmpfs rw 0 0\n"
                                     "/dev/sdb1 /mnt/usb\\040minne vfat rw 0 0\n";
  platform::SetMountsFile(dir_ + "/mounts");
  mui_.answer = MakeTarget();
  BackupFiles(s(), mui_);
  EXPECT_EQ(mui_.asked, (std::vector<std::string>{"kopiera till..|/mnt/usb minne/"}));
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_NE(ui_.boxes[0].text.find(W("Kopiera också till /mnt/usb minne.")), std::string::npos)
      << ui_.boxes[0].text;
  fs::remove(dir_ + "/mounts");
}

TEST_F(BackupTest, BackupWithoutYearSkipsInvoiceFiles) {
  StartWithCompany("Firma AB", 0);
  AddCustomer("Berg AB");
  mui_.answer = MakeTarget();
  BackupFiles(s(), mui_);
  TakeSameDiskWarning();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_NE(ui_.boxes[0].text.find("lyckad"), std::string::npos);
  EXPECT_TRUE(fs::exists(target_ + "/Kund01.Ix"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target_), {}), 3);
}

TEST_F(BackupTest, CancelledBackupDoesNothing) {
  FillCompany(2, 1);
  mui_.answer = "";
  BackupFiles(s(), mui_);
  EXPECT_TRUE(mui_.counters.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(s().info().BackupPath1(), "");
}

TEST_F(BackupTest, BackupWithoutMemoryStopsWithTheMessage) {
  FillCompany(2, 1);
  const std::string message = W("Otillräckligt minne .Vid kopiering ");
  for (uint64_t free_bytes : {uint64_t(2048), uint64_t(10000)}) {
    platform::SetMemoryQuery([free_bytes](platform::MemoryStatus* status) {
      status->available_virtual = status->available_physical = free_bytes;
      return true;
    });
    mui_.answer = MakeTarget();
    BackupFiles(s(), mui_);
    platform::SetMemoryQuery(nullptr);
    EXPECT_EQ(common::MyMsg().str(), message) << free_bytes;
    EXPECT_TRUE(ui_.boxes.empty()) << free_bytes;
    EXPECT_TRUE(s().state().kundOpen) << free_bytes;
  }
  // Too little for the question of step 1: no dialog; enough for it but not
  // for the copy buffer: the dialog, and nothing copied.
  EXPECT_EQ(mui_.asked.size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(target_), {}), 0);
}

TEST_F(BackupTest, BackupReportsEveryFailure) {
  using Fault = TargetFaultEnv::Fault;
  struct Case {
    const char* what;
    Fault fault;
    uint32_t code;
    const char* want;
  } cases[] = {
      {"read-only target", Fault::kCreate, 5, "Fel vid kopiering!!005"},
      {"full disk", Fault::kWrite, 112, "Fel vid kopiering!!112"},
      {"short write", Fault::kShortWrite, 0, "Fel vid kopiering!!112"},
      {"failed flush", Fault::kFlush, 29, "Fel vid kopiering!!029"},
  };
  FillCompany(300, 2);  // a customer file of more than one copy buffer
  MakeTarget();
  // A previous backup, which every failure must leave as it was.
  mui_.answer = target_;
  BackupFiles(s(), mui_);
  AddCustomer("Kund efter kopian");
  auto target_files = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(target_))
      files[e.path().filename().string()] = ReadFile(e.path().string());
    return files;
  };
  const auto previous = target_files();
  ASSERT_EQ(previous.size(), 5u);
  for (const Case& c : cases) {
    ui_.boxes.clear();
    mui_.answer = target_;
    TargetFaultEnv env(&no_flush_, target_, c.fault, c.code);
    platform::SetCurrentEnv(&env);
    BackupFiles(s(), mui_);
    platform::SetCurrentEnv(&no_flush_);
    ASSERT_EQ(ui_.boxes.size(), 1u) << c.what;
    EXPECT_EQ(ui_.boxes[0].text, c.want) << c.what;
    EXPECT_TRUE(s().state().kundOpen) << c.what;
    EXPECT_TRUE(target_files() == previous) << c.what << ": a copy was cut short or left";
  }
  // Another program opens the customer file for writing as soon as the
  // company is closed for the copy: the backup names it and leaves the
  // previous copy.
  {
    struct GrabbingEnv : platform::EnvWrapper {
      using EnvWrapper::EnvWrapper;
      std::unique_ptr<platform::File> held;
      uint32_t OpenFile(const std::string& p, platform::OpenMode m,
                        std::unique_ptr<platform::File>* r) override {
        if (!held && m == platform::OpenMode::kReadOnly && p.find("Kund01") != std::string::npos)
          target()->OpenFile(p, platform::OpenMode::kOpenExisting, &held);
        return target()->OpenFile(p, m, r);
      }
    } grabbing(&no_flush_);
    ui_.boxes.clear();
    mui_.answer = target_;
    platform::SetCurrentEnv(&grabbing);
    BackupFiles(s(), mui_);
    ASSERT_TRUE(grabbing.held);
    grabbing.held.reset();
    platform::SetCurrentEnv(&no_flush_);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text,
              "Fel vid kopiering!!032 Kund01.Dat " + W("används av ett annat program"));
    auto now = target_files();
    EXPECT_EQ(now.size(), previous.size());
    EXPECT_TRUE(now["Kund01.Dat"] == previous.at("Kund01.Dat"));
    // The company could not be opened again while the other program held it.
    EXPECT_FALSE(s().state().kundOpen);
    SelectCompany(1);
    ASSERT_TRUE(s().state().kundOpen);
  }
  // A missing target directory.
  ui_.boxes.clear();
  mui_.answer = dir_ + "-saknas";
  BackupFiles(s(), mui_);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Fel vid kopiering!!003");
  EXPECT_EQ(ui_.boxes[0].icon, common::BoxIcon::kExclamation);
}

TEST_F(BackupTest, BackupRefusesTheDataDirectoryAndFoldersInsideIt) {
  FillCompany(3, 2);
  fs::create_directory(dir_ + "/inuti");
  for (const std::string& t : {dir_, dir_ + "/", dir_ + "/inuti", dir_ + "/inuti/../inuti"}) {
    ui_.boxes.clear();
    mui_.counters.clear();
    mui_.answer = t;
    BackupFiles(s(), mui_);
    ASSERT_EQ(ui_.boxes.size(), 1u) << t;
    EXPECT_EQ(ui_.boxes[0].text.rfind(W("Säkerhetskopian kan inte läggas i datamappen"), 0), 0u)
        << ui_.boxes[0].text;
    EXPECT_TRUE(mui_.counters.empty()) << t;  // nothing was begun
    EXPECT_TRUE(s().state().kundOpen);
    EXPECT_EQ(s().info().BackupPath1(), "") << t;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/inuti"), {}), 0);
  EXPECT_EQ(s().CustomerCount(), 3);
}

// Shows each box to the scripted user, noting whether the progress window
// was open then.
class BoxUnderCounter : public common::UserInteraction {
 public:
  BoxUnderCounter(common::UserInteraction& to, const ScriptedMaintenanceUi& mui)
      : to_(to), mui_(mui) {
    common::SetUserInteraction(this);
  }
  ~BoxUnderCounter() override { common::SetUserInteraction(&to_); }
  int ShowMessageBox(const common::MessageBox& box) override {
    if (mui_.level > 0) under_counter = true;
    return to_.ShowMessageBox(box);
  }
  std::optional<std::string> EnterNumber(const common::NumberRequest& r) override {
    return to_.EnterNumber(r);
  }
  void Beep(int f, int d) override { to_.Beep(f, d); }
  bool under_counter = false;

 private:
  common::UserInteraction& to_;
  const ScriptedMaintenanceUi& mui_;
};

TEST_F(BackupTest, BackupProposesAFolderOfItsOwnAndCopiesTheRegisters) {
  FillCompany(3, 2);
  for (const char* f : {"giroP.DAT", "giroP.IX", "giroB.DAT", "Etikett.DAT", "Etikett.IX"}) {
    std::ofstream(dir_ + "/" + f) << f;
  }
  const std::string root = dir_ + "-root";
  const std::string own = root + "/Firma AB";
  BoxUnderCounter boxes(ui_, mui_);
  mui_.answer = own;
  BackupFiles(s(), mui_, root);
  TakeSameDiskWarning();
  EXPECT_EQ(mui_.asked, (std::vector<std::string>{"kopiera till..|" + own + "/"}));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].icon, common::BoxIcon::kInformation);
  EXPECT_FALSE(boxes.under_counter);
  for (const char* f : {"giroP.Dat", "giroP.Ix", "giroB.Dat", "Etikett.Dat", "Etikett.Ix"}) {
    EXPECT_TRUE(fs::exists(own + "/" + f)) << f;
  }
  EXPECT_EQ(ReadFile(own + "/giroB.Dat"), "giroB.DAT");
  // Chosen once, the folder is proposed again; a target in the data
  // directory kept from before gets the own folder proposed instead.
  mui_.answer = "";
  BackupFiles(s(), mui_, root);
  EXPECT_EQ(mui_.asked.back(), "kopiera till..|" + own + "/");
  s().info().set_BackupPath1(dir_);
  BackupFiles(s(), mui_, root);
  EXPECT_EQ(mui_.asked.back(), "kopiera till..|" + own + "/");
  // The failure box, too, comes once the progress window is gone.
  mui_.answer = root + "/saknas/djupare";
  BackupFiles(s(), mui_, root);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Fel vid kopiering!!003");
  EXPECT_FALSE(boxes.under_counter);
  std::error_code ec;
  fs::remove_all(root, ec);
  // The stand-ins are no fileblocks for the fixture's closing check.
  for (const char* f : {"giroP.DAT", "giroP.IX", "giroB.DAT", "Etikett.DAT", "Etikett.IX"}) {
    fs::remove(dir_ + "/" + f, ec);
  }
}

TEST(BackupFolderNameTest, NamesThatCannotLeaveTheBackupFolder) {
  EXPECT_EQ(BackupFolderName("Firma AB", 1), "Firma AB");
  EXPECT_EQ(BackupFolderName("../../etc", 2), "_.._etc");
  EXPECT_EQ(BackupFolderName(" .dold/a\\b:c\n", 3), "dold_a_b_c_");
  EXPECT_EQ(BackupFolderName("..", 4), W("företag04"));
  EXPECT_EQ(BackupFolderName("", 12), W("företag12"));
}

}  // namespace
}  // namespace kv::data::test
