#include "core/engine/key_order.h"

#include "core/platform/codepage.h"

namespace kv::engine {

// Filled before main() runs; nothing compares keys during static start-up.
const std::array<uint8_t, 256> kKeyRank = [] {
  std::array<uint8_t, 256> rank{};
  for (int b = 0; b < 256; ++b) {
    char16_t unit = platform::Cp1252ToUnicode(uint8_t(b));
    int below = 0;
    for (int o = 0; o < 256; ++o) below += platform::Cp1252ToUnicode(uint8_t(o)) < unit;
    rank[size_t(b)] = uint8_t(below);
  }
  return rank;
}();

}  // namespace kv::engine
