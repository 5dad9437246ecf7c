// The POSIX implementation of the file-access layer. Paths arrive as
// Windows-1252 and are converted to UTF-8 at the system call; "\" counts as a
// path separator as well as "/". A name that is missing is looked up again in
// its folder without regard to letter case (ASCII and Windows-1252 letters),
// so that data directories copied from Windows keep working.
//
// Exclusive opens take an advisory lock (flock) and are also entered in a
// table of open exclusive files, keyed by device and inode, so that a second
// exclusive open fails within this process as well as from another one.
// Read-only opens take a shared lock: they fail while a writer holds the
// file, and a writer fails while a reader holds it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::platform {
namespace {

enum class Op { kOpen, kRead, kWrite, kOther, kDelete, kMkdir };

// The UTF-8 path of a Windows-1252 path, with "\" turned into "/".
std::string ToSystemPath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return Cp1252ToUtf8(p);
}

// Splits a system path into its folder ("" for the current one) and name.
void SplitPath(const std::string& sys, std::string* dir, std::string* name) {
  size_t slash = sys.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = sys;
  } else {
    *dir = slash == 0 ? "/" : sys.substr(0, slash);
    *name = sys.substr(slash + 1);
  }
}

bool IsDirectory(const std::string& sys) {
  struct stat st;
  return ::stat(sys.empty() ? "." : sys.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& sys) {
  struct stat st;
  return ::lstat(sys.c_str(), &st) == 0;
}

// Windows-1252 letter case folding: ASCII, the Latin-1 letters and the five
// letter pairs of 0x80..0x9F.
uint8_t FoldCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 32);
  switch (c) {
    case 0x9A:  // s caron
    case 0x9C:  // oe
    case 0x9E:  // z caron
      return uint8_t(c - 0x10);
    case 0xFF:  // y diaeresis
      return 0x9F;
    default:
      return c;
  }
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(uint8_t(a[i])) != FoldCase(uint8_t(b[i]))) return false;
  }
  return true;
}

// The system path of `path`: the exact name when it exists, else the first
// entry (in name order) of its folder that differs only in letter case, else
// the exact name.
std::string Resolve(const std::string& path) {
  std::string sys = ToSystemPath(path);
  if (sys.empty() || Exists(sys)) return sys;
  std::string dir, name;
  SplitPath(sys, &dir, &name);
  if (name.empty() || name == "." || name == "..") return sys;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return sys;
  std::string wanted = Utf8ToCp1252(name);
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // A name in plain ASCII is its own Windows-1252 text: most of a data
    // directory's names are compared without converting them.
    bool ascii = std::all_of(entry.begin(), entry.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii ? !EqualFolded(entry, wanted)
              : !EqualFolded(Utf8ToCp1252(std::string(entry)), wanted))
      continue;
    if (best.empty() || entry < best) best = entry;
  }
  ::closedir(d);
  return best.empty() ? sys : PathIn(dir, best);
}

// True when the folder that would hold `sys` exists.
bool ParentExists(const std::string& sys) {
  std::string dir, name;
  SplitPath(sys, &dir, &name);
  return IsDirectory(dir);
}

// The Windows error code of an errno value.
uint32_t MapErrno(int e, Op op, const std::string& sys) {
  switch (e) {
    case 0:
      return winerr::kNone;
    case ENOENT:
      if (op == Op::kOpen || op == Op::kDelete || op == Op::kMkdir) {
        return ParentExists(sys) && op != Op::kMkdir ? winerr::kFileNotFound
                                                     : winerr::kPathNotFound;
      }
      return winerr::kFileNotFound;
    case ENOTDIR:
      return winerr::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return winerr::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return winerr::kAccessDenied;
    case EBADF:
      return winerr::kInvalidHandle;
    case ENOMEM:
      return winerr::kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return winerr::kDiskFull;
    case EEXIST:
      return op == Op::kMkdir ? winerr::kAlreadyExists : winerr::kFileExists;
    case ENAMETOOLONG:
      return winerr::kFilenameTooLong;
    case ENOTEMPTY:
      return winerr::kDirNotEmpty;
    case EWOULDBLOCK:
      return winerr::kSharingViolation;
    case EINVAL:
      return winerr::kInvalidParameter;
    case ELOOP:
      return winerr::kInvalidName;
    case EIO:
      if (op == Op::kWrite) return winerr::kWriteFault;
      if (op == Op::kRead) return winerr::kReadFault;
      return winerr::kGenFailure;
    default:
      return winerr::kGenFailure;
  }
}

// The exclusive files this process holds open.
std::mutex g_lock_mutex;
std::set<std::pair<dev_t, ino_t>> g_exclusive;

// True when a file is held open exclusively, by this process or another.
// Such a file can be neither deleted nor renamed, as on the system the data
// files come from.
bool HeldExclusively(const std::string& sys) {
  struct stat st;
  if (::stat(sys.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  {
    std::lock_guard<std::mutex> guard(g_lock_mutex);
    if (g_exclusive.count(std::make_pair(st.st_dev, st.st_ino))) return true;
  }
  int fd = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, bool exclusive, dev_t dev, ino_t ino)
      : fd_(fd), path_(std::move(path)), exclusive_(exclusive), id_(dev, ino) {}
  ~PosixFile() override { Close(); }

  uint32_t Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return winerr::kInvalidHandle;
    auto* p = static_cast<uint8_t*>(buf);
    while (*got < n) {
      ssize_t r = ::pread(fd_, p + *got, n - *got, off_t(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return MapErrno(errno, Op::kRead, path_);
      }
      if (r == 0) break;  // end of file
      *got += size_t(r);
    }
    return winerr::kNone;
  }

  uint32_t Write(uint64_t offset, const void* buf, size_t n, size_t* written) override {
    *written = 0;
    if (fd_ < 0) return winerr::kInvalidHandle;
    const auto* p = static_cast<const uint8_t*>(buf);
    while (*written < n) {
      ssize_t r = ::pwrite(fd_, p + *written, n - *written, off_t(offset + *written));
      if (r < 0) {
        if (errno == EINTR) continue;
        return MapErrno(errno, Op::kWrite, path_);
      }
      if (r == 0) return winerr::kDiskFull;
      *written += size_t(r);
    }
    return winerr::kNone;
  }

  uint32_t Truncate(uint64_t length) override {
    if (fd_ < 0) return winerr::kInvalidHandle;
    while (::ftruncate(fd_, off_t(length)) != 0) {
      if (errno != EINTR) return MapErrno(errno, Op::kWrite, path_);
    }
    return winerr::kNone;
  }

  uint32_t Length(uint64_t* length) override {
    *length = 0;
    if (fd_ < 0) return winerr::kInvalidHandle;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return MapErrno(errno, Op::kOther, path_);
    *length = uint64_t(st.st_size);
    return winerr::kNone;
  }

  // A failed flush is reported and never retried: after a failed fdatasync
  // the kernel may already have dropped the pages it could not write.
  uint32_t Flush() override {
    if (fd_ < 0) return winerr::kInvalidHandle;
    if (::fdatasync(fd_) != 0) return MapErrno(errno, Op::kWrite, path_);
    return winerr::kNone;
  }

  uint32_t Close() override {
    if (fd_ < 0) return winerr::kInvalidHandle;
    if (exclusive_) {
      std::lock_guard<std::mutex> guard(g_lock_mutex);
      g_exclusive.erase(id_);
    }
    int r = ::close(fd_);  // also releases the flock
    int e = errno;
    fd_ = -1;
    if (r != 0 && e != EINTR) return MapErrno(e, Op::kOther, path_);
    return winerr::kNone;
  }

  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  bool exclusive_;
  std::pair<dev_t, ino_t> id_;
};

class PosixEnv : public Env {
 public:
  uint32_t OpenFile(const std::string& path, OpenMode mode,
                    std::unique_ptr<File>* result) override {
    result->reset();
    std::string sys = Resolve(path);
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kCreate:
        flags |= O_RDWR | O_CREAT;  // truncated once the lock is held
        break;
      case OpenMode::kOpenExisting:
        flags |= O_RDWR;
        break;
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
    }
    int fd;
    do {
      fd = ::open(sys.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return MapErrno(errno, Op::kOpen, sys);

    struct stat st;
    if (::fstat(fd, &st) != 0) {
      uint32_t code = MapErrno(errno, Op::kOpen, sys);
      ::close(fd);
      return code;
    }
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return winerr::kAccessDenied;
    }
    bool exclusive = mode != OpenMode::kReadOnly;
    {
      std::lock_guard<std::mutex> guard(g_lock_mutex);
      auto id = std::make_pair(st.st_dev, st.st_ino);
      // A reader shares its lock with other readers; a writer holds the file
      // alone. Neither waits: a held file fails at once.
      if (g_exclusive.count(id) || ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return winerr::kSharingViolation;
      }
      try {
        if (exclusive) g_exclusive.insert(id);
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
    // Memory running out here must not leave the file locked and its
    // descriptor open for the rest of the process.
    std::unique_ptr<PosixFile> file;
    try {
      file = std::make_unique<PosixFile>(fd, path, exclusive, st.st_dev, st.st_ino);
    } catch (...) {
      {
        std::lock_guard<std::mutex> guard(g_lock_mutex);
        if (exclusive) g_exclusive.erase(std::make_pair(st.st_dev, st.st_ino));
      }
      ::close(fd);
      throw;
    }
    if (mode == OpenMode::kCreate) {
      if (uint32_t code = file->Truncate(0)) return code;  // closes the file
    }
    *result = std::move(file);
    return winerr::kNone;
  }

  uint32_t DeleteFile(const std::string& path) override {
    std::string sys = Resolve(path);
    if (IsDirectory(sys)) return winerr::kAccessDenied;
    if (HeldExclusively(sys)) return winerr::kSharingViolation;
    if (::unlink(sys.c_str()) != 0) return MapErrno(errno, Op::kDelete, sys);
    return winerr::kNone;
  }

  // Like the system's move: an existing target is not replaced.
  uint32_t RenameFile(const std::string& from, const std::string& to) override {
    std::string src = Resolve(from);
    if (!Exists(src)) return MapErrno(ENOENT, Op::kOpen, src);
    if (HeldExclusively(src)) return winerr::kSharingViolation;
    std::string dst = ToSystemPath(to);
    std::string dst_resolved = Resolve(to);
    if (Exists(dst_resolved) && dst_resolved != src) return winerr::kAlreadyExists;
    if (!ParentExists(dst)) return winerr::kPathNotFound;
    if (::rename(src.c_str(), dst.c_str()) != 0) return MapErrno(errno, Op::kOther, dst);
    return winerr::kNone;
  }

  uint32_t ReplaceFile(const std::string& from, const std::string& to) override {
    std::string src = Resolve(from);
    if (!Exists(src)) return MapErrno(ENOENT, Op::kOpen, src);
    std::string dst = Resolve(to);
    if (HeldExclusively(src) || (Exists(dst) && HeldExclusively(dst))) {
      return winerr::kSharingViolation;
    }
    if (!ParentExists(dst)) return winerr::kPathNotFound;
    if (::rename(src.c_str(), dst.c_str()) != 0) return MapErrno(errno, Op::kOther, dst);
    return winerr::kNone;
  }

  bool FileExists(const std::string& path) override {
    std::string sys = Resolve(path);
    struct stat st;
    return ::stat(sys.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool DirectoryExists(const std::string& path) override {
    std::string sys = ToSystemPath(path);
    return !sys.empty() && IsDirectory(sys);
  }

  uint32_t CreateDirectory(const std::string& path) override {
    std::string sys = ToSystemPath(path);
    if (::mkdir(sys.c_str(), 0777) != 0) return MapErrno(errno, Op::kMkdir, sys);
    return winerr::kNone;
  }

  uint32_t ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    std::string sys = ToSystemPath(path);
    DIR* d = ::opendir(sys.empty() ? "." : sys.c_str());
    if (!d) return MapErrno(errno, Op::kMkdir, sys);
    while (struct dirent* e = ::readdir(d)) {
      std::string entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      names->push_back(Utf8ToCp1252(entry));
    }
    ::closedir(d);
    std::sort(names->begin(), names->end());
    return winerr::kNone;
  }

  uint32_t FlushDirectory(const std::string& path) override {
    std::string sys = ToSystemPath(path);
    int fd = ::open(sys.empty() ? "." : sys.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return MapErrno(errno, Op::kOther, sys);
    int rc = ::fsync(fd);
    int e = errno;
    ::close(fd);
    return rc == 0 ? winerr::kNone : MapErrno(e, Op::kOther, sys);
  }
};

std::atomic<Env*> g_current{nullptr};

}  // namespace

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

Env* CurrentEnv() {
  Env* env = g_current.load();
  return env ? env : Env::Default();
}

void SetCurrentEnv(Env* env) {
  g_current.store(env);
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = char(FoldCase(uint8_t(c)));
  return folded;
}

std::string SafeFileName(std::string_view name, std::string_view fallback) {
  constexpr size_t kMaxName = 120;
  std::string s;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool unsafe =
        c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos;
    s.push_back(unsafe ? '_' : ch);
  }
  const size_t first = s.find_first_not_of(" .");
  if (first == std::string::npos) return std::string(fallback);
  s = s.substr(first, s.find_last_not_of(" .") - first + 1);
  if (s.size() > kMaxName) {
    s.resize(kMaxName);
    s.erase(s.find_last_not_of(" .") + 1);
  }
  return s;
}

}  // namespace kv::platform
