// The label register without its windows: the record's bytes, the label file
// on a fresh data directory (made when missing, foreign files refused, keys
// kept one per label in use through adds, changes, refused keys and
// deletes, the limit of labels), and labels printed on the recording canvas.
// Every fileblock left in the directory must pass the integrity check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/engine/engine.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/labels/label_file.h"
#include "core/labels/label_record.h"
#include "core/platform/file_env.h"
#include "core/printing/labels.h"
#include "core/settings/settings_presets.h"
#include "support/data_dir_fixture.h"
#include "support/fault_env.h"
#include "support/recording_canvas.h"
#include "support/scripted_user_interaction.h"
#include "support/store_faults.h"

namespace kv::framework {
namespace {

namespace fs = std::filesystem;
using test::DrawOp;

TEST(EtikettRecTest, BytesOfTheRecord) {
  TEtikettRec r;
  r.set_DataStatus(-2);
  r.set_Etk("Ab\r\nC");
  const uint8_t* b = r.data();
  EXPECT_EQ(TEtikettRec::size(), 248u);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 10)),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 5, 'A', 'b', '\r', '\n', 'C'}));
  for (size_t i = 10; i < 248; ++i) EXPECT_EQ(b[i], 0) << i;

  // Texts are cut to 240; a damaged length byte reads as 240 characters.
  r.set_Etk(std::string(300, 'x'));
  EXPECT_EQ(b[4], 240);
  EXPECT_EQ(b[245], 0);
  r.data()[4] = 250;
  EXPECT_EQ(r.Etk(), std::string(240, 'x'));
}

TEST(EtikettRecTest, KeysLinesAndPictures) {
  struct Case {
    std::string text, key;
    std::optional<std::string> picture;
  };
  const std::string long_line = "0123456789abcdefghijABCDEFGHIJ_tail";
  const Case cases[] = {
      {"Firma AB\r\nGatan 1", "Firma AB", std::nullopt},
      {"", "", std::nullopt},
      {long_line + "\r\nrad 2", long_line.substr(0, 30), std::nullopt},
      {"\r\nandra", "", std::nullopt},
      {"bitmap/bilder/logo.bmp\r\nx", "bitmap/bilder/logo.bmp", "/bilder/logo.bmp"},
      {"min BitMap c:\\a.jpg", "min BitMap c:\\a.jpg", " c:\\a.jpg"},
      {"text\r\nBITMAP andra raden", "text", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EtikettKey(c.text), c.key) << c.text;
    EXPECT_EQ(EtikettPictureFile(c.text), c.picture) << c.text;
  }
  EXPECT_EQ(EtikettPictureText("/a.bmp"), "BITMAP/a.bmp");
  EXPECT_EQ(EtikettPictureText(std::string(250, 'p')).size(), 240u);
}

class EtikettFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvetikett-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    platform::SetCurrentEnv(&no_flush_);
    ASSERT_GT(engine::InitIsam(0, 200), 0);
    common::MyMsg().Assign("");
  }

  void TearDown() override {
    store_.CloseEtikettFile();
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
    platform::SetCurrentEnv(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Open() { ASSERT_TRUE(store_.OpenEtikettFile(dir_)) << engine::IsamError(); }

  // Adds a label as the register does after the dialog's OK.
  int32_t Add(std::string_view text) {
    EXPECT_FALSE(store_.CheckBeforeAdding());
    store_.buffer().set_Etk(text);
    int32_t rec = 0;
    store_.AddRecSelect(data::RecordEdit::kNew, rec);
    return rec;
  }

  // Changes record rec as the register does around its dialog.
  void Change(int32_t rec, std::string_view text) {
    int32_t rc = rec;
    bool exists = false, end = false;
    store_.FixtSelect(data::RcRtn, "", rc, exists, end);
    ASSERT_TRUE(exists);
    store_.DelRecSelect(data::RcRtn, "", rec, data::Removal::kKeysOnly);
    ASSERT_TRUE(engine::IsamSucceeded());
    store_.buffer().set_Etk(text);
    store_.AddRecSelect(data::RecordEdit::kExisting, rec);
  }

  // The labels in key order, as the register window loads them.
  std::vector<std::string> Listed() {
    std::vector<std::string> lines;
    int32_t rc = 0;
    bool exists = false, end = false;
    store_.FixtSelect(data::ClearRtn, "", rc, exists, end);
    for (;;) {
      store_.FixtSelect(data::NextRtn, "", rc, exists, end);
      if (end) break;
      if (exists) lines.push_back(EtikettDisplayLine(store_.buffer()));
    }
    return lines;
  }

  int32_t Used() { return data::UsedRecs(store_.file()); }

  data::test::NoFlushEnv no_flush_;
  std::string dir_;
  EtikettStore store_;
};

TEST_F(EtikettFileTest, FileIsMadeWhenMissingAndKeptAfterwards) {
  Open();
  EXPECT_TRUE(fs::exists(dir_ + "/Etikett.DAT"));
  EXPECT_EQ(store_.file()->header.record_length, 248);
  Add("Kvar");
  store_.CloseEtikettFile();
  Open();
  // Opening clears the current label.
  EXPECT_EQ(store_.current(), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Kvar"}));
}

TEST_F(EtikettFileTest, ForeignOrDamagedFilesAreRefusedAndLeftAlone) {
  // Records of another length.
  engine::KeySpecTable keys{};
  keys[0] = {30, 0};
  data::CreateFileBlock(dir_ + "/Etikett", 100, 1, keys);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_FALSE(store_.OpenEtikettFile(dir_));
  EXPECT_EQ(engine::IsamError(), engine::err::kRecordLength);
  EXPECT_FALSE(store_.is_open());

  // A data file that does not open is not made anew over its contents.
  fs::remove(dir_ + "/Etikett.IX");
  const auto size = fs::file_size(dir_ + "/Etikett.DAT");
  EXPECT_FALSE(store_.OpenEtikettFile(dir_));
  EXPECT_EQ(fs::file_size(dir_ + "/Etikett.DAT"), size);
  fs::remove(dir_ + "/Etikett.DAT");
  fs::remove(dir_ + "/Etikett.DIA");
}

TEST_F(EtikettFileTest, AddStoresXXXForNoTextAndKeysTheFirstLine) {
  Open();
  int32_t a = Add("");
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.current(), a);
  EXPECT_EQ(store_.buffer().Etk(), "XXX");
  EXPECT_EQ(store_.FindKeyRec("XXX"), a);

  const std::string first = "Mycket l\xE5ng f\xF6rsta rad som inte f\xE5r plats";
  int32_t b = Add(first + "\r\nGatan 1\r\n123 45 Orten");
  ASSERT_TRUE(engine::IsamSucceeded());
  // The stored record is the buffer, byte for byte.
  TEtikettRec stored;
  data::GetRec(store_.file(), b, stored.data());
  EXPECT_EQ(stored, store_.buffer());
  EXPECT_EQ(store_.FindKeyRec(first.substr(0, 30)), b);
  EXPECT_EQ(Listed(), (std::vector<std::string>{first.substr(0, 30), "XXX"}));
}

TEST_F(EtikettFileTest, ASecondLabelWithTheSameFirstLineIsRefusedAndLeavesNothing) {
  Open();
  int32_t a = Add("Samma\r\nett");
  Add("Samma\r\ntv\xE5");
  EXPECT_FALSE(engine::IsamSucceeded());
  EXPECT_EQ(engine::IsamError(), engine::err::kAddKeyExists);
  EXPECT_EQ(common::MyMsg().str(), common::MsgText(engine::err::kAddKeyExists));
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(store_.current(), 0);
  // An empty text is "XXX", taken as well after the first.
  Add("");
  Add("");
  EXPECT_FALSE(engine::IsamSucceeded());
  EXPECT_EQ(Used(), 2);
  EXPECT_EQ(store_.FindKeyRec("Samma"), a);
}

TEST_F(EtikettFileTest, ChangeMovesTheKeyAndATakenKeyPutsTheOldLabelBack) {
  Open();
  int32_t a = Add("Anna\r\nGatan 1");
  int32_t b = Add("Bertil");
  Change(a, "Adam\r\nGatan 2");
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.FindKeyRec("Anna"), 0);
  EXPECT_EQ(store_.FindKeyRec("Adam"), a);
  // Same first line, other lines: the key is the old one again.
  Change(a, "Adam\r\nGatan 3");
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.FindKeyRec("Adam"), a);

  // The first line of another label: refused, the label keeps its text and
  // key, and the buffer shows what is stored.
  Change(a, "Bertil\r\nGatan 4");
  EXPECT_EQ(engine::IsamError(), engine::err::kAddKeyExists);
  EXPECT_EQ(store_.buffer().Etk(), "Adam\r\nGatan 3");
  TEtikettRec stored;
  data::GetRec(store_.file(), a, stored.data());
  EXPECT_EQ(stored.Etk(), "Adam\r\nGatan 3");
  EXPECT_EQ(store_.FindKeyRec("Adam"), a);
  EXPECT_EQ(store_.FindKeyRec("Bertil"), b);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Adam", "Bertil"}));
}

TEST_F(EtikettFileTest, DeleteRemovesKeyAndRecordAndSaysSo) {
  Open();
  const std::string first = "Raderas med en mycket l\xE5ng f\xF6rsta rad";
  int32_t a = Add(first + "\r\nrad 2");
  int32_t b = Add("Stannar");
  store_.DelRecSelect(data::RcRtn, "", a, data::Removal::kKeysAndRecord);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(common::MyMsg().str(), "Etikett \"" + first.substr(0, 30) + "\", raderad...");
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Stannar"}));

  // By key, and the refusals: a freed slot, record 0, past the end, a key
  // that is not there.
  store_.DelRecSelect(data::FindRtn, "Stannar", 0, data::Removal::kKeysAndRecord);
  ASSERT_TRUE(engine::IsamSucceeded());
  EXPECT_EQ(store_.FindKeyRec("Stannar"), 0);
  for (int32_t rec : {a, b, 0, 99}) {
    store_.DelRecSelect(data::RcRtn, "", rec, data::Removal::kKeysAndRecord);
    EXPECT_EQ(engine::IsamError(), engine::err::kDeleteRecRange) << rec;
  }
  store_.DelRecSelect(data::FindRtn, "Finns inte", 0, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(engine::IsamSucceeded());
  EXPECT_EQ(Used(), 0);
}

// The shared store tests (support/store_faults.h): a delete at every failing
// call, and a change broken off while its dialog is open.
TEST_F(EtikettFileTest, DeletesWholeOrNotAtAllAndABrokenOffChangeGetsItsKeyBack) {
  kv::test::StoreUnderTest<EtikettStore> t{
      store_, [&](const std::string& text) { return Add(text); },
      [&] {
        store_.CloseEtikettFile();
        Open();
      },
      [&](const std::string& text) { return store_.FindKeyRec(text); }};
  kv::test::ExpectDeleteWholeOrGone(t);
  kv::test::ExpectBrokenOffChangeKeyed(t, dir_);
}

TEST_F(EtikettFileTest, SelectSkipsFreedRecordsAndFindsKeys) {
  Open();
  int32_t a = Add("A");
  int32_t b = Add("B");
  Add("C");
  store_.DelRecSelect(data::RcRtn, "", b, data::Removal::kKeysAndRecord);
  int32_t rc = b;
  bool exists = true, end = true;
  store_.FixtSelect(data::RcRtn, "", rc, exists, end);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(end);
  rc = 0;
  store_.FixtSelect(data::FindRtn, "A", rc, exists, end);
  EXPECT_TRUE(exists);
  EXPECT_EQ(rc, a);
  EXPECT_EQ(store_.current(), a);
  store_.FixtSelect(data::SearchRtn, "Bz", rc, exists, end);
  EXPECT_TRUE(exists);
  EXPECT_EQ(store_.buffer().Etk(), "C");
  rc = 500;
  store_.FixtSelect(data::RcRtn, "", rc, exists, end);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(end);
}

TEST_F(EtikettFileTest, TheRegisterTakes299LabelsAndNoMore) {
  Open();
  for (int i = 1; i <= 298; ++i) {
    Add("Etikett " + std::to_string(i));
    ASSERT_TRUE(engine::IsamSucceeded()) << i;
  }
  Add("Etikett 299");  // with 298 a further one may be added
  EXPECT_TRUE(store_.CheckBeforeAdding());
  EXPECT_EQ(store_.buffer(), TEtikettRec());
  // A deletion makes room again.
  store_.DelRecSelect(data::FindRtn, "Etikett 7", 0, data::Removal::kKeysAndRecord);
  EXPECT_FALSE(store_.CheckBeforeAdding());
}

// ---------------------------------------------------------------------------
// Printing, on "Laser 3x8" with a printer of 254 dots per inch (one dot is
// one tenth of a millimetre) and an A4 page.

class EtikettPrintTest : public ::testing::Test {
 protected:
  EtikettPrintTest() {
    canvas.page_width = 2100;
    canvas.page_height = 2970;
    engine.set_canvas(&canvas);
    engine.set_view(&view);
    engine.set_print_setting(&print_setting);
    auto konfig = std::make_unique<KonfigRec>();
    SkrivarProfil printer;
    printer.set_device_name("Etikettskrivare");
    PresetEtikett(1, printer, &setting, konfig.get());
    SkrivarProfil p = setting.profil();
    p.set_device_mode_present(true);
    p.set_dm_dpi_x(254);
    p.set_dm_dpi_y(254);
    setting.set_profil(p);
    common::MyMsg().Assign("");
  }

  std::vector<std::string> TextsDrawn() const {
    std::vector<std::string> out;
    for (const DrawOp& op : canvas.Texts()) out.push_back(op.text);
    return out;
  }

  int owner = 0;
  EtikettInstRec setting;
  UtskriftInstRec print_setting;
  test::RecordingCanvas canvas;
  test::RecordingView view;
  test::ScriptedUserInteraction ui;
  printing::PrintEngine engine;
  printing::LabelSheet sheet{engine, &setting};
  EtikettStore store;
};

TEST_F(EtikettPrintTest, RegisterPrintsEachLineAsALabelWithItsPosition) {
  ASSERT_TRUE(store.StartPrint(sheet, &owner));
  EXPECT_EQ(canvas.title, "KundVX64:etiketter");
  store.buffer().set_Etk("Firma AB\r\nGatan 1");
  store.DoThePrint(sheet, 2, 3);
  EXPECT_EQ(view.i_text, "    2");
  EXPECT_EQ(view.n_text, "[    3]");
  store.buffer().set_Etk("Andra");
  store.DoThePrint(sheet, 3, 3);
  store.StopPrint(sheet);
  EXPECT_EQ(TextsDrawn(), (std::vector<std::string>{"Firma AB", "Gatan 1", "Andra"}));
  // The second label went to the next cell.
  std::vector<DrawOp> texts = canvas.Texts();
  EXPECT_GE(texts[2].r.left, 704);
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
  EXPECT_FALSE(sheet.job_open());
}

TEST_F(EtikettPrintTest, CountOfThreeWithTwoCopiesFillsSixConsecutiveCells) {
  setting.set_copies(2);
  store.buffer().set_Etk("X");
  EXPECT_EQ(store.PrintCount(sheet, 3, &owner), 3);
  std::vector<DrawOp> texts = canvas.Texts();
  ASSERT_EQ(texts.size(), 6u);
  // Rows of three cells: the fourth label starts the second row.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(texts[i].r.top < 320, i < 3) << i;  // first row's cell is 0..320
  EXPECT_EQ(canvas.Of(DrawOp::kEndDoc).size(), 1u);
  EXPECT_EQ(setting.copies(), 2);
}

TEST_F(EtikettPrintTest, PictureLabelAndNothingWithoutPrinterOrCount) {
  canvas.picture_files["/bilder/logo.bmp"] = {100, 50};
  store.buffer().set_Etk("BITMAP/bilder/logo.bmp");
  EXPECT_EQ(store.PrintCount(sheet, 1, &owner), 1);
  ASSERT_EQ(canvas.Of(DrawOp::kPicture).size(), 1u);
  EXPECT_EQ(canvas.Of(DrawOp::kPicture)[0].text, "/bilder/logo.bmp");

  canvas.ops.clear();
  EXPECT_EQ(store.PrintCount(sheet, 0, &owner), 0);
  canvas.printers = 0;
  EXPECT_EQ(store.PrintCount(sheet, 2, &owner), 0);
  EXPECT_TRUE(canvas.ops.empty());
}

}  // namespace
}  // namespace kv::framework
