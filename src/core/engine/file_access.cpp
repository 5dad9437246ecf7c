#include "core/engine/file_access.h"

#include <algorithm>
#include <vector>

#include "core/engine/status.h"
#include "core/platform/atomic_file.h"

namespace kv::engine {
namespace {

namespace winerr = platform::winerr;

enum class Call { kCreate, kOpen, kOther, kDelete };

// Sets the status for a failed call with system code `code`.
bool Fail(Call call, uint32_t code) {
  int error = err::kSystemCall;
  switch (call) {
    case Call::kCreate:
      if (code == winerr::kPathNotFound || code == 53) error = err::kPathNotFound;
      if (code == winerr::kTooManyOpenFiles) error = err::kTooManyOpenFiles;
      break;
    case Call::kOpen:
      if (code == winerr::kFileNotFound) error = err::kFileNotFound;
      if (code == winerr::kPathNotFound || code == 53) error = err::kPathNotFound;
      if (code == winerr::kTooManyOpenFiles) error = err::kTooManyOpenFiles;
      if (code == winerr::kInvalidAccess) error = err::kAccessCode;
      break;
    case Call::kOther:
      if (code == winerr::kInvalidHandle) error = err::kInvalidHandle;
      break;
    case Call::kDelete:
      if (code == winerr::kFileNotFound) error = err::kFileNotFound;
      if (code == winerr::kPathNotFound || code == 53) error = err::kPathNotFound;
      break;
  }
  IsamSetError(error);
  IsamSetDosError(code);
  return false;
}

bool NoHandle() {
  return Fail(Call::kOther, winerr::kInvalidHandle);
}

bool OpenAs(FileSlot& slot, const std::string& name, platform::OpenMode mode, Call call) {
  FileCloseQuietly(slot);
  slot.name = name;
  slot.read_only = mode == platform::OpenMode::kReadOnly;
  std::unique_ptr<platform::File> file;
  uint32_t code = platform::CurrentEnv()->OpenFile(name, mode, &file);
  if (code) return Fail(call, code);
  slot.file = std::move(file);
  return true;
}

}  // namespace

bool FileCreate(FileSlot& slot, const std::string& name) {
  return OpenAs(slot, name, platform::OpenMode::kCreate, Call::kCreate);
}

bool FileOpen(FileSlot& slot, const std::string& name, bool read_only) {
  return OpenAs(slot, name,
                read_only ? platform::OpenMode::kReadOnly : platform::OpenMode::kOpenExisting,
                Call::kOpen);
}

bool FileReadSome(FileSlot& slot, int64_t offset, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (!slot.file) return NoHandle();
  if (offset < 0 || offset > kMaxFileSize) return true;  // nothing lies there
  n = size_t(std::min<int64_t>(int64_t(n), kMaxFileSize - offset));
  uint32_t code = slot.file->Read(uint64_t(offset), buf, n, got);
  if (code) return Fail(Call::kOther, code);
  return true;
}

bool FileRead(FileSlot& slot, int64_t offset, void* buf, size_t n) {
  size_t got = 0;
  if (!FileReadSome(slot, offset, buf, n, &got)) return false;
  if (got < n) {
    IsamSetError(err::kShortRead);
    return false;
  }
  return true;
}

bool FileWrite(FileSlot& slot, int64_t offset, const void* buf, size_t n) {
  if (!slot.file) return NoHandle();
  if (offset < 0 || int64_t(n) > kMaxFileSize - offset) {
    return Fail(Call::kOther, winerr::kDiskFull);
  }
  size_t written = 0;
  uint32_t code = slot.file->Write(uint64_t(offset), buf, n, &written);
  if (code) return Fail(Call::kOther, code);
  if (written < n) {
    IsamSetError(err::kShortWrite);
    return false;
  }
  return true;
}

bool FileWriteZeros(FileSlot& slot, int64_t offset, int64_t n) {
  constexpr int64_t kChunk = 1 << 20;
  std::vector<uint8_t> zeros(size_t(std::min(n, kChunk)), 0);
  while (n > 0) {
    int64_t part = std::min(n, kChunk);
    if (!FileWrite(slot, offset, zeros.data(), size_t(part))) return false;
    offset += part;
    n -= part;
  }
  return true;
}

bool FileTruncate(FileSlot& slot, int64_t length) {
  if (!slot.file) return NoHandle();
  if (length < 0 || length > kMaxFileSize) return Fail(Call::kOther, winerr::kDiskFull);
  uint32_t code = slot.file->Truncate(uint64_t(length));
  if (code) return Fail(Call::kOther, code);
  return true;
}

bool FileLength(FileSlot& slot, int64_t* length) {
  *length = 0;
  if (!slot.file) return NoHandle();
  uint64_t len = 0;
  uint32_t code = slot.file->Length(&len);
  if (code) return Fail(Call::kOther, code);
  *length = int64_t(std::min<uint64_t>(len, uint64_t(INT64_MAX)));
  return true;
}

bool FileFlush(FileSlot& slot) {
  if (!slot.file) return NoHandle();
  if (slot.deferred_flush) return true;
  uint32_t code = slot.file->Flush();
  if (code == winerr::kTooManyOpenFiles) {
    // Out of handles: close the file and open it again, then flush the new
    // handle once (closing alone makes nothing durable).
    std::string name = slot.name;
    bool read_only = slot.read_only;
    if (!FileClose(slot)) return false;
    if (!FileOpen(slot, name, read_only)) return false;
    code = slot.file->Flush();
  }
  if (code) return Fail(Call::kOther, code);
  return true;
}

bool FileClose(FileSlot& slot) {
  if (!slot.file) return NoHandle();
  uint32_t code = slot.file->Close();
  slot.file.reset();
  if (code) return Fail(Call::kOther, code);
  return true;
}

void FileCloseQuietly(FileSlot& slot) {
  if (slot.file) slot.file->Close();
  slot.file.reset();
}

bool FileDelete(const std::string& name) {
  uint32_t code = platform::CurrentEnv()->DeleteFile(name);
  if (code) return Fail(Call::kDelete, code);
  return true;
}

bool FileReplace(const std::string& from, const std::string& to) {
  platform::Env* env = platform::CurrentEnv();
  uint32_t code = env->ReplaceFile(from, to);
  if (!code) code = env->FlushDirectory(platform::FolderOfPath(to));
  if (code) return Fail(Call::kOther, code);
  return true;
}

}  // namespace kv::engine
