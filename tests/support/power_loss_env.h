// PowerLossEnv: an Env that simulates a power loss. Every file's writes and
// truncations since its last successful flush are held apart in memory (reads
// see them applied on top of the disk); a flush writes them through. When the
// power fails, the pending changes of every file are dropped, kept, or torn:
// a prefix of them is kept, the last one possibly in part. The files on disk
// are then what a reboot would show, and every further call fails until
// Reboot().
//
// Files are told apart by the path they were opened with; deleting, renaming
// and creating take effect at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/platform/file_env.h"

namespace kv::test {

class PowerLossEnv : public platform::EnvWrapper {
 public:
  enum class Tear {
    kDropAll,  // nothing since the last flush reaches the disk
    kKeepAll,  // everything written reaches the disk
    kTorn,     // a random prefix of the pending changes reaches the disk
  };

  explicit PowerLossEnv(platform::Env* target = platform::Env::Default());
  ~PowerLossEnv() override;

  // Flushes are counted from 1 since the last Reboot() or ResetFlushCount().
  int flushes() const { return flushes_; }
  void ResetFlushCount() { flushes_ = 0; }
  // The power fails at the n-th flush instead of the flush.
  void CrashAtFlush(int n, Tear tear, uint32_t seed = 1);
  // The power fails now.
  void Crash(Tear tear, uint32_t seed = 1);
  bool crashed() const { return crashed_; }
  // Calls work again (on new handles); the crash point is cleared.
  void Reboot();

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override;
  uint32_t DeleteFile(const std::string& path) override;
  uint32_t RenameFile(const std::string& from, const std::string& to) override;
  uint32_t ReplaceFile(const std::string& from, const std::string& to) override;
  bool FileExists(const std::string& path) override;

  struct Change {
    bool truncate = false;
    uint64_t offset = 0;  // for a truncation: the new length
    std::vector<uint8_t> data;
  };
  struct FileState {
    std::vector<uint8_t> view;  // the contents as the program sees them
    std::vector<Change> pending;
  };
  class PlFile;

  // Called by the files.
  uint32_t FlushFile(PlFile* file);
  void Forget(PlFile* file) { live_.erase(file); }

 private:
  uint32_t Renamed(const std::string& from, const std::string& to, uint32_t code);
  std::map<std::string, std::shared_ptr<FileState>> states_;
  std::set<PlFile*> live_;
  int flushes_ = 0;
  int crash_at_ = 0;
  Tear crash_tear_ = Tear::kDropAll;
  uint32_t crash_seed_ = 1;
  bool crashed_ = false;
};

}  // namespace kv::test
