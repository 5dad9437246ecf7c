// Little-endian loads and stores of the integer fields that every file
// format of the program uses (two's complement, least significant byte first).
#pragma once

#include <cstdint>

namespace kv::platform {

inline uint16_t LoadLe16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int16_t LoadLeI16(const uint8_t* p) {
  return int16_t(LoadLe16(p));
}
inline int32_t LoadLeI32(const uint8_t* p) {
  return int32_t(LoadLe32(p));
}

inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void StoreLeI16(uint8_t* p, int16_t v) {
  StoreLe16(p, uint16_t(v));
}
inline void StoreLeI32(uint8_t* p, int32_t v) {
  StoreLe32(p, uint32_t(v));
}

}  // namespace kv::platform
