// Records built field by field, each beside its image written out by hand
// from the record tables: the offsets, the widths, and the tail bytes that a
// shorter value leaves in a counted string. Shared by the record tests and
// the tests that write the records through the engine.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/data/records.h"

namespace kv::data::fixtures {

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
inline std::string Diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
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

template <typename Rec>
struct Built {
  Rec rec;
  Fixture image;
};

inline Built<KundRec> BuiltKundRec() {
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
  return {k, f};
}

inline Built<FakturaRec> BuiltFakturaRec() {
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
  return {r, f};
}

inline Built<InfoRec> BuiltInfoRec() {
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
  return {r, f};
}

}  // namespace kv::data::fixtures
