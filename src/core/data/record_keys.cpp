#include "core/data/record_keys.h"

#include <strings.h>

#include "core/data/own_store.h"
#include "core/data/records.h"

namespace kv::data {

bool NamedFileBlock(const std::string& base, const char* prefix, size_t digits) {
  size_t n = std::strlen(prefix);
  if (base.size() != n + digits || strncasecmp(base.c_str(), prefix, n) != 0) return false;
  for (size_t i = n; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9') return false;
  }
  return true;
}

bool RebuiltByTheProgram(const std::string& base) {
  return NamedFileBlock(base, "Kund", 2) || NamedFileBlock(base, "Fakt", 4);
}

engine::RecordKeyFn CompanyRecordKeys(const std::string& base) {
  if (NamedFileBlock(base, "Kund", 2)) {
    return KeyOfRecord<KundRec>([](auto& r) { return r.Company(); });
  }
  if (NamedFileBlock(base, "Fakt", 4)) {
    return KeyOfRecord<FakturaRec>([](auto& r) { return r.fnr(); });
  }
  if (NamedFileBlock(base, kOwnStoreBaseName, 2)) {
    return [](int, const uint8_t* bytes, size_t size) { return OwnStoreRecordKey(bytes, size); };
  }
  return {};
}

}  // namespace kv::data
