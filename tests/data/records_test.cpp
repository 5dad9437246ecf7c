#include "data/records.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kv::data {
namespace {

// A record image written out by hand: zeros, then bytes placed at offsets
// taken from the record tables.
class Fixture {
 public:
  explicit Fixture(size_t size) : bytes_(size, 0) {}
  Fixture& Bytes(size_t at, std::initializer_list<uint8_t> b) {
    for (uint8_t v : b) bytes_.at(at++) = v;
    return *this;
  }
  Fixture& Chars(size_t at, const std::string& s) {
    for (char c : s) bytes_.at(at++) = uint8_t(c);
    return *this;
  }
  // A counted string: length byte, then the characters.
  Fixture& Counted(size_t at, const std::string& s) {
    bytes_.at(at) = uint8_t(s.size());
    return Chars(at + 1, s);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

template <typename Rec>
std::vector<uint8_t> BytesOf(const Rec& r) {
  return std::vector<uint8_t>(r.data(), r.data() + r.size());
}

// The offsets at which two images differ, for a readable failure.
std::string Diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  std::string out;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      out += " @" + std::to_string(i) + ": " + std::to_string(got[i]) + " want " +
             std::to_string(want[i]);
    }
  }
  return out;
}

#define EXPECT_IMAGE(rec, fixture) \
  EXPECT_TRUE(BytesOf(rec) == (fixture).bytes()) << Diff(BytesOf(rec), (fixture).bytes())

TEST(RecordSizeTest, ExactSizes) {
  EXPECT_EQ(KundRec::kSize, 480u);
  EXPECT_EQ(FakturaRec::kSize, 1227u);
  EXPECT_EQ(InfoRec::kSize, 1516u);
  EXPECT_EQ(FakturaSumRec::kSize, 63u);
  EXPECT_EQ(TAdress::kSize, 115u);
}

TEST(KundRecTest, FieldByFieldMatchesTheTable) {
  KundRec k;
  k.set_KundNr("1042");
  k.set_KundNr("7");  // shorter: "042" stays behind the text
  k.set_Company("F\xF6reningen Ugglan");
  TAdress a;
  a.set_line(1, "Box 12");
  a.set_line(2, "123 45 STORBY");
  a.set_line(5, "SVERIGE");
  k.set_adress(a);
  k.set_egetPg("12345-6");
  k.set_egetBG("5050-1055");
  k.set_momsreg("SE556036079301 and more");  // cut to 18
  k.set_kredit(1250.0);
  k.set_debet(-12.5);
  k.set_nfakturorb(3);
  k.set_nfakturoro(-2);
  k.set_referens("Kalle");

  Fixture f(480);
  f.Counted(4, "7")
      .Chars(6, "042")
      .Counted(13, "F\xF6reningen Ugglan")
      .Counted(44, "Box 12")
      .Counted(67, "123 45 STORBY")
      .Counted(136, "SVERIGE")
      .Counted(159, "12345-6")
      .Counted(174, "5050-1055")
      .Counted(189, "SE556036079301 and")
      .Bytes(208, {0x8B, 0x00, 0x00, 0x00, 0x40, 0x1C})
      .Bytes(214, {0x84, 0x00, 0x00, 0x00, 0x00, 0xC8})
      .Bytes(220, {0x03, 0x00, 0xFE, 0xFF})
      .Counted(224, "Kalle");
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
  FakturaRec r;
  r.set_fnr("FKT93-0001");
  r.set_tDatum("2024-04-16");
  r.set_fDatum("2024-05-16");
  FakturaSumRec line;
  line.set_txt("Medlemsavgift");
  line.set_nn(2);
  line.set_aprice(125.0);
  line.set_totprice(250.0);
  r.set_fsum(1, line);
  line.set_txt("Sista");
  line.set_nn(-1);
  r.set_fsum(13, line);
  r.set_frakt(80.0);
  r.set_faktavg(25.0);
  r.set_cents(-0.25);
  r.set_insurance(0.0);
  r.set_momsk(88.75);
  r.set_totalx(250.0);
  r.set_totals(443.75);
  r.set_kundrec(17);
  r.set_betald(true);

  Fixture f(1227);
  f.Counted(4, "FKT93-0001").Counted(21, "2024-04-16").Counted(32, "2024-05-16");
  // Slot 1 at 43 + 63.
  f.Counted(106, "Medlemsavgift")
      .Bytes(155, {0x02, 0x00})
      .Bytes(157, {0x87, 0x00, 0x00, 0x00, 0x00, 0x7A})
      .Bytes(163, {0x88, 0x00, 0x00, 0x00, 0x00, 0x7A});
  // Slot 13 at 43 + 13 * 63: "Sista" over "Medlemsavgift" leaves "msavgift".
  f.Counted(862, "Sista")
      .Chars(868, "msavgift")
      .Bytes(911, {0xFF, 0xFF})
      .Bytes(913, {0x87, 0x00, 0x00, 0x00, 0x00, 0x7A})
      .Bytes(919, {0x88, 0x00, 0x00, 0x00, 0x00, 0x7A});
  f.Bytes(925, {0x87, 0x00, 0x00, 0x00, 0x00, 0x20})     // frakt 80
      .Bytes(931, {0x85, 0x00, 0x00, 0x00, 0x00, 0x48})  // faktavg 25
      .Bytes(937, {0x7F, 0x00, 0x00, 0x00, 0x00, 0x80})  // cents -0.25
      .Bytes(949, {0x87, 0x00, 0x00, 0x00, 0x80, 0x31})  // momsk 88.75
      .Bytes(955, {0x88, 0x00, 0x00, 0x00, 0x00, 0x7A})  // totalx 250
      .Bytes(961, {0x89, 0x00, 0x00, 0x00, 0xE0, 0x5D})  // totals 443.75
      .Bytes(967, {0x11, 0x00, 0x00, 0x00})
      .Bytes(971, {0x01});
  EXPECT_IMAGE(r, f);

  EXPECT_EQ(r.fsum(0), FakturaSumRec());  // slot 0 stays zero
  EXPECT_EQ(r.fsum(1).txt(), "Medlemsavgift");
  EXPECT_EQ(r.fsum(13).nn(), -1);
  EXPECT_EQ(r.fsum(13).totprice(), 250.0);
  EXPECT_EQ(r.totals(), 443.75);
  EXPECT_EQ(r.kundrec(), 17);
  EXPECT_TRUE(r.betald());
  // Slots outside 0..13 read empty and are never written.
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
  InfoRec r = InfoRec::New();
  r.set_Lnr("03");
  r.set_Company("Ugglans IF");
  r.set_BackupPath1("D:\\backup\\ugglan");
  r.set_BackupPath1("E:\\b");  // the zero ends it; the rest of the old path stays
  r.set_EgetPG("4711-0");
  r.set_EgetBG("5050-1055");
  TAdress a;
  a.set_line(1, "Ugglev\xE4gen 1");
  a.set_line(4, "SE");
  r.set_adress(a);
  r.set_fnr(41);
  r.set_fmask("U-XXX");
  r.set_momsreg("SE802400112201");
  r.set_momsp(12.0);
  r.set_bokfval(2);
  r.set_fcopies(3);
  r.set_fskatt(false);
  r.set_swish("1231234567");
  r.set_paypal("kassor@example.se");

  Fixture f(1516);
  f.Counted(4, "03")
      .Counted(7, "Ugglans IF")
      .Chars(38, "E:\\b")
      .Bytes(42, {0x00})
      .Chars(43, "ckup\\ugglan")
      .Counted(1063, "4711-0")
      .Counted(1078, "5050-1055")
      .Counted(1093, "Ugglev\xE4gen 1")
      .Counted(1162, "SE")
      .Bytes(1208, {0x29, 0x00})
      .Counted(1210, "U-XXX")
      .Chars(1216, "-XXXX")  // tail of the default mask
      .Bytes(1227, {0x10, 0x00, 0x1E, 0x00})
      .Counted(1231, "SE802400112201")
      .Bytes(1250, {0x84, 0x00, 0x00, 0x00, 0x00, 0x40})  // 12
      .Bytes(1256, {0x02, 0x00, 0x50, 0x00, 0x03, 0x00})
      .Counted(1262, "1231234567")
      .Counted(1281, "kassor@example.se");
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
