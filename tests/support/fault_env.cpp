#include "support/fault_env.h"

#include <algorithm>

namespace kv::test {
namespace {

using platform::winerr::kInvalidHandle;

class FaultFile : public platform::File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<platform::File> target)
      : env_(env), target_(std::move(target)) {}

  uint32_t Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (uint32_t code = env_->Hit(IoKind::kRead)) return code;
    return target_->Read(offset, buf, n, got);
  }
  uint32_t Write(uint64_t offset, const void* buf, size_t n, size_t* written) override {
    *written = 0;
    size_t shorten_to = n;
    if (uint32_t code = env_->Hit(IoKind::kWrite, &shorten_to)) return code;
    return target_->Write(offset, buf, std::min(n, shorten_to), written);
  }
  uint32_t Truncate(uint64_t length) override {
    if (uint32_t code = env_->Hit(IoKind::kTruncate)) return code;
    return target_->Truncate(length);
  }
  uint32_t Length(uint64_t* length) override {
    *length = 0;
    if (uint32_t code = env_->Hit(IoKind::kLength)) return code;
    return target_->Length(length);
  }
  uint32_t Flush() override {
    if (uint32_t code = env_->Hit(IoKind::kFlush)) return code;
    return target_->Flush();
  }
  // A failed close still releases the file, so that a later open of it
  // works once the faults are cleared.
  uint32_t Close() override {
    if (closed_) return kInvalidHandle;
    closed_ = true;
    uint32_t code = env_->Hit(IoKind::kClose);
    uint32_t real = target_->Close();
    return code ? code : real;
  }
  const std::string& path() const override { return target_->path(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<platform::File> target_;
  bool closed_ = false;
};

}  // namespace

const char* IoKindName(IoKind kind) {
  static const char* const kNames[kIoKindCount] = {"open",     "read",   "write", "flush",
                                                   "truncate", "length", "close", "delete"};
  return kNames[size_t(kind)];
}

FaultEnv::FaultEnv(platform::Env* target) : EnvWrapper(target) {}

void FaultEnv::ResetCounts() {
  counts_.fill(0);
  total_ = 0;
  injected_ = 0;
}

void FaultEnv::FailNth(IoKind kind, int n, uint32_t code, bool lasting) {
  Fault f;
  f.kind = kind;
  f.n = n;
  f.code = code;
  f.lasting = lasting;
  faults_.push_back(f);
}

void FaultEnv::FailNthCall(int n, uint32_t code, bool lasting) {
  Fault f;
  f.any_kind = true;
  f.n = n;
  f.code = code;
  f.lasting = lasting;
  faults_.push_back(f);
}

void FaultEnv::ShortenNthWrite(int n, size_t bytes) {
  Fault f;
  f.kind = IoKind::kWrite;
  f.n = n;
  f.shorten = true;
  f.bytes = bytes;
  faults_.push_back(f);
}

uint32_t FaultEnv::Hit(IoKind kind, size_t* shorten_to) {
  int nth_of_kind = ++counts_[size_t(kind)];
  int nth = ++total_;
  for (const Fault& f : faults_) {
    if (!f.any_kind && f.kind != kind) continue;
    int at = f.any_kind ? nth : nth_of_kind;
    if (at != f.n && !(f.lasting && at > f.n)) continue;
    ++injected_;
    if (f.shorten) {
      if (shorten_to) *shorten_to = f.bytes;
      return 0;
    }
    return f.code;
  }
  return 0;
}

uint32_t FaultEnv::OpenFile(const std::string& path, platform::OpenMode mode,
                            std::unique_ptr<platform::File>* result) {
  result->reset();
  if (uint32_t code = Hit(IoKind::kOpen)) return code;
  std::unique_ptr<platform::File> file;
  uint32_t code = target()->OpenFile(path, mode, &file);
  if (code) return code;
  *result = std::make_unique<FaultFile>(this, std::move(file));
  return 0;
}

uint32_t FaultEnv::DeleteFile(const std::string& path) {
  if (uint32_t code = Hit(IoKind::kDelete)) return code;
  return target()->DeleteFile(path);
}

}  // namespace kv::test
