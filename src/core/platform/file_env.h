// The file-access layer: the engine's only road to the disk, and the file
// operations that the rest of the program needs (exists, rename, delete,
// directories). Every failure is reported as a Windows error code, so that the
// engine's error numbers mean the same on every platform.
//
// Paths are 8-bit Windows-1252 strings, as everywhere in the program; the
// POSIX implementation converts them to UTF-8 at the system call. Opening,
// deleting, renaming and testing for a file also find a file whose name
// differs only in letter case (data directories copied from Windows hold names
// such as Kund01.Dat).
//
// Tests put their own Env in place with SetCurrentEnv(): an EnvWrapper that
// fails the n-th call of a kind, or one that simulates a power loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The Windows error codes that the engine's tables use.
namespace winerr {
constexpr uint32_t kNone = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kTooManyOpenFiles = 4;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kInvalidAccess = 12;
constexpr uint32_t kWriteFault = 29;
constexpr uint32_t kReadFault = 30;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kHandleEof = 38;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kInvalidName = 123;
constexpr uint32_t kDirNotEmpty = 145;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kFilenameTooLong = 206;
}  // namespace winerr

// An open file. Every call returns 0 or a Windows error code.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got tells how many arrived (fewer at the
  // end of the file, with result 0).
  virtual uint32_t Read(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes n bytes at offset; *written tells how many were written.
  virtual uint32_t Write(uint64_t offset, const void* buf, size_t n, size_t* written) = 0;
  // Sets the file's length.
  virtual uint32_t Truncate(uint64_t length) = 0;
  virtual uint32_t Length(uint64_t* length) = 0;
  // Returns only when the data is on stable storage.
  virtual uint32_t Flush() = 0;
  // After Close every call returns kInvalidHandle.
  virtual uint32_t Close() = 0;
  // The path the file was opened with.
  virtual const std::string& path() const = 0;
};

enum class OpenMode {
  kCreate,        // create or truncate; read and write; exclusive
  kOpenExisting,  // open an existing file; read and write; exclusive
  kReadOnly,      // open an existing file for reading only; shared with readers
};

class Env {
 public:
  virtual ~Env() = default;
  // The real file system.
  static Env* Default();

  // Exclusive modes hold an advisory lock, kReadOnly a shared one: an open that
  // meets the other kind or a second exclusive one, from this process or
  // another, fails at once with kSharingViolation.
  virtual uint32_t OpenFile(const std::string& path, OpenMode mode,
                            std::unique_ptr<File>* result) = 0;
  virtual uint32_t DeleteFile(const std::string& path) = 0;
  virtual uint32_t RenameFile(const std::string& from, const std::string& to) = 0;
  // Renames `from` over `to` in one step: readers see the old file or the
  // new one, never neither or a mix. Where `to` does not exist, RenameFile.
  virtual uint32_t ReplaceFile(const std::string& from, const std::string& to) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual uint32_t CreateDirectory(const std::string& path) = 0;
  // The names (not paths) of the entries of a directory, "." and ".." left out.
  virtual uint32_t ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // Makes the directory's entries (a file renamed into it) durable.
  virtual uint32_t FlushDirectory(const std::string& path) {
    (void)path;
    return winerr::kNone;
  }
};

// Forwards every call to another Env; a test overrides what it needs.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  uint32_t OpenFile(const std::string& path, OpenMode mode,
                    std::unique_ptr<File>* result) override {
    return target_->OpenFile(path, mode, result);
  }
  uint32_t DeleteFile(const std::string& path) override { return target_->DeleteFile(path); }
  uint32_t RenameFile(const std::string& from, const std::string& to) override {
    return target_->RenameFile(from, to);
  }
  uint32_t ReplaceFile(const std::string& from, const std::string& to) override {
    return target_->ReplaceFile(from, to);
  }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return target_->DirectoryExists(path); }
  uint32_t CreateDirectory(const std::string& path) override {
    return target_->CreateDirectory(path);
  }
  uint32_t ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return target_->ListDirectory(path, names);
  }
  uint32_t FlushDirectory(const std::string& path) override {
    return target_->FlushDirectory(path);
  }

 private:
  Env* target_;
};

// The Env that the engine and the data layer use. nullptr restores Default().
Env* CurrentEnv();
void SetCurrentEnv(Env* env);

// `name` as a file or folder name: characters that are unsafe in names on any
// of the usual systems (control characters, / \ : * ? " < > |) become '_',
// spaces and dots at either end are dropped, and the result is cut to 120
// characters; `fallback` for a name left empty. Windows-1252.
std::string SafeFileName(std::string_view name, std::string_view fallback);

// `name` in one letter case, as the Env's lookups compare names that differ in
// letter case alone: Windows-1252 folded to capitals (ASCII, the Latin-1
// letters and the five letter pairs of 0x80..0x9F).
std::string FoldedName(std::string_view name);

// The path separator of the platform ('/' on Linux).
constexpr char kPathSeparator = '/';
inline bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

// The path of `name` in the directory `dir`: `dir`, a separator unless it ends
// in one, and `name`; just `name` when `dir` is empty.
inline std::string PathIn(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty()) return std::string(name);
  if (!IsPathSeparator(path.back())) path += kPathSeparator;
  return path + std::string(name);
}

}  // namespace kv::platform
