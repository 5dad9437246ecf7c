// The engine call wrappers: the network switch of the command line, the
// start with its failure box, the key cut to 30 characters, and the records
// of the program written through the engine and read back byte for byte.
#include "core/data/engine_calls.h"

#include <gtest/gtest.h>

#include "core/common/messages.h"
#include "core/engine/engine_fixture.h"
#include "core/platform/codepage.h"
#include "record_fixtures.h"
#include "support/scripted_user_interaction.h"

namespace kv::data {
namespace {

using fixtures::BytesOf;
using fixtures::Diff;

// NetModeOf looks for "/NET" as a substring of each parameter, ignoring case, and gives 2 if one
// holds it and 0 otherwise. Characters around it do not matter, so "x/NeTy" counts, but the slash
// must be a forward one and the four characters must stand together, so "/NE T" and "\NET" do not.
TEST(NetModeTest, SlashNetInAnyCaseAnywhere) {
  struct Case {
    std::vector<std::string> params;
    int mode;
  } cases[] = {
      {{}, 0},
      {{"/NET"}, 2},
      {{"/net"}, 2},
      {{"x/NeTy"}, 2},
      {{"C:\\data", "-v", "pre/nEt"}, 2},
      {{"/NE T"}, 0},
      {{"NET"}, 0},
      {{"\\NET"}, 0},
  };
  for (const Case& c : cases) {
    // The first case has no parameters, and back() on an empty vector is undefined, hence the
    // guard in the failure message.
    EXPECT_EQ(NetModeOf(c.params), c.mode) << (c.params.empty() ? "" : c.params.back());
  }
}

class EngineCallsTest : public test::EngineTest {
 protected:
  // The parameters and the message text outlive a test. Left as they are, a "/Net" from one test
  // would still decide the network mode of the next start.
  void TearDown() override {
    SetCommandLineParameters({});
    common::MyMsg().Assign("");
    test::EngineTest::TearDown();
  }

  // Fills the table from the front and leaves the remaining entries zero. Nothing here checks the
  // index, so the list must not be longer than the table.
  static KeySpecTable Specs(std::initializer_list<std::array<uint8_t, 2>> keys) {
    KeySpecTable t{};
    size_t i = 0;
    for (auto k : keys) t[i++] = k;
    return t;
  }

  // Makes and opens a fileblock.
  FileBlock* Make(const std::string& name, int32_t length,
                  std::initializer_list<std::array<uint8_t, 2>> keys) {
    // The key count and the table come from the same list, so they cannot disagree.
    CreateFileBlock(Path(name), length, int16_t(keys.size()), Specs(keys));
    EXPECT_ISAM_OK();
    // The fileblock is returned open; the calling test closes it.
    FileBlock* fb = nullptr;
    OpenFileBlock(fb, Path(name));
    EXPECT_ISAM_OK();
    return fb;
  }

  // The bytes of record `n` in the data file on disk.
  std::vector<uint8_t> RecordOnDisk(const std::string& name, int32_t length, int32_t n) {
    // Record n begins at n times the record length, because the header takes the place of record
    // 0: record 1 of a file with 480-byte records is bytes 480 to 959. The tests close the
    // fileblock before they read the file here.
    std::vector<uint8_t> file = ReadFileBytes(Path(name + ".DAT"));
    size_t at = size_t(n) * size_t(length);
    // A file too short to hold the whole record gives an empty vector, so the caller's comparison
    // fails instead of reading past the end.
    if (file.size() < at + size_t(length)) return {};
    return std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at + length));
  }

  test::ScriptedUserInteraction ui_;
};

TEST_F(EngineCallsTest, StartsWithTheCommandLineModeAnd200Buffers) {
  // The fixture has already started the engine, and a second start fails with kInitTwice, so it
  // must be ended before each InitIsam here.
  engine::ExitIsam();
  SetCommandLineParameters({"C:\\data", "/Net"});
  ASSERT_TRUE(InitIsam());
  EXPECT_EQ(engine::IsamNetMode(), 2);
  EXPECT_EQ(engine::IsamPageBuffers(), 200);
  engine::ExitIsam();
  SetCommandLineParameters({"C:\\data"});
  ASSERT_TRUE(InitIsam());
  EXPECT_EQ(engine::IsamNetMode(), 0);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(EngineCallsTest, FailedStartShowsTheComposedTextInAnInformationBox) {
  EXPECT_FALSE(InitIsam());  // already started
  EXPECT_EQ(engine::IsamError(), engine::err::kInitTwice);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  const common::MessageBox& box = ui_.boxes[0];
  EXPECT_EQ(box.code, 201);
  EXPECT_EQ(box.caption, "info");
  EXPECT_EQ(box.icon, common::BoxIcon::kExclamation);
  EXPECT_EQ(box.buttons, common::BoxButtons::kOk);
  // 143 characters of the first four pieces, then 17 of the fifth.
  std::string want = platform::Utf8ToCp1252(
      "IsamDosError:   0 IsamError: 10450 IsamErrorClass:  4"
      "Ej tillräckligt minne vid initiering av BTREE!"
      "eller, Fel nätverk. Kan endast köras lokalt!"
      "eller, Arbetsstat");
  // The length is counted after conversion to Windows-1252, where å, ä and ö take one byte each.
  // The UTF-8 literal is 163 bytes, having two ä and one ö.
  EXPECT_EQ(want.size(), 160u);
  EXPECT_EQ(box.text, want);
}

TEST_F(EngineCallsTest, FailureTextAlignsShortNumbersInThreeCharacters) {
  engine::IsamClearStatus();
  engine::IsamSetDosError(5);
  engine::IsamSetError(engine::err::kSystemCall);
  std::string text = StartFailureText();
  // The numbers take up 53 characters and the first message follows without a space, so 55
  // characters reach just past "Ej".
  EXPECT_EQ(text.substr(0, 55), "IsamDosError:   5 IsamError: 10140 IsamErrorClass:  4Ej");
  EXPECT_EQ(text.size(), 160u);
}

// The engine's failure as a user reads it names the cause the system error
// gives, beside the engine's number.
TEST_F(EngineCallsTest, EngineFailureTextNamesTheCause) {
  struct Case {
    int error;
    uint32_t system;
    const char* want;
  };
  // The same engine error with system error 5 or 32 names a different cause. System error 31 is
  // shown as a number without a cause, and with no system error that part is left out altogether.
  const Case cases[] = {
      {engine::err::kOpenIndexOrInUse, 5,
       "Btree: OpenFileBlock: Indexfilen redan öppen (fel 10010, systemfel 5): ingen behörighet "
       "till "
       "filen"},
      {engine::err::kOpenIndexOrInUse, 32,
       "Btree: OpenFileBlock: Indexfilen redan öppen (fel 10010, systemfel 32): filen används av "
       "ett "
       "annat program"},
      {engine::err::kClose, 112,
       "Btree: CloseFileBlock: Ej korrekt stängd (fel 10160, systemfel 112): disken är full"},
      {engine::err::kSystemCall, 31, "Btree: Generellt fel (fel 10140, systemfel 31)"},
      {engine::err::kFindKeyNotFound, 0, "Btree: FindKey: Ej funnen (fel 10200)"},
  };
  for (const Case& c : cases) {
    // Without this the last case, which sets no system error, could still show the 31 of the case
    // before it.
    engine::IsamClearStatus();
    if (c.system != 0) engine::IsamSetDosError(c.system);
    engine::IsamSetError(c.error);
    EXPECT_EQ(EngineFailureText(), platform::Utf8ToCp1252(c.want)) << c.error;
  }
  engine::IsamClearStatus();
}

TEST_F(EngineCallsTest, RecordsOfEachTypeGoThroughTheEngineByteForByte) {
  auto kund = fixtures::BuiltKundRec();
  auto faktura = fixtures::BuiltFakturaRec();
  auto info = fixtures::BuiltInfoRec();

  FileBlock* kf = Make("Kund01", 480, {{30, 0}});
  FileBlock* ff = Make("Fakt0101", 1227, {{16, 0}});
  FileBlock* inf = Make("DidaZezo", 1516, {});
  int32_t kr = 0, fr = 0, ir = 0;
  AddRec(kf, kr, kund.rec);
  EXPECT_ISAM_OK();
  AddRec(ff, fr, faktura.rec);
  EXPECT_ISAM_OK();
  AddRec(inf, ir, info.rec);
  EXPECT_ISAM_OK();
  EXPECT_EQ(kr, 1);
  EXPECT_EQ(fr, 1);
  EXPECT_EQ(ir, 1);

  // Fresh records, so that matching bytes can only come from the file.
  KundRec k;
  FakturaRec f;
  InfoRec i;
  GetRec(kf, kr, k);
  EXPECT_ISAM_OK();
  GetRec(ff, fr, f);
  EXPECT_ISAM_OK();
  GetRec(inf, ir, i);
  EXPECT_ISAM_OK();
  EXPECT_IMAGE(k, kund.image);
  EXPECT_IMAGE(f, faktura.image);
  EXPECT_IMAGE(i, info.image);

  CloseFileBlock(kf);
  CloseFileBlock(ff);
  CloseFileBlock(inf);
  // CloseFileBlock sets the caller's pointer to null, which later calls report as a bad handle.
  EXPECT_EQ(kf, nullptr);
  // And in the data files themselves, record 1 after the header record.
  EXPECT_EQ(RecordOnDisk("Kund01", 480, 1), kund.image.bytes());
  EXPECT_EQ(RecordOnDisk("Fakt0101", 1227, 1), faktura.image.bytes());
  EXPECT_EQ(RecordOnDisk("DidaZezo", 1516, 1), info.image.bytes());
}

TEST_F(EngineCallsTest, RecordCallsForward) {
  FileBlock* fb = Make("Kund01", 480, {{30, 0}});
  KundRec a, b;
  a.set_Company("A");
  b.set_Company("B");
  int32_t ra = 0, rb = 0;
  AddRec(fb, ra, a);
  AddRec(fb, rb, b);
  // FileLen counts the header record too: two added records give 3, while UsedRecs gives 2.
  EXPECT_EQ(FileLen(fb), 3);
  EXPECT_EQ(UsedRecs(fb), 2);
  b.set_referens("ny");
  PutRec(fb, rb, b);
  EXPECT_ISAM_OK();
  KundRec got;
  GetRec(fb, rb, got);
  EXPECT_EQ(got, b);
  DeleteRec(fb, ra);
  EXPECT_ISAM_OK();
  EXPECT_EQ(UsedRecs(fb), 1);
  // Record 0 is the header, so writing to it must be refused.
  PutRec(fb, 0, b);
  EXPECT_ISAM_ERROR(engine::err::kPutRecZero);
  CloseFileBlock(fb);
  DeleteFileBlock(Path("Kund01"));
  EXPECT_ISAM_OK();
  EXPECT_FALSE(Exists(Path("Kund01.DAT")));
  // A closed handle touches no buffer.
  GetRec(fb, 1, got);
  EXPECT_ISAM_ERROR(engine::err::kBadHandle);
  // The failed read leaves the record as the earlier successful GetRec filled it.
  EXPECT_EQ(got, b);
}

TEST_F(EngineCallsTest, KeysAreCutToThirtyCharacters) {
  FileBlock* fb = Make("Kund01", 480, {{30, 0}});
  // The cut falls just after "hjalp ", so the stored key ends with a space, and the comparisons
  // below include it.
  std::string forty = "Foreningen for inbordes hjalp i Storby AB";
  ASSERT_EQ(forty.size(), 41u);
  AddKey(fb, 1, 7, forty);
  EXPECT_ISAM_OK();
  AddKey(fb, 1, 8, "Annan");
  EXPECT_ISAM_OK();

  int32_t ref = 0;
  FindKey(fb, 1, ref, forty.substr(0, 30));
  EXPECT_ISAM_OK();
  EXPECT_EQ(ref, 7);
  // Reset so that the 7 below must come from this second search.
  ref = 0;
  FindKey(fb, 1, ref, forty + " med tillagg");  // cut the same way
  EXPECT_ISAM_OK();
  EXPECT_EQ(ref, 7);

  // SearchKey uses the key both ways: it goes in as "F" and comes back as the first stored key at
  // or after it. "Annan" sorts before "F" and is passed over.
  IsamKeyStr key("F");
  SearchKey(fb, 1, ref, key);
  EXPECT_ISAM_OK();
  EXPECT_EQ(key.str(), forty.substr(0, 30));
  EXPECT_EQ(ref, 7);

  // ClearKey puts the position before the first key, so NextKey walks in key order, not in the
  // order of adding. The third step runs past the last of the two keys.
  ClearKey(fb, 1);
  EXPECT_ISAM_OK();
  NextKey(fb, 1, ref, key);
  EXPECT_EQ(key.str(), "Annan");
  NextKey(fb, 1, ref, key);
  EXPECT_EQ(key.str(), forty.substr(0, 30));
  NextKey(fb, 1, ref, key);
  EXPECT_ISAM_ERROR(engine::err::kNextKeyNone);

  // The full text must be cut here as well, or it would not match the stored key.
  DeleteKey(fb, 1, 7, forty);
  EXPECT_ISAM_OK();
  FindKey(fb, 1, ref, forty);
  EXPECT_ISAM_ERROR(engine::err::kFindKeyNotFound);
  // The fileblock was made with one key, so index 2 does not exist.
  AddKey(fb, 2, 1, "x");
  EXPECT_ISAM_ERROR(engine::err::kIndexNumber);
  CloseFileBlock(fb);
}

TEST_F(EngineCallsTest, RecordOfAnotherLengthNeverOverrunsEitherSide) {
  auto kund = fixtures::BuiltKundRec();
  // Longer records in the file: written padded with zeros, read back whole.
  FileBlock* longer = Make("Longer", 500, {});
  int32_t r = 0;
  AddRec(longer, r, kund.rec);
  EXPECT_ISAM_OK();
  KundRec got;
  GetRec(longer, r, got);
  EXPECT_ISAM_OK();
  EXPECT_EQ(got, kund.rec);
  CloseFileBlock(longer);
  std::vector<uint8_t> want = kund.image.bytes();
  // The record has 480 bytes, so the last 20 of the 500 in the file must be zeros.
  want.resize(500, 0);
  EXPECT_EQ(RecordOnDisk("Longer", 500, 1), want);

  // Shorter records: the first 400 bytes go to the file; reading gives them
  // followed by zeros.
  FileBlock* shorter = Make("Shorter", 400, {});
  AddRec(shorter, r, kund.rec);
  EXPECT_ISAM_OK();
  // A nonzero last byte shows that the short read clears bytes 400 to 479 and does not just leave
  // what the record held before.
  got.data()[479] = 0xAA;
  GetRec(shorter, r, got);
  EXPECT_ISAM_OK();
  std::vector<uint8_t> cut = kund.image.bytes();
  std::fill(cut.begin() + 400, cut.end(), 0);
  EXPECT_EQ(BytesOf(got), cut);
  CloseFileBlock(shorter);
  EXPECT_EQ(RecordOnDisk("Shorter", 400, 1),
            std::vector<uint8_t>(kund.image.bytes().begin(), kund.image.bytes().begin() + 400));
}

}  // namespace
}  // namespace kv::data
