#include "core/common/date_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/platform/codepage.h"

namespace kv::common {
namespace {

using platform::Utf8ToCp1252;

class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock([this] { return now_; });
    RefreshNow();
  }
  void TearDown() override { SetClock(nullptr); }
  LocalTime now_{2024, 4, 16, 9, 5, 7};
};

TEST_F(DateTextTest, ClockTextsStandStillUntilRefreshed) {
  EXPECT_EQ(NowText(kNowDate), "2024-04-16");
  EXPECT_EQ(NowText(kNowStamp), "2024-04-16 09:05:07");
  EXPECT_EQ(NowText(20), "");
  now_ = {2024, 4, 17, 0, 0, 1};  // midnight passes
  EXPECT_EQ(NowText(kNowDate), "2024-04-16");
  RefreshNow();
  EXPECT_EQ(NowText(kNowDate), "2024-04-17");
  EXPECT_EQ(NowText(kNowStamp), "2024-04-17 00:00:01");
}

TEST_F(DateTextTest, AddDays) {
  struct Case {
    const char* text;
    int days;
    const char* want;
  } cases[] = {
      {"2024-01-31", 30, "2024-03-01"},   // February 2024 has 29 days
      {"2023-01-31", 30, "2023-03-02"},   // February 2023 has 28
      {"2023-12-20", 15, "2024-01-04"},   // over the new year
      {"2100-02-28", 1, "2100-02-29"},    // every fourth year is a leap year
      {"2024-12-31", 365, "2025-12-31"},  //
      {"2024-02-30", 1, "2024-03-01"},    // the day is not checked
      {"2024-04-16", 0, "2024-04-16"},    //
      {"2024-04-16", -5, "2024-04-16"},   // nothing for n <= 0
      {"2024-4-16", 0, "2024-04-06"},     // read by position
      {"due 1999-06-30 x", 1, "1999-07-01"},
      // "197" is tried before "202": the first prefix found wins, not the
      // leftmost position.
      {"2024-01-01 1975-05-05", 0, "1975-05-05"},
      {"16/4", 2, "2024-04-18"},        // no year: today
      {"", 0, "2024-04-16"},            //
      {"2024-13-01", 1, "2024-13-01"},  // no month 13: unchanged
      {"2024-00-10", 1, "2024-00-10"},  //
      {"2024-xx-10", 1, "2024-xx-10"},  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddDays(c.text, c.days), c.want) << c.text << " + " << c.days;
  }
}

TEST(IsCalendarDateTest, RealDatesOfTheYears1900To2099) {
  const struct {
    const char* text;
    bool real;
  } cases[] = {
      {"2026-02-28", true},  {"2026-02-29", false}, {"2024-02-29", true},   {"2000-02-29", true},
      {"1900-02-29", false}, {"1900-01-01", true},  {"2099-12-31", true},   {"1899-12-31", false},
      {"2100-01-01", false}, {"2026-04-31", false}, {"2026-13-01", false},  {"2026-00-10", false},
      {"2026-01-00", false}, {"2026-2-3", false},   {"2026-02-03x", false}, {"2026/02/03", false},
      {"", false},           {"abcd-ef-gh", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCalendarDate(c.text), c.real) << c.text;
}

TEST_F(DateTextTest, PadAndFill) {
  EXPECT_EQ(PadRight("ab", '.', 5), "ab...");
  EXPECT_EQ(PadRight("abcdef", '.', 3), "abcdef");
  EXPECT_EQ(PadRight("", ' ', 0), "");
  EXPECT_EQ(FillText('-', 3), "---");
  EXPECT_EQ(FillText('-', 0), "");
  EXPECT_EQ(FillText('-', -2), "");
}

TEST(NumberFormatTest, IntegerFormats) {
  struct Case {
    int64_t v;
    int width;
    const char* zero_pad;
    const char* right;
  } cases[] = {
      {7, 2, "07", " 7"},
      {-5, 3, "-05", "- 5"},
      {123, 2, "123", "123"},
      {-123, 3, "-123", "-123"},
      {0, 0, "0", "0"},
      {5, 3, "005", "  5"},
      {-7, 0, "-7", "-7"},
      {2147483647, 4, "2147483647", "2147483647"},
      {-2147483648LL, 12, "-02147483648", "- 2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZeroPadInt(c.v, c.width), c.zero_pad) << c.v << "/" << c.width;
    EXPECT_EQ(RightInt(c.v, c.width), c.right) << c.v << "/" << c.width;
  }
}

TEST(NumberFormatTest, RealFormats) {
  struct Case {
    double v;
    int width;
    const char* want;
  };
  const Case zero_pad_real[] = {
      {1249.5, 0, "1250"}, {1249.49, 0, "1249"}, {-2.5, 0, "-3"},
      {0.5, 3, "001"},     {-0.4, 3, "-00"},     {12345.0, 2, "12345"},
  };
  for (const Case& c : zero_pad_real) {
    EXPECT_EQ(ZeroPadReal(c.v, c.width), c.want) << c.v << "/" << c.width;
  }
  const Case amount[] = {
      {-12.5, 9, "-   12.50"},
      {1250.0, 0, "1250.00"},
      {-12.5, 0, "-12.50"},
      {0.125, 0, "0.13"},      // an exact half rounds away from zero
      {-0.125, 0, "-0.13"},    //
      {1.005, 0, "1.00"},      // stored just below 1.005
      {9.995, 7, "   9.99"},   // so is 9.995
      {99.999, 7, " 100.00"},  // the carry grows the number
      {0.0, 4, "0.00"},        //
      {1234567.891, 3, "1234567.89"},
  };
  for (const Case& c : amount) {
    EXPECT_EQ(FormatAmount(c.v, c.width), c.want) << c.v << "/" << c.width;
  }
}

// The amount as it was first written: the value's full decimal expansion
// printed by the C library, cut after `decimals` places and rounded up when
// the next digit is 5 or more. Slow, but plainly exact: the reference for the
// integer formatting.
std::string ExpansionAmount(double v, int decimals, int width) {
  std::vector<char> buf(1500);
  std::snprintf(buf.data(), buf.size(), "%.1074f", std::fabs(v));
  std::string exact(buf.data());
  size_t point = exact.find('.');
  std::string kept = exact.substr(0, point) + exact.substr(point + 1, size_t(decimals));
  if (exact[point + 1 + size_t(decimals)] >= '5') {
    int i = int(kept.size()) - 1;
    while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[size_t(i)];
    }
  }
  if (decimals > 0) kept.insert(kept.size() - size_t(decimals), 1, '.');
  std::string pad;
  int k = width - int(kept.size());
  if (k > 0) {
    pad.assign(size_t(k), decimals > 0 ? ' ' : '0');
    if (v < 0) pad[0] = '-';
  } else if (v < 0) {
    pad = "-";
  }
  return pad + kept;
}

void ExpectAsExpansion(double v) {
  ASSERT_EQ(FormatAmount(v, 9), ExpansionAmount(v, 2, 9)) << std::hexfloat << v;
  ASSERT_EQ(ZeroPadReal(v, 3), ExpansionAmount(v, 0, 3)) << std::hexfloat << v;
}

TEST(NumberFormatTest, RealFormatsAtTheEdges) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double cases[] = {
      0.0,
      -0.0,
      0.005,
      0.015,
      0.025,
      0.045,
      0.125,
      0.375,
      0.625,
      0.875,
      2.5,
      3.5,
      -2.5,
      0.49999999999999994,
      0.5,
      1.0 / 3,
      2.0 / 3,
      0.995,
      0.9950000000000001,
      99.995,
      4503599627370495.5,
      4503599627370496.0,
      9007199254740991.0,
      9223372036854775808.0,
      1.8446744073709552e19,
      1.7e38,
      -1.7e38,
      std::ldexp(1.0, 127),
      std::ldexp(1.0, -128),
      std::ldexp(1.0, -7),
      std::ldexp(1.0, -8),
      std::ldexp(3.0, -9),
      1e-300,
      tiny,
      -tiny,
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),
      0.0050000000000000001,
      1234567.891,
      1e15 + 0.5,
      std::nextafter(0.005, 0.0),
      std::nextafter(0.005, 1.0),
      std::nextafter(0.5, 0.0),
  };
  for (double v : cases) ExpectAsExpansion(v);
  EXPECT_EQ(FormatAmount(std::numeric_limits<double>::max(), 0).size(), 309u + 3u);
}

// Random values of three kinds: six-byte reals (40 significant bits, binary
// exponents -128..126, as every stored amount is), whole öre and half öre
// over the amounts' range, and any bit pattern of a finite double.
TEST(NumberFormatTest, RealFormatsMatchTheFullExpansion) {
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 40000; ++i) {
    double v = 0;
    switch (i % 4) {
      case 0: {
        uint64_t fraction = rng() & ((uint64_t(1) << 39) - 1);
        int exp = int(rng() % 255) - 128;
        v = std::ldexp(double((uint64_t(1) << 39) | fraction), exp - 39);
        break;
      }
      case 1: {
        // Amounts up to 10^10 kronor in whole öre, as a computation leaves them.
        int64_t ore = int64_t(rng() % 1000000000000ULL);
        v = double(ore) / 100;
        break;
      }
      case 2: {
        // Half öre, the boundary of the rounding, and half kronor.
        int64_t halves = int64_t(rng() % 20000000);
        v = (i & 8) ? (double(halves) + 0.5) / 100 : double(halves) + 0.5;
        break;
      }
      default: {
        uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        break;
      }
    }
    if (i & 1) v = -v;
    ExpectAsExpansion(v);
  }
}

TEST(CaseTest, UpperCaseOfEveryByte) {
  // Every byte that changes, and what it becomes (Windows-1252 written as UTF-8).
  std::string from = Utf8ToCp1252("abcdefghijklmnopqrstuvwxyzàáâäåæçèéêëìíîïñòóôöùúûüÿ");
  std::string want = Utf8ToCp1252("ABCDEFGHIJKLMNOPQRSTUVWXYZAAAÄÅÆÇEÉEEIIIIÑOOOÖUUUÜY");
  ASSERT_EQ(from.size(), want.size());
  EXPECT_EQ(UpCaseText(from), want);
  EXPECT_EQ(UpCaseText(Utf8ToCp1252("Åsa öberg")), Utf8ToCp1252("ÅSA ÖBERG"));
  for (int b = 0; b < 256; ++b) {
    char c = char(b);
    bool listed = from.find(c) != std::string::npos;
    if (!listed) {
      EXPECT_EQ(UpCaseSe(c), c) << "byte " << b;  // ã ð õ ø ý þ š œ ...
    }
  }
}

TEST(CaseTest, LowerCaseOfEveryByte) {
  std::string from = Utf8ToCp1252("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÅÆÇÉÑÖÜ");
  std::string want = Utf8ToCp1252("abcdefghijklmnopqrstuvwxyzäåæçéñöü");
  EXPECT_EQ(LowCaseText(from), want);
  for (int b = 0; b < 256; ++b) {
    char c = char(b);
    if (from.find(c) == std::string::npos) {
      EXPECT_EQ(LowCaseSe(c), c) << "byte " << b;
    }
  }
  EXPECT_EQ(LowCaseText(Utf8ToCp1252("ÀÈØ")), Utf8ToCp1252("ÀÈØ"));
}

}  // namespace
}  // namespace kv::common
