/*
 * Checks typed-number reading against a shared table of inputs, then at its extremes: blank text
 * and overflow.
 */
#include "core/common/number_text.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/typed_numbers.h"

namespace kv::common {
namespace {

TEST(ReadTypedNumber, ReadsWhatAPersonTypes) {
  for (const test::TypedNumberCase& c : test::kTypedNumbers) {
    const TypedNumber n = ReadTypedNumber(NumberTextFromUtf8(c.typed));
    EXPECT_EQ(n.ok, c.number) << c.typed;
    if (!c.number) continue;
    // Rounding absorbs binary error: 0.29 * 100 gives 28.999999999999996, which still compares as
    // 29.
    EXPECT_EQ(std::llround(n.value * 100), c.hundredths) << c.typed;
    EXPECT_EQ(n.whole, c.whole) << c.typed;
  }
}

TEST(ReadTypedNumber, EmptyIsZeroAndTheHugeIsInfinite) {
  // The lone byte 0xA0, a Latin-1 no-break space, skips the UTF-8 conversion used above.
  for (const char* blank : {"", "   ", "\xa0"}) {
    const TypedNumber n = ReadTypedNumber(blank);
    EXPECT_TRUE(n.ok && n.whole && n.value == 0.0) << blank;
  }
  // 400 digits exceed the largest double, about 1.8e308.
  const TypedNumber huge = ReadTypedNumber(std::string(400, '9'));
  EXPECT_TRUE(huge.ok && std::isinf(huge.value));
}

}  // namespace
}  // namespace kv::common
