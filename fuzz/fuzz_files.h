// What the fuzz targets share: a temporary folder of their own for the files
// an input becomes, the small fileblock that the fileblock and journal
// targets start from, and how an input is laid out as the files of a
// fileblock.
//
// A fileblock input holds two files: a 32-bit little-endian length n, then n
// bytes of the data file, then the index file (the rest). A shorter input is
// all data file; n past the end takes what there is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::fuzz {

using Bytes = std::vector<uint8_t>;

// A fresh temporary folder (in /dev/shm where it can be), made once per
// process and removed at its exit.
const std::string& WorkFolder();

// Writes `bytes` as the whole file `path`.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
inline void WriteFile(const std::string& path, const Bytes& b) {
  WriteFile(path, b.data(), b.size());
}
Bytes ReadFile(const std::string& path);

// Starts the engine once, over an Env whose flushes return at once.
void StartEngine();

// The sample fileblock: records of 64 bytes, one index of 30-character keys
// (as every register file has), 80 records of which every seventh is deleted,
// so that the tree has two levels and both free chains are in use. Made under
// `name` (a path without extension): name.DAT, name.IX and name.DIA.
constexpr int32_t kSampleRecordLength = 64;
void MakeSampleFileBlock(const std::string& name);

// The two files of a fileblock input, and back.
struct FileBlockInput {
  Bytes data;
  Bytes index;
};
FileBlockInput SplitFileBlockInput(const uint8_t* data, size_t size);
Bytes JoinFileBlockInput(const Bytes& data_file, const Bytes& index_file);

// Reads, walks and changes an open fileblock the way the program does, and
// runs the integrity check over it: every record read by number, every index
// walked in key order (a bounded number of steps), and, when it is writable,
// a record added with a key in every index, found, and both deleted again.
void ExerciseFileBlock(const std::string& name, bool read_only);

}  // namespace kv::fuzz
