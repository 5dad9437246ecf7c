// Tests of the file maintenance: backup copies and their failures, the index
// rebuild (without gaps, with every invoice's customer link kept, with few
// flushes, and restored after an interruption at any point), "skapa nya" and
// the deletion of companies. After every test the fixture checks the files
// and the customers' sums.
#include "core/data/file_maintenance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/data/build_files.h"
#include "core/data/program_ini.h"
#include "core/platform/memory.h"
#include "support/data_dir_fixture.h"
#include "support/dying_env.h"
#include "support/fault_env.h"
#include "support/power_loss_env.h"

namespace kv::data::test {
namespace {

// The directory dialog answers as scripted; the progress window is recorded.
class ScriptedMaintenanceUi : public MaintenanceUi {
 public:
  std::string answer;
  std::vector<std::string> asked;  // caption and start of each dialog
  std::vector<std::string> counters;
  std::vector<std::string> lines;
  int level = 0;

  std::string ChooseDirectory(const std::string& caption, const std::string& start) override {
    asked.push_back(caption + "|" + start);
    return answer;
  }
  void OpenCounterNoCancel(int lines_asked, const std::string& caption) override {
    EXPECT_EQ(lines_asked, 3);
    counters.push_back(caption);
    ++level;
  }
  void SetCounterLine(int line, const std::string& text) override {
    EXPECT_EQ(line, 2);
    EXPECT_GT(level, 0);
    lines.push_back(text);
  }
  void CloseCounter() override { --level; }
  void Report(const std::string& text) override {
    EXPECT_EQ(level, 0);  // the progress window is gone
    reports.push_back(text);
  }
  std::vector<std::string> reports;
};

// Fails the file calls of one directory: creating a file there, or writing
// (with a code, or short without one), or flushing.
class TargetFaultEnv : public platform::EnvWrapper {
 public:
  enum class Fault { kCreate, kWrite, kShortWrite, kFlush };
  TargetFaultEnv(platform::Env* target, std::string dir, Fault fault, uint32_t code)
      : EnvWrapper(target), dir_(std::move(dir)), fault_(fault), code_(code) {}

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    bool ours = path.compare(0, dir_.size(), dir_) == 0;
    if (ours && fault_ == Fault::kCreate) return code_;
    uint32_t code = target()->OpenFile(path, mode, result);
    if (code == 0 && ours) *result = std::make_unique<FaultyFile>(std::move(*result), this);
    return code;
  }

 private:
  class FaultyFile : public platform::File {
   public:
    FaultyFile(std::unique_ptr<platform::File> f, TargetFaultEnv* env)
        : f_(std::move(f)), env_(env) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      if (env_->fault_ == Fault::kWrite) {
        *w = 0;
        return env_->code_;
      }
      if (env_->fault_ == Fault::kShortWrite) return f_->Write(o, b, n / 2, w);
      return f_->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f_->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f_->Length(l); }
    uint32_t Flush() override { return env_->fault_ == Fault::kFlush ? env_->code_ : 0; }
    uint32_t Close() override { return f_->Close(); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<platform::File> f_;
    TargetFaultEnv* env_;
  };

  std::string dir_;
  Fault fault_;
  uint32_t code_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileMaintenanceTest : public DataDirTest {
 protected:
  void TearDown() override {
    if (!target_.empty()) {
      std::error_code ec;
      fs::remove_all(target_, ec);
    }
    DataDirTest::TearDown();
  }

  std::string MakeTarget() {
    target_ = dir_ + "-backup";
    fs::create_directory(target_);
    return target_;
  }

  // A company with customers 1..n (some deleted), invoices in years 1 and 3
  // naming them, and year 1 selected.
  void FillCompany(int customers, int invoices) {
    StartWithCompany("Firma AB", 3);
    for (int i = 1; i <= customers; ++i) AddCustomer("Kund " + std::to_string(1000 + i));
    for (int i = 0; i < invoices; ++i) AddInvoice(1 + (i * 7) % customers, 10 + i, i % 3 == 0);
    SelectYear(1);
    for (int i = 0; i < invoices; ++i) AddInvoice(1 + (i * 5) % customers, 20 + i, i % 2 == 0);
  }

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

  std::string target_;
  ScriptedMaintenanceUi mui_;
};

// --- Backup ------------------------------------------------------------------

TEST_F(FileMaintenanceTest, BackupCopiesTheCompanysFilesAndKeepsTheTarget) {
  FillCompany(5, 4);
  mui_.answer = MakeTarget() + "/";
  BackupFiles(s(), mui_);
  EXPECT_EQ(mui_.asked, (std::vector<std::string>{"kopiera till..|A:/"}));
  EXPECT_EQ(mui_.counters, (std::vector<std::string>{"kopiering"}));
  EXPECT_EQ(mui_.level, 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].code, 201);
  EXPECT_EQ(ui_.boxes[0].icon, common::BoxIcon::kInformation);
  EXPECT_EQ(ui_.boxes[0].text,
            "UxDataBas nr.01 kopierad till " + target_ + " ..lyckad kopiering!!");
  for (const char* f : {"DidaZezo.Dat", "Kund01.Dat", "Kund01.Ix", "Fakt0101.Dat", "Fakt0101.Ix"}) {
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
TEST_F(FileMaintenanceTest, BackupCopiesEveryByteWhateverTheSize) {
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

TEST_F(FileMaintenanceTest, BackupWithoutYearSkipsInvoiceFiles) {
  StartWithCompany("Firma AB", 0);
  AddCustomer("Berg AB");
  mui_.answer = MakeTarget();
  BackupFiles(s(), mui_);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_NE(ui_.boxes[0].text.find("lyckad"), std::string::npos);
  EXPECT_TRUE(fs::exists(target_ + "/Kund01.Ix"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target_), {}), 3);
}

TEST_F(FileMaintenanceTest, CancelledBackupDoesNothing) {
  FillCompany(2, 1);
  mui_.answer = "";
  BackupFiles(s(), mui_);
  EXPECT_TRUE(mui_.counters.empty());
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(s().state().kundOpen);
  EXPECT_EQ(s().info().BackupPath1(), "");
}

TEST_F(FileMaintenanceTest, BackupWithoutMemoryStopsWithTheMessage) {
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

TEST_F(FileMaintenanceTest, BackupReportsEveryFailure) {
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

TEST_F(FileMaintenanceTest, BackupRefusesTheDataDirectoryAndFoldersInsideIt) {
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

TEST_F(FileMaintenanceTest, BackupProposesAFolderOfItsOwnAndCopiesTheRegisters) {
  FillCompany(3, 2);
  for (const char* f : {"giroP.DAT", "giroP.IX", "giroB.DAT", "Etikett.DAT", "Etikett.IX"}) {
    std::ofstream(dir_ + "/" + f) << f;
  }
  const std::string root = dir_ + "-root";
  const std::string own = root + "/Firma AB";
  BoxUnderCounter boxes(ui_, mui_);
  mui_.answer = own;
  BackupFiles(s(), mui_, root);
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

// --- Rebuild -----------------------------------------------------------------

TEST_F(FileMaintenanceTest, RebuildLeavesNoGapsAndKeepsEveryCustomerLink) {
  FillCompany(12, 6);
  // Gaps: customers 2, 5 and 9 deleted (their invoices name no one now); an
  // old invoice of year 3 still names deleted customer 9, as files of an
  // earlier generation may.
  for (int32_t k : {2, 5, 9}) KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
  SelectYear(3);
  FakturaRec old = InvoiceOnDisk(5);
  ASSERT_EQ(old.kundrec(), 0);  // it named customer 5
  old.set_kundrec(9);
  PutRec(s().fakt_file(), 5, old);
  SelectYear(1);
  FaktDelete(s(), RcRtn, "", 2, data::Removal::kKeysAndRecord);
  Snapshot before = Take();
  ASSERT_EQ(before.invoices["3 FKT93-0005"], "?9");

  RebuildIndexes(s(), mui_);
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
TEST_F(FileMaintenanceTest, RebuildOfFilesLargerThanItsBlocksKeepsEverything) {
  FillCompany(1200, 450);
  for (int32_t k = 7; k <= 1200; k += 50)
    KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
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

TEST_F(FileMaintenanceTest, RebuildNeedsADatabaseAndACompany) {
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

TEST_F(FileMaintenanceTest, RebuildFlushesDoNotGrowWithTheRecords) {
  FillCompany(200, 200);
  std::vector<int> flushes;
  for (int n : {20, 200}) {
    // The first round rebuilds files of 20 customers and invoices in use.
    for (int32_t k = n + 1; k <= 200 && s().CustomerCount() > n; ++k)
      KundDelete(s(), RcRtn, "", k, data::Removal::kKeysAndRecord);
    for (int32_t f = n + 1; f <= 200 && s().InvoiceCount() > n; ++f)
      FaktDelete(s(), RcRtn, "", f, data::Removal::kKeysAndRecord);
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

TEST_F(FileMaintenanceTest, RebuildRefusesWhileUnknownTemporaryFilesExist) {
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

TEST_F(FileMaintenanceTest, FailedRebuildPutsTheOriginalsBack) {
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
TEST_F(FileMaintenanceTest, InterruptedRebuildIsRestoredAtAnyPoint) {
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
    if (round % 2 == 0) RestoreInterruptedRebuild(s());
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

TEST_F(FileMaintenanceTest, StartRestoresAndSaysSo) {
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
TEST_F(FileMaintenanceTest, TemporaryFilesWithoutAMarkerAreLeftAndNamed) {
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
TEST_F(FileMaintenanceTest, RestoreThatFailsIsFinishedByTheNextStart) {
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
TEST_F(FileMaintenanceTest, RestoreIgnoresACutOffLastLinkLine) {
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
TEST_F(FileMaintenanceTest, PowerLossDuringTheRebuildIsMendedByTheNextStart) {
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
      RestoreInterruptedRebuild(s());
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

// --- New files and deleted companies ----------------------------------------

TEST_F(FileMaintenanceTest, NewFilesAskAndThenRemoveEveryCompanysFiles) {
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

TEST_F(FileMaintenanceTest, DeletingAnotherCompanyKeepsTheCurrentOne) {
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
TEST_F(FileMaintenanceTest, CompanyGoesEvenWhenAFileCannotBeDeleted) {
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
TEST_F(FileMaintenanceTest, TheProgramsOwnSettingsFollowTheCompanysFiles) {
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

TEST_F(FileMaintenanceTest, DeletingTheCurrentCompanyLeavesNoneUnlessRefused) {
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

}  // namespace
}  // namespace kv::data::test
