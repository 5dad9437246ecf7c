#include "core/common/messages.h"

#include <gtest/gtest.h>

#include "core/common/user_interaction.h"
#include "core/platform/codepage.h"
#include "core/platform/memory.h"
#include "support/scripted_user_interaction.h"

namespace kv::common {
namespace {

using platform::Utf8ToCp1252;

TEST(MsgTextTest, KnownEngineAndUnknownNumbers) {
  struct Case {
    int32_t number;
    const char* want;  // UTF-8
  } cases[] = {
      {0, "Inget fel!"},
      {8, "Otillräckligt minne"},
      {324, "Datafiler saknas/ ej i aktuellt bibliotek"},
      {330, "Databas ej vald/ datafiler saknas!"},
      {504, "Befintliga datafiler kommer att förstöras. OK?"},
      {513, " kopierad till "},
      {518, "Kan ej \"Rename\" fil "},
      {526, "Max antal tävlingar uppnått, kan ej addera fler!"},
      {10230, "Btree: AddKey: Existerar redan som unik"},
      {9900, "Btree: Filvägen finns inte!"},
      {10150, "Btree: Ogiltigt \"opening mode\""},
      {10412, "Btree: Reorg: Dataposten större än 65535"},
      {kEngineMsgFirst, "Btree: IOresult=  0"},
      {9501, "Btree: errornr=  9501"},  // only 9500 itself has the IOresult row
      {10445, "Btree: errornr= 10445"},
      {kEngineMsgLast, "Btree: errornr= 10499"},
      // Outside the table or in a gap of it.
      {7, "Okänt nummer i msgtextanrop=      7"},
      {600, "Okänt nummer i msgtextanrop=    600"},
      {12345, "Okänt nummer i msgtextanrop=  12345"},
      {kEngineMsgFirst - 1, "Okänt nummer i msgtextanrop=   9499"},
      {kEngineMsgLast + 1, "Okänt nummer i msgtextanrop=  10500"},
      {-1, "Okänt nummer i msgtextanrop=     -1"},
      {1234567, "Okänt nummer i msgtextanrop= 123456"},  // cut to six characters
      {-2147483647 - 1, "Okänt nummer i msgtextanrop= -21474"},
  };
  for (const Case& c : cases) EXPECT_EQ(MsgText(c.number), Utf8ToCp1252(c.want)) << c.number;
}

TEST(MsgTextTest, RowStoredWithDosLetters) {
  EXPECT_EQ(MsgText(10193), "Btree: PutRec: F\x94rs\x94k att skriva record noll");
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { MyMsg().Assign(""); }
  void TearDown() override { MyMsg().Assign(""); }
  test::ScriptedUserInteraction ui_;
};

TEST_F(MessageBoxTest, CategoryChoosesTheBox) {
  EXPECT_EQ(MsgBox(16, "rad"), IDOK);
  EXPECT_EQ(MyMsg().str(), "rad");
  EXPECT_TRUE(ui_.boxes.empty());

  ui_.AnswerBoxes({IDNO, IDOK, IDRETRY});
  EXPECT_EQ(MsgBox(101, "fråga"), IDNO);
  EXPECT_EQ(MsgBox(201, "info-text"), IDOK);
  EXPECT_EQ(MsgBox(301, "fel"), IDRETRY);
  ASSERT_EQ(ui_.boxes.size(), 3u);
  struct Want {
    int code;
    const char* caption;
    BoxButtons buttons;
    BoxIcon icon;
  } want[] = {{101, "??", BoxButtons::kYesNo, BoxIcon::kNone},
              {201, "info", BoxButtons::kOk, BoxIcon::kExclamation},
              {301, "error", BoxButtons::kAbortRetryIgnore, BoxIcon::kNone}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ui_.boxes[i].code, want[i].code);
    EXPECT_EQ(ui_.boxes[i].caption, want[i].caption);
    EXPECT_EQ(ui_.boxes[i].buttons, want[i].buttons);
    EXPECT_EQ(ui_.boxes[i].icon, want[i].icon);
  }
  EXPECT_EQ(ui_.boxes[2].text, "fel");
  EXPECT_EQ(MyMsg().str(), "rad");  // boxes leave the message line alone
}

TEST_F(MessageBoxTest, TextIsCutTo160) {
  std::string long_text(200, 'x');
  MsgBox(201, long_text);
  MsgBox(1, long_text);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, std::string(160, 'x'));
  EXPECT_EQ(MyMsg().str(), std::string(160, 'x'));
}

TEST_F(MessageBoxTest, DosLettersAreShownAsAnsi) {
  MsgBox(201, "Fil \x86r \x84ndrad");  // DOS å and ä
  MsgBox(201, MsgText(10193));
  MsgBoxPlain(201, "Fil \x86r");
  MsgBox(201,
         "\x81"
         "ber \xE5r");  // DOS ü alone does not trigger; ANSI å stays
  ASSERT_EQ(ui_.boxes.size(), 4u);
  EXPECT_EQ(ui_.boxes[0].text, Utf8ToCp1252("Fil år ändrad"));
  EXPECT_EQ(ui_.boxes[1].text, Utf8ToCp1252("Btree: PutRec: Försök att skriva record noll"));
  EXPECT_EQ(ui_.boxes[2].text, "Fil \x86r");
  EXPECT_EQ(ui_.boxes[3].text,
            "\x81"
            "ber \xE5r");
  MsgBox(1, "\x94ppen");
  EXPECT_EQ(MyMsg().str(), Utf8ToCp1252("öppen"));
}

TEST_F(MessageBoxTest, MsgShowByCode) {
  struct Case {
    int code;
    int answer;         // scripted, for codes that show a box
    const char* shown;  // text expected in MyMsg and in the box (UTF-8)
    bool box;
    bool result;
  } cases[] = {
      {0, 0, "", false, true},
      {34, 0, "", false, true},
      {1, 0, "förra", false, true},
      {16, 0, "förra", false, true},
      {7, 0, "Datafiler saknas/ ej i aktuellt bibliotek", false, true},
      {31, 0, "Filerna öppna....", false, true},
      {33, 0, "Filerna stängda..", false, true},
      {36, 0, "Printerutskriften klar..!", false, true},
      {39, 0, "Databas ej vald/ datafiler saknas!", false, true},
      {101, IDNO, "förra", true, false},
      {101, IDYES, "förra", true, true},
      {107, IDYES, "Datafiler saknas/ ej i aktuellt bibliotek", true, true},
      {201, IDOK, "förra", true, true},
      {200, IDOK, "", true, true},
      {301, IDABORT, "förra", true, false},
      {301, IDRETRY, "förra", true, true},
      {301, IDIGNORE, "förra", true, true},
  };
  for (const Case& c : cases) {
    MyMsg().Assign(Utf8ToCp1252("förra"));
    ui_.boxes.clear();
    if (c.box) ui_.AnswerBoxes({c.answer});
    EXPECT_EQ(MsgShow(c.code), c.result) << c.code;
    EXPECT_EQ(MyMsg().str(), Utf8ToCp1252(c.shown)) << c.code;
    ASSERT_EQ(ui_.boxes.size(), c.box ? 1u : 0u) << c.code;
    if (c.box) {
      EXPECT_EQ(ui_.boxes[0].code, c.code);
      EXPECT_EQ(ui_.boxes[0].text, Utf8ToCp1252(c.shown));
    }
  }
}

TEST_F(MessageBoxTest, GetNumber) {
  ui_.AnswerNumber("12");
  EXPECT_EQ(GetNumber(nullptr, 1, ""), 12);
  ASSERT_EQ(ui_.number_requests.size(), 1u);
  EXPECT_EQ(ui_.number_requests[0].prompt, "Ange ett tal:");
  EXPECT_EQ(ui_.number_requests[0].initial, "1");
  EXPECT_EQ(ui_.number_requests[0].max_length, 5);

  ui_.AnswerNumber(std::nullopt);  // Escape
  EXPECT_EQ(GetNumber(nullptr, 1, "Antal kopior:"), 1);
  EXPECT_EQ(ui_.number_requests[1].prompt, "Antal kopior:");

  ui_.AnswerNumber("-42");
  EXPECT_EQ(GetNumber(nullptr, 7, std::string(100, 'p')), -42);
  EXPECT_EQ(ui_.number_requests[2].prompt, std::string(80, 'p'));

  ui_.AnswerNumber("12a");  // not a number: the default
  EXPECT_EQ(GetNumber(nullptr, 3, ""), 3);
  ui_.AnswerNumber("");
  EXPECT_EQ(GetNumber(nullptr, 4, ""), 4);
}

TEST(LuhnTest, Cases) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"79927398713", true},
      {"79927398714", false},  // last digit off by one
      {"79927398712", false},
      {"5050-1055", true},  // hyphen skipped, weights go on
      {"5050-1056", false},
      {"556036-0793", true},
      {" 5 5 6 0 3 6 - 0 7 9 3 ", true},
      {"1234566", true},
      {"123-4567", false},
      {"ab", true},  // no digits: sum 0
  };
  for (const Case& c : cases) EXPECT_EQ(LuhnValid(c.text), c.valid) << c.text;
}

class MemoryCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryMarks();
    platform::SetMemoryQuery([this](platform::MemoryStatus* s) {
      if (!answer_) return false;
      s->available_physical = physical_;
      s->available_virtual = virtual_;
      return true;
    });
  }
  void TearDown() override {
    platform::SetMemoryQuery(nullptr);
    ResetMemoryMarks();
  }
  bool answer_ = true;
  uint64_t physical_ = 0;
  uint64_t virtual_ = 0;
};

TEST_F(MemoryCheckTest, NeedsTwoKilobytesMoreThanAskedFor) {
  physical_ = 100000;
  virtual_ = 1000 + 2047;
  EXPECT_FALSE(MemoryAvailable(1000));
  EXPECT_EQ(PhysicalMemoryMark(), 0);
  EXPECT_EQ(VirtualMemoryMark(), 0);
  virtual_ = 1000 + 2048;
  EXPECT_TRUE(MemoryAvailable(1000));
  EXPECT_EQ(PhysicalMemoryMark(), 99000);
  EXPECT_EQ(VirtualMemoryMark(), 2048);
}

TEST_F(MemoryCheckTest, MarksOnlyFall) {
  physical_ = 50000;
  virtual_ = 80000;
  ASSERT_TRUE(MemoryAvailable(1000));
  physical_ = 90000;  // more free: the marks stay
  virtual_ = 90000;
  ASSERT_TRUE(MemoryAvailable(1000));
  EXPECT_EQ(PhysicalMemoryMark(), 49000);
  EXPECT_EQ(VirtualMemoryMark(), 79000);
  physical_ = 90000;
  virtual_ = 60000;
  ASSERT_TRUE(MemoryAvailable(5000));
  EXPECT_EQ(PhysicalMemoryMark(), 49000);
  EXPECT_EQ(VirtualMemoryMark(), 55000);
  virtual_ = 3000;  // a failed check changes nothing
  EXPECT_FALSE(MemoryAvailable(1000));
  EXPECT_EQ(VirtualMemoryMark(), 55000);
}

TEST_F(MemoryCheckTest, SystemThatCannotBeAskedDoesNotStopTheProgram) {
  answer_ = false;
  EXPECT_TRUE(MemoryAvailable(1000));
  EXPECT_EQ(PhysicalMemoryMark(), 0);
  EXPECT_EQ(VirtualMemoryMark(), 0);
}

TEST(MemoryCheckSystemTest, RealMachineHasRoomForTheWorkingRecords) {
  ResetMemoryMarks();
  EXPECT_TRUE(MemoryAvailable(97472));
  EXPECT_GT(PhysicalMemoryMark(), 0);
  EXPECT_GT(VirtualMemoryMark(), 0);
  ResetMemoryMarks();
}

}  // namespace
}  // namespace kv::common
