#include <gtest/gtest.h>

#include "core/platform/codepage.h"

namespace kv::platform {
namespace {

TEST(OemCodePageTest, SwedishLettersAndNeighbours) {
  struct Case {
    uint8_t oem;
    char16_t unicode;
    uint8_t ansi;
  } cases[] = {
      {0x86, u'å', 0xE5}, {0x84, u'ä', 0xE4},   {0x94, u'ö', 0xF6},   {0x8F, u'Å', 0xC5},
      {0x8E, u'Ä', 0xC4}, {0x99, u'Ö', 0xD6},   {0x81, u'ü', 0xFC},   {0x82, u'é', 0xE9},
      {0x90, u'É', 0xC9}, {0x91, u'æ', 0xE6},   {0x92, u'Æ', 0xC6},   {0x9A, u'Ü', 0xDC},
      {0x9B, u'ø', 0xF8}, {0x9D, u'Ø', 0xD8},   {0x9C, u'£', 0xA3},   {0x9F, u'ƒ', 0x83},
      {0xE1, u'ß', 0xDF}, {0xF0, 0x00AD, 0xAD}, {0xFF, 0x00A0, 0xA0}, {0x41, u'A', 0x41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp850ToUnicode(c.oem), c.unicode) << int(c.oem);
    EXPECT_EQ(OemToAnsi(std::string(1, char(c.oem))), std::string(1, char(c.ansi))) << int(c.oem);
  }
}

TEST(OemCodePageTest, CharactersWithoutAnsiTwinGetLookAlikes) {
  EXPECT_EQ(OemToAnsi("\xC9\xCD\xBB\xBA\xB3\xC4\xC5\xB0\xDB\xD5\xF2\xFE"), "+-+||-+##i=#");
}

TEST(OemCodePageTest, EveryByteGivesOneByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  std::string ansi = OemToAnsi(all);
  ASSERT_EQ(ansi.size(), 256u);
  EXPECT_EQ(ansi.substr(0, 128), all.substr(0, 128));  // ASCII as it is
  EXPECT_EQ(OemToAnsi("Kalle \x94stberg"), "Kalle \xF6stberg");
}

TEST(OemCodePageTest, AnsiGoesToCodePage437ByteForByteOrByLookAlike) {
  // Every character of code page 437 that Windows-1252 holds comes back to
  // its own byte.
  int shared = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    int ansi = UnicodeToCp1252(Cp437ToUnicode(uint8_t(b)));
    if (ansi < 0) continue;
    ++shared;
    EXPECT_EQ(AnsiToCp437(std::string(1, char(ansi))), std::string(1, char(b))) << b;
  }
  EXPECT_EQ(shared, 54);
  EXPECT_EQ(AnsiToCp437("\xE5\xE4\xF6\xC5\xC4\xD6 AB"), "\x86\x84\x94\x8F\x8E\x99 AB");
  // Letters without a byte lose their accent; signs get look-alikes.
  EXPECT_EQ(AnsiToCp437("\xD8stergaard \x8A\xF5 \xDE\x80\x96\x93x\x94\x85\xA7"),
            "Ostergaard So THEUR-\"x\"...?");
}

}  // namespace
}  // namespace kv::platform
