// DyingEnv: an Env that kills its own process (SIGKILL, as a crash or a
// power cut would end it) at its n-th call that changes the disk: an open or
// create, a write, a truncate, a rename or a delete. With n = 0 it only
// counts, so that a test can first count the calls of an operation and then
// run it in child processes killed at points spread over them. A parent
// tells the kill from an ordinary end with WIFSIGNALED.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/platform/file_env.h"

namespace kv::test {

class DyingEnv : public platform::EnvWrapper {
 public:
  explicit DyingEnv(platform::Env* target) : EnvWrapper(target) {}
  int die_at = 0;
  int calls = 0;

  uint32_t OpenFile(const std::string& p, platform::OpenMode m,
                    std::unique_ptr<platform::File>* r) override {
    Tick();
    uint32_t code = target()->OpenFile(p, m, r);
    if (code == 0) *r = std::make_unique<DyingFile>(std::move(*r), this);
    return code;
  }
  uint32_t DeleteFile(const std::string& p) override {
    Tick();
    return target()->DeleteFile(p);
  }
  uint32_t RenameFile(const std::string& a, const std::string& b) override {
    Tick();
    return target()->RenameFile(a, b);
  }
  uint32_t ReplaceFile(const std::string& a, const std::string& b) override {
    Tick();
    return target()->ReplaceFile(a, b);
  }

 private:
  void Tick() {
    if (++calls == die_at) ::kill(::getpid(), SIGKILL);
  }

  struct DyingFile : platform::File {
    DyingFile(std::unique_ptr<platform::File> f, DyingEnv* env) : f(std::move(f)), env(env) {}
    uint32_t Read(uint64_t o, void* b, size_t n, size_t* got) override {
      return f->Read(o, b, n, got);
    }
    uint32_t Write(uint64_t o, const void* b, size_t n, size_t* w) override {
      env->Tick();
      return f->Write(o, b, n, w);
    }
    uint32_t Truncate(uint64_t l) override {
      env->Tick();
      return f->Truncate(l);
    }
    uint32_t Length(uint64_t* l) override { return f->Length(l); }
    uint32_t Flush() override { return f->Flush(); }
    uint32_t Close() override { return f->Close(); }
    const std::string& path() const override { return f->path(); }
    std::unique_ptr<platform::File> f;
    DyingEnv* env;
  };
};

}  // namespace kv::test
