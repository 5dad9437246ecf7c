#include "core/data/real6.h"

#include <cstring>

namespace kv::data {

double Real6ToDouble(const uint8_t* b) {
  if (b[0] == 0) return 0.0;
  uint64_t f = uint64_t(b[1]) | (uint64_t(b[2]) << 8) | (uint64_t(b[3]) << 16) |
               (uint64_t(b[4]) << 24) | (uint64_t(b[5] & 0x7F) << 32);
  uint64_t sign = uint64_t(b[5] >> 7);
  uint64_t exponent = uint64_t(b[0]) + 894;  // b0 - 129 + 1023
  uint64_t bits = (sign << 63) | (exponent << 52) | (f << 13);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void DoubleToReal6(double value, uint8_t* b) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint64_t sign = bits >> 63;
  int64_t e = int64_t((bits >> 52) & 0x7FF) - 894;
  uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  uint64_t f = fraction >> 13;
  uint64_t r = fraction & 0x1FFF;
  if (r > 0x0FFF) {
    ++f;
    if (f == (uint64_t(1) << 39)) {
      f = 0;
      ++e;
    }
  }
  if (e > 255) throw FloatOverflowError();
  b[0] = e < 0 ? 0 : uint8_t(e);
  b[1] = uint8_t(f);
  b[2] = uint8_t(f >> 8);
  b[3] = uint8_t(f >> 16);
  b[4] = uint8_t(f >> 24);
  b[5] = uint8_t(((f >> 32) & 0x7F) | (sign << 7));
}

}  // namespace kv::data
