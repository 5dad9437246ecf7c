// Adding a record with its keys as one step. The engine never touches keys
// on record operations, so every store of the program adds a new record and
// then its keys itself; a key that cannot be added (a full disk, a write
// refused) would leave a record that no index reaches, which no register
// lists and no delete frees. AddRecordWithKeys therefore takes back what it
// added when a key fails: the keys already added, then the record. The
// caller reads the outcome in the engine status as after any engine call,
// and there finds the FIRST failure (its error number and the system's error
// code), which the taking back never clears.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/engine/status.h"

namespace kv::data {

// An engine failure kept across calls that clear the status.
struct EngineFailure {
  int error = 0;
  int system = 0;  // the system's error code, 0 for none

  // The failure the engine status holds now.
  static EngineFailure Latest();
  // Puts the failure back into the engine status (a failure without a
  // number as kSystemCall).
  void Restore() const;
};

// A key of a record: its index (1..KeyCount) and its text as stored.
struct RecordKey {
  int index;
  std::string_view text;
};

// After `record` was added to `fb` as record `rec`: adds its keys in order;
// when one fails, deletes the keys already added and the record, sets `rec`
// to 0 and leaves the key's failure in the engine status. True when every
// key was added. (The second half of AddRecordWithKeys.)
[[nodiscard]] bool AddKeysOrTakeBack(FileBlock* fb, int32_t& rec,
                                     std::initializer_list<RecordKey> keys);

// Adds `record` (a record of the program's types, or a raw buffer of the
// file's record length) as a new record of `fb`, its number in `rec`, and
// then its keys; when a key fails, the record is taken back (see above).
// True when the record and all its keys are stored; otherwise nothing of it
// is, and the engine status holds the first failure. Inside an operation
// (operation_log.h) the record and each key are described in its log first.
template <typename Record>
[[nodiscard]] bool AddRecordWithKeys(FileBlock* fb, int32_t& rec, const Record& record,
                                     std::initializer_list<RecordKey> keys) {
  rec = 0;
  if (!LogRecordAdd(fb)) return false;
  AddRec(fb, rec, record);
  if (!engine::IsamSucceeded()) return false;
  return AddKeysOrTakeBack(fb, rec, keys);
}

}  // namespace kv::data
