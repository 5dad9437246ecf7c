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

}  // namespace
}  // namespace kv::platform
