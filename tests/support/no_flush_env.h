// An Env whose files return from Flush at once, for tests that add thousands
// of records and do not test durability.
#pragma once

#include <memory>
#include <string>

#include "core/platform/file_env.h"

namespace kv::test {

class NoFlushEnv : public platform::EnvWrapper {
 public:
  explicit NoFlushEnv(platform::Env* target = platform::Env::Default()) : EnvWrapper(target) {}
  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override {
    uint32_t code = target()->OpenFile(path, mode, result);
    if (code == 0) *result = std::make_unique<NoFlushFile>(std::move(*result));
    return code;
  }

 private:
  class NoFlushFile : public platform::File {
   public:
    explicit NoFlushFile(std::unique_ptr<platform::File> f) : f_(std::move(f)) {}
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

}  // namespace kv::test
