#include "core/data/build_files.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/engine/fileblock.h"

namespace kv::data {

namespace {

using platform::winerr::kDiskFull;

// Blocks of closed files, for the next file of the build.
std::vector<std::unique_ptr<uint8_t[]>>& SpareBlocks() {
  static std::vector<std::unique_ptr<uint8_t[]>> spare;
  return spare;
}
constexpr size_t kMostSpareBlocks = 64;

std::unique_ptr<uint8_t[]> NewBlockBytes() {
  std::vector<std::unique_ptr<uint8_t[]>>& spare = SpareBlocks();
  if (spare.empty()) return std::unique_ptr<uint8_t[]>(new uint8_t[BlockFile::kBlockSize]);
  std::unique_ptr<uint8_t[]> bytes = std::move(spare.back());
  spare.pop_back();
  return bytes;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// --- BlockFile ---------------------------------------------------------------

BlockFile::BlockFile(std::unique_ptr<platform::File> file, std::shared_ptr<BuildSync> sync)
    : file_(std::move(file)), sync_(std::move(sync)) {}

BlockFile::~BlockFile() {
  for (Block& b : blocks_) Recycle(b);
}

void BlockFile::Recycle(Block& block) {
  std::vector<std::unique_ptr<uint8_t[]>>& spare = SpareBlocks();
  if (block.bytes && spare.size() < kMostSpareBlocks) spare.push_back(std::move(block.bytes));
  block.bytes.reset();
}

uint32_t BlockFile::Start() {
  if (started_) return 0;
  if (uint32_t code = file_->Length(&disk_length_)) return code;
  length_ = valid_ = disk_length_;
  started_ = true;
  return 0;
}

uint32_t BlockFile::Get(uint64_t number, bool whole_write, Block** block) {
  for (Block& b : blocks_) {
    if (b.number == number) {
      b.used = ++clock_;
      *block = &b;
      return 0;
    }
  }
  Block fresh;
  fresh.number = number;
  fresh.used = ++clock_;
  fresh.bytes = NewBlockBytes();
  const uint64_t start = number * kBlockSize;
  size_t have = 0;
  if (!whole_write && start < valid_) {
    const size_t want = size_t(std::min<uint64_t>(kBlockSize, valid_ - start));
    if (uint32_t code = file_->Read(start, fresh.bytes.get(), want, &have)) {
      Recycle(fresh);
      return code;
    }
  }
  if (!whole_write) std::memset(fresh.bytes.get() + have, 0, kBlockSize - have);
  if (blocks_.size() >= kMostBlocks) {
    auto oldest = std::min_element(blocks_.begin(), blocks_.end(),
                                   [](const Block& a, const Block& b) { return a.used < b.used; });
    if (uint32_t code = WriteBlock(*oldest)) {
      Recycle(fresh);
      return code;
    }
    Recycle(*oldest);
    *oldest = std::move(fresh);
    *block = &*oldest;
    return 0;
  }
  blocks_.push_back(std::move(fresh));
  *block = &blocks_.back();
  return 0;
}

uint32_t BlockFile::TruncateFileToValid() {
  if (valid_ >= disk_length_) return 0;
  sync_->unsynced.insert(path());
  if (uint32_t code = file_->Truncate(valid_)) return code;
  disk_length_ = valid_;
  return 0;
}

uint32_t BlockFile::WriteBlock(Block& block) {
  if (block.dirty_from >= block.dirty_to) return 0;
  if (uint32_t code = TruncateFileToValid()) return code;
  sync_->unsynced.insert(path());
  const uint64_t at = block.number * kBlockSize + block.dirty_from;
  const size_t n = block.dirty_to - block.dirty_from;
  size_t written = 0;
  uint32_t code = file_->Write(at, block.bytes.get() + block.dirty_from, n, &written);
  if (!code && written != n) code = kDiskFull;
  if (code) return code;
  // The file below its end is current now: a gap before `at` reads as zeros.
  disk_length_ = std::max(disk_length_, at + n);
  valid_ = disk_length_;
  block.dirty_from = kBlockSize;
  block.dirty_to = 0;
  return 0;
}

uint32_t BlockFile::WriteAll() {
  if (!started_) return 0;
  std::sort(blocks_.begin(), blocks_.end(),
            [](const Block& a, const Block& b) { return a.number < b.number; });
  if (uint32_t code = TruncateFileToValid()) return code;
  for (Block& b : blocks_) {
    if (uint32_t code = WriteBlock(b)) return code;
  }
  if (disk_length_ != length_) {
    sync_->unsynced.insert(path());
    if (uint32_t code = file_->Truncate(length_)) return code;
    disk_length_ = valid_ = length_;
  }
  return 0;
}

uint32_t BlockFile::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  *got = 0;
  if (uint32_t code = Start()) return code;
  if (offset >= length_) return 0;
  n = size_t(std::min<uint64_t>(n, length_ - offset));
  auto* out = static_cast<uint8_t*>(buf);
  while (*got < n) {
    const uint64_t at = offset + *got;
    Block* block = nullptr;
    if (uint32_t code = Get(at / kBlockSize, false, &block)) return code;
    const size_t in = size_t(at % kBlockSize);
    const size_t part = std::min(n - *got, kBlockSize - in);
    std::memcpy(out + *got, block->bytes.get() + in, part);
    *got += part;
  }
  return 0;
}

uint32_t BlockFile::Write(uint64_t offset, const void* buf, size_t n, size_t* written) {
  *written = 0;
  if (uint32_t code = Start()) return code;
  const auto* in = static_cast<const uint8_t*>(buf);
  while (*written < n) {
    const uint64_t at = offset + *written;
    const size_t from = size_t(at % kBlockSize);
    const size_t part = std::min(n - *written, kBlockSize - from);
    Block* block = nullptr;
    if (uint32_t code = Get(at / kBlockSize, part == kBlockSize, &block)) return code;
    std::memcpy(block->bytes.get() + from, in + *written, part);
    block->dirty_from = std::min(block->dirty_from, from);
    block->dirty_to = std::max(block->dirty_to, from + part);
    *written += part;
    length_ = std::max(length_, at + part);
  }
  return 0;
}

uint32_t BlockFile::Truncate(uint64_t length) {
  if (uint32_t code = Start()) return code;
  for (size_t i = blocks_.size(); i-- > 0;) {
    Block& b = blocks_[i];
    const uint64_t start = b.number * kBlockSize;
    if (start >= length) {
      Recycle(b);
      blocks_.erase(blocks_.begin() + ptrdiff_t(i));
    } else if (length - start < kBlockSize) {
      const size_t keep = size_t(length - start);
      std::memset(b.bytes.get() + keep, 0, kBlockSize - keep);
      b.dirty_to = std::min(b.dirty_to, keep);
    }
  }
  length_ = length;
  valid_ = std::min(valid_, length);
  return 0;
}

uint32_t BlockFile::Length(uint64_t* length) {
  *length = 0;
  if (uint32_t code = Start()) return code;
  *length = length_;
  return 0;
}

uint32_t BlockFile::Flush() {
  if (uint32_t code = WriteAll()) return code;
  if (!sync_->sync) return 0;
  if (uint32_t code = file_->Flush()) return code;
  sync_->unsynced.erase(path());
  return 0;
}

uint32_t BlockFile::Close() {
  uint32_t code = WriteAll();
  if (!code && sync_->sync && sync_->unsynced.count(path())) {
    code = file_->Flush();
    if (!code) sync_->unsynced.erase(path());
  }
  for (Block& b : blocks_) Recycle(b);
  blocks_.clear();
  uint32_t closed = file_->Close();
  return code ? code : closed;
}

// --- BuildEnv ----------------------------------------------------------------

BuildEnv::BuildEnv(std::initializer_list<std::string> fileblocks, std::shared_ptr<BuildSync> sync)
    : EnvWrapper(platform::CurrentEnv()), sync_(std::move(sync)) {
  for (const std::string& block : fileblocks) {
    engine::FileBlockNames n = engine::NamesOf(block);
    names_.insert(names_.end(), {n.data, n.index, n.journal});
  }
  platform::SetCurrentEnv(this);
}

BuildEnv::~BuildEnv() {
  platform::SetCurrentEnv(target());
}

uint32_t BuildEnv::OpenFile(const std::string& path, platform::OpenMode mode,
                            std::unique_ptr<platform::File>* result) {
  uint32_t code = target()->OpenFile(path, mode, result);
  if (code == 0) {
    for (const std::string& n : names_) {
      if (!SameName(n, path)) continue;
      *result = std::make_unique<BlockFile>(std::move(*result), sync_);
      break;
    }
  }
  return code;
}

void ReleaseBuildMemory() {
  std::vector<std::unique_ptr<uint8_t[]>>().swap(SpareBlocks());
}

}  // namespace kv::data
