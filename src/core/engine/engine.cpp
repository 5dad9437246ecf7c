#include "core/engine/engine.h"

#include <algorithm>
#include <new>

#include "core/engine/page_pool.h"
#include "core/engine/status.h"

namespace kv::engine {
namespace {

struct EngineState {
  bool initialized = false;
  int net_mode = 0;
  int page_buffers = 0;
  std::vector<FileBlock*> open;
};
EngineState g_engine;

}  // namespace

int InitIsam(int net_mode, int page_buffers) {
  IsamClearStatus();
  if (g_engine.initialized) {
    IsamSetError(err::kInitTwice);
    return 0;
  }
  if (page_buffers < kMinPageBuffers) {
    IsamSetError(err::kInitFewBuffers);
    return 0;
  }
  if (net_mode != 0 && net_mode != 2) {
    IsamSetError(err::kNetMode);
    return 0;
  }
  g_engine.open.clear();
  g_engine.net_mode = net_mode;
  // The page pool: buffers one by one until the number is reached or memory
  // runs out; with fewer than kMinPageBuffers none are kept.
  g_engine.page_buffers = CreatePagePool(page_buffers);
  if (g_engine.page_buffers < kMinPageBuffers) {
    g_engine.page_buffers = 0;
    IsamSetError(err::kTooFewBuffers);
    return 0;
  }
  g_engine.initialized = true;
  return g_engine.page_buffers;
}

void ExitIsam() {
  IsamClearStatus();
  if (!g_engine.initialized) {
    IsamSetError(err::kNotInitialized);
    return;
  }
  int first_error = 0;
  int first_dos = 0;
  while (!g_engine.open.empty()) {
    FileBlock* const block = g_engine.open.front();
    FileBlock* fb = block;
    CloseFileBlock(fb);
    if (!IsamSucceeded() && first_error == 0) {
      first_error = IsamError();
      first_dos = IsamDosError();
    }
    IsamClearStatus();
    if (!g_engine.open.empty() && g_engine.open.front() == block) {
      g_engine.open.erase(g_engine.open.begin());  // never loop on a block that stays
    }
  }
  if (first_error) {
    IsamSetError(first_error);
    if (first_dos) IsamSetDosError(uint32_t(first_dos));
    return;
  }
  ReleasePagePool();
  g_engine.page_buffers = 0;
  g_engine.initialized = false;
}

bool IsamInitialized() {
  return g_engine.initialized;
}
int IsamNetMode() {
  return g_engine.net_mode;
}
int IsamPageBuffers() {
  return g_engine.page_buffers;
}

bool EnterEngine() {
  IsamClearStatus();
  if (!g_engine.initialized) {
    IsamSetError(err::kNotInitialized);
    return false;
  }
  return true;
}

bool EnterFileBlock(const FileBlock* fb) {
  if (!EnterEngine()) return false;
  if (!IsOpenFileBlock(fb) || fb->stamp != kFileBlockStamp) {
    IsamSetError(err::kBadHandle);
    return false;
  }
  return true;
}

bool EnterIndex(const FileBlock* fb, int index) {
  if (!EnterFileBlock(fb)) return false;
  if (index < 1 || index > fb->header.key_count || index > int(fb->keys.size())) {
    IsamSetError(err::kIndexNumber);
    return false;
  }
  return true;
}

bool IsOpenFileBlock(const FileBlock* fb) {
  if (!fb) return false;
  return std::find(g_engine.open.begin(), g_engine.open.end(), fb) != g_engine.open.end();
}

const std::vector<FileBlock*>& OpenFileBlocks() {
  return g_engine.open;
}

bool RegisterFileBlock(FileBlock* fb) {
  try {
    g_engine.open.push_back(fb);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool UnregisterFileBlock(FileBlock* fb) {
  auto it = std::find(g_engine.open.begin(), g_engine.open.end(), fb);
  if (it == g_engine.open.end()) return false;
  g_engine.open.erase(it);
  return true;
}

}  // namespace kv::engine
