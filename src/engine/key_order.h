// The order of index entries. Keys are Windows-1252 text; two keys compare as
// their UTF-16 forms do, code unit by code unit as unsigned numbers (ordinal,
// case-sensitive), a key that is a prefix of the other sorting first. So "Ä"
// (U+00C4) < "Å" (U+00C5) < "Ö" (U+00D6), upper case sorts before lower case,
// and the byte 0x80 (U+20AC) sorts after every letter. In an index that allows
// duplicates, entries with equal keys are ordered by their DataRef.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv::engine {

// <0, 0 or >0 as key a sorts before, with or after key b.
int CompareKeys(std::string_view a, std::string_view b);

// Compares two index entries (key and DataRef). In a unique index equal keys
// compare equal whatever their DataRef.
int CompareEntries(std::string_view key_a, int32_t ref_a, std::string_view key_b, int32_t ref_b,
                   bool allow_duplicates);

}  // namespace kv::engine
