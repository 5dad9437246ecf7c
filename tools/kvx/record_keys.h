// The keys of the program's own files, for kvx check: for a fileblock that
// the program names (the customer and invoice files, core/data/record_keys.h;
// the giro files giroP and giroB, the label file Etikett), the key each
// record in use has in its index, as the program computes it when it stores
// the record. The information file has no index.
#pragma once

#include <string>

#include "core/engine/integrity.h"

namespace kv::kvx {

// The key function of the fileblock whose name (without folder or extension)
// is `base`, in any letter case; an empty function for a file of unknown
// keys.
engine::RecordKeyFn RecordKeysOf(const std::string& base);

}  // namespace kv::kvx
