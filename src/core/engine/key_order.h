// The order of index entries. Keys are Windows-1252 text; two keys compare as
// their UTF-16 forms do, code unit by code unit as unsigned numbers (ordinal,
// case-sensitive), a key that is a prefix of the other sorting first. So "Ä"
// (U+00C4) < "Å" (U+00C5) < "Ö" (U+00D6), upper case sorts before lower case,
// and the byte 0x80 (U+20AC) sorts after every letter. In an index that allows
// duplicates, entries with equal keys are ordered by their DataRef.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kv::engine {

// The rank of every Windows-1252 byte among all 256 when they are sorted by
// their UTF-16 code units. Each byte is exactly one code unit and no two bytes
// share one, so comparing ranks byte by byte compares the UTF-16 forms.
extern const std::array<uint8_t, 256> kKeyRank;

// <0, 0 or >0 as key a sorts before, with or after key b.
inline int CompareKeys(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = uint8_t(a[i]);
    uint8_t y = uint8_t(b[i]);
    if (x != y) return int(kKeyRank[x]) - int(kKeyRank[y]);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The ranks of a key's first eight characters in one number, the first in the
// highest byte, zero where the key is shorter. When the order words of two
// keys differ, they sort as their order words do; when they are equal, the
// keys must be compared in full.
inline uint64_t KeyOrderWord(std::string_view key) {
  uint64_t w = 0;
  for (size_t i = 0; i < 8; ++i) w = (w << 8) | (i < key.size() ? kKeyRank[uint8_t(key[i])] : 0);
  return w;
}

// Compares two index entries (key and DataRef). In a unique index equal keys
// compare equal whatever their DataRef. Record numbers are positive, so an
// ordinary comparison gives the order of the sign of their difference, and it
// stays a total order even for the values a damaged page may hold.
inline int CompareEntries(std::string_view key_a, int32_t ref_a, std::string_view key_b,
                          int32_t ref_b, bool allow_duplicates) {
  int c = CompareKeys(key_a, key_b);
  if (c != 0 || !allow_duplicates) return c;
  return ref_a < ref_b ? -1 : (ref_a > ref_b ? 1 : 0);
}

}  // namespace kv::engine
