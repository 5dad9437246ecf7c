// The giro store on a fresh data directory: files made and shared by kind,
// adding with the "XXX" recipient and unique keys, iteration in key order,
// changing and deleting, the limit of forms, and foreign files refused.
// Every fileblock left in the directory must pass the integrity check.
#include "core/giro/giro_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"
#include "support/fault_env.h"
#include "support/store_faults.h"

namespace kv::framework::giro {
namespace {

namespace fs = std::filesystem;

class GiroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvgiro-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    ASSERT_GT(engine::InitIsam(0, 200), 0);
    common::MyMsg().Assign("");
  }

  void TearDown() override {
    store_.CloseGiroFile();
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() != ".DAT") continue;
      engine::FileBlock* fb = nullptr;
      engine::OpenOptions options;
      options.read_only = true;
      engine::OpenFileBlock(fb, dir_ + "/" + entry.path().stem().string(), options);
      ASSERT_TRUE(engine::IsamSucceeded()) << entry.path();
      std::vector<std::string> problems = engine::CheckFileBlock(*fb);
      EXPECT_TRUE(problems.empty()) << entry.path() << ": " << problems.front();
      engine::CloseFileBlock(fb);
    }
    engine::ExitIsam();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Open(Tgirotyp kind) { ASSERT_TRUE(store_.OpenGiroFile(dir_, kind)) << engine::IsamError(); }

  // Adds a form as the register does after the dialog's "ok".
  int32_t Add(std::string_view name, std::string_view lnr = "", std::string_view till = "") {
    store_.CheckBeforeAdding();
    store_.buffer().set_Mottagare(name);
    store_.buffer().set_Lnr(lnr);
    store_.buffer().set_TillG(till);
    int32_t rec = 0;
    store_.AddRecSelect(data::RecordEdit::kNew, rec);
    return rec;
  }

  // The keys' records in key order, as the register window loads them.
  std::vector<std::string> Listed() {
    std::vector<std::string> lines;
    int32_t rc = 0;
    bool exists = false, end = false;
    store_.FixtSelect(data::ClearRtn, "", rc, exists, end);
    for (;;) {
      store_.FixtSelect(data::NextRtn, "", rc, exists, end);
      if (end) break;
      if (exists) lines.push_back(GiroDisplayLine(store_.buffer()));
    }
    return lines;
  }

  std::string dir_;
  GiroStore store_;
};

TEST_F(GiroFileTest, PlusgiroAndPostgiroShareAFileAndBankgiroHasItsOwn) {
  Open(Tgirotyp::plusgiro);
  EXPECT_TRUE(fs::exists(dir_ + "/giroP.DAT"));
  Add("Plus");
  Open(Tgirotyp::postgiro);
  Add("Post", "", "1234-5674");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"................ Plus", "1234-5674....... Post"}));
  Open(Tgirotyp::bankgiro);
  EXPECT_TRUE(fs::exists(dir_ + "/giroB.DAT"));
  EXPECT_TRUE(Listed().empty());
  Add("Bank");
  Open(Tgirotyp::plusgiro);
  // Opening clears the buffer and forgets the current form.
  EXPECT_EQ(store_.buffer(), TGiroRec());
  EXPECT_EQ(store_.current(), 0);
  EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(GiroFileTest, AddingStoresXXXForNoRecipientAndRefusesASecondKey) {
  Open(Tgirotyp::plusgiro);
  int32_t a = Add("");
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.current(), a);
  EXPECT_EQ(store_.buffer().Mottagare(), "XXX");
  EXPECT_EQ(store_.FindKeyRec("XXX"), a);
  int32_t b = Add("", "A1");
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.FindKeyRec("XXX_A1"), b);

  // Same recipient with another littera: accepted; with the same: the key
  // is taken, which the dialog finds before it stores.
  Add("Acme", "1");
  Add("Acme", "2");
  ASSERT_TRUE(engine::IsamSucceeded());
  GiroFormFields f;
  f.Mottagare = "Acme";
  f.Lnr = "2";
  EXPECT_NE(store_.FindKeyRec(FieldsKey(f)), 0);
  EXPECT_EQ(store_.FindKeyRec("Acme_3"), 0);
  EXPECT_TRUE(engine::IsamSucceeded());  // a lookup leaves the status clear
  // Stored all the same, the engine refuses the key, and the record added
  // for it is taken away again.
  const int32_t used = data::UsedRecs(store_.file());
  Add("Acme", "2");
  EXPECT_FALSE(engine::IsamSucceeded());
  EXPECT_EQ(engine::IsamError(), engine::err::kAddKeyExists);
  EXPECT_EQ(data::UsedRecs(store_.file()), used);
  EXPECT_EQ(store_.current(), 0);
}

// Every file call of adding a form fails in turn: the form is then either
// stored with its key or not there at all, the store carries on, and the
// file stays sound (the fixture checks it at the end).
TEST_F(GiroFileTest, AFailingCallWhileAddingLeavesTheFormWholeOrAbsent) {
  test::FaultEnv env;
  platform::SetCurrentEnv(&env);
  Open(Tgirotyp::bankgiro);
  Add("Fast");
  std::vector<std::string> model = {"................ Fast"};
  int failed = 0;
  for (int n = 1;; ++n) {
    env.ResetCounts();
    env.FailNthCall(n, 5);  // access denied
    std::string name = "Form " + std::to_string(n);
    Add(name);
    const bool stored = engine::IsamSucceeded();
    const int injected = env.injected();
    env.ClearFaults();
    if (stored) model.push_back("................ " + name);
    if (!stored) ++failed;
    std::sort(model.begin(), model.end());
    ASSERT_EQ(Listed(), model) << "call " << n;
    ASSERT_EQ(data::UsedRecs(store_.file()), int32_t(model.size())) << "call " << n;
    if (injected == 0) break;  // the add made fewer than n calls
    // A failure may leave the fileblock needing its journal replayed; the
    // next open does that.
    store_.CloseGiroFile();
    Open(Tgirotyp::bankgiro);
  }
  EXPECT_GT(failed, 3);
  store_.CloseGiroFile();
  platform::SetCurrentEnv(nullptr);
}

TEST_F(GiroFileTest, SelectsByKeyAndChangesAFormsKey) {
  Open(Tgirotyp::bankgiro);
  Add("Beta");
  int32_t alfa = Add("Alfa", "", "99");
  Add("Gamma");
  int32_t rc = 0;
  bool exists = false, end = false;
  store_.FixtSelect(data::FindRtn, "Alfa", rc, exists, end);
  ASSERT_TRUE(exists);
  EXPECT_EQ(rc, alfa);
  EXPECT_EQ(store_.buffer().TillG(), "99");
  store_.FixtSelect(data::FindRtn, "Delta", rc, exists, end);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(end);
  rc = 0;
  store_.FixtSelect(data::SearchRtn, "B", rc, exists, end);
  ASSERT_TRUE(exists);
  EXPECT_EQ(store_.buffer().Mottagare(), "Beta");
  rc = 500;  // past the end of the file
  store_.FixtSelect(data::RcRtn, "", rc, exists, end);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(end);

  // A change as the register runs it: the old key out, the buffer back under
  // its new key.
  rc = alfa;
  store_.FixtSelect(data::RcRtn, "", rc, exists, end);
  ASSERT_TRUE(exists);
  store_.DelRecSelect(data::RcRtn, "", alfa, data::Removal::kKeysOnly);
  store_.buffer().set_Mottagare("Omega");
  store_.AddRecSelect(data::RecordEdit::kExisting, alfa);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.FindKeyRec("Alfa"), 0);
  EXPECT_EQ(store_.FindKeyRec("Omega"), alfa);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"................ Beta", "................ Gamma",
                                                "99.............. Omega"}));
}

// The shared store tests (support/store_faults.h): a delete at every failing
// call, and a change broken off while its dialog is open.
TEST_F(GiroFileTest, DeletesWholeOrNotAtAllAndABrokenOffChangeGetsItsKeyBack) {
  kv::test::StoreUnderTest<GiroStore> t{
      store_, [&](const std::string& text) { return Add(text); },
      [&] {
        store_.CloseGiroFile();
        Open(Tgirotyp::bankgiro);
      },
      [&](const std::string& text) { return store_.FindKeyRec(MakeGiroKey(text, "")); }};
  kv::test::ExpectDeleteWholeOrGone(t);
  kv::test::ExpectBrokenOffChangeKeyed(t, dir_);
}

TEST_F(GiroFileTest, DeletingSaysSoAndAFreedOrAbsentFormIsRefused) {
  Open(Tgirotyp::plusgiro);
  int32_t a = Add("Acme");
  int32_t b = Add("Bolaget", "K");
  store_.DelRecSelect(data::RcRtn, "", a, data::Removal::kKeysAndRecord);
  ASSERT_TRUE(engine::IsamSucceeded());
  // Without a littera the "_" still stands before the closing quote.
  EXPECT_EQ(common::MyMsg().view(), "Girot \"Acme_\", raderad...");
  EXPECT_EQ(store_.current(), 0);
  store_.DelRecSelect(data::FindRtn, "Bolaget_K", 0, data::Removal::kKeysAndRecord);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(common::MyMsg().view(), "Girot \"Bolaget_K\", raderad...");
  EXPECT_TRUE(Listed().empty());

  common::MyMsg().Assign("");
  for (int32_t rec : {a, b, 0, 99}) {
    store_.DelRecSelect(data::RcRtn, "", rec, data::Removal::kKeysAndRecord);
    EXPECT_FALSE(engine::IsamSucceeded()) << rec;
  }
  store_.DelRecSelect(data::FindRtn, "Nobody", 0, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(engine::IsamSucceeded());
  EXPECT_EQ(common::MyMsg().view(), "");
  // The freed slots are used again.
  int32_t c = Add("Ny");
  EXPECT_TRUE(c == a || c == b) << c;
}

TEST_F(GiroFileTest, TheRegisterIsFullAbove198Forms) {
  Open(Tgirotyp::bankgiro);
  for (int i = 0; i < 198; ++i) Add("Form " + std::to_string(i));
  ASSERT_TRUE(engine::IsamSucceeded());
  store_.buffer().set_Mottagare("kvar");
  EXPECT_FALSE(store_.CheckBeforeAdding());
  EXPECT_EQ(store_.buffer(), TGiroRec());  // cleared for the new form
  Add("Form 198");
  EXPECT_TRUE(store_.CheckBeforeAdding());
  store_.DelRecSelect(data::FindRtn, "Form 7", 0, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(store_.CheckBeforeAdding());
}

TEST_F(GiroFileTest, AGiroFileOfAnotherRecordLengthIsRefused) {
  engine::KeySpecTable keys{};
  keys[0] = {30, 0};
  data::CreateFileBlock(dir_ + "/giroB", 100, 1, keys);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_FALSE(store_.OpenGiroFile(dir_, Tgirotyp::bankgiro));
  EXPECT_FALSE(store_.is_open());
  EXPECT_FALSE(engine::IsamSucceeded());
  // The other family is not affected.
  Open(Tgirotyp::postgiro);
}

TEST_F(GiroFileTest, AGiroFileThatFailsToOpenIsNotMadeAnew) {
  Open(Tgirotyp::postgiro);
  Add("Acme");
  store_.CloseGiroFile();
  const std::string data_file = dir_ + "/giroP.DAT";
  const auto size = fs::file_size(data_file);
  ASSERT_TRUE(fs::remove(dir_ + "/giroP.IX"));
  EXPECT_FALSE(store_.OpenGiroFile(dir_, Tgirotyp::plusgiro));
  EXPECT_FALSE(engine::IsamSucceeded());
  ASSERT_TRUE(fs::exists(data_file));
  EXPECT_EQ(fs::file_size(data_file), size);  // the form is still there
  fs::remove(data_file);
  fs::remove(dir_ + "/giroP.DIA");
}

}  // namespace
}  // namespace kv::framework::giro
