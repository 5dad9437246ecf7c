#include "support/power_loss_env.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace kv::test {

using platform::winerr::kGenFailure;
using platform::winerr::kInvalidHandle;

class PowerLossEnv::PlFile : public platform::File {
 public:
  PlFile(PowerLossEnv* env, std::unique_ptr<platform::File> target,
         std::shared_ptr<FileState> state, bool writable)
      : env_(env), target_(std::move(target)), state_(std::move(state)), writable_(writable) {}
  ~PlFile() override { Close(); }

  uint32_t Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (uint32_t code = Check()) return code;
    const auto& v = state_->view;
    if (offset < v.size()) {
      *got = size_t(std::min<uint64_t>(n, v.size() - offset));
      std::memcpy(buf, v.data() + offset, *got);
    }
    return 0;
  }
  uint32_t Write(uint64_t offset, const void* buf, size_t n, size_t* written) override {
    *written = 0;
    if (uint32_t code = Check()) return code;
    if (!writable_) return platform::winerr::kAccessDenied;
    Change c;
    c.offset = offset;
    c.data.assign(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + n);
    Apply(state_->view, c);
    state_->pending.push_back(std::move(c));
    *written = n;
    return 0;
  }
  uint32_t Truncate(uint64_t length) override {
    if (uint32_t code = Check()) return code;
    if (!writable_) return platform::winerr::kAccessDenied;
    Change c;
    c.truncate = true;
    c.offset = length;
    Apply(state_->view, c);
    state_->pending.push_back(std::move(c));
    return 0;
  }
  uint32_t Length(uint64_t* length) override {
    *length = 0;
    if (uint32_t code = Check()) return code;
    *length = state_->view.size();
    return 0;
  }
  uint32_t Flush() override {
    if (uint32_t code = Check()) return code;
    return env_->FlushFile(this);
  }
  uint32_t Close() override {
    if (!target_) return kInvalidHandle;
    env_->Forget(this);
    target_->Close();
    target_.reset();
    return 0;
  }
  const std::string& path() const override { return path_copy_; }

  // The power failed: the handle is dead, its lock released.
  void Kill() {
    dead_ = true;
    if (target_) target_->Close();
  }
  platform::File* target() { return target_.get(); }
  FileState& state() { return *state_; }
  void set_path(const std::string& p) { path_copy_ = p; }

  static void Apply(std::vector<uint8_t>& v, const Change& c) {
    if (c.truncate) {
      v.resize(size_t(c.offset));
    } else {
      if (v.size() < c.offset + c.data.size()) v.resize(size_t(c.offset + c.data.size()));
      std::memcpy(v.data() + c.offset, c.data.data(), c.data.size());
    }
  }

 private:
  uint32_t Check() const {
    if (!target_) return kInvalidHandle;
    if (dead_) return kGenFailure;
    return 0;
  }

  PowerLossEnv* env_;
  std::unique_ptr<platform::File> target_;
  std::shared_ptr<FileState> state_;
  bool writable_;
  bool dead_ = false;
  std::string path_copy_;
};

namespace {

// Writes `c` to the real file.
void WriteThrough(platform::File* f, const PowerLossEnv::Change& c) {
  if (c.truncate) {
    f->Truncate(c.offset);
  } else {
    size_t written = 0;
    f->Write(c.offset, c.data.data(), c.data.size(), &written);
  }
}

}  // namespace

PowerLossEnv::PowerLossEnv(platform::Env* target) : EnvWrapper(target) {}

PowerLossEnv::~PowerLossEnv() {
  for (PlFile* f : live_) f->Kill();
}

void PowerLossEnv::CrashAtFlush(int n, Tear tear, uint32_t seed) {
  crash_at_ = n;
  crash_tear_ = tear;
  crash_seed_ = seed;
}

void PowerLossEnv::Crash(Tear tear, uint32_t seed) {
  if (crashed_) return;
  crashed_ = true;
  for (PlFile* f : live_) f->Kill();
  live_.clear();
  std::mt19937 rng(seed);
  for (auto& [path, state] : states_) {
    auto& pending = state->pending;
    if (pending.empty()) continue;
    size_t keep = 0;
    size_t partial = 0;  // bytes of the change after the kept ones
    switch (tear) {
      case Tear::kDropAll:
        break;
      case Tear::kKeepAll:
        keep = pending.size();
        break;
      case Tear::kTorn: {
        // A cut at a random byte of the pending changes (a truncation
        // counts as one byte): everything before it reaches the disk.
        size_t total = 0;
        for (const Change& c : pending) total += c.truncate ? 1 : c.data.size();
        size_t cut = rng() % (total + 1);
        while (keep < pending.size()) {
          size_t size = pending[keep].truncate ? 1 : pending[keep].data.size();
          if (cut < size) break;
          cut -= size;
          ++keep;
        }
        if (keep < pending.size() && !pending[keep].truncate) partial = cut;
        break;
      }
    }
    if (keep == 0 && partial == 0) continue;
    std::unique_ptr<platform::File> f;
    if (target()->OpenFile(path, platform::OpenMode::kOpenExisting, &f)) continue;
    for (size_t i = 0; i < keep; ++i) WriteThrough(f.get(), pending[i]);
    if (partial) {
      Change c = pending[keep];
      c.data.resize(partial);
      WriteThrough(f.get(), c);
    }
    f->Close();
  }
  states_.clear();
}

void PowerLossEnv::Reboot() {
  crashed_ = false;
  crash_at_ = 0;
  flushes_ = 0;
}

uint32_t PowerLossEnv::FlushFile(PlFile* file) {
  ++flushes_;
  if (crash_at_ && flushes_ == crash_at_) {
    Crash(crash_tear_, crash_seed_);
    return kGenFailure;
  }
  for (const Change& c : file->state().pending) WriteThrough(file->target(), c);
  file->state().pending.clear();
  return 0;
}

uint32_t PowerLossEnv::OpenFile(const std::string& path, platform::OpenMode mode,
                                std::unique_ptr<platform::File>* result) {
  result->reset();
  if (crashed_) return kGenFailure;
  std::unique_ptr<platform::File> file;
  if (uint32_t code = target()->OpenFile(path, mode, &file)) return code;
  auto& state = states_[path];
  if (!state || mode == platform::OpenMode::kCreate) {
    state = std::make_shared<FileState>();
    uint64_t length = 0;
    file->Length(&length);
    state->view.resize(size_t(length));
    size_t got = 0;
    file->Read(0, state->view.data(), state->view.size(), &got);
    state->view.resize(got);
  }
  auto pl =
      std::make_unique<PlFile>(this, std::move(file), state, mode != platform::OpenMode::kReadOnly);
  pl->set_path(path);
  live_.insert(pl.get());
  *result = std::move(pl);
  return 0;
}

uint32_t PowerLossEnv::DeleteFile(const std::string& path) {
  if (crashed_) return kGenFailure;
  uint32_t code = target()->DeleteFile(path);
  if (!code) states_.erase(path);
  return code;
}

uint32_t PowerLossEnv::RenameFile(const std::string& from, const std::string& to) {
  if (crashed_) return kGenFailure;
  return Renamed(from, to, target()->RenameFile(from, to));
}

uint32_t PowerLossEnv::ReplaceFile(const std::string& from, const std::string& to) {
  if (crashed_) return kGenFailure;
  return Renamed(from, to, target()->ReplaceFile(from, to));
}

// A rename reaches the disk at once (the journal of the file system); the
// file's unflushed changes go with it.
uint32_t PowerLossEnv::Renamed(const std::string& from, const std::string& to, uint32_t code) {
  if (!code) {
    auto it = states_.find(from);
    if (it != states_.end()) {
      states_[to] = it->second;
      states_.erase(it);
    }
  }
  return code;
}

bool PowerLossEnv::FileExists(const std::string& path) {
  return !crashed_ && target()->FileExists(path);
}

}  // namespace kv::test
