// KundVX64.ini: values per company, damage read as defaults, and writes that
// never lose what the file held.
#include "core/data/program_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/ini_file_fixture.h"
#include "support/fault_env.h"

namespace kv::data {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using ProgramIniTest = test::IniFileTest;

TEST_F(ProgramIniTest, AMissingFileHoldsOnlyDefaults) {
  ProgramIni ini = ProgramIni::Load(File().string());
  EXPECT_FALSE(ini.damaged());
  EXPECT_FALSE(ini.Get(1, "ocr"));
  EXPECT_EQ(ini.GetInt(1, "ocr", 7, 0, 9), 7);
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ProgramIniTest, ValuesAreKeptPerCompanyAcrossASave) {
  ProgramIni ini = ProgramIni::Load(File().string());
  ini.SetInt(1, "ocr", 2);
  ini.Set(3, "konto.kundfordringar", "1510");
  ini.Set(1, "qr", "bank");
  ini.SetInt(1, "ocr", 1);  // changed in place
  ASSERT_EQ(ini.Save(), 0u);
  EXPECT_EQ(Read(), "[company1]\nocr=1\nqr=bank\n[company3]\nkonto.kundfordringar=1510\n");

  ProgramIni again = ProgramIni::Load(File().string());
  EXPECT_FALSE(again.damaged());
  EXPECT_EQ(again.GetInt(1, "ocr", 0, 0, 2), 1);
  EXPECT_EQ(again.Get(1, "qr"), "bank");
  EXPECT_EQ(again.Get(3, "konto.kundfordringar"), "1510");
  EXPECT_FALSE(again.Get(2, "qr"));
  EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(ProgramIniTest, DamageReadsAsDefaultsAndIsKeptOnWrite) {
  const std::string damaged =
      "ocr=1\r\n"  // a key before any section
      "[company2]\r\n"
      "ocr=99999999999999999999\r\n"  // out of range
      "qr = swish \r\n"
      "\x01\x02garbage\0line\r\n"
      "[company9]\r\n"  // no such company
      "ocr=1\r\n"
      "[company1\r\n"s;  // unclosed
  Write(damaged);
  ProgramIni ini = ProgramIni::Load(File().string());
  EXPECT_TRUE(ini.damaged());
  EXPECT_EQ(ini.GetInt(2, "ocr", 1, 0, 2), 1);
  EXPECT_EQ(ini.Get(2, "qr"), "swish");
  EXPECT_FALSE(ini.Get(1, "ocr"));

  ini.SetInt(2, "ocr", 0);
  ini.SetInt(4, "ocr", 2);
  ASSERT_EQ(ini.Save(), 0u);
  std::string after = Read();
  EXPECT_NE(after.find("[company2]\nocr=0\nqr = swish \n"), std::string::npos);
  EXPECT_NE(after.find("\x01\x02garbage\0line\n"s), std::string::npos) << after;
  EXPECT_NE(after.find("[company9]\nocr=1\n[company1\n"), std::string::npos);
  EXPECT_NE(after.find("[company4]\nocr=2\n"), std::string::npos);
}

TEST_F(ProgramIniTest, RemovingACompanyLeavesTheOthers) {
  Write("; egna inst\xc3\xa4llningar\n[company1]\nocr=1\n\n[company2]\nocr=2\n");
  ProgramIni ini = ProgramIni::Load(File().string());
  ini.RemoveCompany(1);
  ASSERT_EQ(ini.Save(), 0u);
  EXPECT_EQ(Read(), "; egna inst\xc3\xa4llningar\n[company2]\nocr=2\n");
}

TEST_F(ProgramIniTest, AFailedWriteLeavesTheOldFile) {
  Write("[company1]\nocr=1\n");
  ProgramIni ini = ProgramIni::Load(File().string());
  ini.SetInt(1, "ocr", 2);
  for (test::IoKind kind : {test::IoKind::kOpen, test::IoKind::kWrite, test::IoKind::kFlush}) {
    test::FaultEnv env;
    env.FailNth(kind, 1, platform::winerr::kDiskFull);
    EXPECT_EQ(ini.Save(&env), platform::winerr::kDiskFull) << test::IoKindName(kind);
    EXPECT_EQ(Read(), "[company1]\nocr=1\n");
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
  }
  test::FaultEnv shorten;
  shorten.ShortenNthWrite(1, 3);
  EXPECT_NE(ini.Save(&shorten), 0u);
  EXPECT_EQ(Read(), "[company1]\nocr=1\n");
}

TEST_F(ProgramIniTest, AnUnreadableFileIsNeverWrittenOver) {
  Write(std::string(2 << 20, 'x'));  // larger than any settings file
  ProgramIni ini = ProgramIni::Load(File().string());
  EXPECT_TRUE(ini.damaged());
  ini.SetInt(1, "ocr", 1);
  EXPECT_NE(ini.Save(), 0u);
  EXPECT_EQ(fs::file_size(File()), uintmax_t(2 << 20));
}

}  // namespace
}  // namespace kv::data
