// The engine's start and end and what every engine operation shares: the
// initialized state with its network mode and page buffers, the list of open
// fileblocks, and the entry check that every operation runs after clearing
// the status.
#pragma once

#include <vector>

#include "core/engine/fileblock.h"

namespace kv::engine {

constexpr int kMinPageBuffers = 8;  // the deepest B-tree path

// Starts the engine: network mode 0 (single user) or 2 (network, which
// changes nothing in file access), `page_buffers` page buffers (at least 8).
// Returns the number of page buffers obtained, 0 on failure
// (err::kInitTwice already started, err::kInitFewBuffers fewer than 8 asked for, err::kNetMode bad
// mode, err::kTooFewBuffers fewer than 8 obtained).
[[nodiscard]] int InitIsam(int net_mode, int page_buffers);
// Closes every open fileblock and ends the engine. When a close fails, the
// first error number is reported and the engine stays started.
void ExitIsam();

bool IsamInitialized();
int IsamNetMode();
// The number of page buffers obtained by InitIsam.
int IsamPageBuffers();

// The entry checks. Each clears the status, then checks that the engine is
// started (err::kNotInitialized); with a fileblock, that the handle is an open fileblock
// (err::kBadHandle); with an index, that the index number is 1..KeyCount (err::kIndexNumber).
[[nodiscard]] bool EnterEngine();
[[nodiscard]] bool EnterFileBlock(const FileBlock* fb);
[[nodiscard]] bool EnterIndex(const FileBlock* fb, int index);

// True when `fb` is in the list of open fileblocks (the pointer is compared,
// never followed, so a released handle is safe to test).
bool IsOpenFileBlock(const FileBlock* fb);
// The list of open fileblocks, oldest first.
const std::vector<FileBlock*>& OpenFileBlocks();
// Enters a fileblock into the list; false when there is no memory.
[[nodiscard]] bool RegisterFileBlock(FileBlock* fb);
// Removes a fileblock from the list; false when it was not there.
[[nodiscard]] bool UnregisterFileBlock(FileBlock* fb);

}  // namespace kv::engine
