// Fileblocks: a data file of fixed-length records, an index file holding every
// index of those records, and a journal file of before-images, all addressed
// by one name. This module owns the data file format, the in-memory
// `FileBlock`, and the record operations.
//
// Data file: record n (n = 0, 1, ...) lies at n * RecordLength. Record 0 is
// the header record; the DataHeader fills its first 21 bytes, the rest is
// zero. Little-endian, two's complement.
//
//   OFFSET SIZE DESCRIPTION
//        0    4 FreeHead: most recently deleted record, -1 when none
//        4    4 FreeCount: number of deleted records
//        8    4 RecordCount: highest record number ever allocated
//       12    4 RecordLength: bytes per record, at least 21
//       16    4 KeyCount: number of indexes, 0..100 (readers use the low byte)
//       20    1 InUse: always 0; a file with another value is refused
//
// A deleted record holds the next link of the free chain (-1 or
// 1..RecordCount) in its first 4 bytes; the rest keeps its old contents. An
// active application record therefore starts with a 32-bit 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/common/counted_string.h"
#include "core/platform/file_env.h"

namespace kv::engine {

constexpr uint32_t kFileBlockStamp = 0x11195851;
constexpr int kMaxKeys = 100;
constexpr int kMaxKeyLen = 30;
constexpr int kPageSize = 62;  // items per index page
constexpr int kMaxHeight = 8;  // deepest B-tree path
constexpr int kDataHeaderSize = 21;
constexpr int kKeyHeaderSize = 28;

// A stored count (FreeCount, EntryCount) moved by one step in the 32 bits
// the file keeps it in: a damaged count at either end of the range wraps
// round as the stored field does, never overflowing a signed integer.
constexpr int32_t StepCount(int32_t count, int32_t step) {
  return int32_t(uint32_t(count) + uint32_t(step));
}

struct DataHeader {
  int32_t free_head = -1;
  int32_t free_count = 0;
  int32_t record_count = 0;
  int32_t record_length = 0;
  int32_t key_count = 0;
};

// The per-index reading position: a path of (page, position) pairs from the
// root down. Position p stands on item p of the page, 0 before item 1.
struct KeyCursor {
  struct Step {
    int32_t page = 0;
    int32_t pos = 0;
  };
  std::array<Step, kMaxHeight> path{};
  int depth = 0;
  bool valid = false;
};

// In-memory state of one index: its KeyHeader (see index_file.h for the layout)
// and what is derived from it.
struct IndexState {
  int32_t free_head = -1;
  int32_t free_count = 0;
  int32_t page_count = 0;
  int32_t page_bytes = 0;
  int32_t root_page = 0;
  uint8_t allow_duplicates = 0;
  uint8_t unused = 0;
  int32_t entry_count = 0;
  int16_t page_size = kPageSize;
  bool header_dirty = false;

  int key_len = 0;         // derived from page_bytes and page_size at open
  int64_t slot_start = 0;  // offset of this index's slot inside a row
  bool reused = false;     // the last page allocation came from the free chain
  KeyCursor cursor;
};

// The file slots of a fileblock.
struct FileSlot {
  std::unique_ptr<platform::File> file;
  std::string name;
  bool read_only = false;       // opened for reading only
  bool deferred_flush = false;  // flushes wait for the close of the fileblock
};

// What a failed record operation must put back into the data file besides
// what the journal restores (the journal holds no record contents): the old
// bytes of a reused or deleted record, or the length the file had before a
// record was appended. Kept until a replay has applied it.
struct RecordUndo {
  bool active = false;
  bool truncate = false;  // cut the data file back to `offset`
  int64_t offset = 0;
  std::vector<uint8_t> bytes;  // else: write these at `offset`
};

struct FileBlock {
  uint32_t stamp = 0;
  FileSlot data;
  FileSlot index;  // open only when key_count > 0
  FileSlot journal;
  bool journal_on = true;
  bool read_only = false;
  // The journal holds images that were not replayed: a read-only open found
  // it longer than its first byte, or a replay failed. A changing operation
  // replays it before it changes anything.
  bool needs_repair = false;
  int64_t journal_length = -1;  // bytes in the journal file, -1 when unknown
  RecordUndo undo;              // applied by the next replay

  DataHeader header;
  bool header_dirty = false;

  std::vector<IndexState> keys;  // keys[0] is index 1
  int64_t row_length = 0;        // sum of the PageBytes of all indexes
  int32_t row_count = 0;         // rows of pages after row 0
};

// KeySpecTable: 100 entries of 2 bytes; entry i (i = 1..KeyCount, stored at
// [i - 1]) holds KeyLen (1..30) in its first byte and AllowDuplicates (0 or 1)
// in its second. Entries after KeyCount are not read.
using KeySpecTable = std::array<std::array<uint8_t, 2>, kMaxKeys>;

// The three file names of a fileblock name "D" or "D;I" (text after a second
// ";" is ignored): D.DAT, I.IX (D.IX without I) and D.DIA.
struct FileBlockNames {
  std::string data;
  std::string index;
  std::string journal;
};
FileBlockNames NamesOf(const std::string& name);
// `part` with its extension replaced by `ext`: everything after a last "."
// that no path separator follows is replaced, else "." and `ext` are added.
std::string WithExtension(const std::string& part, const std::string& ext);

void EncodeDataHeader(const DataHeader& header, uint8_t out[kDataHeaderSize]);
// KeyCount is taken from its low byte only.
DataHeader DecodeDataHeader(const uint8_t in[kDataHeaderSize]);
// Writes the in-memory DataHeader (InUse 0) and clears the dirty flag.
[[nodiscard]] bool WriteDataHeader(FileBlock& fb);

struct OpenOptions {
  // Changing operations write before-images to the journal and repair the
  // files from it when they fail.
  bool journal = true;
  // Opens the files for reading only: nothing is written, the journal is not
  // replayed, and a journal that holds images sets FileBlock::needs_repair.
  // Changing operations fail with err::kSystemCall (system code 5, access denied).
  bool read_only = false;
  // For a fileblock being built anew while its data is safe elsewhere (the
  // index rebuild): no journal, and the data and index files are flushed once,
  // by CloseFileBlock, instead of after every operation.
  bool deferred_flush = false;
};

// The fileblock operations. Each clears the engine status and runs the entry
// check first; the outcome is in the status afterwards. A handle is a
// FileBlock* that OpenFileBlock handed out; nullptr is none.
void MakeFileBlock(const std::string& name, int32_t record_length, int16_t key_count,
                   const KeySpecTable& key_specs);
void OpenFileBlock(FileBlock*& fb, const std::string& name, const OpenOptions& options = {});
void CloseFileBlock(FileBlock*& fb);
void DeleteFileBlock(const std::string& name);
// `buffer` holds at least RecordLength bytes.
void AddRec(FileBlock* fb, int32_t& record, const void* buffer);
void GetRec(FileBlock* fb, int32_t record, void* buffer);
void PutRec(FileBlock* fb, int32_t record, const void* buffer);
void DeleteRec(FileBlock* fb, int32_t record);
// RecordCount + 1 (the header record counts); 0 when the entry check fails.
int32_t FileLen(FileBlock* fb);
// RecordCount - FreeCount; 0 when the entry check fails.
int32_t UsedRecs(FileBlock* fb);

// For a changing operation: true when `fb` was not opened for reading only,
// else false with err::kSystemCall (system code 5, access denied) in the status.
[[nodiscard]] bool Writable(const FileBlock* fb);

}  // namespace kv::engine
