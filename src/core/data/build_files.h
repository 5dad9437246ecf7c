// The files of an index rebuild, held in a few blocks of memory each.
//
// While a rebuild runs, the temporary fileblock it reads and the new
// fileblock it builds are opened through a `BuildEnv`, so that each record
// read or added costs a copy in memory instead of a system call, and nothing
// of a file is held in memory beyond its most recently used blocks.
//
//   WHAT              HOW
//   block             64 KiB of the file at a multiple of 64 KiB; at most 8
//                     per file, the least recently used making room
//   read              served from the blocks; a missing block is read from
//                     the file in one call
//   write             changes a block; the changed range of a block reaches
//                     the file when the block makes room, or at a flush or a
//                     close, in one write
//   truncate          at once in the blocks; on the file before the next
//                     write reaches it, so no write is overtaken by it
//   flush             writes the changed blocks; reaches the disk only once
//                     `BuildSync::sync` is set
//   close             writes the changed blocks; with `sync` set, flushes
//                     the file when anything of it reached the file since
//                     its last flush (the engine closes a journal without
//                     flushing it)
//
// Until `sync` is set the files are being built and a crash is mended from
// the temporary files; once it is set, a file that is closed is on the disk,
// and the temporary files may go.
//
// Invariants of a `BlockFile` (lengths in bytes):
//   1. valid <= disk length, and valid <= length: the file's bytes below
//      `valid` are current wherever no block holds them.
//   2. A block's bytes at or beyond `length` are zero.
//   3. After a flush or close, the file holds exactly `length` bytes, equal
//      to what the reads returned.
//
// The blocks of a closed file are kept for the next file until
// `ReleaseBuildMemory`: memory the process has used already is filled at the
// speed of a copy, while fresh memory costs a page fault per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/platform/file_env.h"

namespace kv::data {

// What the files of one build share: whether their flushes reach the disk
// yet, and the files written since their last flush that did (a file may be
// closed and opened again in between).
struct BuildSync {
  bool sync = false;
  std::set<std::string> unsynced;
};

// A file served from blocks of memory (see above).
class BlockFile : public platform::File {
 public:
  static constexpr size_t kBlockSize = 65536;
  static constexpr size_t kMostBlocks = 8;

  BlockFile(std::unique_ptr<platform::File> file, std::shared_ptr<BuildSync> sync);
  ~BlockFile() override;

  uint32_t Read(uint64_t offset, void* buf, size_t n, size_t* got) override;
  uint32_t Write(uint64_t offset, const void* buf, size_t n, size_t* written) override;
  uint32_t Truncate(uint64_t length) override;
  uint32_t Length(uint64_t* length) override;
  uint32_t Flush() override;
  uint32_t Close() override;
  const std::string& path() const override { return file_->path(); }

 private:
  struct Block {
    uint64_t number = 0;
    std::unique_ptr<uint8_t[]> bytes;
    size_t dirty_from = kBlockSize;  // the changed range, empty when from >= to
    size_t dirty_to = 0;
    uint64_t used = 0;
  };

  [[nodiscard]] uint32_t Start();
  [[nodiscard]] uint32_t Get(uint64_t number, bool whole_write, Block** block);
  [[nodiscard]] uint32_t WriteBlock(Block& block);
  [[nodiscard]] uint32_t WriteAll();
  [[nodiscard]] uint32_t TruncateFileToValid();
  void Recycle(Block& block);

  std::unique_ptr<platform::File> file_;
  std::shared_ptr<BuildSync> sync_;
  std::vector<Block> blocks_;
  bool started_ = false;
  uint64_t length_ = 0;
  uint64_t disk_length_ = 0;
  uint64_t valid_ = 0;
  uint64_t clock_ = 0;
};

// Puts itself in place of the current Env for its lifetime and opens the
// files of the named fileblocks (paths without extension) as BlockFiles.
class BuildEnv : public platform::EnvWrapper {
 public:
  BuildEnv(std::initializer_list<std::string> fileblocks, std::shared_ptr<BuildSync> sync);
  ~BuildEnv() override;

  uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                    std::unique_ptr<platform::File>* result) override;

 private:
  std::shared_ptr<BuildSync> sync_;
  std::vector<std::string> names_;
};

// Gives back the blocks kept for the next file.
void ReleaseBuildMemory();

}  // namespace kv::data
