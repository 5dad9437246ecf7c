// A data directory for the tests of the register operations and the file
// maintenance: a fresh folder per test, a company file set started on it as
// the program starts it, a fixed clock, scripted boxes, and an Env whose
// flushes return at once (the tests add thousands of records; what a flush
// makes durable is the engine's own tests' business). At the end of every
// test the program's end runs and every file in the folder must pass the
// engine's integrity check, and the customers' sums must agree with their
// invoices.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/register_ops.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "support/dying_env.h"
#include "support/no_flush_env.h"
#include "support/scripted_user_interaction.h"

namespace kv::data::test {

namespace fs = std::filesystem;

// Texts as the program holds them: Windows-1252.
inline std::string W(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

using NoFlushEnv = kv::test::NoFlushEnv;

// One customer's sums as booked.
struct Sums {
  double kredit = 0, debet = 0;
  int paid = 0, unpaid = 0;
  friend bool operator==(const Sums&, const Sums&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sums& s) {
  return os << "kredit " << s.kredit << " debet " << s.debet << " paid " << s.paid << " unpaid "
            << s.unpaid;
}

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvregops-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    settings_.saved_dir = dir_;
    common::MyMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    platform::SetCurrentEnv(&no_flush_);
    NewSession();
  }

  void TearDown() override {
    if (session_) {
      Stop();
      CheckDirectory();
    }
    session_.reset();
    platform::SetCurrentEnv(nullptr);
    common::SetClock({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void NewSession() {
    session_ = std::make_unique<DataSession>(settings_);
    session_->set_prepare_new_invoice([](DataSession& s) { NewFakturaRec(s); });
  }
  DataSession& s() { return *session_; }

  // The program's start and end.
  void Start() {
    s().DataInit();
    ASSERT_TRUE(s().engine_started());
    s().OpenInfoBase();
    s().SelectSavedCompany();
  }
  // Runs `op` in a child process on a session started there, under an Env
  // that kills the child at its changing file call `n` counted from the
  // start of `op` (0: never). 0 when the child was killed, else its exit
  // status: 3 when `op` returned true, 5 when false.
  int RunDyingAt(int n, const std::function<bool(data::DataSession&)>& op) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      kv::test::DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      NewSession();
      Start();
      dying.calls = 0;
      dying.die_at = n;
      _exit(op(s()) ? 3 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Stop() {
    s().CloseCompany();
    s().CloseInfoBase();
    s().DataExit();
  }
  // An empty data directory with one company (its information file, its
  // customer file) and year `year` selected.
  void StartWithCompany(const std::string& name = "Firma AB", int year = 1) {
    Start();
    s().CreateInfoBase();
    company_ = AddCompany(name);
    if (year > 0) SelectYear(year);
  }
  int32_t AddCompany(const std::string& name) {
    s().OpenCompany(true, 0);
    s().info().set_Company(name);
    int32_t nr = s().state().curCompany;
    s().InfoAddPut(true, nr);
    s().CreateKundFile();
    return nr;
  }
  void SelectYear(int year) {
    if (year == s().info().bokfval()) return;
    s().CloseFaktFile();
    s().info().set_bokfval(int16_t(year));
    s().OpenFaktFile(true);
  }
  void SelectCompany(int32_t nr) {
    s().CloseCompany();
    settings_.company = nr;
    s().SelectSavedCompany();
  }

  // A customer added as the customer register adds one.
  int32_t AddCustomer(const std::string& name) {
    PrepareNewKund(s());
    s().kund().set_Company(name);
    int32_t rec = 0;
    KundAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded()) << name;
    return rec;
  }
  // An invoice added as the invoice register adds one (its amounts as the
  // dialog stored them).
  int32_t AddInvoice(int32_t kundrec, double totals, bool paid = false) {
    PrepareNewFaktura(s());
    s().faktura().set_kundrec(kundrec);
    s().faktura().set_totals(totals);
    s().faktura().set_betald(paid);
    int32_t rec = 0;
    FaktAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
    return rec;
  }

  // An invoice of date `date` (and number `fnr`, unless empty), added as the
  // invoice register adds one.
  int32_t AddDatedInvoice(int32_t kundrec, const std::string& date, double totals,
                          bool paid = false, const std::string& fnr = "") {
    PrepareNewFaktura(s());
    if (!fnr.empty()) s().faktura().set_fnr(fnr);
    s().faktura().set_tDatum(date);
    s().faktura().set_kundrec(kundrec);
    s().faktura().set_totals(totals);
    s().faktura().set_betald(paid);
    int32_t rec = 0;
    FaktAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded()) << date;
    return rec;
  }

  // Records as they lie in the open files.
  KundRec CustomerOnDisk(int32_t rec) {
    KundRec k;
    GetRec(s().kund_file(), rec, k);
    EXPECT_TRUE(engine::IsamSucceeded());
    return k;
  }
  FakturaRec InvoiceOnDisk(int32_t rec) {
    FakturaRec f;
    GetRec(s().fakt_file(), rec, f);
    EXPECT_TRUE(engine::IsamSucceeded());
    return f;
  }
  Sums SumsOf(int32_t customer) {
    KundRec k = CustomerOnDisk(customer);
    return {k.kredit(), k.debet(), k.nfakturorb(), k.nfakturoro()};
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool DataFileExists(const std::string& name) const {
    return platform::CurrentEnv()->FileExists(engine::NamesOf(Path(name)).data);
  }

  // The fileblocks of the folder (by their data files), sorted.
  std::vector<std::string> FileBlocks() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = char(std::toupper(uint8_t(c)));
      if (ext == ".DAT") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Fileblock `name` of the folder opened for reading only; nullptr (the
  // status telling why) when it cannot be.
  engine::FileBlock* OpenForReading(const std::string& name) const {
    engine::FileBlock* fb = nullptr;
    engine::OpenOptions options;
    options.read_only = true;
    engine::OpenFileBlock(fb, Path(name), options);
    return engine::IsamSucceeded() ? fb : nullptr;
  }

  // Every fileblock passes the integrity check; every company's customers
  // hold the sums of the invoices that name them (B1), and every invoice
  // names a customer in use or none (B2).
  void CheckDirectory() {
    bool own_engine = !engine::IsamInitialized();
    if (own_engine) {
      ASSERT_GT(engine::InitIsam(0, 200), 0);
    }
    std::map<std::string, std::vector<std::vector<uint8_t>>> records;
    for (const std::string& name : FileBlocks()) {
      engine::FileBlock* fb = OpenForReading(name);
      if (fb == nullptr) {
        ADD_FAILURE() << name << " cannot be opened: " << engine::IsamError();
        continue;
      }
      std::vector<std::string> problems = engine::CheckFileBlock(*fb);
      EXPECT_TRUE(problems.empty()) << name << ": " << problems.front();
      const int32_t length = fb->header.record_length;
      for (int32_t r = 1; r < engine::FileLen(fb); ++r) {
        std::vector<uint8_t> bytes(size_t(length), 0);
        engine::GetRec(fb, r, bytes.data());
        records[name].push_back(bytes);
      }
      engine::CloseFileBlock(fb);
    }
    if (own_engine) engine::ExitIsam();
    if (skip_booking_check_) return;
    for (int c = 1; c <= kMaxCompanies; ++c) {
      auto kund = records.find(KundFileName(c));
      if (kund == records.end()) continue;
      std::map<int32_t, Sums> want;
      for (int y = 1; y <= kYears; ++y) {
        auto fakt = records.find(FaktFileName(y, c));
        if (fakt == records.end()) continue;
        for (const auto& bytes : fakt->second) {
          FakturaRec f;
          std::copy(bytes.begin(), bytes.begin() + FakturaRec::kSize, f.data());
          if (f.DataStatus() != 0 || f.kundrec() == 0) continue;
          int32_t k = f.kundrec();
          bool named_in_use = k >= 1 && size_t(k) <= kund->second.size() &&
                              KundStatus(kund->second[size_t(k - 1)]) == 0;
          EXPECT_TRUE(named_in_use) << FaktFileName(y, c) << " " << f.fnr() << " -> " << k;
          Sums& sum = want[k];
          (f.betald() ? sum.kredit : sum.debet) += f.totals();
          ++(f.betald() ? sum.paid : sum.unpaid);
        }
      }
      for (size_t i = 0; i < kund->second.size(); ++i) {
        KundRec k;
        std::copy(kund->second[i].begin(), kund->second[i].begin() + KundRec::kSize, k.data());
        if (k.DataStatus() != 0) continue;
        Sums have{k.kredit(), k.debet(), k.nfakturorb(), k.nfakturoro()};
        Sums expected = want[int32_t(i + 1)];
        EXPECT_NEAR(have.kredit, expected.kredit, 0.005) << k.Company();
        EXPECT_NEAR(have.debet, expected.debet, 0.005) << k.Company();
        EXPECT_EQ(have.paid, expected.paid) << k.Company();
        EXPECT_EQ(have.unpaid, expected.unpaid) << k.Company();
      }
    }
  }

  static int32_t KundStatus(const std::vector<uint8_t>& bytes) {
    return platform::LoadLeI32(bytes.data());
  }

  std::string dir_;
  PlainCompanySettings settings_;
  std::unique_ptr<DataSession> session_;
  NoFlushEnv no_flush_;
  kv::test::ScriptedUserInteraction ui_;
  int32_t company_ = 0;
  bool skip_booking_check_ = false;
};

}  // namespace kv::data::test
