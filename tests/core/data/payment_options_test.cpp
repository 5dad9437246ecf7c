// The OCR reference of an invoice number, and a company's payment options in
// KundVX64.ini: defaults, damage and saving beside other companies' values.
#include "core/data/payment_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/common/messages.h"
#include "core/data/ini_file_fixture.h"

namespace kv::data {
namespace {

namespace fs = std::filesystem;

// References worked out by hand: digits, then the length digit (length of the
// whole reference modulo 10), then the check digit (weights 2, 1, ... from the
// right, digit sums, 10 minus the last digit of the sum).
TEST(OcrReferenceTest, DigitsLengthDigitAndCheckDigit) {
  struct Case {
    const char* fnr;
    OcrMode mode;
    const char* want;
  } cases[] = {
      // 3*2 + 0 + 0*2 + 1 = 7, check 3.
      {"1003", OcrMode::kCheckDigit, "10033"},
      // 6 digits in all: 1003 6, then 6*2 -> 1+2, 3, 0, 0, 1*2 = 8, check 2.
      {"1003", OcrMode::kCheckAndLengthDigit, "100362"},
      // Letters, dashes and the Swedish letters are left out.
      {"\xC5MC-1003", OcrMode::kCheckDigit, "10033"},
      {"FKT93-0042", OcrMode::kCheckDigit, "9300427"},
      {"FKT93-0042", OcrMode::kCheckAndLengthDigit, "93004281"},
      {"1234567890", OcrMode::kCheckDigit, "12345678903"},
      // A 12-digit reference: length digit 2, then 2*2 + 0 + 9*2 -> 9 + 8 +
      // 7*2 -> 5 + 6 + 5*2 -> 1 + 4 + 3*2 + 2 + 1*2 = 47, check 3.
      {"1234567890", OcrMode::kCheckAndLengthDigit, "123456789023"},
      // The shortest: one digit and its check digit (7*2 -> 1+4 = 5).
      {"7", OcrMode::kCheckDigit, "75"},
      {"7", OcrMode::kCheckAndLengthDigit, "737"},
      // No digits, or the option off: none.
      {"FAKTURA-A", OcrMode::kCheckDigit, ""},
      {"", OcrMode::kCheckAndLengthDigit, ""},
      {"1003", OcrMode::kOff, ""},
      // 25 digits in all is the most.
      {"123456789012345678901234", OcrMode::kCheckDigit, "1234567890123456789012340"},
      {"1234567890123456789012345", OcrMode::kCheckDigit, ""},
      {"12345678901234567890123", OcrMode::kCheckAndLengthDigit, "1234567890123456789012357"},
      {"123456789012345678901234", OcrMode::kCheckAndLengthDigit, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fnr);
    const std::string ref = OcrReference(c.fnr, c.mode);
    EXPECT_EQ(ref, c.want);
    if (!ref.empty()) {
      EXPECT_TRUE(common::LuhnValid(ref));
    }
  }
}

class PaymentOptionsTest : public test::IniFileTest {
 protected:
  void SetUp() override {
    IniFileTest::SetUp();
    common::MyMsg().Assign("");
    info_ = InfoRec::New();
    info_.set_EgetBG("5050-1055");
  }
  void TearDown() override {
    IniFileTest::TearDown();
    common::MyMsg().Assign("");
  }
  std::string File() const { return IniFileTest::File().string(); }

  InfoRec info_;
};

TEST_F(PaymentOptionsTest, DefaultsFollowTheCompanysAccounts) {
  const PaymentOptions bank{OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kBankgiro};
  EXPECT_EQ(DefaultPaymentOptions(info_), bank);
  info_.set_EgetPG("4711-0");
  EXPECT_EQ(DefaultPaymentOptions(info_), bank);  // bankgiro first
  info_.set_EgetBG("");
  EXPECT_EQ(DefaultPaymentOptions(info_),
            (PaymentOptions{OcrMode::kCheckDigit, QrMode::kBank, QrAccount::kPlusgiro}));
  // Neither account (a dash is no number): everything off, the printout as
  // it always was.
  info_.set_EgetPG(" - ");
  EXPECT_EQ(DefaultPaymentOptions(info_), PaymentOptions{});
  // No file at all: the defaults, without a message and without a file.
  EXPECT_EQ(LoadPaymentOptions(File(), 1, info_), PaymentOptions{});
  EXPECT_EQ(common::MyMsg().str(), "");
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(PaymentOptionsTest, SavedOptionsReadBackAndKeepOtherCompanies) {
  Write("[company2]\nocr=2\nqr=2\n; kept\n");
  const PaymentOptions swish{OcrMode::kCheckAndLengthDigit, QrMode::kSwish, QrAccount::kPlusgiro};
  ASSERT_EQ(SavePaymentOptions(File(), 1, swish), 0u);
  EXPECT_EQ(LoadPaymentOptions(File(), 1, info_), swish);
  EXPECT_EQ(Read(), "[company2]\nocr=2\nqr=2\n; kept\n[company1]\nocr=2\nqr=2\nqraccount=1\n");
  // Options off are stored as such and beat the defaults.
  ASSERT_EQ(SavePaymentOptions(File(), 1, PaymentOptions{}), 0u);
  EXPECT_EQ(LoadPaymentOptions(File(), 1, info_), PaymentOptions{});
  EXPECT_EQ(common::MyMsg().str(), "");
}

TEST_F(PaymentOptionsTest, DamageGivesDefaultsAndOneMessageLine) {
  const PaymentOptions defaults = DefaultPaymentOptions(info_);
  struct Case {
    const char* name;
    std::string text;
    PaymentOptions want;
  } cases[] = {
      {"garbage", std::string("\x01\xFF\xFE garbage \x00\x7F", 15), defaults},
      {"truncated", "[company1]\nocr=2\nqr", {OcrMode::kCheckAndLengthDigit, QrMode::kBank}},
      {"absurd values", "[company1]\nocr=99\nqr=-1\nqraccount=bankgiro\n", defaults},
      {"half a section header", "[compa", defaults},
      {"damage elsewhere",
       "[company1]\nqr=2\n[company9]\nocr=1\n",
       {OcrMode::kCheckDigit, QrMode::kSwish}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::MyMsg().Assign("");
    Write(c.text);
    EXPECT_EQ(LoadPaymentOptions(File(), 1, info_), c.want);
    EXPECT_EQ(common::MyMsg().str(), kPaymentIniDamagedText);
  }
  // Saving over a damaged file keeps its lines and the other sections.
  Write("[company3]\nocr=1\ngarbage line\n[company1]\nocr=x\n");
  ASSERT_EQ(SavePaymentOptions(File(), 1, defaults), 0u);
  EXPECT_EQ(Read(), "[company3]\nocr=1\ngarbage line\n[company1]\nocr=1\nqr=1\nqraccount=0\n");
}

TEST_F(PaymentOptionsTest, AnUnreadableFileGivesDefaultsAndIsNeverWrittenOver) {
  Write(std::string(2 << 20, 'x'));  // larger than any settings file
  EXPECT_EQ(LoadPaymentOptions(File(), 1, info_), DefaultPaymentOptions(info_));
  EXPECT_EQ(common::MyMsg().str(), kPaymentIniDamagedText);
  EXPECT_NE(SavePaymentOptions(File(), 1, PaymentOptions{}), 0u);
  EXPECT_EQ(common::MyMsg().str(), kPaymentIniNotSavedText);
  EXPECT_EQ(fs::file_size(File()), uintmax_t(2 << 20));
}

}  // namespace
}  // namespace kv::data
