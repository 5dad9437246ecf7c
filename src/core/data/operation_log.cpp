#include "core/data/operation_log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/common/date_text.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/record_add.h"
#include "core/engine/engine.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'O', 'L'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 8;
constexpr size_t kStepFixedSize = 22;
constexpr size_t kMaxNameLength = 255;

enum class Kind : uint8_t { kWasFree = 1, kHeld = 2, kKeyAbsent = 3, kKeyThere = 4 };

struct Step {
  Kind kind = Kind::kWasFree;
  int index = 0;
  int32_t rec = 0;
  std::string file;   // the fileblock's name in the data directory
  std::string bytes;  // the record's bytes, or the key text
};

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> EncodeHeader() {
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::memcpy(out.data(), kMagic, 4);
  platform::StoreLe16(out.data() + 4, kVersion);
  return out;
}

std::vector<uint8_t> EncodeStep(const Step& s, uint32_t seq) {
  const size_t n = s.file.size(), m = s.bytes.size();
  std::vector<uint8_t> out(kStepFixedSize + n + m, 0);
  uint8_t* p = out.data();
  platform::StoreLe32(p, uint32_t(out.size()));
  platform::StoreLe32(p + 4, seq);
  p[8] = uint8_t(s.kind);
  p[9] = uint8_t(n);
  platform::StoreLe16(p + 10, uint16_t(s.index));
  platform::StoreLeI32(p + 12, s.rec);
  std::memcpy(p + 16, s.file.data(), n);
  platform::StoreLe16(p + 16 + n, uint16_t(m));
  std::memcpy(p + 18 + n, s.bytes.data(), m);
  platform::StoreLe32(p + 18 + n + m, Crc32(p, 18 + n + m));
  return out;
}

// The whole steps of a log's bytes, in the order written: the reading stops
// at the first step that is cut off, fails its checksum or does not follow
// its predecessor's sequence number.
std::vector<Step> DecodeSteps(const std::vector<uint8_t>& log) {
  std::vector<Step> steps;
  if (log.size() < kHeaderSize || std::memcmp(log.data(), kMagic, 4) != 0 ||
      platform::LoadLe16(log.data() + 4) != kVersion) {
    return steps;
  }
  size_t at = kHeaderSize;
  uint32_t last_seq = 0;
  while (log.size() - at >= kStepFixedSize) {
    const uint8_t* p = log.data() + at;
    const size_t len = platform::LoadLe32(p);
    if (len < kStepFixedSize || len > log.size() - at) break;
    const size_t n = p[9];
    if (kStepFixedSize + n > len) break;
    const size_t m = platform::LoadLe16(p + 16 + n);
    if (kStepFixedSize + n + m != len) break;
    if (platform::LoadLe32(p + 18 + n + m) != Crc32(p, 18 + n + m)) break;
    const uint32_t seq = platform::LoadLe32(p + 4);
    if (seq <= last_seq) break;
    const uint8_t kind = p[8];
    if (kind < uint8_t(Kind::kWasFree) || kind > uint8_t(Kind::kKeyThere)) break;
    Step s;
    s.kind = Kind(kind);
    s.index = platform::LoadLe16(p + 10);
    s.rec = platform::LoadLeI32(p + 12);
    s.file.assign(reinterpret_cast<const char*>(p + 16), n);
    s.bytes.assign(reinterpret_cast<const char*>(p + 18 + n), m);
    steps.push_back(std::move(s));
    last_seq = seq;
    at += len;
  }
  return steps;
}

bool FailWith(uint32_t code) {
  engine::IsamSetError(engine::err::kSystemCall);
  engine::IsamSetDosError(code != 0 ? code : platform::winerr::kWriteFault);
  return false;
}

std::string LogPath(const std::string& dir) {
  return platform::PathIn(dir, kOperationLogName);
}

// The name under which a log step names fileblock `fb`: its data file's
// name without folder and extension.
std::string NameOf(const engine::FileBlock* fb) {
  std::string name = fb->data.name;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.substr(0, kMaxNameLength);
}

// The fileblocks that undoing needs: those open already are used as they
// are; the others are opened for the while and closed at the end.
class FileSet {
 public:
  explicit FileSet(std::string dir) : dir_(std::move(dir)) {}
  ~FileSet() {
    for (engine::FileBlock*& fb : own_) CloseFileBlock(fb);
    engine::IsamClearStatus();
  }
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // The open fileblock of `name`; nullptr with the status set when it
  // cannot be opened.
  engine::FileBlock* Get(const std::string& name) {
    const std::string data = common::UpCaseText(engine::NamesOf(platform::PathIn(dir_, name)).data);
    for (engine::FileBlock* fb : engine::OpenFileBlocks()) {
      if (!fb->read_only && common::UpCaseText(fb->data.name) == data) return fb;
    }
    engine::FileBlock* fb = nullptr;
    OpenFileBlock(fb, platform::PathIn(dir_, name));
    if (!engine::IsamSucceeded()) return nullptr;
    own_.push_back(fb);
    return fb;
  }

 private:
  std::string dir_;
  std::vector<engine::FileBlock*> own_;
};

// Record `rec` of `fb` into `buf` when it lies in the file; false with the
// status set when it cannot be read, `in_file` false when it lies outside.
bool ReadRaw(engine::FileBlock* fb, int32_t rec, std::vector<uint8_t>& buf, bool& in_file) {
  in_file = rec >= 1 && rec < FileLen(fb);
  if (!in_file) return engine::IsamSucceeded();
  buf.assign(size_t(fb->header.record_length), 0);
  GetRec(fb, rec, buf.data());
  return engine::IsamSucceeded();
}

bool InUse(const std::vector<uint8_t>& buf) {
  return buf.size() >= 4 && platform::LoadLeI32(buf.data()) == 0;
}

// True when record `rec` lies on the free chain of `fb`.
bool InFreeChain(engine::FileBlock* fb, int32_t rec, bool& ok) {
  ok = true;
  std::vector<uint8_t> buf;
  bool in_file = false;
  int32_t at = fb->header.free_head;
  for (int32_t steps = 0; at != -1 && steps <= fb->header.free_count; ++steps) {
    if (at == rec) return true;
    if (!ReadRaw(fb, at, buf, in_file) || !in_file) {
      ok = engine::IsamSucceeded();
      if (ok) engine::IsamSetError(engine::err::kFreeChain);
      ok = false;
      return false;
    }
    at = platform::LoadLeI32(buf.data());
  }
  return false;
}

// Puts back the state that step `s` describes. Doing it twice is doing it
// once.
bool Undo(FileSet& files, const Step& s) {
  engine::IsamClearStatus();
  engine::FileBlock* fb = files.Get(s.file);
  if (fb == nullptr) return false;
  std::vector<uint8_t> buf;
  bool in_file = false;
  switch (s.kind) {
    case Kind::kWasFree:
      if (!ReadRaw(fb, s.rec, buf, in_file)) return false;
      if (in_file && InUse(buf)) DeleteRec(fb, s.rec);
      return engine::IsamSucceeded();
    case Kind::kHeld: {
      if (s.bytes.size() != size_t(fb->header.record_length)) {
        engine::IsamSetError(engine::err::kRecordLength);
        return false;
      }
      if (!ReadRaw(fb, s.rec, buf, in_file)) return false;
      if (in_file && InUse(buf)) {
        if (std::memcmp(buf.data(), s.bytes.data(), buf.size()) != 0) {
          PutRec(fb, s.rec, s.bytes.data());
        }
        return engine::IsamSucceeded();
      }
      // Deleted meanwhile: the newest steps are undone first, so the record
      // is again the head of the free chain, and the add takes it back. A
      // delete broken off by a kill may have left the record marked free
      // outside the chain (the engine's journal restores the header, not
      // the record): it is written back as it was.
      if (fb->header.free_head != s.rec) {
        bool chain_ok = true;
        const bool chained = InFreeChain(fb, s.rec, chain_ok);
        if (!chain_ok) return false;
        if (chained || !in_file) {
          engine::IsamSetError(engine::err::kFreeChain);
          return false;
        }
        PutRec(fb, s.rec, s.bytes.data());
        return engine::IsamSucceeded();
      }
      int32_t got = 0;
      AddRec(fb, got, s.bytes.data());
      if (engine::IsamSucceeded() && got != s.rec) engine::IsamSetError(engine::err::kFreeChain);
      return engine::IsamSucceeded();
    }
    case Kind::kKeyAbsent:
      // Only this entry: on an index without duplicates a delete of the key
      // would take another record's entry of the same key.
      if (!engine::EnterIndex(fb, s.index)) return false;
      if (!KeyPointsTo(fb, s.index, s.bytes, s.rec)) return true;
      DeleteKey(fb, s.index, s.rec, std::string_view(s.bytes));
      return engine::IsamSucceeded();
    case Kind::kKeyThere:
      AddKey(fb, s.index, s.rec, std::string_view(s.bytes));
      if (engine::IsamError() == engine::err::kAddKeyExists) engine::IsamClearStatus();
      return engine::IsamSucceeded();
  }
  return false;
}

// Undoes `steps[from..]`, newest first; false with the first failure in the
// status.
bool UndoSteps(const std::string& dir, const std::vector<Step>& steps, size_t from) {
  EngineFailure failure;
  bool ok = true;
  {
    FileSet files(dir);
    for (size_t i = steps.size(); ok && i > from; --i) {
      if (!Undo(files, steps[i - 1])) {
        failure = EngineFailure::Latest();
        ok = false;
      }
    }
  }
  if (!ok) failure.Restore();
  return ok;
}

// Removes a log. Its commit point is the emptying (or, when that fails, the
// delete): a log that is empty describes nothing, so a delete that does not
// reach the disk, or a flush that fails after the emptying, changes nothing.
// False with the status set when the log could neither be emptied nor
// deleted, and so still describes its steps.
bool RemoveLog(const std::string& path, std::unique_ptr<platform::File>& file) {
  platform::Env* env = platform::CurrentEnv();
  uint32_t code = platform::winerr::kInvalidHandle;
  if (file) {
    code = file->Truncate(0);
    if (code == 0) (void)file->Flush();  // empty already: see above
    (void)file->Close();
    file.reset();
  }
  const uint32_t deleted = env->DeleteFile(path);
  if (code != 0 && deleted != 0) return FailWith(deleted);
  return true;
}

// The operation open in this process (the engine is one per process, and so
// is its operation).
struct OpenOperation {
  std::string dir;
  std::unique_ptr<platform::File> file;  // made at the first step
  uint64_t end = 0;
  uint32_t seq = 0;
  std::vector<Step> steps;
  std::vector<uint64_t> offsets;  // where each step begins in the file
  int depth = 0;
  int holds = 0;
  size_t hold_mark = 0;
  bool broken = false;  // a rollback failed: the log is left for recovery
};

OpenOperation& Op() {
  static OpenOperation op;
  return op;
}

void Begin(const std::string& dir) {
  OpenOperation& op = Op();
  if (op.depth++ == 0) {
    op.dir = dir;
    op.steps.clear();
    op.offsets.clear();
    op.end = 0;
  }
}

bool RollBackTo(size_t mark);

// Ends the operation: its work stands. When the log cannot be removed, the
// work is undone instead (a log left on disk would undo it at the next open
// anyway) and the failure is reported.
bool End() {
  OpenOperation& op = Op();
  const bool broken = op.broken;
  op.broken = false;
  bool ok = true;
  if (op.file && !RemoveLog(LogPath(op.dir), op.file)) {
    const EngineFailure failure = EngineFailure::Latest();
    if (RollBackTo(0)) (void)platform::CurrentEnv()->DeleteFile(LogPath(op.dir));
    failure.Restore();
    ok = false;
  }
  op.steps.clear();
  op.offsets.clear();
  if (ok && broken) return FailWith(platform::winerr::kWriteFault);
  return ok;
}

// Undoes the steps from `mark` on. An operation undone to its start ends;
// one that cannot be undone keeps its log on disk for the next open (or the
// next operation) to undo.
bool RollBackTo(size_t mark) {
  OpenOperation& op = Op();
  mark = std::min(mark, op.steps.size());
  if (!UndoSteps(op.dir, op.steps, mark)) {
    const EngineFailure failure = EngineFailure::Latest();
    if (op.file) {
      (void)op.file->Close();  // what was flushed stays for the next open
      op.file.reset();
    }
    op.steps.clear();
    op.offsets.clear();
    // The log on disk now describes more than this process knows: nothing
    // more is done in this operation, and the next open undoes it all.
    op.broken = true;
    failure.Restore();
    return false;
  }
  if (mark < op.offsets.size()) {
    op.end = op.offsets[mark];
    op.steps.resize(mark);
    op.offsets.resize(mark);
    // What lies beyond the end is never read: the next step written there
    // carries a higher sequence number than any step cut away.
    if (op.file) {
      if (op.file->Truncate(op.end) == 0) (void)op.file->Flush();
    }
  }
  return true;
}

bool Append(Step s) {
  OpenOperation& op = Op();
  if (op.depth == 0) return true;
  if (op.broken) return FailWith(platform::winerr::kWriteFault);
  platform::Env* env = platform::CurrentEnv();
  const std::string path = LogPath(op.dir);
  if (!op.file) {
    // A log left by an operation that could not be undone is undone before
    // a new one replaces it.
    if (env->FileExists(path) && !RecoverOperation(op.dir)) return false;
    uint32_t code = env->OpenFile(path, platform::OpenMode::kCreate, &op.file);
    if (code != 0) {
      op.file.reset();
      return FailWith(code);
    }
    std::vector<uint8_t> header = EncodeHeader();
    size_t written = 0;
    code = op.file->Write(0, header.data(), header.size(), &written);
    if (code == 0 && written != header.size()) code = platform::winerr::kWriteFault;
    if (code != 0) {
      op.file->Close();
      op.file.reset();
      (void)env->DeleteFile(path);
      return FailWith(code);
    }
    op.end = kHeaderSize;
  }
  const std::vector<uint8_t> bytes = EncodeStep(s, ++op.seq);
  size_t written = 0;
  uint32_t code = op.file->Write(op.end, bytes.data(), bytes.size(), &written);
  if (code == 0 && written != bytes.size()) code = platform::winerr::kWriteFault;
  if (code == 0) code = op.file->Flush();
  if (code != 0) return FailWith(code);
  op.offsets.push_back(op.end);
  op.end += bytes.size();
  op.steps.push_back(std::move(s));
  return true;
}

}  // namespace

OperationBatch::OperationBatch(DataSession& s) : s_(&s), counter_(s.info().fnr()) {
  Begin(s.settings().data_dir());
  mark_ = Op().steps.size();
}

OperationBatch::OperationBatch(const std::string& data_dir) {
  Begin(data_dir);
  mark_ = Op().steps.size();
}

OperationBatch::~OperationBatch() {
  if (!done_) RollBack();
}

bool OperationBatch::Commit() {
  if (done_) return true;
  done_ = true;
  OpenOperation& op = Op();
  // The scope's steps succeeded, or it would not commit: what a step left
  // in the status beside them (a close that failed after its flush) is no
  // failure of the work.
  if (--op.depth > 0) {
    if (op.broken) return FailWith(platform::winerr::kWriteFault);
    engine::IsamClearStatus();
    return true;
  }
  engine::IsamClearStatus();
  return End();
}

void OperationBatch::RollBack() {
  if (done_) return;
  done_ = true;
  const EngineFailure failure = EngineFailure::Latest();
  const bool failed = !engine::IsamSucceeded();
  OpenOperation& op = Op();
  // A failed undo leaves the log on disk for the next open: the caller
  // learns of the failure that made it roll back, which it reports.
  (void)RollBackTo(mark_);
  if (--op.depth == 0) (void)End();
  if (s_ != nullptr) s_->info().set_fnr(counter_);
  if (failed) failure.Restore();
}

bool RecoverOperation(const std::string& data_dir) {
  OpenOperation& op = Op();
  if (op.depth > 0 && op.file && op.dir == data_dir) return true;  // our own, open
  platform::Env* env = platform::CurrentEnv();
  const std::string path = LogPath(data_dir);
  if (!env->FileExists(path)) return true;
  std::unique_ptr<platform::File> file;
  uint32_t code = env->OpenFile(path, platform::OpenMode::kOpenExisting, &file);
  if (code != 0) return FailWith(code);
  uint64_t length = 0;
  code = file->Length(&length);
  std::vector<uint8_t> bytes;
  if (code == 0) {
    bytes.resize(size_t(length));
    size_t got = 0;
    code = file->Read(0, bytes.data(), bytes.size(), &got);
    bytes.resize(got);
  }
  if (code != 0) {
    file->Close();
    return FailWith(code);
  }
  const std::vector<Step> steps = DecodeSteps(bytes);
  if (!UndoSteps(data_dir, steps, 0)) {
    const EngineFailure failure = EngineFailure::Latest();
    file->Close();
    failure.Restore();
    return false;
  }
  return RemoveLog(path, file);
}

bool KeyPointsTo(engine::FileBlock* fb, int index, std::string_view key, int32_t rec) {
  if (!engine::EnterIndex(fb, index)) return false;
  const size_t len = size_t(fb->keys[size_t(index - 1)].key_len);
  const std::string wanted(key.substr(0, std::min(len, key.size())));
  int32_t found = 0;
  FindKey(fb, index, found, wanted);
  bool there = false;
  while (engine::IsamSucceeded() && !there) {
    there = found == rec;
    if (there) break;
    IsamKeyStr next;
    NextKey(fb, index, found, next);
    if (engine::IsamSucceeded() && std::string(next.view()) != wanted) break;
  }
  engine::IsamClearStatus();
  return there;
}

std::string DirectoryOf(const engine::FileBlock* fb) {
  const std::string& name = fb->data.name;
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

bool OperationOpen() {
  return Op().depth > 0;
}

void AbandonOperation() {
  OpenOperation& op = Op();
  if (op.file) {
    (void)op.file->Close();  // what was flushed stays for the next open
    op.file.reset();
  }
  op = OpenOperation{};
}

bool LogRecordAdd(engine::FileBlock* fb) {
  if (!OperationOpen()) return true;
  if (!engine::EnterFileBlock(fb)) return false;
  Step s;
  s.kind = Kind::kWasFree;
  s.file = NameOf(fb);
  s.rec = fb->header.free_head != -1 ? fb->header.free_head : fb->header.record_count + 1;
  return Append(std::move(s));
}

bool LogRecordChange(engine::FileBlock* fb, int32_t rec) {
  if (!OperationOpen()) return true;
  std::vector<uint8_t> buf;
  bool in_file = false;
  if (!engine::EnterFileBlock(fb) || !ReadRaw(fb, rec, buf, in_file)) return false;
  // A record outside the file or free is refused by the change itself.
  if (!in_file || !InUse(buf)) return true;
  if (buf.size() > 0xFFFF) return FailWith(platform::winerr::kInvalidParameter);  // m: 2 bytes
  Step s;
  s.kind = Kind::kHeld;
  s.file = NameOf(fb);
  s.rec = rec;
  s.bytes.assign(reinterpret_cast<const char*>(buf.data()), buf.size());
  return Append(std::move(s));
}

namespace {
bool LogKey(Kind kind, engine::FileBlock* fb, int index, int32_t rec, std::string_view key) {
  if (!OperationOpen()) return true;
  if (!engine::EnterFileBlock(fb)) return false;
  Step s;
  s.kind = kind;
  s.file = NameOf(fb);
  s.index = index;
  s.rec = rec;
  s.bytes = std::string(key.substr(0, size_t(engine::kMaxKeyLen)));
  return Append(std::move(s));
}
}  // namespace

bool LogKeyAdd(engine::FileBlock* fb, int index, int32_t rec, std::string_view key) {
  return LogKey(Kind::kKeyAbsent, fb, index, rec, key);
}

bool LogKeyDelete(engine::FileBlock* fb, int index, int32_t rec, std::string_view key) {
  return LogKey(Kind::kKeyThere, fb, index, rec, key);
}

void HoldOperation(DataSession& s) {
  HoldOperation(s.settings().data_dir());
}

void HoldOperation(const std::string& data_dir) {
  Begin(data_dir);
  OpenOperation& op = Op();
  if (op.holds++ == 0) op.hold_mark = op.steps.size();
}

bool ReleaseOperation(bool ok) {
  OpenOperation& op = Op();
  if (op.holds == 0) return true;
  --op.holds;
  const EngineFailure failure = EngineFailure::Latest();
  const bool failed = !engine::IsamSucceeded();
  bool result = true;
  if (!ok) result = RollBackTo(op.hold_mark);
  if (--op.depth == 0) result = End() && result;
  if (failed) failure.Restore();
  return result && ok;
}

}  // namespace kv::data
