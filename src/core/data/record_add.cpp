#include "core/data/record_add.h"

namespace kv::data {

EngineFailure EngineFailure::Latest() {
  return {engine::IsamError(), engine::IsamDosError()};
}

void EngineFailure::Restore() const {
  engine::IsamClearStatus();
  engine::IsamSetError(error != 0 ? error : engine::err::kSystemCall);
  if (system != 0) engine::IsamSetDosError(uint32_t(system));
}

bool AddKeysOrTakeBack(FileBlock* fb, int32_t& rec, std::initializer_list<RecordKey> keys) {
  for (auto key = keys.begin(); key != keys.end(); ++key) {
    if (LogKeyAdd(fb, key->index, rec, key->text)) AddKey(fb, key->index, rec, key->text);
    if (engine::IsamSucceeded()) continue;
    const EngineFailure first = EngineFailure::Latest();
    for (auto added = keys.begin(); added != key; ++added) {
      DeleteKey(fb, added->index, rec, added->text);
    }
    DeleteRec(fb, rec);
    rec = 0;
    first.Restore();
    return false;
  }
  return true;
}

}  // namespace kv::data
