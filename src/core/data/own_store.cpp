/*
 * Turns an entry (a kind, an owner and tagged texts) into a fixed-size record and back, and keeps
 * the records in one engine file with a single key index. Open opens a file only when it exists;
 * the first Put that has fields makes it, and until then Get, Delete and Walk treat the store as
 * empty. A read goes from key to record number to record to Decode; a write goes through Encode
 * and an index lookup to a change inside an OperationBatch. Get, Put, Delete and Walk first clear
 * the engine's shared status, then leave their outcome there.
 */
#include "core/data/own_store.h"

#include <algorithm>
#include <cstring>

#include "core/common/date_text.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/record_add.h"
#include "core/data/register_ops.h"
#include "core/engine/btree.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

// Offsets in the stored record: the 24 key bytes from 5 end at 29, and the 480 field bytes from 32
// end at 512. Moving one makes existing files unreadable.
constexpr size_t kKeyLenAt = 4;
constexpr size_t kKeyAt = 5;
constexpr size_t kVersionAt = 29;
constexpr size_t kFieldsLenAt = 30;
constexpr size_t kFieldsAt = 32;
constexpr uint8_t kLayoutVersion = 1;
// The store's name while it is being made.
constexpr const char* kOwnStoreMakingSuffix = "ny";

// Contact and credit-link tags.
constexpr uint8_t kTagEpost = 1, kTagTelefon = 2, kTagOrgnr = 3, kTagPeppol = 4;
constexpr uint8_t kTagCredited = 1, kTagWhole = 2;

// The record of `key` in `fb` into `rec` (0 when there is none); false with
// the status set when the index could not be read.
bool FindOwn(engine::FileBlock* fb, const std::string& key, int32_t& rec) {
  rec = 0;
  FindKey(fb, kKeyIndex, rec, key);
  if (engine::IsamSucceeded()) return true;
  rec = 0;
  // Only a missing key means "no entry". Any other error stays set, so that Put does not take an
  // unreadable index for an absent key and add a second record.
  if (engine::IsamError() != engine::err::kFindKeyNotFound) return false;
  engine::IsamClearStatus();
  return true;
}

}  // namespace

std::string OwnStoreFileName(int company) {
  return kOwnStoreBaseName + common::ZeroPadInt(company, 2);
}

std::string OwnEntry::Field(uint8_t tag) const {
  for (const auto& [t, text] : fields) {
    if (t == tag) return text;
  }
  return {};
}

// A present tag is replaced where it stands, so the order of the fields is kept. The length is not
// checked here; Encode refuses a text over 255 bytes.
void OwnEntry::SetField(uint8_t tag, std::string_view text) {
  auto it =
      std::find_if(fields.begin(), fields.end(), [tag](const auto& f) { return f.first == tag; });
  if (text.empty()) {
    if (it != fields.end()) fields.erase(it);
  } else if (it != fields.end()) {
    it->second = std::string(text);
  } else {
    fields.emplace_back(tag, std::string(text));
  }
}

// Kind 'K' with owner "00000012" gives "K00000012". With the kind first, the entries of a kind lie
// together in the index, which Walk relies on.
std::string OwnEntry::Key() const {
  return std::string(1, kind) + owner;
}

bool OwnEntry::Encode(std::vector<uint8_t>& record) const {
  // The zeros also serve as the in-use status in bytes 0 to 3 and as the padding after the key and
  // the fields. After a false return the buffer may be half filled and must not be stored.
  record.assign(kOwnRecLength, 0);
  const std::string key = Key();
  if (kind == 0 || key.size() > size_t(kOwnKeyLength) || owner.empty()) return false;
  record[kKeyLenAt] = uint8_t(key.size());
  std::memcpy(&record[kKeyAt], key.data(), key.size());
  record[kVersionAt] = kLayoutVersion;
  size_t at = kFieldsAt;
  for (const auto& [tag, text] : fields) {
    // Each field costs two bytes beyond its text: texts of 255 and 221 bytes take 257 + 223 = 480
    // and just fit; one byte more is refused.
    if (tag == 0 || text.size() > 255 || at + 2 + text.size() > kFieldsAt + kOwnFieldsCapacity) {
      return false;
    }
    record[at++] = tag;
    record[at++] = uint8_t(text.size());
    std::memcpy(&record[at], text.data(), text.size());
    at += text.size();
  }
  platform::StoreLe16(&record[kFieldsLenAt], uint16_t(at - kFieldsAt));
  return true;
}

bool OwnEntry::Decode(const uint8_t* record, size_t size) {
  fields.clear();
  if (size < size_t(kOwnRecLength)) return false;
  const size_t n = record[kKeyLenAt];
  const size_t m = platform::LoadLe16(&record[kFieldsLenAt]);
  // The lengths come from disk and are checked before they are used to read. A key needs at least
  // two characters, the kind and one of the owner.
  if (n < 2 || n > size_t(kOwnKeyLength) || record[kVersionAt] != kLayoutVersion ||
      m > size_t(kOwnFieldsCapacity)) {
    return false;
  }
  kind = char(record[kKeyAt]);
  owner.assign(reinterpret_cast<const char*>(record) + kKeyAt + 1, n - 1);
  size_t at = kFieldsAt;
  const size_t end = kFieldsAt + m;
  while (at < end) {
    if (end - at < 2) return false;
    const uint8_t tag = record[at];
    const size_t len = record[at + 1];
    // The check above guarantees two bytes left, so this subtraction cannot wrap. With 6 bytes
    // left, a text of 4 passes and one of 5 fails.
    if (tag == 0 || end - at - 2 < len) return false;
    fields.emplace_back(tag, std::string(reinterpret_cast<const char*>(record) + at + 2, len));
    at += 2 + len;
  }
  return true;
}

bool OwnStore::Open(std::string_view data_dir, int company) {
  Close();
  // The path is kept even when there is no file yet, because Create needs it later.
  name_ = platform::PathIn(data_dir, OwnStoreFileName(company));
  engine::IsamClearStatus();
  if (!platform::CurrentEnv()->FileExists(engine::NamesOf(name_).data)) return true;
  fb_ = OpenRegisterFile(name_, kOwnRecLength, kOwnKeyLength);
  return fb_ != nullptr;
}

void OwnStore::Close() {
  if (fb_) CloseFileBlock(fb_);
  fb_ = nullptr;
}

bool OwnStore::Create() {
  if (fb_) return true;
  if (name_.empty()) {
    engine::IsamSetError(engine::err::kNotOpen);
    return false;
  }
  platform::Env* env = platform::CurrentEnv();
  const engine::FileBlockNames names = engine::NamesOf(name_);
  if (!env->FileExists(names.data)) {
    // Made under a name of its own and renamed into place, the data file
    // last: a kill leaves no store, or a whole empty one.
    const std::string making = name_ + kOwnStoreMakingSuffix;
    const engine::FileBlockNames made = engine::NamesOf(making);
    engine::KeySpecTable keys{};
    keys[0] = {uint8_t(kOwnKeyLength), 0};
    CreateFileBlock(making, kOwnRecLength, 1, keys);
    // Opened once, so that its journal is there before it has its name.
    engine::FileBlock* fb = nullptr;
    if (engine::IsamSucceeded()) OpenFileBlock(fb, making);
    if (!engine::IsamSucceeded()) return false;
    CloseFileBlock(fb);
    if (!engine::IsamSucceeded()) return false;
    // The first failure stops the chain, so the data file, whose presence Open tests, never gets
    // its name before the journal and the index have theirs.
    uint32_t code = env->ReplaceFile(made.journal, names.journal);
    if (!code) code = env->ReplaceFile(made.index, names.index);
    if (!code) code = env->ReplaceFile(made.data, names.data);
    if (code) {
      engine::IsamSetError(engine::err::kSystemCall);
      engine::IsamSetDosError(code);
      return false;
    }
  }
  fb_ = OpenRegisterFile(name_, kOwnRecLength, kOwnKeyLength);
  return fb_ != nullptr;
}

bool OwnStore::Get(char kind, std::string_view owner, OwnEntry& entry) {
  engine::IsamClearStatus();
  if (!fb_) return false;
  // The key is copied before Decode overwrites the entry, since `owner` may be a view of
  // `entry.owner`, as in PutCustomerContact.
  const std::string key = std::string(1, kind) + std::string(owner);
  int32_t rec = 0;
  if (!FindOwn(fb_, key, rec) || rec == 0) return false;
  if (!RecordInFile(fb_, rec)) return false;
  std::vector<uint8_t> buf(kOwnRecLength);
  GetRec(fb_, rec, buf.data());
  if (!engine::IsamSucceeded()) return false;
  // A freed record, an unsound one, or one whose own key differs from the index's reads as absent,
  // with the status clear.
  return platform::LoadLe32(buf.data()) == 0 && entry.Decode(buf.data(), buf.size()) &&
         entry.Key() == key;
}

bool OwnStore::Put(const OwnEntry& entry) {
  engine::IsamClearStatus();
  if (entry.fields.empty()) return Delete(entry.kind, entry.owner);
  std::vector<uint8_t> buf;
  // Encoded before Create, so that an entry that does not fit never causes a store to be made.
  if (!entry.Encode(buf)) {
    engine::IsamSetError(engine::err::kRecordLength);
    return false;
  }
  if (!Create()) return false;
  const std::string key = entry.Key();
  int32_t rec = 0;
  if (!FindOwn(fb_, key, rec)) return false;
  OperationBatch op(DirectoryOf(fb_));
  if (rec != 0 && RecordInFile(fb_, rec)) {
    // When the log cannot be written, PutRec is skipped and the error keeps Commit from running;
    // the batch's destructor then undoes the scope.
    if (LogRecordChange(fb_, rec)) PutRec(fb_, rec, buf.data());
  } else {
    int32_t added = 0;
    if (!AddRecordWithKeys(fb_, added, buf.data(), {{kKeyIndex, key}})) return false;
  }
  return engine::IsamSucceeded() && op.Commit();
}

bool OwnStore::Delete(char kind, std::string_view owner) {
  engine::IsamClearStatus();
  if (!fb_) return true;
  const std::string key = std::string(1, kind) + std::string(owner);
  int32_t rec = 0;
  if (!FindOwn(fb_, key, rec)) return false;
  if (rec == 0) return true;
  OperationBatch op(DirectoryOf(fb_));
  if (LogKeyDelete(fb_, kKeyIndex, rec, key)) DeleteKey(fb_, kKeyIndex, rec, key);
  // A key that points outside the file is still removed; only the record step is skipped.
  if (engine::IsamSucceeded() && RecordInFile(fb_, rec) && LogRecordChange(fb_, rec)) {
    DeleteRec(fb_, rec);
  }
  return engine::IsamSucceeded() && op.Commit();
}

bool OwnStore::Walk(char kind, const std::function<bool(const OwnEntry&)>& fn) {
  engine::IsamClearStatus();
  if (!fb_) return true;
  // The bare kind letter sorts before every longer key of that kind, so the search lands on the
  // first of them.
  IsamKeyStr key(std::string(1, kind));
  int32_t rec = 0;
  SearchKey(fb_, kKeyIndex, rec, key);
  std::vector<uint8_t> buf(kOwnRecLength);
  while (engine::IsamSucceeded()) {
    const std::string k = key.str();
    if (k.empty() || k[0] != kind) break;
    OwnEntry entry;
    if (RecordInFile(fb_, rec)) {
      GetRec(fb_, rec, buf.data());
      if (!engine::IsamSucceeded()) return false;
      if (platform::LoadLe32(buf.data()) == 0 && entry.Decode(buf.data(), buf.size()) &&
          entry.Key() == k && !fn(entry)) {
        break;
      }
    }
    NextKey(fb_, kKeyIndex, rec, key);
  }
  const int err = engine::IsamError();
  // Running out of keys is the normal end of a walk, so these two errors are cleared; others make
  // it fail.
  if (err == engine::err::kNextKeyNone || err == engine::err::kSearchKeyNotFound) {
    engine::IsamClearStatus();
  }
  return engine::IsamSucceeded();
}

std::string OwnStoreRecordKey(const uint8_t* record, size_t size) {
  if (size < kKeyAt + kOwnKeyLength) return {};
  // A damaged length byte of 200 is cut to 24, which keeps the read inside the key area.
  const size_t n = std::min<size_t>(record[kKeyLenAt], kOwnKeyLength);
  return std::string(reinterpret_cast<const char*>(record) + kKeyAt, n);
}

std::string CustomerOwnerKey(int32_t kundrec) {
  // The padding makes text order follow number order: "00000009" comes before "00000010".
  return common::ZeroPadInt(kundrec, 8);
}

CustomerContact GetCustomerContact(OwnStore& store, int32_t kundrec) {
  CustomerContact c;
  OwnEntry e;
  if (kundrec > 0 && store.Get(char(OwnKind::kCustomerContact), CustomerOwnerKey(kundrec), e)) {
    c.epost = e.Field(kTagEpost);
    c.telefon = e.Field(kTagTelefon);
    c.orgnr = e.Field(kTagOrgnr);
    c.peppol = e.Field(kTagPeppol);
  }
  return c;
}

bool PutCustomerContact(OwnStore& store, int32_t kundrec, const CustomerContact& contact) {
  OwnEntry e;
  e.kind = char(OwnKind::kCustomerContact);
  e.owner = CustomerOwnerKey(kundrec);
  // Tags this version does not know stay as they were.
  (void)store.Get(e.kind, e.owner, e);
  e.SetField(kTagEpost, contact.epost);
  e.SetField(kTagTelefon, contact.telefon);
  e.SetField(kTagOrgnr, contact.orgnr);
  e.SetField(kTagPeppol, contact.peppol);
  return store.Put(e);
}

std::string InvoiceOwnerKey(int year, std::string_view fnr) {
  // Year 1 and number "1043" give "011043".
  return common::ZeroPadInt(year, 2) + std::string(fnr);
}

bool GetCreditLink(OwnStore& store, int year, std::string_view fnr, CreditLink& link) {
  OwnEntry e;
  if (!store.Get(char(OwnKind::kCreditLink), InvoiceOwnerKey(year, fnr), e)) return false;
  link.credited = e.Field(kTagCredited);
  link.whole = e.Field(kTagWhole) == "1";
  // An entry without the credited number does not count as a link, though `link` has been written
  // by then.
  return !link.credited.empty();
}

bool PutCreditLink(OwnStore& store, int year, std::string_view fnr, const CreditLink& link) {
  OwnEntry e;
  e.kind = char(OwnKind::kCreditLink);
  e.owner = InvoiceOwnerKey(year, fnr);
  e.SetField(kTagCredited, link.credited);
  // Written for false too, so the entry always has a field and Put never turns into a deletion
  // here.
  e.SetField(kTagWhole, link.whole ? "1" : "0");
  return store.Put(e);
}

}  // namespace kv::data
