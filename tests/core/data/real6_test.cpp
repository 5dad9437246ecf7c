#include "core/data/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kv::data {
namespace {

double FromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string Exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

constexpr uint64_t kOne = uint64_t(1023) << 52;  // the double 1.0

TEST(Real6Test, StoredBytesAndValuesReadBack) {
  struct Case {
    double value;
    Real6 bytes;
    const char* reads_back;
  } cases[] = {
      {25.0, {0x85, 0x00, 0x00, 0x00, 0x00, 0x48}, "25"},
      {-25.0, {0x85, 0x00, 0x00, 0x00, 0x00, 0xC8}, "-25"},
      {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, "0.10000000000002274"},
      {123.45, {0x87, 0x66, 0x66, 0x66, 0xE6, 0x76}, "123.44999999995343"},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
      {1250.0, {0x8B, 0x00, 0x00, 0x00, 0x40, 0x1C}, "1250"},
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0"},
      {-0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, "0"},  // b0 = 0: reads as +0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToReal6(c.value), c.bytes) << c.value;
    double back = Real6ToDouble(c.bytes);
    EXPECT_EQ(Exact(back), c.reads_back) << c.value;
    EXPECT_FALSE(std::signbit(back) && back == 0.0);
    if (c.value != 0.0) {
      EXPECT_EQ(ToReal6(back), c.bytes) << "storing what was read again";
    }
  }
}

TEST(Real6Test, ZeroExponentMeansZeroWhateverFollows) {
  EXPECT_EQ(Real6ToDouble(Real6{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0.0);
}

TEST(Real6Test, RoundsOnTheDiscardedThirteenBits) {
  // 1 + 2^-40 + ...: the low 13 bits of the double's fraction are discarded.
  EXPECT_EQ(ToReal6(FromBits(kOne | 0x1000)), (Real6{0x81, 0x01, 0, 0, 0, 0}));  // half: up
  EXPECT_EQ(ToReal6(FromBits(kOne | 0x0FFF)), (Real6{0x81, 0x00, 0, 0, 0, 0}));  // down
  EXPECT_EQ(ToReal6(FromBits(kOne | 0x3000)), (Real6{0x81, 0x02, 0, 0, 0, 0}));
  EXPECT_EQ(ToReal6(-FromBits(kOne | 0x1000)), (Real6{0x81, 0x01, 0, 0, 0, 0x80}));  // away from 0
}

TEST(Real6Test, RoundingCarriesIntoTheExponent) {
  // The largest double below 2.0 has a fraction of all ones: it stores as 2.0.
  double below_two = std::nextafter(2.0, 0.0);
  EXPECT_EQ(ToReal6(below_two), (Real6{130, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real6ToDouble(ToReal6(below_two)), 2.0);
}

TEST(Real6Test, TinyValuesBecomeZero) {
  EXPECT_EQ(ToReal6(std::ldexp(1.0, -128)), (Real6{1, 0, 0, 0, 0, 0}));  // the least
  EXPECT_EQ(Real6ToDouble(ToReal6(std::ldexp(1.0, -128))), std::ldexp(1.0, -128));
  EXPECT_EQ(ToReal6(std::ldexp(1.5, -129))[0], 0);  // e = 0
  EXPECT_EQ(ToReal6(std::ldexp(1.0, -130))[0], 0);  // e < 0
  EXPECT_EQ(Real6ToDouble(ToReal6(std::ldexp(1.99, -129))), 0.0);
  EXPECT_EQ(Real6ToDouble(ToReal6(std::numeric_limits<double>::denorm_min())), 0.0);
}

TEST(Real6Test, OverflowRaisesAndLeavesTheDestination) {
  double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);  // e = 255, f all ones
  EXPECT_EQ(Real6ToDouble(ToReal6(largest)), largest);
  EXPECT_EQ(Real6ToDouble(ToReal6(-largest)), -largest);

  const double too_large[] = {
      std::ldexp(1.0, 127),
      std::nextafter(std::ldexp(1.0, 127), 0.0),  // rounds up into e = 256
      -1e300,
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (double v : too_large) {
    Real6 dest = {1, 2, 3, 4, 5, 6};
    EXPECT_THROW(DoubleToReal6(v, dest.data()), FloatOverflowError) << v;
    EXPECT_EQ(dest, (Real6{1, 2, 3, 4, 5, 6}));
  }
}

}  // namespace
}  // namespace kv::data
