#include "gui/shell/single_instance.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::shell {

namespace {

// A folder we may put the lock in: an existing directory, not a link, and,
// under /tmp, owned by this user and closed to others.
bool UsableFolder(const std::string& dir, bool must_be_private) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!must_be_private) return true;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string SingleInstance::LockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && UsableFolder(runtime, false)) {
    return std::string(runtime) + "/" + name;
  }
  std::string dir = "/tmp/kundvx-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!UsableFolder(dir, true)) return {};
  return dir + "/" + name;
}

SingleInstance::SingleInstance(const std::string& name) : path_(LockPath(name)) {
  if (path_.empty()) return;
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EWOULDBLOCK) first_ = false;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace kv::shell
