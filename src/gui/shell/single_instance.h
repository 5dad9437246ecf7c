// Single instance: only one copy of the program (or of any program of the
// family that uses the same name) runs at a time. The lock is an exclusive
// `flock` on a file named after the family abbreviation in the user's runtime
// folder ($XDG_RUNTIME_DIR, else a folder of the user's own under /tmp). It is
// held for the life of the process; the system releases it when the process
// ends, also after a crash. The descriptor is closed on exec, so programs the
// shell starts (the text editor) never hold the lock.
#pragma once

#include <string>

namespace kv::shell {

// The family abbreviation: the name of the lock.
inline constexpr const char* kInstanceLockName = "QTN";

// Text of the refusal box shown by a second start.
inline constexpr const char* kAlreadyRunningText = "didazezo körs redan";

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& name = kInstanceLockName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock, or when no lock could be made at
  // all (no runtime folder): then nothing can tell another copy apart.
  bool first() const { return first_; }
  const std::string& path() const { return path_; }

  // The lock file's path for a name; makes the per-user folder under /tmp
  // when the runtime folder is not set. Empty when no usable folder exists.
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
  bool first_ = true;
  std::string path_;
};

}  // namespace kv::shell
