#include "core/engine/index_file.h"

#include <algorithm>
#include <vector>

#include "core/engine/file_access.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {

using platform::LoadLeI16;
using platform::LoadLeI32;
using platform::StoreLeI16;
using platform::StoreLeI32;

void EncodeKeyHeader(const IndexState& index, uint8_t out[kKeyHeaderSize]) {
  StoreLeI32(out + 0, index.free_head);
  StoreLeI32(out + 4, index.free_count);
  StoreLeI32(out + 8, index.page_count);
  StoreLeI32(out + 12, index.page_bytes);
  StoreLeI32(out + 16, index.root_page);
  out[20] = index.allow_duplicates;
  out[21] = index.unused;
  StoreLeI32(out + 22, index.entry_count);
  StoreLeI16(out + 26, index.page_size);
}

void DecodeKeyHeader(const uint8_t in[kKeyHeaderSize], IndexState* index) {
  index->free_head = LoadLeI32(in + 0);
  index->free_count = LoadLeI32(in + 4);
  index->page_count = LoadLeI32(in + 8);
  index->page_bytes = LoadLeI32(in + 12);
  index->root_page = LoadLeI32(in + 16);
  index->allow_duplicates = in[20];
  index->unused = in[21];
  index->entry_count = LoadLeI32(in + 22);
  index->page_size = LoadLeI16(in + 26);
  if (index->page_size == 0) index->page_size = kPageSize;
}

int DeriveKeyLen(IndexState* index) {
  // A negative PageSize would give a negative slot size that still passes the
  // arithmetic below; it is refused like one above 62.
  if (index->page_size > kPageSize || index->page_size < 0) return err::kPageSize;
  int64_t q = (int64_t(index->page_bytes) * 10000 - 60000) / index->page_size - 90000;
  if (q % 10000 != 0) return err::kKeyLenPageSize;
  if (q < 10000 || q > 300000) return err::kKeyLenRange;
  index->key_len = int(q / 10000);
  return 0;
}

bool WriteNewIndexFile(FileSlot& slot, const KeySpecTable& specs, int key_count) {
  std::vector<IndexState> keys(static_cast<size_t>(key_count));
  int64_t row_length = 0;
  for (int k = 0; k < key_count; ++k) {
    int key_len = specs[size_t(k)][0];
    if (key_len < 1 || key_len > kMaxKeyLen) {
      IsamSetError(err::kKeyLen);
      return false;
    }
    IndexState& s = keys[size_t(k)];
    s.page_bytes = PageBytesFor(key_len);
    s.allow_duplicates = specs[size_t(k)][1];
    s.page_size = kPageSize;
    s.slot_start = row_length;
    row_length += s.page_bytes;
  }
  if (!FileWriteZeros(slot, 0, row_length)) return false;
  for (const IndexState& s : keys) {
    uint8_t bytes[kKeyHeaderSize];
    EncodeKeyHeader(s, bytes);
    if (!FileWrite(slot, s.slot_start, bytes, sizeof bytes)) return false;
  }
  return true;
}

bool ReadIndexHeaders(FileBlock& fb) {
  fb.row_length = 0;
  fb.row_count = 0;
  for (IndexState& s : fb.keys) {
    s = IndexState{};
    s.slot_start = fb.row_length;
    uint8_t bytes[kKeyHeaderSize];
    if (!FileRead(fb.index, s.slot_start, bytes, sizeof bytes)) return false;
    DecodeKeyHeader(bytes, &s);
    if (int error = DeriveKeyLen(&s)) {
      IsamSetError(error);
      return false;
    }
    fb.row_length += s.page_bytes;
    fb.row_count = std::max(fb.row_count, s.page_count);
    s.cursor.valid = false;
    s.cursor.depth = 0;
  }
  return true;
}

bool WriteKeyHeader(FileBlock& fb, int index) {
  IndexState& s = fb.keys[size_t(index - 1)];
  uint8_t bytes[kKeyHeaderSize];
  EncodeKeyHeader(s, bytes);
  if (!FileWrite(fb.index, s.slot_start, bytes, sizeof bytes)) return false;
  s.header_dirty = false;
  return true;
}

int64_t PageOffset(const FileBlock& fb, int index, int32_t page) {
  return int64_t(page) * fb.row_length + fb.keys[size_t(index - 1)].slot_start;
}

}  // namespace kv::engine
