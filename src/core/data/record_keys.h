// The keys of the company's own files as the program computes them when it
// stores a record: the customer files KundNN (key 1, the name) and the
// invoice files FaktYYNN (key 1, the invoice number) and the own stores
// EgnaNN (key 1, kind and owner), for the integrity
// check of the indexes against the records (kvx check, the restore's check
// of a backup). The information file has no index.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "core/engine/integrity.h"

namespace kv::data {

// `base` (a fileblock name without folder or extension) is `prefix`, in any
// letter case, followed by exactly `digits` digits.
bool NamedFileBlock(const std::string& base, const char* prefix, size_t digits);

// The key function of a record type: `key(rec)` on the record's bytes.
template <class Rec, class KeyFn>
engine::RecordKeyFn KeyOfRecord(KeyFn key) {
  return [key](int, const uint8_t* bytes, size_t size) {
    Rec rec;
    std::memset(rec.data(), 0, Rec::kSize);
    std::memcpy(rec.data(), bytes, std::min(size, Rec::kSize));
    return std::string(key(rec));
  };
}

// The key function of a customer or invoice file named `base`; an empty
// function for any other file.
engine::RecordKeyFn CompanyRecordKeys(const std::string& base);

// True for the customer and invoice files, whose indexes the program's own
// index rebuild builds anew.
bool RebuiltByTheProgram(const std::string& base);

}  // namespace kv::data
