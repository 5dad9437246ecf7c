// FaultEnv: an Env that counts the file calls of the code under test by kind
// and fails a chosen one, so that a test can walk every call of an operation
// in turn. A passing fault fails one call; a lasting fault fails that call
// and every later one of its kind (or of every kind). A fault may also
// shorten a write: part of the data is written and fewer bytes are reported,
// without an error code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/file_env.h"

namespace kv::test {

enum class IoKind { kOpen, kRead, kWrite, kFlush, kTruncate, kLength, kClose, kDelete };
constexpr int kIoKindCount = 8;
const char* IoKindName(IoKind kind);

class FaultEnv : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env* target = platform::Env::Default());

  // Calls are counted from 1 since the last ResetCounts().
  void ResetCounts();
  int count(IoKind kind) const { return counts_[size_t(kind)]; }
  // Calls of every kind.
  int total() const { return total_; }
  // How many calls the faults have failed or shortened.
  int injected() const { return injected_; }

  // Fails the n-th call of `kind` with `code`; `lasting` fails every later
  // call of the kind too.
  void FailNth(IoKind kind, int n, uint32_t code, bool lasting = false);
  // Fails the n-th call of any kind (see total()).
  void FailNthCall(int n, uint32_t code, bool lasting = false);
  // The n-th write writes only its first `bytes` bytes and reports that.
  void ShortenNthWrite(int n, size_t bytes);
  // Removes every fault; the counters go on.
  void ClearFaults() { faults_.clear(); }

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override;
  uint32_t DeleteFile(const std::string& path) override;

  // Counts a call of `kind`; returns the code to fail it with (0: let it
  // through) and, for a shortened write, sets *shorten_to.
  uint32_t Hit(IoKind kind, size_t* shorten_to = nullptr);

 private:
  struct Fault {
    bool any_kind = false;
    IoKind kind = IoKind::kOpen;
    int n = 0;
    uint32_t code = 0;
    bool lasting = false;
    bool shorten = false;
    size_t bytes = 0;
  };
  std::vector<Fault> faults_;
  std::array<int, kIoKindCount> counts_{};
  int total_ = 0;
  int injected_ = 0;
};

}  // namespace kv::test
