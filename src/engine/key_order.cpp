#include "engine/key_order.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace kv::engine {
namespace {

// Every Windows-1252 byte is one UTF-16 code unit, so comparing the code
// units of the bytes one by one is comparing the UTF-16 forms.
const std::array<uint16_t, 256>& CodeUnits() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = platform::Cp1252ToUnicode(uint8_t(b));
    return t;
  }();
  return table;
}

}  // namespace

int CompareKeys(std::string_view a, std::string_view b) {
  const auto& units = CodeUnits();
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = uint8_t(a[i]);
    uint8_t y = uint8_t(b[i]);
    if (x != y) return int(units[x]) - int(units[y]);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareEntries(std::string_view key_a, int32_t ref_a, std::string_view key_b, int32_t ref_b,
                   bool allow_duplicates) {
  int c = CompareKeys(key_a, key_b);
  if (c != 0 || !allow_duplicates) return c;
  // Record numbers are positive, so an ordinary comparison gives the same
  // order as the sign of their difference, and stays a total order even for
  // the values a damaged page may hold.
  return ref_a < ref_b ? -1 : (ref_a > ref_b ? 1 : 0);
}

}  // namespace kv::engine
