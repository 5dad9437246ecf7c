// The journal of a fileblock (extension "DIA"): before-images of the headers
// and index pages that a changing operation is about to overwrite. When an
// operation fails, or the program ended during one, replaying the journal
// puts every header and page the operation touched back as it was before.
//
// Journal file: byte 0 is a filler byte that is never read; records follow
// from offset 1, each appended at the end. An empty journal is one byte long.
// Every record starts with a 16-bit code (little-endian): 1..62 PageImage
// (the code is the page's ItemCount), 1000 HeaderImage, 2000 end mark (never
// written; it ends a replay like the end of the file).
//
// HeaderImage (36 bytes):
//
//   OFFSET SIZE DESCRIPTION
//        0    2 code 1000
//        2    2 section: 0 for the data file, k for index k
//        4   28 the header before the operation: the 21-byte DataHeader
//               (InUse 0) and 7 zero bytes, or index k's 28-byte KeyHeader
//       32    4 restore link: -2 for none, else the value to write back into
//               the first 4 bytes of the record (data file) or page (index)
//               that the image's FreeHead names
//
// PageImage (n * (KeyLen + 9) + 14 bytes; n = ItemCount, KeyLen of index k):
//
//   OFFSET          SIZE            DESCRIPTION
//        0             2            n (the code)
//        2             2            index number k
//        4             2            not read (written as 0)
//        6             n*(KeyLen+9) the page's items in disk form
//        6+n*(KeyLen+9)  4          page number
//       10+n*(KeyLen+9)  4          the page's LeftChild
//
// Write-ahead order: an operation appends its images and flushes the journal
// before it writes the data or index file it protects; only after those are
// written and flushed is the journal emptied (truncated to one byte and
// flushed).
//
// Replay: every image is applied in the order appended. A PageImage writes
// ItemCount, LeftChild and the items straight to the page's place in the
// index file; a HeaderImage first writes its restore link, then becomes the
// in-memory header of its section and is written to the file. A record cut
// off at the end of the file ends the replay normally; an unknown code fails
// it. At the end the data and index files are flushed and then the journal is
// emptied.
#pragma once

#include <cstdint>

#include "core/engine/fileblock.h"

namespace kv::engine {

constexpr uint16_t kHeaderImageCode = 1000;
constexpr uint16_t kEndMarkCode = 2000;
constexpr int32_t kNoRestoreLink = -2;

// Where the fields of a HeaderImage lie, and its size.
constexpr int kHeaderImageSectionAt = 2;
constexpr int kHeaderImageHeaderAt = 4;
constexpr int kHeaderImageLinkAt = 32;
constexpr int kHeaderImageSize = 36;

// A PageImage: a head of 6 bytes (code, index number, unused), the items, and
// a tail of 8 bytes (page number, LeftChild).
constexpr int kPageImageIndexAt = 2;
constexpr int kPageImageHeadSize = 6;
constexpr int kPageImageTailSize = 8;
constexpr int kPageImageFixedSize = kPageImageHeadSize + kPageImageTailSize;

// Appends a HeaderImage of the data file.
[[nodiscard]] bool JournalAppendDataHeader(FileBlock& fb, const DataHeader& before,
                                           int32_t restore_link);
// Appends a HeaderImage of index `index` (1..KeyCount).
[[nodiscard]] bool JournalAppendKeyHeader(FileBlock& fb, int index, const IndexState& before,
                                          int32_t restore_link);
// Appends a PageImage of page `page` of index `index`: `items` holds
// item_count * (KeyLen + 9) bytes in disk form.
[[nodiscard]] bool JournalAppendPage(FileBlock& fb, int index, int32_t page, int item_count,
                                     int32_t left_child, const uint8_t* items);
[[nodiscard]] bool JournalFlush(FileBlock& fb);
// Truncates the journal to its first byte and flushes it.
[[nodiscard]] bool JournalEmpty(FileBlock& fb);

// Replays the journal and empties it. On failure sets fb.needs_repair and
// leaves the images in the journal; the caller reports err::kReplayFailed.
[[nodiscard]] bool JournalReplay(FileBlock& fb);

// Before a changing operation: replays a journal that an earlier failed
// replay left behind. False (with err::kReplayFailed) when that replay fails again.
[[nodiscard]] bool JournalRepairPending(FileBlock& fb);

}  // namespace kv::engine
