#include "core/platform/codepage.h"

#include <algorithm>

namespace kv::platform {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code page 850, 0x80..0xFF.
constexpr char16_t kOem850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Code page 437, 0x80..0xFF.
constexpr char16_t kOem437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The ASCII stand-ins of the Windows-1252 characters that code page 437
// lacks; the rest become '?'.
struct BestFit {
  char16_t cp;
  const char* ascii;
};
constexpr BestFit kAsciiStandIns[] = {
    {0x00C0, "A"}, {0x00C1, "A"}, {0x00C2, "A"},   {0x00C3, "A"},  {0x00E3, "a"},   {0x00C8, "E"},
    {0x00CA, "E"}, {0x00CB, "E"}, {0x00CC, "I"},   {0x00CD, "I"},  {0x00CE, "I"},   {0x00CF, "I"},
    {0x00D2, "O"}, {0x00D3, "O"}, {0x00D4, "O"},   {0x00D5, "O"},  {0x00D8, "O"},   {0x00F5, "o"},
    {0x00F8, "o"}, {0x00D9, "U"}, {0x00DA, "U"},   {0x00DB, "U"},  {0x00DD, "Y"},   {0x0178, "Y"},
    {0x00FD, "y"}, {0x00D0, "D"}, {0x00F0, "d"},   {0x00DE, "TH"}, {0x00FE, "th"},  {0x0160, "S"},
    {0x0161, "s"}, {0x017D, "Z"}, {0x017E, "z"},   {0x0152, "OE"}, {0x0153, "oe"},  {0x20AC, "EUR"},
    {0x2013, "-"}, {0x2014, "-"}, {0x00AD, "-"},   {0x00AF, "-"},  {0x2018, "'"},   {0x2019, "'"},
    {0x201A, "'"}, {0x00B4, "'"}, {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""},  {0x00A8, "\""},
    {0x2039, "<"}, {0x203A, ">"}, {0x2026, "..."}, {0x2022, "*"},  {0x2020, "+"},   {0x2021, "+"},
    {0x02C6, "^"}, {0x02DC, "~"}, {0x2030, "%"},   {0x2122, "TM"}, {0x00A9, "(c)"}, {0x00AE, "(R)"},
    {0x00A6, "|"}, {0x00B8, ","}, {0x00B9, "1"},   {0x00B3, "3"},  {0x00D7, "x"},   {0x00BE, "3/4"},
};

// The Windows-1252 stand-in of a code point that the code page lacks.
char BestFitAnsi(char16_t cp) {
  switch (cp) {
    case 0x2500:  // light and double horizontal lines
    case 0x2550:
      return '-';
    case 0x2502:  // light and double vertical lines
    case 0x2551:
      return '|';
    case 0x0131:  // dotless i
      return 'i';
    case 0x2017:  // double low line
      return '=';
    default:
      break;
  }
  if (cp >= 0x2500 && cp < 0x2580) return '+';  // corners, tees and crosses
  if (cp >= 0x2580 && cp < 0x25A1) return '#';  // blocks and shades
  return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char16_t Cp1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return char16_t(byte);
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) return 0x80 + i;
  }
  return -1;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += Cp1252ToUnicode(uint8_t(c));
  return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(uint8_t(c)));
  return out;
}

char16_t Cp850ToUnicode(uint8_t byte) {
  if (byte < 0x80) return char16_t(byte);
  return kOem850[byte - 0x80];
}

std::string OemToAnsi(std::string_view oem) {
  std::string out;
  out.reserve(oem.size());
  for (char c : oem) {
    char16_t cp = Cp850ToUnicode(uint8_t(c));
    int ansi = UnicodeToCp1252(cp);
    out += ansi < 0 ? BestFitAnsi(cp) : char(ansi);
  }
  return out;
}

bool HasOemSwedishLetter(std::string_view text) {
  for (char c : text) {
    switch (uint8_t(c)) {
      case 0x86:
      case 0x84:
      case 0x94:
      case 0x8F:
      case 0x8E:
      case 0x99:
        return true;
      default:
        break;
    }
  }
  return false;
}

char16_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x80) return char16_t(byte);
  return kOem437[byte - 0x80];
}

std::string AnsiToCp437(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) {
    char16_t cp = Cp1252ToUnicode(uint8_t(c));
    if (cp < 0x80) {
      out += c;
      continue;
    }
    const char16_t* end = kOem437 + 128;
    const char16_t* found = std::find(kOem437, end, cp);
    if (found != end) {
      out += char(0x80 + (found - kOem437));
    } else {
      const char* stand_in = "?";
      for (const BestFit& b : kAsciiStandIns) {
        if (b.cp == cp) stand_in = b.ascii;
      }
      out += stand_in;
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view in, char replacement) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = uint8_t(in[i]);
    char32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      out += replacement;
      ++i;
      continue;
    }
    bool ok = i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      uint8_t c = uint8_t(in[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += replacement;
      ++i;
      continue;
    }
    int byte = UnicodeToCp1252(cp);
    out += byte < 0 ? replacement : char(byte);
    i += len;
  }
  return out;
}

}  // namespace kv::platform
