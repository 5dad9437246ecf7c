// Tests of the company file set: file names, the information file and its
// selection, opening and closing companies and years, the company menus, and
// the start and end of the data layer. Each test runs in a fresh data
// directory; at the end every file the test left passes the engine's
// integrity check.
#include "core/data/company_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/platform/memory.h"
#include "support/fault_env.h"
#include "support/scripted_user_interaction.h"

namespace kv::data {
namespace {

namespace fs = std::filesystem;

// Texts as the program holds them: Windows-1252.
std::string W(const char* utf8) {
  return platform::Utf8ToCp1252(utf8);
}

class CompanyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvcompany-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    settings_.saved_dir = dir_;
    common::MyMsg().Assign("");
    session_ = std::make_unique<DataSession>(settings_);
    session_->set_exit_program([this](int code) { exit_codes_.push_back(code); });
  }

  void TearDown() override {
    if (session_) {
      Stop();
      ExpectAllFilesSound();
    }
    platform::SetMemoryQuery(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The program's start: DataInit, OpenInfoBase, SelectSavedCompany.
  void Start() {
    session_->DataInit();
    ASSERT_TRUE(session_->engine_started());
    session_->OpenInfoBase();
    session_->SelectSavedCompany();
  }
  // The program's end, then a new session as the next run of the program.
  void Stop() {
    session_->CloseCompany();
    session_->CloseInfoBase();
    session_->DataExit();
  }
  void Restart() {
    Stop();
    session_ = std::make_unique<DataSession>(settings_);
    Start();
  }

  // A company added as the company dialog adds one.
  int32_t AddCompany(const std::string& name) {
    session_->OpenCompany(true, 0);
    session_->info().set_Company(name);
    int32_t nr = session_->state().curCompany;
    session_->InfoAddPut(true, nr);
    session_->CreateKundFile();
    return nr;
  }
  // The main window's year selection.
  void SelectYear(int year) {
    if (year == session_->info().bokfval()) return;
    session_->CloseFaktFile();
    session_->info().set_bokfval(int16_t(year));
    session_->OpenFaktFile(true);
  }
  // The main window's company selection.
  void SelectCompany(int32_t nr) {
    session_->CloseCompany();
    settings_.company = nr;
    session_->SelectSavedCompany();
  }

  bool FileExists(const std::string& name) { return fs::exists(dir_ + "/" + name); }

  // Deletes a company's record as the file maintenance does.
  void DeleteInfoRecord(int32_t nr) {
    engine::FileBlock* fb = nullptr;
    engine::OpenFileBlock(fb, session_->PathOf(kInfoFileName));
    ASSERT_TRUE(engine::IsamSucceeded());
    engine::DeleteRec(fb, nr);
    ASSERT_TRUE(engine::IsamSucceeded());
    engine::CloseFileBlock(fb);
  }

  InfoRec ReadInfoFromDisk(int32_t nr) {
    InfoRec rec;
    engine::FileBlock* fb = nullptr;
    engine::OpenFileBlock(fb, session_->PathOf(kInfoFileName));
    EXPECT_TRUE(engine::IsamSucceeded());
    engine::GetRec(fb, nr, rec.data());
    engine::CloseFileBlock(fb);
    return rec;
  }

  // Every fileblock in the data directory passes the integrity check.
  void ExpectAllFilesSound() {
    bool own_engine = !engine::IsamInitialized();
    if (own_engine) {
      ASSERT_GT(engine::InitIsam(0, 200), 0);
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string file = entry.path().filename().string();
      if (entry.path().extension() != ".DAT") continue;
      std::string name = dir_ + "/" + entry.path().stem().string();
      engine::FileBlock* fb = nullptr;
      engine::OpenOptions options;
      options.read_only = true;
      engine::OpenFileBlock(fb, name, options);
      ASSERT_TRUE(engine::IsamSucceeded()) << file << " " << engine::IsamError();
      std::vector<std::string> problems = engine::CheckFileBlock(*fb);
      EXPECT_TRUE(problems.empty()) << file << ": " << problems.front();
      engine::CloseFileBlock(fb);
    }
    if (own_engine) engine::ExitIsam();
  }

  std::string dir_;
  PlainCompanySettings settings_;
  std::unique_ptr<DataSession> session_;
  std::vector<int> exit_codes_;
  test::ScriptedUserInteraction ui_;
};

std::string MenuText(const CompanyMenu& menu) {
  std::string s;
  for (const CompanyMenuItem& item : menu) {
    s += item.caption + (item.enabled ? "+" : "-") + (item.checked ? "*" : "") + "|";
  }
  return s;
}

TEST(CompanyFileNames, CompanyAndYearAreTwoDigitsEach) {
  struct Case {
    int year, company;
    const char* kund;
    const char* fakt;
  } cases[] = {
      {2, 3, "Kund03", "Fakt0203"},
      {10, 3, "Kund03", "Fakt1003"},
      {1, 8, "Kund08", "Fakt0108"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KundFileName(c.company), c.kund);
    EXPECT_EQ(FaktFileName(c.year, c.company), c.fakt);
  }
}

TEST_F(CompanyFilesTest, EmptyDataDirectoryHasNoCompaniesAndMakesNoFiles) {
  settings_.saved = 2;
  Start();
  const DataState& st = session_->state();
  EXPECT_FALSE(st.infoBaseOk);
  EXPECT_EQ(common::MyMsg().str(), W("Datafiler saknas/ ej i aktuellt bibliotek"));
  EXPECT_EQ(settings_.company, 0);
  EXPECT_FALSE(st.kundOpen);

  CompanyMenu select, erase;
  session_->FillCompanyMenus(select, erase);
  for (const CompanyMenu* menu : {&select, &erase}) {
    for (const CompanyMenuItem& item : *menu) {
      EXPECT_EQ(item.caption, "vakant");
      EXPECT_FALSE(item.enabled);
      EXPECT_FALSE(item.checked);
    }
  }
  // Neither a new company nor a year can make files without a database.
  session_->OpenCompany(true, 0);
  SelectYear(3);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(CompanyFilesTest, CreatedDatabaseOpensWithMessage) {
  Start();
  session_->CreateInfoBase();
  EXPECT_TRUE(session_->state().infoBaseOk);
  EXPECT_EQ(session_->state().infoFileLen, 1);
  EXPECT_EQ(session_->state().infoUsedRecs, 0);
  EXPECT_EQ(common::MyMsg().str(), W("Filerna öppna...."));
  session_->CloseInfoBase();
  EXPECT_EQ(common::MyMsg().str(), W("Filerna stängda.."));
  EXPECT_FALSE(session_->state().infoBaseOk);
}

TEST_F(CompanyFilesTest, CompanyThreeYearTwoUsesKund03AndFakt0203AndSurvivesRestart) {
  Start();
  session_->CreateInfoBase();
  EXPECT_EQ(AddCompany("Ett AB"), 1);
  EXPECT_EQ(AddCompany(W("Två AB")), 2);
  EXPECT_EQ(AddCompany("Tre AB"), 3);
  EXPECT_EQ(session_->info().Lnr(), "03");
  EXPECT_TRUE(session_->state().kundOpen);
  EXPECT_FALSE(session_->state().faktOpen);  // a new company has no year yet
  EXPECT_TRUE(FileExists("Kund03.DAT") && FileExists("Kund03.IX"));

  SelectYear(2);
  EXPECT_TRUE(session_->state().faktOpen);
  EXPECT_TRUE(FileExists("Fakt0203.DAT") && FileExists("Fakt0203.IX"));
  EXPECT_EQ(session_->InvoiceCount(), 0);

  // The year reaches the disk with the company, and the next run opens both.
  Restart();
  EXPECT_EQ(settings_.company, 3);
  EXPECT_TRUE(session_->state().kundOpen);
  EXPECT_TRUE(session_->state().faktOpen);
  EXPECT_EQ(session_->info().Company(), "Tre AB");
  EXPECT_EQ(session_->info().bokfval(), 2);

  SelectYear(10);
  EXPECT_TRUE(FileExists("Fakt1003.DAT"));
}

TEST_F(CompanyFilesTest, MissingYearFileIsMadeOnSelectionButNotOnReopening) {
  Start();
  session_->CreateInfoBase();
  int32_t nr = AddCompany("Berg AB");
  SelectYear(4);
  ASSERT_TRUE(session_->state().faktOpen);
  session_->CloseCompany();

  // Without the year's invoice file, selecting the company leaves no year.
  std::error_code ec;
  for (const char* ext : {".DAT", ".IX", ".DIA"}) fs::remove(dir_ + "/Fakt0401" + ext, ec);
  SelectCompany(nr);
  EXPECT_TRUE(session_->state().kundOpen);
  EXPECT_FALSE(session_->state().faktOpen);
  EXPECT_EQ(session_->info().bokfval(), 0);
  EXPECT_FALSE(FileExists("Fakt0401.DAT"));

  SelectYear(4);
  EXPECT_TRUE(session_->state().faktOpen);
  EXPECT_TRUE(FileExists("Fakt0401.DAT"));
}

TEST_F(CompanyFilesTest, CompanyWithoutCustomerFileIsNotSelected) {
  Start();
  session_->CreateInfoBase();
  int32_t nr = AddCompany("Berg AB");
  session_->CloseCompany();
  std::error_code ec;
  fs::remove(dir_ + "/Kund01.DAT", ec);
  SelectCompany(nr);
  EXPECT_FALSE(session_->state().kundOpen);
  EXPECT_EQ(settings_.company, 0);
  EXPECT_FALSE(FileExists("Kund01.DAT"));
}

TEST_F(CompanyFilesTest, OpeningAgainNeverLeavesAFileblockBehind) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Berg AB");
  SelectYear(1);
  ASSERT_EQ(engine::OpenFileBlocks().size(), 2u);
  session_->OpenKundFile();
  EXPECT_EQ(engine::OpenFileBlocks().size(), 2u);
  session_->OpenFaktFile(false);
  EXPECT_EQ(engine::OpenFileBlocks().size(), 2u);
  // The customer file is made anew while it is open: the old handle goes.
  session_->CreateKundFile();
  EXPECT_EQ(engine::OpenFileBlocks().size(), 2u);
  EXPECT_TRUE(session_->state().kundOpen && session_->state().faktOpen);
  session_->CloseCompany();
  EXPECT_TRUE(engine::OpenFileBlocks().empty());
}

TEST_F(CompanyFilesTest, DeletedCompanyShowsRaderadInBothMenusAndCannotBeSelected) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  // A name in the DOS code page ("Öst", with 0x99) is shown converted.
  AddCompany("\x99st");
  session_->CloseCompany();
  DeleteInfoRecord(2);
  SelectCompany(3);

  CompanyMenu select, erase;
  session_->FillCompanyMenus(select, erase);
  EXPECT_EQ(MenuText(select), "Ett AB+|raderad-|\xD6st+*|vakant-|vakant-|vakant-|vakant-|vakant-|");
  EXPECT_EQ(MenuText(erase), MenuText(select));
  EXPECT_EQ(session_->state().curCompany, 3);
  EXPECT_EQ(session_->info().Company(), "\xD6st");

  SelectCompany(2);
  EXPECT_FALSE(session_->state().kundOpen);
  EXPECT_EQ(session_->state().curCompany, 0);
  EXPECT_EQ(settings_.company, 0);
}

TEST_F(CompanyFilesTest, MenuRefreshWritesTheCurrentCompanyBackAndKeepsItsRecord) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  SelectCompany(1);
  session_->info().set_fnr(41);
  CompanyMenu select, erase;
  session_->FillCompanyMenus(select, erase);
  EXPECT_EQ(ReadInfoFromDisk(1).fnr(), 41);
  EXPECT_EQ(session_->info().Company(), "Ett AB");
  EXPECT_TRUE(select[0].checked);
  EXPECT_FALSE(select[1].checked);

  // Without a current company the refresh leaves a prepared record alone.
  session_->CloseCompany();
  session_->OpenCompany(true, 0);
  session_->info().set_Company("Ny AB");
  session_->FillCompanyMenus(select, erase);
  EXPECT_EQ(session_->info().Company(), "Ny AB");
  EXPECT_EQ(session_->state().curCompany, 0);

  EXPECT_EQ(ReadInfoFromDisk(1).Company(), "Ett AB");
}

// Closing a company writes its record back only when it differs from the
// disk: a switch of company or year then waits for no flush.
TEST_F(CompanyFilesTest, UnchangedCompanyIsNotWrittenBack) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  SelectCompany(1);
  test::FaultEnv counting;
  platform::SetCurrentEnv(&counting);
  counting.ResetCounts();
  session_->CloseCompany();
  EXPECT_EQ(counting.count(test::IoKind::kWrite), 0);
  EXPECT_EQ(counting.count(test::IoKind::kFlush), 0);

  session_->ReopenCompany(1);
  session_->info().set_fnr(77);
  counting.ResetCounts();
  session_->CloseCompany();
  EXPECT_GT(counting.count(test::IoKind::kWrite), 0);
  platform::SetCurrentEnv(nullptr);
  EXPECT_EQ(ReadInfoFromDisk(1).fnr(), 77);
  EXPECT_EQ(ReadInfoFromDisk(2).Company(), W("Två AB"));
}

TEST_F(CompanyFilesTest, SavedCompanyThatDoesNotExistIsResetAtStart) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  AddCompany("Tre AB");
  session_->CloseCompany();
  DeleteInfoRecord(3);
  // infoFileLen is 4: company 2 opens; 3 (deleted), 4 and 9 are forgotten.
  for (int32_t saved : {2, 3, 4, 9, -1}) {
    Stop();
    settings_.saved = saved;
    session_ = std::make_unique<DataSession>(settings_);
    Start();
    EXPECT_EQ(session_->state().infoFileLen, 4);
    EXPECT_EQ(session_->state().kundOpen, saved == 2) << saved;
    EXPECT_EQ(settings_.company, saved == 2 ? 2 : 0) << saved;
  }
}

TEST_F(CompanyFilesTest, EightCompaniesRefuseANinthWithMessage526) {
  Start();
  session_->CreateInfoBase();
  for (int i = 1; i <= kMaxCompanies; ++i) AddCompany("F" + std::to_string(i));
  EXPECT_EQ(session_->state().infoFileLen, 9);
  EXPECT_EQ(session_->state().infoUsedRecs, 8);
  ASSERT_TRUE(session_->state().kundOpen);

  session_->OpenCompany(true, 0);
  EXPECT_EQ(common::MyMsg().str(), W("Max antal tävlingar uppnått, kan ej addera fler!"));
  // Nothing else happened: company 8 is still open with its record.
  EXPECT_TRUE(session_->state().kundOpen);
  EXPECT_EQ(session_->state().curCompany, 8);
  EXPECT_EQ(session_->info().Company(), "F8");
}

TEST_F(CompanyFilesTest, InfoSelectVerbs) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  AddCompany("Tre AB");
  session_->CloseCompany();
  DeleteInfoRecord(3);
  session_->NewInfoRec();
  session_->info().set_Company("kvar");

  struct Case {
    FixtRtnTypes verb;
    const char* key;
    int32_t cur, nr_in;
    bool exists, file_end;
    int32_t nr_out;
  } cases[] = {
      {FindRtn, "2", 0, 0, true, false, 2},
      {SearchRtn, "1", 0, 0, true, false, 1},
      {FindRtn, "2x", 0, 5, false, true, 0},  // not a number
      {NextRtn, "", 1, 0, true, false, 2},
      {NextRtn, "", 3, 0, false, true, 0},  // past the last record
      {ClearRtn, "", 0, 2, false, true, 0},
      {RcRtn, "", 0, 3, false, false, 0},  // deleted
      {RcRtn, "", 0, 4, false, true, 0},
      {RcRtn, "", 0, -1, false, true, 0},
  };
  for (const Case& c : cases) {
    session_->state().curCompany = c.cur;
    int32_t nr = c.nr_in;
    bool exists = !c.exists, file_end = !c.file_end;
    session_->InfoSelect(c.verb, c.key, nr, exists, file_end);
    SCOPED_TRACE(std::to_string(int(c.verb)) + " " + c.key + " " + std::to_string(c.nr_in));
    EXPECT_EQ(exists, c.exists);
    EXPECT_EQ(file_end, c.file_end);
    EXPECT_EQ(nr, c.nr_out);
    if (c.exists) {
      EXPECT_EQ(session_->state().curCompany, c.nr_out);
    } else {
      // A miss leaves the working record and the current company alone.
      EXPECT_EQ(session_->state().curCompany, c.cur);
      EXPECT_EQ(session_->info().Company(), "kvar");
    }
    session_->info().set_Company("kvar");
  }
  session_->state().curCompany = 0;
}

TEST_F(CompanyFilesTest, WritesNeverReachAFreedSlotOrPassTheEnd) {
  Start();
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  AddCompany(W("Två AB"));
  session_->CloseCompany();
  DeleteInfoRecord(2);

  session_->NewInfoRec();
  session_->info().set_Company("X");
  for (int32_t nr : {2, 3, 0, -4}) {
    session_->InfoSave(nr);
  }
  int32_t nr = 7;
  session_->InfoAddPut(false, nr);
  session_->state().curCompany = 0;

  // The freed slot is still free and is handed to the next company.
  EXPECT_EQ(AddCompany("Tre AB"), 2);
  CompanyMenu select, erase;
  session_->FillCompanyMenus(select, erase);
  EXPECT_EQ(MenuText(select), "Ett AB+|Tre AB+*|vakant-|vakant-|vakant-|vakant-|vakant-|vakant-|");
  EXPECT_EQ(session_->state().infoFileLen, 3);
}

TEST_F(CompanyFilesTest, StartTakesAndEndStoresTheProgramsSlots) {
  settings_.dir = "/nowhere";
  settings_.company = 5;
  settings_.saved = 0;
  Start();
  EXPECT_EQ(settings_.dir, dir_);
  session_->CreateInfoBase();
  AddCompany("Ett AB");
  Stop();
  EXPECT_EQ(settings_.saved_dir, dir_);
  EXPECT_EQ(settings_.saved, 1);
  EXPECT_FALSE(engine::IsamInitialized());
  session_.reset();
  ExpectAllFilesSound();
}

TEST_F(CompanyFilesTest, OutOfMemoryAtStartEndsWithExitCode8) {
  platform::SetMemoryQuery([](platform::MemoryStatus* s) {
    s->total_virtual = 1 << 20;
    s->available_virtual = 1000;
    s->total_physical = s->available_physical = 1 << 20;
    return true;
  });
  session_->DataInit();
  ASSERT_EQ(exit_codes_, std::vector<int>{8});
  EXPECT_EQ(common::MyMsg().str(), "Minnet slut vid allokering av \"FakturaRec\"");
}

TEST_F(CompanyFilesTest, EngineStartFailureIsShownAndTheEngineIsLeftAlone) {
  ASSERT_GT(engine::InitIsam(0, 200), 0);  // already started: the next start fails
  session_->DataInit();
  EXPECT_FALSE(session_->engine_started());
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().code, 201);
  EXPECT_EQ(ui_.boxes.back().text, common::MsgText(engine::err::kInitTwice));
  session_->DataExit();
  EXPECT_TRUE(engine::IsamInitialized());  // not ours to end
  engine::ExitIsam();
  session_.reset();
}

}  // namespace
}  // namespace kv::data
