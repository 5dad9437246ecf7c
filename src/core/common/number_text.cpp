#include "core/common/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/platform/codepage.h"

namespace kv::common {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\xa0';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

TypedNumber ReadTypedNumber(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  TypedNumber n;
  if (begin == end) {
    n.ok = true;
    n.whole = true;
    return n;
  }
  std::string clean;  // sign, digits and a point, for the conversion
  size_t i = begin;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  // The whole part: digit groups, the first of one to three digits when it
  // is followed by a blank and another group, each later one of three.
  size_t group = 0, groups = 0, int_digits = 0;
  for (; i < end; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      clean += c;
      ++group;
      ++int_digits;
      continue;
    }
    if (!IsBlank(c)) break;
    // A blank separates groups: the one before it must be a whole group.
    if (group == 0 || (groups == 0 ? group > 3 : group != 3)) return {};
    if (i + 1 >= end || !IsDigit(text[i + 1])) return {};
    ++groups;
    group = 0;
  }
  if (groups > 0 && group != 3) return {};
  bool fraction_nonzero = false;
  size_t frac_digits = 0;
  if (i < end && (text[i] == ',' || text[i] == '.')) {
    clean += '.';
    for (++i; i < end && IsDigit(text[i]); ++i) {
      clean += text[i];
      ++frac_digits;
      fraction_nonzero = fraction_nonzero || text[i] != '0';
    }
    // "12," is a number still waiting for its decimals; ",5" is one half.
    if (frac_digits == 0) return {};
  }
  if (i != end || int_digits + frac_digits == 0) return {};
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    v = clean[0] == '-' ? -HUGE_VAL : HUGE_VAL;  // beyond a double: too large to store
  } else if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) {
    return {};
  }
  n.ok = true;
  n.value = v;
  n.whole = !fraction_nonzero;
  return n;
}

std::string NumberTextFromUtf8(std::string_view utf8) {
  std::string text(utf8);
  for (const char* space : {"\xe2\x80\xaf", "\xe2\x80\x89"}) {
    for (size_t at = text.find(space); at != std::string::npos; at = text.find(space, at)) {
      text.replace(at, 3, "\xc2\xa0");
    }
  }
  return platform::Utf8ToCp1252(text);
}

std::string KronorText(int64_t ore) {
  const bool negative = ore < 0;
  const uint64_t v = negative ? uint64_t(0) - uint64_t(ore) : uint64_t(ore);
  const std::string kronor = std::to_string(v / 100);
  std::string grouped;
  for (size_t i = 0; i < kronor.size(); ++i) {
    if (i > 0 && (kronor.size() - i) % 3 == 0) grouped += ' ';
    grouped += kronor[i];
  }
  const unsigned cents = unsigned(v % 100);
  return (negative ? "-" : "") + grouped + "," + char('0' + cents / 10) + char('0' + cents % 10);
}

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

}  // namespace kv::common
