// The six-byte real in which every amount of the records is stored: an 8-bit
// exponent and a 39-bit fraction, 40 significant bits in all.
//
//   OFFSET SIZE DESCRIPTION
//        0    1 biased exponent e; e = 0 means the value 0, whatever follows
//        1    4 fraction bits 0..31, least significant byte first
//        5    1 bits 0..6: fraction bits 32..38; bit 7: sign (1 = negative)
//
//   value = (-1)^sign * (1 + f / 2^39) * 2^(e - 129)
//
// Reading is exact: every six-byte value is a double. Writing rounds to 40
// significant bits, halves away from zero; magnitudes below 2^-128 become
// zero, and magnitudes of 2^127 and above (about 1.7e38), infinities and NaNs
// raise `FloatOverflowError` and leave the destination as it was.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace kv::data {

using Real6 = std::array<uint8_t, 6>;

// The floating-point overflow of a value too large for six bytes.
class FloatOverflowError : public std::overflow_error {
 public:
  FloatOverflowError() : std::overflow_error("Flyttalsspill") {}
};

double Real6ToDouble(const uint8_t* bytes);
// Throws FloatOverflowError; `bytes` is then unchanged.
void DoubleToReal6(double value, uint8_t* bytes);

inline double Real6ToDouble(const Real6& r) {
  return Real6ToDouble(r.data());
}
inline Real6 ToReal6(double value) {
  Real6 r{};
  DoubleToReal6(value, r.data());
  return r;
}
// The value as it reads back after it has been stored.
inline double RoundToReal6(double value) {
  return Real6ToDouble(ToReal6(value));
}

}  // namespace kv::data
