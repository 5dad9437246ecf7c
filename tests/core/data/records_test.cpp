#include "core/data/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record_fixtures.h"

namespace kv::data {
namespace {

using fixtures::BytesOf;
using fixtures::Diff;
using fixtures::Fixture;

TEST(RecordSizeTest, ExactSizes) {
  EXPECT_EQ(KundRec::kSize, 480u);
  EXPECT_EQ(FakturaRec::kSize, 1227u);
  EXPECT_EQ(InfoRec::kSize, 1516u);
  EXPECT_EQ(FakturaSumRec::kSize, 63u);
  EXPECT_EQ(TAdress::kSize, 115u);
}

TEST(KundRecTest, FieldByFieldMatchesTheTable) {
  auto [k, f] = fixtures::BuiltKundRec();
  EXPECT_IMAGE(k, f);

  EXPECT_EQ(k.DataStatus(), 0);
  EXPECT_EQ(k.KundNr(), "7");
  EXPECT_EQ(k.momsreg(), "SE556036079301 and");
  EXPECT_EQ(k.adress().line(2), "123 45 STORBY");
  EXPECT_EQ(k.adress().line(3), "");
  EXPECT_EQ(k.kredit(), 1250.0);
  EXPECT_EQ(k.debet(), -12.5);
  EXPECT_EQ(k.nfakturoro(), -2);
}

TEST(FakturaRecTest, FieldByFieldMatchesTheTable) {
  auto [r, f] = fixtures::BuiltFakturaRec();
  EXPECT_IMAGE(r, f);

  EXPECT_EQ(r.fsum(0), FakturaSumRec());  // slot 0 stays zero
  EXPECT_EQ(r.fsum(1).txt(), "Medlemsavgift");
  EXPECT_EQ(r.fsum(13).nn(), -1);
  EXPECT_EQ(r.fsum(13).totprice(), 250.0);
  EXPECT_EQ(r.totals(), 443.75);
  EXPECT_EQ(r.kundrec(), 17);
  EXPECT_TRUE(r.betald());
  // Slots outside 0..13 read empty and are never written.
  FakturaSumRec line = r.fsum(1);
  r.set_fsum(14, line);
  r.set_fsum(-1, line);
  EXPECT_EQ(r.fsum(14), FakturaSumRec());
  EXPECT_IMAGE(r, f);
}

TEST(InfoRecTest, NewRecordDefaults) {
  InfoRec n = InfoRec::New();
  Fixture f(1516);
  f.Counted(1210, "FKT93-XXXX")
      .Bytes(1227, {0x10, 0x00})                          // frnta 16
      .Bytes(1229, {0x1E, 0x00})                          // betvillkor 30
      .Bytes(1250, {0x85, 0x00, 0x00, 0x00, 0x00, 0x48})  // momsp 25
      .Bytes(1258, {0x50, 0x00})                          // frakt 80
      .Bytes(1260, {0x02, 0x01});                         // fcopies, fskatt
  EXPECT_IMAGE(n, f);
  EXPECT_EQ(n.fmask(), "FKT93-XXXX");
  EXPECT_EQ(n.momsp(), 25.0);
  EXPECT_EQ(n.fnr(), 0);
  EXPECT_EQ(n.bokfval(), 0);
  EXPECT_EQ(n.BackupPath1(), "");

  InfoRec used;
  used.set_Company("old");
  used.set_bokfval(3);
  used.ResetToNew();
  EXPECT_EQ(used, n);
}

TEST(InfoRecTest, FieldByFieldMatchesTheTable) {
  auto [r, f] = fixtures::BuiltInfoRec();
  EXPECT_IMAGE(r, f);
  EXPECT_EQ(r.BackupPath1(), "E:\\b");
  EXPECT_EQ(r.fmask(), "U-XXX");
  EXPECT_EQ(r.adress().line(1), "Ugglev\xE4gen 1");
}

TEST(InfoRecTest, BackupPathStaysInsideItsField) {
  InfoRec r;
  r.set_EgetPG("x");
  r.set_BackupPath1(std::string(1100, 'p'));
  EXPECT_EQ(r.BackupPath1(), std::string(1024, 'p'));
  EXPECT_EQ(r.data()[38 + 1024], 0);
  EXPECT_EQ(r.EgetPG(), "x");
  // A damaged path without a terminating zero reads as 1024 characters.
  std::memset(r.data() + 38, 'q', 1025);
  EXPECT_EQ(r.BackupPath1(), std::string(1024, 'q'));
}

TEST(CountedFieldTest, StoredLengthIsTheOnlyMeasure) {
  KundRec k;
  k.data()[13] = 3;
  std::memcpy(k.data() + 14, "ABCDEF", 6);
  EXPECT_EQ(k.Company(), "ABC");
  k.data()[13] = 200;  // damaged: more than the capacity of 30
  EXPECT_EQ(k.Company().size(), 30u);
  TAdress a;
  EXPECT_EQ(a.line(0), "");
  EXPECT_EQ(a.line(6), "");
  a.set_line(6, "x");
  EXPECT_EQ(a, TAdress());
}

TEST(LegacyTextTest, ConvertsOnlyTextWithAnOemLetter) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Kalle \x94stberg", "Kalle \xF6stberg"},  // ö
      {"\x8F\x86\x8E\x84\x99\x94", "\xC5\xE5\xC4\xE4\xD6\xF6"},
      {"\x81\x82\x90\x91\x92\x9A", "\xFC\xE9\xC9\xE6\xC6\xDC"},
      // With a trigger the whole text converts, other high bytes too (OEM 0xE1 is ß).
      {"\x94\xE1", "\xF6\xDF"},
      // Without one nothing changes, not even bytes above 0x7F.
      {"\xC5"
       "sa \xF6"
       "berg \xE1",
       "\xC5"
       "sa \xF6"
       "berg \xE1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LegacyTextToAnsi(c.in), c.out) << c.in;
}

TEST(LegacyTextTest, KundRecReadConversion) {
  KundRec k;
  k.set_KundNr(
      "\x94"
      "1");
  k.set_Company("Kalle \x94stberg");
  TAdress a;
  for (int line = 1; line <= 5; ++line) a.set_line(line, "G\x86rd " + std::to_string(line));
  k.set_adress(a);
  k.set_egetPg(
      "\x8E"
      "1");
  k.set_egetBG(
      "\x8F"
      "2");
  k.set_momsreg(
      "\x99"
      "3");
  k.set_referens("\x84ta");
  k.set_kredit(1.5);
  KundRec before = k;
  ConvertLegacyText(k);
  EXPECT_EQ(k.KundNr(),
            "\xF6"
            "1");
  EXPECT_EQ(k.Company(), "Kalle \xF6stberg");
  for (int line = 1; line <= 4; ++line)
    EXPECT_EQ(k.adress().line(line), "G\xE5rd " + std::to_string(line));
  EXPECT_EQ(k.adress().line(5), "G\x86rd 5");  // line 5 is never converted
  EXPECT_EQ(k.egetPg(),
            "\xC4"
            "1");
  EXPECT_EQ(k.egetBG(),
            "\xC5"
            "2");
  EXPECT_EQ(k.momsreg(),
            "\xD6"
            "3");
  EXPECT_EQ(k.referens(), "\xE4ta");
  EXPECT_EQ(k.kredit(), 1.5);
  // Only text bytes changed.
  for (size_t i = 0; i < KundRec::kSize; ++i) {
    if (before.data()[i] != k.data()[i]) {
      EXPECT_GE(before.data()[i], 0x80) << "offset " << i;
    }
  }
}

TEST(LegacyTextTest, FakturaRecReadConversion) {
  FakturaRec r;
  r.set_fnr("F\x94-1");
  r.set_tDatum("2024-04-16");
  FakturaSumRec line;
  line.set_txt("M\x84ssa");
  r.set_fsum(0, line);
  r.set_fsum(13, line);
  line.set_txt("Kaffe \xE4");  // ANSI already
  r.set_fsum(5, line);
  ConvertLegacyText(r);
  EXPECT_EQ(r.fnr(), "F\xF6-1");
  EXPECT_EQ(r.tDatum(), "2024-04-16");
  EXPECT_EQ(r.fsum(0).txt(), "M\xE4ssa");
  EXPECT_EQ(r.fsum(13).txt(), "M\xE4ssa");
  EXPECT_EQ(r.fsum(5).txt(), "Kaffe \xE4");
}

TEST(LegacyTextTest, InfoRecReadConversionSkipsSwishPaypalAndPath) {
  InfoRec r = InfoRec::New();
  r.set_Company("\x99stra IK");
  r.set_fmask("\x8E-XXX");
  TAdress a;
  a.set_line(4, "\x94");
  a.set_line(5, "\x94");
  r.set_adress(a);
  r.set_swish("\x94");
  r.set_paypal("\x94");
  r.set_BackupPath1("C:\\\x94");
  ConvertLegacyText(r);
  EXPECT_EQ(r.Company(), "\xD6stra IK");
  EXPECT_EQ(r.fmask(), "\xC4-XXX");
  EXPECT_EQ(r.adress().line(4), "\xF6");
  EXPECT_EQ(r.adress().line(5), "\x94");
  EXPECT_EQ(r.swish(), "\x94");
  EXPECT_EQ(r.paypal(), "\x94");
  EXPECT_EQ(r.BackupPath1(), "C:\\\x94");
}

TEST(LegacyTextTest, AnsiRecordIsLeftByteForByte) {
  KundRec k;
  k.set_Company(
      "\xC5"
      "sa \xF6"
      "berg");
  k.data()[4] = 40;  // a damaged length byte of KundNr stays as it is
  KundRec before = k;
  ConvertLegacyText(k);
  EXPECT_EQ(k, before);
}

}  // namespace
}  // namespace kv::data
