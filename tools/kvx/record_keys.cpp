#include "kvx/record_keys.h"

#include "core/data/record_keys.h"
#include "core/giro/giro_record.h"
#include "core/labels/label_record.h"

namespace kv::kvx {

engine::RecordKeyFn RecordKeysOf(const std::string& base) {
  if (engine::RecordKeyFn keys = data::CompanyRecordKeys(base)) return keys;
  if (data::NamedFileBlock(base, "giroP", 0) || data::NamedFileBlock(base, "giroB", 0)) {
    return data::KeyOfRecord<framework::giro::TGiroRec>(
        [](auto& r) { return framework::giro::GiroKey(r); });
  }
  if (data::NamedFileBlock(base, framework::kEtikettFileName, 0)) {
    return data::KeyOfRecord<framework::TEtikettRec>(
        [](auto& r) { return framework::EtikettKey(r.Etk()); });
  }
  return {};
}

}  // namespace kv::kvx
