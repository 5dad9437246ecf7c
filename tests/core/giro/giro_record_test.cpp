// The giro form record byte by byte, its key and register line, and how the
// dialogs' fields are stored and checked.
#include "core/giro/giro_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kv::framework::giro {
namespace {

TEST(GiroRecordTest, FieldsLieAtTheirOffsets) {
  TGiroRec r;
  ASSERT_EQ(TGiroRec::size(), 1708u);
  r.set_DataStatus(-2);
  r.set_gtxt("m");
  r.set_gadrtxt("a");
  r.set_TillG("T");
  r.set_EgetKonto("E");
  r.set_AttBetala("9");
  r.set_Mottagare("M");
  r.set_Referens("R");
  r.set_Lnr("L");
  const uint8_t* b = r.data();
  EXPECT_EQ(std::memcmp(b, "\xFE\xFF\xFF\xFF", 4), 0);
  EXPECT_EQ(b[4], 'm');
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(b[1190], 'a');
  struct {
    size_t at;
    char c;
  } counted[] = {{1507, 'T'}, {1538, 'E'}, {1569, '9'}, {1600, 'M'}, {1631, 'R'}, {1662, 'L'}};
  for (auto [at, c] : counted) {
    EXPECT_EQ(b[at], 1) << at;
    EXPECT_EQ(b[at + 1], uint8_t(c)) << at;
  }
  for (size_t i = 1665; i < 1708; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(GiroRecordTest, TextsAreCutToTheirLimits) {
  TGiroRec r;
  r.set_gtxt(std::string(2000, 'x'));
  r.set_gadrtxt(std::string(400, 'y'));
  r.set_Mottagare(std::string(40, 'z'));
  r.set_Lnr("ABC");
  EXPECT_EQ(r.gtxt().size(), 1185u);
  EXPECT_EQ(r.data()[4 + 1185], 0);  // the terminator stays inside the field
  EXPECT_EQ(r.gadrtxt().size(), 316u);
  EXPECT_EQ(r.data()[1190 + 316], 0);
  EXPECT_EQ(r.Mottagare().size(), 30u);
  EXPECT_EQ(r.Lnr(), "AB");
  // A shorter text leaves nothing of the longer one behind its terminator.
  r.set_gtxt("kort");
  EXPECT_EQ(r.gtxt(), "kort");
  EXPECT_EQ(r.data()[4 + 10], 0);
  // A damaged field without a terminator reads cut at its limit, not into
  // the next field.
  std::memset(r.data() + 1190, 'q', 317);
  EXPECT_EQ(r.gadrtxt(), std::string(316, 'q'));
  r.data()[1662] = 200;  // a length byte above the capacity
  EXPECT_EQ(r.Lnr().size(), 2u);
}

TEST(GiroRecordTest, FileFamiliesKeysAndRegisterLines) {
  EXPECT_EQ(GiroFileName(Tgirotyp::plusgiro), "giroP");
  EXPECT_EQ(GiroFileName(Tgirotyp::postgiro), "giroP");
  EXPECT_EQ(GiroFileName(Tgirotyp::postgiro1), "giroP");
  EXPECT_EQ(GiroFileName(Tgirotyp::bankgiro), "giroB");
  EXPECT_EQ(GiroFileName(Tgirotyp::bankgiro1), "giroB");

  struct Case {
    const char *till, *name, *lnr, *key, *line;
  } cases[] = {
      {"123-4", "Acme", "", "Acme", "123-4........... Acme"},
      {"", "Acme", "A1", "Acme_A1", "................ Acme_A1"},
      {"12345678901234567", "Acme", "", "Acme", "12345678901234567 Acme"},
      {"1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "A1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
       "1............... ABCDEFGHIJKLMNOPQRSTUVWXYZ1234_A1"},
      {"1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "B", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12_B",
       "1............... ABCDEFGHIJKLMNOPQRSTUVWXYZ12_B"},
  };
  for (const Case& c : cases) {
    TGiroRec r;
    r.set_TillG(c.till);
    r.set_Mottagare(c.name);
    r.set_Lnr(c.lnr);
    EXPECT_EQ(GiroKey(r), c.key) << c.name;
    EXPECT_EQ(GiroDisplayLine(r), c.line) << c.name;
  }
}

TEST(GiroRecordTest, AmountsAreStoredAsTheKindsDialogStoresThem) {
  struct Case {
    Tgirotyp kind;
    int32_t amount;
    const char* stored;
  } cases[] = {
      {Tgirotyp::plusgiro, 0, ""},
      {Tgirotyp::postgiro, 0, ""},
      {Tgirotyp::bankgiro, 0, "0"},
      {Tgirotyp::plusgiro, 1250, "1250"},
      {Tgirotyp::postgiro, 12345, "9999"},
      {Tgirotyp::bankgiro, 999999, "999999"},
      {Tgirotyp::bankgiro, 1000000, "999999"},
      {Tgirotyp::plusgiro, -5, ""},
  };
  for (const Case& c : cases) {
    GiroFormFields f;
    f.amount = c.amount;
    TGiroRec r;
    StoreFields(f, c.kind, &r);
    EXPECT_EQ(r.AttBetala(), c.stored) << int(c.kind) << " " << c.amount;
  }

  struct Shown {
    const char* stored;
    Tgirotyp kind;
    int32_t amount;
  } shown[] = {
      {"", Tgirotyp::plusgiro, 0},         {"abc", Tgirotyp::plusgiro, 0},
      {"12x", Tgirotyp::bankgiro, 0},      {"0042", Tgirotyp::bankgiro, 42},
      {"50000", Tgirotyp::postgiro, 9999}, {"99999999999999999999", Tgirotyp::plusgiro, 999999},
      {"-3", Tgirotyp::plusgiro, 0},
  };
  for (const Shown& s : shown) {
    TGiroRec r;
    r.set_AttBetala(s.stored);
    EXPECT_EQ(FieldsFromRecord(r, s.kind).amount, s.amount) << s.stored;
  }
}

TEST(GiroRecordTest, OnlyThePostgiroDialogStoresTheReferenceAndTextsAreCut) {
  GiroFormFields f;
  f.gtxt = std::string(1300, 'm');
  f.gadrtxt = std::string(320, 'a');
  f.Referens = "ref";
  f.Mottagare = "Acme";
  TGiroRec plus, post;
  StoreFields(f, Tgirotyp::plusgiro, &plus);
  StoreFields(f, Tgirotyp::postgiro, &post);
  EXPECT_EQ(plus.Referens(), "");
  EXPECT_EQ(post.Referens(), "ref");
  EXPECT_EQ(post.gtxt().size(), 1185u);
  EXPECT_EQ(post.gadrtxt().size(), 316u);
  GiroFormFields back = FieldsFromRecord(post, Tgirotyp::postgiro);
  EXPECT_EQ(back.Mottagare, "Acme");
  EXPECT_EQ(back.Referens, "ref");
}

TEST(GiroRecordTest, OkChecksTheKeyAndBothGiroNumbers) {
  struct Case {
    const char *till, *eget;
    bool taken;
    GiroCheck outcome;
  } cases[] = {
      {"1234-5674", "", false, GiroCheck::kOk},
      {"1234-5675", "", false, GiroCheck::kBadNumber},
      {"", "1234-5675", false, GiroCheck::kBadNumber},
      {"", "", false, GiroCheck::kOk},
      {"abc", "12 34 56 74", false, GiroCheck::kOk},
      {"1234-5675", "", true, GiroCheck::kKeyExists},  // the key is tested first
  };
  for (const Case& c : cases) {
    GiroFormFields f;
    f.Mottagare = "Acme";
    f.Lnr = "A";
    f.TillG = c.till;
    f.EgetKonto = c.eget;
    GiroCheckResult r = CheckGiroFields(f, c.taken);
    EXPECT_EQ(r.outcome, c.outcome) << c.till << "/" << c.eget;
    EXPECT_EQ(r.key, "Acme_A");
  }
  GiroFormFields f;
  f.Mottagare = "Acme";
  EXPECT_EQ(CheckGiroFields(f, true).status_text,
            "Mottagare och littera finns redan registrerad. \"Acme\" M\xE5ste vara unik.");
  // A wrong number is named by its field.
  f.TillG = "1";
  f.EgetKonto = "1234-5675";
  EXPECT_EQ(CheckGiroFields(f, false).status_text, "fel p\xE5 gironummer i \"till gironummer\"");
  EXPECT_EQ(CheckGiroFields(f, false).bad_field, GiroNumberField::kTillG);
  f.TillG = "1234-5674";
  EXPECT_EQ(CheckGiroFields(f, false).status_text, "fel p\xE5 gironummer i \"eget konto\"");
  EXPECT_EQ(CheckGiroFields(f, false).bad_field, GiroNumberField::kEgetKonto);
  // Without a recipient the form is stored as "XXX": that is the key tested.
  f.Mottagare = "";
  f.Lnr = "B";
  EXPECT_EQ(FieldsKey(f), "XXX_B");
}

}  // namespace
}  // namespace kv::framework::giro
