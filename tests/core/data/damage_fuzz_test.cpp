// Damaged files must never crash the program. A small data directory is made
// once (two companies, customers, invoices in two years, freed slots, a giro
// file, a label file and the settings file); then every round copies it,
// damages one or two of its files (bytes flipped, the file cut short or
// lengthened with garbage, a header field zeroed or set to an extreme count,
// two pages swapped) and runs over the copy what the program and kvx run:
// start, company and year selection, every customer and invoice listed by key
// and read by number, an add, a paid box and a delete of each, the index
// rebuild, the backup, the deletion of a company, the program's end, the
// integrity check (read-only and with repair), the exports and an import, the
// giro and label registers and the settings store. Any error status is
// accepted; a crash, a hang or a listing that never ends is a fault.
//
// KV_FUZZ_ROUNDS sets the number of rounds (small by default), KV_FUZZ_FIRST
// the first round; KV_FUZZ_SEED runs the one round of that seed. A round that
// fails or dies prints its seed and its damage, so that it can be replayed.
//
// The regression cases below are damages that once crashed the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/backup.h"
#include "core/data/company_files.h"
#include "core/data/company_removal.h"
#include "core/data/engine_calls.h"
#include "core/data/index_rebuild.h"
#include "core/data/register_ops.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/giro/giro_file.h"
#include "core/labels/label_file.h"
#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/settings/settings_store.h"
#include "kvx/export_commands.h"
#include "kvx/import_commands.h"
#include "support/fake_printers.h"
#include "support/file_damage.h"
#include "support/no_flush_env.h"
#include "support/scripted_user_interaction.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace kv::data::test {
namespace {

namespace fs = std::filesystem;
using kv::test::ApplyDamage;
using kv::test::Bytes;
using kv::test::Damage;
using kv::test::HasExt;

// Texts as the program holds them: Windows-1252.
std::string W(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

// --- The case being run, shown when the process dies -------------------------

char g_case[1024] = "";

void ShowCase() {
  const char head[] = "\n*** damage fuzz: the process died in ";
  [[maybe_unused]] ssize_t n = ::write(2, head, sizeof head - 1);
  n = ::write(2, g_case, std::strlen(g_case));
  n = ::write(2, "\n", 1);
}

void OnSignal(int sig) {
  if (sig == SIGALRM) {
    const char hang[] = "\n*** damage fuzz: a round did not end in time (hang)";
    [[maybe_unused]] ssize_t n = ::write(2, hang, sizeof hang - 1);
  }
  ShowCase();
  ::signal(sig, SIG_DFL);
  ::raise(sig == SIGALRM ? SIGABRT : sig);
}

void InstallCaseReporter() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) ::signal(sig, OnSignal);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(ShowCase);
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The files an index rebuild of Kund01 leaves when it is interrupted after
// its renames: the originals as "filetmp", the marker, the half-built
// fileblock under the original name, and the invoice links it changed.
void MakeInterruptedRebuild(const fs::path& data) {
  for (const char* ext : {"DAT", "IX", "DIA"}) {
    std::string lower = ext;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    fs::copy_file(data / ("Kund01." + std::string(ext)), data / ("filetmp." + lower),
                  fs::copy_options::overwrite_existing);
  }
  WriteAll(data / "filetmp.Kund01", {});
  std::string links = "Fakt0101 1 1\nFakt0201 3 2\nFakt0101 4 0\nFakt0102 1 1\n";
  WriteAll(data / "filetmp.lnk", Bytes(links.begin(), links.end()));
}

// --- What the program and kvx do over a data directory ------------------------

class NoDialogs : public MaintenanceUi {
 public:
  explicit NoDialogs(std::string target) : target_(std::move(target)) {}
  std::string ChooseDirectory(const std::string&, const std::string&) override { return target_; }
  void OpenCounterNoCancel(int, const std::string&) override {}
  void SetCounterLine(int, const std::string&) override {}
  void CloseCounter() override {}

 private:
  std::string target_;
};

// A listing through a select operation as the registers list: Clear, then
// Next until the end. A walk that visits more entries than the index could
// hold never ends.
using SelectFn = void (*)(DataSession&, FixtRtnTypes, std::string_view, int32_t&, bool&, bool&);
constexpr int kWalkLimit = 200000;

std::vector<int32_t> Walk(DataSession& s, SelectFn select, const char* what) {
  std::vector<int32_t> found;
  int32_t rc = 0;
  bool exists = false, file_end = false;
  select(s, ClearRtn, "", rc, exists, file_end);
  for (int i = 0; i < kWalkLimit; ++i) {
    select(s, NextRtn, "", rc, exists, file_end);
    if (file_end) return found;
    if (exists) found.push_back(rc);
  }
  ADD_FAILURE() << g_case << ": the listing of " << what << " does not end";
  return found;
}

// Every record number the file could hold, and a few beyond, read by number.
void ReadByNumber(DataSession& s, SelectFn select, engine::FileBlock* fb) {
  if (!fb) return;
  int32_t len = engine::FileLen(fb);
  for (int32_t r : {-1, 0, len, len + 1, 0x7FFFFFFF}) {
    int32_t rc = r;
    bool exists = false, file_end = false;
    select(s, RcRtn, "", rc, exists, file_end);
  }
  for (int32_t r = 1; r < len && r < 5000; ++r) {
    int32_t rc = r;
    bool exists = false, file_end = false;
    select(s, RcRtn, "", rc, exists, file_end);
  }
}

void SelectCompany(DataSession& s, PlainCompanySettings& settings, int32_t nr) {
  s.CloseCompany();
  settings.company = nr;
  s.SelectSavedCompany();
}

void SelectYear(DataSession& s, int year) {
  if (!s.state().kundOpen) return;
  s.CloseFaktFile();
  s.info().set_bokfval(int16_t(year));
  s.OpenFaktFile(true);
}

// What the rounds reached: customers and invoices listed, backups made.
struct Reached {
  int customers = 0, invoices = 0, exported = 0;
};
Reached g_reached;

// The register work of one company and year.
void WorkOnYear(DataSession& s) {
  std::vector<int32_t> kunder = Walk(s, KundSelect, "customers");
  std::vector<int32_t> fakturor = Walk(s, FaktSelect, "invoices");
  g_reached.customers += int(kunder.size());
  g_reached.invoices += int(fakturor.size());
  ReadByNumber(s, KundSelect, s.kund_file());
  ReadByNumber(s, FaktSelect, s.fakt_file());
  int32_t rc = 0;
  bool exists = false, file_end = false;
  KundSelect(s, FindRtn, W("Berg AB"), rc, exists, file_end);
  KundSelect(s, SearchRtn, "C", rc, exists, file_end);
  FaktSelect(s, SearchRtn, "F", rc, exists, file_end);

  if (s.state().kundOpen && !PrepareNewKund(s)) {
    s.kund().set_Company("Fuzz Ny AB");
    int32_t rec = 0;
    KundAdd(s, data::RecordEdit::kNew, rec);
    if (engine::IsamSucceeded()) kunder.push_back(rec);
  }
  if (s.state().faktOpen && !PrepareNewFaktura(s)) {
    s.faktura().set_kundrec(kunder.empty() ? 0 : kunder.front());
    s.faktura().set_totals(125.5);
    int32_t rec = 0;
    FaktAdd(s, data::RecordEdit::kNew, rec);
    if (engine::IsamSucceeded()) fakturor.push_back(rec);
  }
  if (!fakturor.empty()) {
    // A change through the register: key off, paid box, key on again.
    int32_t f = fakturor.front();
    FaktDelete(s, RcRtn, "", f, data::Removal::kKeysOnly);
    SetInvoicePaid(s, true);
    FaktAdd(s, data::RecordEdit::kExisting, f);
    FaktDelete(s, RcRtn, "", fakturor.back(), data::Removal::kKeysAndRecord);
  }
  if (kunder.size() > 1) {
    int32_t k = kunder[1];
    KundDelete(s, RcRtn, "", k, data::Removal::kKeysOnly);
    KundAdd(s, data::RecordEdit::kExisting, k);
    KundDelete(s, RcRtn, "", kunder.back(), data::Removal::kKeysAndRecord);
  }
  s.CustomerCount();
  s.InvoiceCount();
}

// The program over the directory; `saved` is the saved company that the
// settings file holds (a damaged one may hold any number).
void RunProgram(const fs::path& root, int32_t saved) {
  const std::string data = (root / "data").string();
  PlainCompanySettings settings;
  settings.saved_dir = data;
  settings.saved = saved;
  kv::test::ScriptedUserInteraction ui;
  // The user goes on: every question (deleting the second company, and
  // whatever a damaged file makes the program ask) is answered Yes.
  ui.AnswerEveryYesNo(common::IDYES);
  NoDialogs dialogs((root / "backup").string());
  {
    DataSession s(settings);
    s.set_exit_program([](int) {});
    s.set_prepare_new_invoice([](DataSession& ds) { NewFakturaRec(ds); });
    s.DataInit();
    if (!s.engine_started()) return;
    (void)RestoreInterruptedRebuild(s);  // damaged files may leave it undone
    s.OpenInfoBase();
    s.SelectSavedCompany();
    CompanyMenu select_menu, delete_menu;
    s.FillCompanyMenus(select_menu, delete_menu);
    for (int32_t company : {1, 2}) {
      SelectCompany(s, settings, company);
      for (int year : {1, 2}) {
        SelectYear(s, year);
        WorkOnYear(s);
      }
    }
    SelectCompany(s, settings, 1);
    SelectYear(s, 2);
    RebuildIndexes(s, dialogs);
    WorkOnYear(s);
    BackupFiles(s, dialogs);
    DeleteCompany(s, 2);
    s.FillCompanyMenus(select_menu, delete_menu);
    s.CloseCompany();
    s.CloseInfoBase();
    s.DataExit();
  }
}

// kvx check over every fileblock, read-only and then with repair; the
// problems found.
int RunCheck(const fs::path& dir, bool show) {
  int problems = 0;
  if (engine::InitIsam(0, 200) <= 0) {
    ADD_FAILURE() << "the engine does not start";
    return 0;
  }
  for (bool repair : {false, true}) {
    std::vector<std::string> blocks;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (HasExt(e.path(), ".DAT")) blocks.push_back((dir / e.path().stem()).string());
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& b : blocks) {
      engine::OpenOptions options;
      options.read_only = !repair;
      engine::FileBlock* fb = nullptr;
      engine::OpenFileBlock(fb, b, options);
      if (!engine::IsamSucceeded()) continue;
      std::vector<std::string> found = engine::CheckFileBlock(*fb);
      if (show)
        for (const std::string& f : found) std::fprintf(stderr, "  %s: %s\n", b.c_str(), f.c_str());
      problems += int(found.size());
      engine::CloseFileBlock(fb);
    }
  }
  engine::ExitIsam();
  return problems;
}

void RunKvx(const fs::path& dir) {
  std::ostringstream err, report;
  std::string csv;
  for (int company : {1, 2}) {
    if (kvx::ExportCustomers(dir.string(), company, &csv, err) == kvx::kExitOk) {
      ++g_reached.exported;
    }
    for (int year : {1, 2}) kvx::ExportInvoices(dir.string(), company, year, &csv, err);
  }
  kvx::ImportCustomers("Company,KundNr\nImport AB,77\n", dir.string(), 1, report, err);
}

template <class Store>
void WorkOnRegister(Store& store, const std::function<void(Store&)>& fill) {
  std::vector<int32_t> found;
  int32_t rc = 0;
  bool exists = false, file_end = false;
  store.FixtSelect(ClearRtn, "", rc, exists, file_end);
  for (int i = 0;; ++i) {
    if (i == kWalkLimit) {
      ADD_FAILURE() << g_case << ": a register listing does not end";
      break;
    }
    store.FixtSelect(NextRtn, "", rc, exists, file_end);
    if (file_end) break;
    if (exists) found.push_back(rc);
  }
  for (int32_t r : {-1, 0, 1, 2, 3, 4, 5, 0x7FFFFFFF}) {
    int32_t n = r;
    store.FixtSelect(RcRtn, "", n, exists, file_end);
  }
  store.FindKeyRec("MOTTAGARE 1");
  if (!store.CheckBeforeAdding()) {
    fill(store);
    int32_t rec = 0;
    store.AddRecSelect(data::RecordEdit::kNew, rec);
  }
  if (!found.empty()) {
    store.DelRecSelect(RcRtn, "", found.front(), data::Removal::kKeysOnly);
    store.AddRecSelect(data::RecordEdit::kExisting, found.front());
    store.DelRecSelect(RcRtn, "", found.back(), data::Removal::kKeysAndRecord);
  }
}

void RunRegisters(const fs::path& dir) {
  ASSERT_GT(engine::InitIsam(0, 200), 0);
  {
    framework::giro::GiroStore giro;
    if (giro.OpenGiroFile(dir.string(), framework::giro::Tgirotyp::plusgiro)) {
      WorkOnRegister<framework::giro::GiroStore>(
          giro, [](auto& g) { g.buffer().set_Mottagare("Ny mottagare"); });
    }
    giro.CloseGiroFile();
    framework::EtikettStore labels;
    if (labels.OpenEtikettFile(dir.string())) {
      WorkOnRegister<framework::EtikettStore>(labels,
                                              [](auto& e) { e.buffer().set_Etk("Ny etikett"); });
    }
    labels.CloseEtikettFile();
  }
  engine::ExitIsam();
}

// The settings store's start and end, and the settings dialog's slot reads.
void RunSettings(const fs::path& root) {
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  fs::path cwd = fs::current_path();
  kv::test::FakePrinters printers({kv::test::FakePrinters::Laser("Kontor")}, "Kontor");
  {
    framework::SettingsStore store;
    store.set_printer_platform(&printers);
    store.set_messages([](int, std::string_view) {});
    store.Start(framework::kKundApp, true);
    store.ResolvePrinters();
    if (store.OpenFile()) {
      store.ReadKonfig();
      for (int i = 0; i <= 11; ++i) {
        store.ReadEtikett(i);
        store.ReadUtskrift(i);
      }
      store.CloseFile();
    }
    store.Exit();
  }
  fs::current_path(cwd);
}

// Everything over the directory; the problems the check found after the
// program's run.
int RunEverything(const fs::path& root, bool show_problems = false, int32_t saved_company = 1) {
  RunSettings(root);
  RunProgram(root, saved_company);
  int problems = RunCheck(root / "data", show_problems);
  RunKvx(root / "data");
  RunRegisters(root / "data");
  return problems;
}

// --- The pristine data directory ---------------------------------------------

class DamageFuzz : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallCaseReporter();
    std::string tmpl = (fs::temp_directory_path() / "kvfuzz-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    base_ = buf.data();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(var);
      saved_env_.emplace_back(var, v ? v : "");
    }
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    static kv::test::NoFlushEnv no_flush;
    platform::SetCurrentEnv(&no_flush);
    MakePristine(base_ / "pristine");
  }

  static void TearDownTestSuite() {
    platform::SetCurrentEnv(nullptr);
    common::SetClock({});
    for (auto& [var, value] : saved_env_) setenv(var.c_str(), value.c_str(), 1);
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  static void MakePristine(const fs::path& root) {
    fs::create_directories(root / "data");
    fs::create_directories(root / "home");
    const std::string data = (root / "data").string();
    PlainCompanySettings settings;
    settings.saved_dir = data;
    kv::test::ScriptedUserInteraction ui;
    {
      DataSession s(settings);
      s.set_prepare_new_invoice([](DataSession& ds) { NewFakturaRec(ds); });
      s.DataInit();
      ASSERT_TRUE(s.engine_started());
      s.OpenInfoBase();
      s.SelectSavedCompany();
      s.CreateInfoBase();
      const char* names[2][6] = {
          {"Berg AB", "Carlsson & Son", "Dahl HB", "Ek Bygg", "Fors AB", "Gran AB"},
          {"Holm AB", "Ivarsson", nullptr, nullptr, nullptr, nullptr}};
      for (int c = 0; c < 2; ++c) {
        s.OpenCompany(true, 0);
        s.info().set_Company(c == 0 ? "Firma AB" : "Andra AB");
        int32_t nr = s.state().curCompany;
        s.InfoAddPut(true, nr);
        s.CreateKundFile();
        std::vector<int32_t> kunder;
        for (const char* name : names[c]) {
          if (!name) continue;
          PrepareNewKund(s);
          s.kund().set_Company(W(name));
          int32_t rec = 0;
          KundAdd(s, data::RecordEdit::kNew, rec);
          ASSERT_TRUE(engine::IsamSucceeded());
          kunder.push_back(rec);
        }
        // Company 1's customers and first year fill several index pages,
        // so that damage reaches inner pages of a tree of two levels.
        for (int i = 0; c == 0 && i < 140; ++i) {
          PrepareNewKund(s);
          s.kund().set_Company("Kund " + std::to_string(1000 + i));
          int32_t rec = 0;
          KundAdd(s, data::RecordEdit::kNew, rec);
          ASSERT_TRUE(engine::IsamSucceeded());
          kunder.push_back(rec);
        }
        for (int year : {1, 2}) {
          SelectYear(s, year);
          const int invoices = c == 0 && year == 1 ? 130 : 9 - 3 * c;
          for (int i = 0; i < invoices; ++i) {
            PrepareNewFaktura(s);
            // The last customer has none, so that it can be deleted below.
            s.faktura().set_kundrec(kunder[size_t(i) % (kunder.size() - 1)]);
            s.faktura().set_totals(100.0 + 10 * i);
            s.faktura().set_betald(i % 3 == 0);
            int32_t rec = 0;
            FaktAdd(s, data::RecordEdit::kNew, rec);
            ASSERT_TRUE(engine::IsamSucceeded());
          }
          // A freed slot in every file, so that the free chains are not empty.
          FaktDelete(s, RcRtn, "", 2, data::Removal::kKeysAndRecord);
        }
        KundDelete(s, RcRtn, "", kunder.back(), data::Removal::kKeysAndRecord);
        s.CloseCompany();
      }
      s.CloseInfoBase();
      s.DataExit();
    }
    ASSERT_GT(engine::InitIsam(0, 200), 0);
    {
      framework::giro::GiroStore giro;
      ASSERT_TRUE(giro.OpenGiroFile(data, framework::giro::Tgirotyp::plusgiro));
      framework::EtikettStore labels;
      ASSERT_TRUE(labels.OpenEtikettFile(data));
      for (int i = 1; i <= 4; ++i) {
        int32_t rec = 0;
        giro.CheckBeforeAdding();
        giro.buffer().set_Mottagare("Mottagare " + std::to_string(i));
        giro.AddRecSelect(data::RecordEdit::kNew, rec);
        labels.CheckBeforeAdding();
        labels.buffer().set_Etk("Etikett " + std::to_string(i));
        labels.AddRecSelect(data::RecordEdit::kNew, rec);
      }
      giro.DelRecSelect(RcRtn, "", 2, data::Removal::kKeysAndRecord);
      labels.DelRecSelect(RcRtn, "", 3, data::Removal::kKeysAndRecord);
    }
    engine::ExitIsam();
    RunSettings(root);  // makes the settings file
    ASSERT_TRUE(fs::exists(root / "config" / "KundVX64" / "KundVX64.P64"));
  }

  // A fresh copy of the pristine directory for a case.
  static fs::path FreshCopy() {
    fs::path root = base_ / "case";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::copy(base_ / "pristine", root, fs::copy_options::recursive);
    fs::create_directories(root / "backup");
    return root;
  }

  // The files a round may damage.
  static std::vector<fs::path> Targets(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root / "data")) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    files.push_back(root / "config" / "KundVX64" / "KundVX64.P64");
    return files;
  }

  // One round: the copy, its damages, and the program over it.
  static void Round(uint32_t seed) {
    std::mt19937 rng(seed);
    fs::path root = FreshCopy();
    std::string what =
        "seed " + std::to_string(seed) + " (KV_FUZZ_SEED=" + std::to_string(seed) + "):";
    if (rng() % 4 == 0) {
      MakeInterruptedRebuild(root / "data");
      what += " interrupted rebuild;";
    }
    static constexpr int32_t kCompanies[] = {-1, 0, 2, 3, 9, 100, INT32_MAX, INT32_MIN};
    int32_t company = rng() % 4 ? 1 : kCompanies[rng() % std::size(kCompanies)];
    if (company != 1) what += " saved company " + std::to_string(company) + ";";
    std::vector<fs::path> files = Targets(root);
    int damages = 1 + int(rng() % 3);
    for (int i = 0; i < damages; ++i) {
      fs::path p = files[rng() % files.size()];
      Damage d = Damage(rng() % uint32_t(Damage::kCount));
      if (d == Damage::kForgedJournal) p.replace_extension(".DIA");
      if (d == Damage::kRecordField && !HasExt(p, ".DAT")) p.replace_extension(".DAT");
      if (d == Damage::kIndexPage && !HasExt(p, ".IX")) p.replace_extension(".IX");
      if (d == Damage::kSettingsField) p = files.back();
      if (!fs::exists(p)) continue;
      Bytes b = ReadAll(p);
      what += " " + ApplyDamage(b, p, d, rng) + ";";
      WriteAll(p, b);
    }
    std::snprintf(g_case, sizeof g_case, "%s", what.c_str());
    if (std::getenv("KV_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", g_case);
    alarm(unsigned(EnvInt("KV_FUZZ_ROUND_SECONDS", 120)));
    RunEverything(root, false, company);
    alarm(0);
    EXPECT_FALSE(::testing::Test::HasFailure()) << g_case;
  }

  static inline fs::path base_;
  static inline std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(DamageFuzz, DamagedFilesNeverCrashTheProgram) {
  if (const char* seed = std::getenv("KV_FUZZ_SEED"); seed && *seed) {
    Round(uint32_t(std::strtoul(seed, nullptr, 10)));
    return;
  }
  int first = EnvInt("KV_FUZZ_FIRST", 1);
  int rounds = EnvInt("KV_FUZZ_ROUNDS", 40);
  for (int r = first; r < first + rounds && !HasFatalFailure(); ++r) {
    Round(uint32_t(r));
    if (HasFailure()) break;
  }
}

// Damages that once broke the program, by name: a 32-bit value written at an
// offset of a file. Under the sanitizers each must run through cleanly; the
// records in use that the engine reports stay within the file.
struct NamedDamage {
  const char* name;
  const char* file;
  size_t offset;
  uint32_t value;
};

const NamedDamage kNamedDamages[] = {
    // Stored counts at the ends of their range were stepped past them.
    {"data FreeCount at its highest", "Kund01.DAT", 4, 0x7FFFFFFF},
    {"data FreeCount at its lowest", "Kund01.DAT", 4, 0x80000000},
    {"index FreeCount at its highest", "Kund01.IX", 4, 0x7FFFFFFF},
    {"index FreeCount at its lowest", "Kund01.IX", 4, 0x80000000},
    {"index EntryCount at its highest", "Fakt0101.IX", 22, 0x7FFFFFFF},
    {"index EntryCount at its lowest", "Fakt0101.IX", 22, 0x80000000},
};

TEST_F(DamageFuzz, NamedDamages) {
  for (const NamedDamage& d : kNamedDamages) {
    SCOPED_TRACE(d.name);
    std::snprintf(g_case, sizeof g_case, "named damage: %s", d.name);
    fs::path root = FreshCopy();
    fs::path file = root / "data" / d.file;
    Bytes b = ReadAll(file);
    ASSERT_GE(b.size(), d.offset + 4);
    platform::StoreLe32(b.data() + d.offset, d.value);
    WriteAll(file, b);

    ASSERT_GT(engine::InitIsam(0, 200), 0);
    engine::FileBlock* fb = nullptr;
    engine::OpenOptions options;
    options.read_only = true;
    engine::OpenFileBlock(fb, (file.parent_path() / file.stem()).string(), options);
    if (engine::IsamSucceeded()) {
      int32_t used = engine::UsedRecs(fb);
      EXPECT_GE(used, 0);
      EXPECT_LT(used, engine::FileLen(fb));
      engine::CloseFileBlock(fb);
    }
    engine::ExitIsam();
    RunEverything(root);
  }
}

// The untouched copy runs through without a single failure: the rounds'
// work is sound on sound files, so what a round finds is the damage's doing.
TEST_F(DamageFuzz, SoundFilesPassEverything) {
  fs::path root = FreshCopy();
  std::snprintf(g_case, sizeof g_case, "the undamaged copy");
  g_reached = {};
  EXPECT_EQ(RunEverything(root, true), 0);
  // Every listing of the fixture, whole: company 1 lists its 146 customers
  // but one in both years and again after the rebuild, company 2 its two but
  // one in both years; invoices: company 1's 130 and 9 but one each, company
  // 2's 6 but one in both years, and company 1's second year again. Only
  // company 1 is left for kvx.
  constexpr int kListedCustomers = 145 * 3 + 1 * 2;
  constexpr int kListedInvoices = 129 + 8 + 5 + 5 + 8;
  EXPECT_EQ(g_reached.customers, kListedCustomers);
  EXPECT_EQ(g_reached.invoices, kListedInvoices);
  EXPECT_EQ(g_reached.exported, 1);

  // The same after an interrupted rebuild, which the start restores.
  root = FreshCopy();
  MakeInterruptedRebuild(root / "data");
  g_reached = {};
  EXPECT_EQ(RunEverything(root, true), 0);
  EXPECT_EQ(g_reached.customers, kListedCustomers);
  EXPECT_EQ(g_reached.invoices, kListedInvoices);
  EXPECT_EQ(g_reached.exported, 1);
  EXPECT_FALSE(fs::exists(root / "data" / "filetmp.dat"));
  EXPECT_FALSE(fs::exists(root / "data" / "filetmp.Kund01"));
}

}  // namespace
}  // namespace kv::data::test
