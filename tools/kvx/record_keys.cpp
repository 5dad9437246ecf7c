#include "kvx/record_keys.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/data/records.h"
#include "core/giro/giro_record.h"
#include "core/labels/label_record.h"

namespace kv::kvx {
namespace {

// `base` is `prefix` followed by `digits` digits, the prefix in any case.
bool Named(const std::string& base, const char* prefix, size_t digits) {
  size_t n = std::strlen(prefix);
  if (base.size() != n + digits || strncasecmp(base.c_str(), prefix, n) != 0) return false;
  for (size_t i = n; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9') return false;
  }
  return true;
}

// The key of a record of type Rec, from its bytes.
template <class Rec, class KeyFn>
engine::RecordKeyFn KeyOf(KeyFn key) {
  return [key](int, const uint8_t* bytes, size_t size) {
    Rec rec;
    std::memset(rec.data(), 0, Rec::kSize);
    std::memcpy(rec.data(), bytes, std::min(size, Rec::kSize));
    return std::string(key(rec));
  };
}

}  // namespace

bool RebuiltByTheProgram(const std::string& base) {
  return Named(base, "Kund", 2) || Named(base, "Fakt", 4);
}

engine::RecordKeyFn RecordKeysOf(const std::string& base) {
  if (Named(base, "Kund", 2)) return KeyOf<data::KundRec>([](auto& r) { return r.Company(); });
  if (Named(base, "Fakt", 4)) return KeyOf<data::FakturaRec>([](auto& r) { return r.fnr(); });
  if (Named(base, "giroP", 0) || Named(base, "giroB", 0)) {
    return KeyOf<framework::giro::TGiroRec>([](auto& r) { return framework::giro::GiroKey(r); });
  }
  if (Named(base, framework::kEtikettFileName, 0)) {
    return KeyOf<framework::TEtikettRec>([](auto& r) { return framework::EtikettKey(r.Etk()); });
  }
  return {};
}

}  // namespace kv::kvx
