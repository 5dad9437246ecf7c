// The index file of a fileblock: its layout in rows, the KeyHeader of every
// index in row 0, and the checks that opening an index makes. The B-tree
// pages themselves are read and written by the B-tree module.
//
// Index file: a sequence of rows of RowLength bytes, RowLength being the sum
// of the PageBytes of all indexes. Inside every row index k owns a slot of
// PageBytes(k) bytes starting at the sum of the PageBytes of indexes 1..k-1
// (its slot start). Row 0 holds each index's KeyHeader at its slot start, the
// rest of row 0 being zero; row r (r >= 1) holds page r of every index, so
// page r of index k lies at r * RowLength + slot start(k). Every index numbers
// its pages from 1; a new page number above RowCount appends a whole row of
// zeros. The pages themselves are laid out in btree.h.
//
// KeyHeader (28 bytes at the slot start in row 0, little-endian):
//
//   OFFSET SIZE DESCRIPTION
//        0    4 FreeHead: most recently freed page, -1 when none
//        4    4 FreeCount: number of free pages
//        8    4 PageCount: highest page number ever allocated
//       12    4 PageBytes: slot size, (KeyLen + 9) * PageSize + 6
//       16    4 RootPage: page number of the root, 0 when the index is empty
//       20    1 AllowDuplicates: 1 when duplicate keys are allowed, else 0
//       21    1 unused (kept as read)
//       22    4 EntryCount: number of entries
//       26    2 PageSize: items per page, 62 (a stored 0 reads as 62)
//
// KeyLen is not stored: opening derives it from PageBytes and PageSize.
#pragma once

#include <cstdint>

#include "core/engine/fileblock.h"

namespace kv::engine {

// The slot size of an index with keys of `key_len` characters.
constexpr int32_t PageBytesFor(int key_len) {
  return (key_len + 9) * kPageSize + 6;
}

void EncodeKeyHeader(const IndexState& index, uint8_t out[kKeyHeaderSize]);
// Sets the stored fields of `index` (not key_len, slot_start or the cursor).
void DecodeKeyHeader(const uint8_t in[kKeyHeaderSize], IndexState* index);

// Checks PageSize and PageBytes of a decoded KeyHeader and derives KeyLen:
// returns 0 and sets index->key_len, or the error number (err::kPageSize PageSize above
// 62 or below 0, err::kKeyLenPageSize PageBytes not a whole KeyLen, err::kKeyLenRange KeyLen
// not 1..30).
int DeriveKeyLen(IndexState* index);

// Lays out a new index file in the created `slot`: row 0 of zeros, then the
// KeyHeader of every index (KeyLen 1..30 from `specs`, else err::kKeyLen).
[[nodiscard]] bool WriteNewIndexFile(FileSlot& slot, const KeySpecTable& specs, int key_count);

// Reads and checks the KeyHeader of every index of the open index file of
// `fb` (err::kKeyLenPageSize, err::kKeyLenRange, err::kPageSize), sets slot starts, RowLength and
// RowCount, and marks every cursor invalid.
[[nodiscard]] bool ReadIndexHeaders(FileBlock& fb);

// Writes the KeyHeader of index `index` (1..KeyCount) and clears its dirty
// flag.
[[nodiscard]] bool WriteKeyHeader(FileBlock& fb, int index);

// The byte offset of page `page` of index `index` (1..KeyCount).
int64_t PageOffset(const FileBlock& fb, int index, int32_t page);

}  // namespace kv::engine
