// The fuzz targets' shared files and fileblock work (fuzz_files.h).
#include "fuzz_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"
#include "core/platform/file_env.h"
#include "support/no_flush_env.h"

namespace kv::fuzz {

namespace {

// Empty until WorkFolder has made the folder; both WorkFolder and RemoveFolder take emptiness to
// mean that there is none.
std::string g_folder;

// Runs as an exit handler. It is registered long after g_folder is constructed, so it runs before
// the string is destroyed. The error code keeps a failed removal from throwing during exit.
void RemoveFolder() {
  std::error_code ec;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
}

// Records the fuzzer reads at most, and steps of a key walk: a damaged count
// or a loop in a tree must not turn one input into a long run.
constexpr int32_t kMaxRecordsRead = 200;
constexpr int kMaxWalkSteps = 500;
// Records longer than this are not read into memory.
constexpr int32_t kMaxRecordLength = 1 << 20;

}  // namespace

const std::string& WorkFolder() {
  if (g_folder.empty()) {
    // In memory where the system has a tmpfs: the disk's file system may
    // flush a file cut short and rewritten, thousands of times a second.
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    // A folder that exists but cannot be written to is passed over too, in favour of the system's
    // temporary folder.
    if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) {
      base = std::filesystem::temp_directory_path();
    }
    std::string tmpl = (base / "kvfuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminating
    // zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_folder = buf.data();
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  // A new file rather than one truncated, for the same reason.
  ::unlink(path.c_str());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// A file that cannot be opened reads as empty; the caller gets no error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void StartEngine() {
  // Static because the engine keeps working through this Env after the function returns.
  static kv::test::NoFlushEnv env;
  if (engine::IsamInitialized()) return;
  platform::SetCurrentEnv(&env);
  if (engine::InitIsam(0, 200) <= 0) {
    std::fprintf(stderr, "the engine did not start\n");
    std::abort();
  }
}

void MakeSampleFileBlock(const std::string& name) {
  engine::KeySpecTable specs{};
  specs[0] = {30, 0};
  engine::MakeFileBlock(name, kSampleRecordLength, 1, specs);
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name);
  if (!engine::IsamSucceeded()) {
    std::fprintf(stderr, "the sample fileblock did not open: %d\n", engine::IsamError());
    std::abort();
  }
  std::vector<uint8_t> record(kSampleRecordLength, 0);
  for (int i = 0; i < 80; ++i) {
    // 7 and 80 share no factor, so i * 7 % 80 takes each value from 0 to 79 once, out of order: i
    // = 11 gives KUND 1077, i = 12 gives KUND 1004. Every key is 9 characters long, so it wholly
    // overwrites the previous one in the reused buffer.
    std::string key = "KUND " + std::to_string(1000 + i * 7 % 80);
    std::memcpy(record.data() + 4, key.data(), key.size());
    int32_t rec = 0;
    engine::AddRec(fb, rec, record.data());
    engine::AddKey(fb, 1, rec, IsamKeyStr(key));
  }
  // Records 3, 10, 17 and so on up to 80: 12 are deleted and 68 stay.
  for (int32_t rec = 3; rec <= 80; rec += 7) {
    engine::GetRec(fb, rec, record.data());
    // The key is read back from the record at the offset and length it was written with, because
    // the index entry is deleted by key and record number together.
    std::string key(reinterpret_cast<const char*>(record.data() + 4), 9);
    engine::DeleteKey(fb, 1, rec, IsamKeyStr(key));
    engine::DeleteRec(fb, rec);
  }
  engine::CloseFileBlock(fb);
}

FileBlockInput SplitFileBlockInput(const uint8_t* data, size_t size) {
  FileBlockInput in;
  if (size < 4) {
    in.data.assign(data, data + size);
    return in;
  }
  // The early return above keeps size - 4 from wrapping. With 10 bytes of input and a stated
  // length of 100, n is 6 and the index file is empty.
  size_t n = std::min<size_t>(platform::LoadLe32(data), size - 4);
  in.data.assign(data + 4, data + 4 + n);
  in.index.assign(data + 4 + n, data + size);
  return in;
}

// The inverse of SplitFileBlockInput: 3 data bytes and 2 index bytes give 9 bytes, beginning 3, 0,
// 0, 0.
Bytes JoinFileBlockInput(const Bytes& data_file, const Bytes& index_file) {
  Bytes b(4);
  platform::StoreLe32(b.data(), uint32_t(data_file.size()));
  b.insert(b.end(), data_file.begin(), data_file.end());
  b.insert(b.end(), index_file.begin(), index_file.end());
  return b;
}

void ExerciseFileBlock(const std::string& name, bool read_only) {
  engine::FileBlock* fb = nullptr;
  engine::OpenOptions options;
  options.read_only = read_only;
  engine::OpenFileBlock(fb, name, options);
  // Refusing a damaged file is a valid outcome, and ends the run for this input.
  if (!engine::IsamSucceeded()) return;
  engine::CheckFileBlock(*fb);

  const int32_t length = fb->header.record_length;
  const int keys = int(fb->keys.size());
  // The length comes from the input's own header and sizes the buffer below. A length out of range
  // skips the record and key work, but the last check and the close still run.
  if (length > 0 && length <= kMaxRecordLength) {
    std::vector<uint8_t> record(size_t(length), 0);
    // Record numbers start at 1 and stop below this bound, so at most 199 records are read.
    const int32_t records = std::min(engine::FileLen(fb), kMaxRecordsRead);
    engine::UsedRecs(fb);
    for (int32_t rec = 1; rec < records; ++rec) engine::GetRec(fb, rec, record.data());
    for (int k = 1; k <= keys; ++k) {
      engine::ClearKey(fb, k);
      IsamKeyStr key;
      int32_t ref = 0;
      for (int step = 0; step < kMaxWalkSteps; ++step) {
        engine::NextKey(fb, k, ref, key);
        if (!engine::IsamSucceeded()) break;
      }
      key = IsamKeyStr("KUND 10");
      engine::SearchKey(fb, k, ref, key);
    }
    if (!read_only) {
      std::fill(record.begin(), record.end(), 0);
      int32_t rec = 0;
      engine::AddRec(fb, rec, record.data());
      if (engine::IsamSucceeded()) {
        // The sample fileblock already holds this key (i = 40: 280 % 80 = 40), so over sound files
        // the add meets an equal key. The delete names rec as well as the key.
        const IsamKeyStr key("KUND 1040");
        for (int k = 1; k <= keys; ++k) engine::AddKey(fb, k, rec, key);
        for (int k = 1; k <= keys; ++k) {
          int32_t found = 0;
          engine::FindKey(fb, k, found, key);
          engine::DeleteKey(fb, k, rec, key);
        }
        engine::DeleteRec(fb, rec);
      }
      engine::CheckFileBlock(*fb);
    }
  }
  engine::CheckIndexesAgainstRecords(*fb, nullptr);
  engine::CloseFileBlock(fb);
}

}  // namespace kv::fuzz
