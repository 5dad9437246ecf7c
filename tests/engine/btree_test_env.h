// An Env for the index tests that lets every flush return at once: the tests
// that need flushes to reach the disk (the crash and power-loss tests) do
// not use it, and the others would spend their time waiting for the disk.
#pragma once

#include <memory>
#include <string>

#include "platform/file_env.h"

namespace kv::engine::testing {

class NoSyncEnv : public platform::EnvWrapper {
 public:
  explicit NoSyncEnv(platform::Env* target = platform::Env::Default()) : EnvWrapper(target) {}

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    std::unique_ptr<platform::File> f;
    uint32_t e = target()->OpenFile(path, mode, &f);
    if (e == 0) *result = std::make_unique<NoSyncFile>(std::move(f));
    return e;
  }

 private:
  class NoSyncFile : public platform::File {
   public:
    explicit NoSyncFile(std::unique_ptr<platform::File> f) : f_(std::move(f)) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f_->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      return f_->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override { return f_->Truncate(l); }
    uint32_t Length(uint64_t* l) override { return f_->Length(l); }
    uint32_t Flush() override { return 0; }
    uint32_t Close() override { return f_->Close(); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<platform::File> f_;
  };
};

}  // namespace kv::engine::testing
