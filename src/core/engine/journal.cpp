#include "core/engine/journal.h"

#include <vector>

#include "core/engine/btree.h"
#include "core/engine/file_access.h"
#include "core/engine/index_file.h"
#include "core/engine/page_pool.h"
#include "core/engine/status.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using platform::LoadLe16;
using platform::LoadLeI32;
using platform::StoreLe16;
using platform::StoreLeI32;

bool Append(FileBlock& fb, const uint8_t* bytes, size_t n) {
  if (fb.journal_length < 1) {
    if (!FileLength(fb.journal, &fb.journal_length)) {
      fb.journal_length = -1;
      return false;
    }
    if (fb.journal_length < 1) fb.journal_length = 1;  // the filler byte's place
  }
  if (!FileWrite(fb.journal, fb.journal_length, bytes, n)) {
    fb.journal_length = -1;
    return false;
  }
  fb.journal_length += int64_t(n);
  return true;
}

bool AppendHeader(FileBlock& fb, int section, const uint8_t header[kKeyHeaderSize],
                  int32_t restore_link) {
  uint8_t image[kHeaderImageSize] = {};
  StoreLe16(image, kHeaderImageCode);
  StoreLe16(image + kHeaderImageSectionAt, uint16_t(section));
  std::copy(header, header + kKeyHeaderSize, image + kHeaderImageHeaderAt);
  StoreLeI32(image + kHeaderImageLinkAt, restore_link);
  return Append(fb, image, sizeof image);
}

// Fails the replay: the journal is damaged or does not fit this fileblock.
bool Damaged() {
  IsamSetError(err::kReplayFailed);
  return false;
}

// An image that names a record or page past the end of its file is damaged:
// the replay writes only inside the files. False (with the status set) when
// `n` bytes at `offset` do not all lie in the file.
bool InsideFile(FileSlot& slot, int64_t offset, int64_t n) {
  int64_t length = 0;
  if (!FileLength(slot, &length)) return false;
  return offset + n <= length || Damaged();
}

bool ReplayPage(FileBlock& fb, int code, int64_t pos, int64_t length, int64_t* next) {
  // The head after the code: index number and the unused field.
  uint8_t head[kPageImageHeadSize - kPageImageIndexAt];
  if (pos + kPageImageHeadSize > length) return true;  // cut off: the normal end
  if (!FileRead(fb.journal, pos + kPageImageIndexAt, head, sizeof head)) return false;
  int index = LoadLe16(head);
  if (index < 1 || index > int(fb.keys.size())) return Damaged();
  const IndexState& s = fb.keys[size_t(index - 1)];
  int64_t item_bytes = int64_t(code) * ItemBytes(s.key_len);
  const int64_t page_bytes = kPageHeaderBytes + item_bytes;  // the page as written
  if (pos + kPageImageHeadSize + item_bytes + kPageImageTailSize > length) return true;  // cut off
  // The page as it lies on disk: ItemCount, LeftChild, items; then the image's
  // tail, page number and LeftChild.
  std::vector<uint8_t> page(size_t(page_bytes + kPageImageTailSize));
  if (!FileRead(fb.journal, pos + kPageImageHeadSize, page.data() + kPageHeaderBytes,
                size_t(item_bytes + kPageImageTailSize))) {
    return false;
  }
  int32_t page_no = LoadLeI32(page.data() + page_bytes);
  int32_t left = LoadLeI32(page.data() + page_bytes + 4);
  if (page_no < 1 || page_no > fb.row_count || page_bytes > s.page_bytes) return Damaged();
  StoreLe16(page.data(), uint16_t(code));
  StoreLeI32(page.data() + 2, left);
  // The replay dropped the fileblock's pages from the pool before it began,
  // so no buffer holds this page.
  const int64_t offset = PageOffset(fb, index, page_no);
  if (!InsideFile(fb.index, offset, page_bytes) ||
      !FileWrite(fb.index, offset, page.data(), size_t(page_bytes))) {
    return false;
  }
  *next = pos + kPageImageHeadSize + item_bytes + kPageImageTailSize;
  return true;
}

bool ReplayHeader(FileBlock& fb, const uint8_t* image) {
  int section = LoadLe16(image + kHeaderImageSectionAt);
  const uint8_t* header = image + kHeaderImageHeaderAt;
  int32_t link = LoadLeI32(image + kHeaderImageLinkAt);
  if (section == 0) {
    DataHeader h = DecodeDataHeader(header);
    if (h.record_length != fb.header.record_length || h.key_count != fb.header.key_count) {
      return Damaged();
    }
    if (link != kNoRestoreLink) {
      if (h.free_head < 1 || h.free_head > h.record_count) return Damaged();
      uint8_t bytes[4];
      StoreLeI32(bytes, link);
      int64_t offset = int64_t(h.free_head) * h.record_length;
      if (!InsideFile(fb.data, offset, 4) || !FileWrite(fb.data, offset, bytes, sizeof bytes)) {
        return false;
      }
    }
    fb.header = h;
    fb.header_dirty = true;
    return WriteDataHeader(fb);
  }
  if (section > int(fb.keys.size())) return Damaged();
  IndexState& s = fb.keys[size_t(section - 1)];
  IndexState h;
  DecodeKeyHeader(header, &h);
  if (h.page_bytes != s.page_bytes || h.page_size != s.page_size) return Damaged();
  if (link != kNoRestoreLink) {
    if (h.free_head < 1 || h.free_head > h.page_count) return Damaged();
    uint8_t bytes[4];
    StoreLeI32(bytes, link);
    const int64_t offset = PageOffset(fb, section, h.free_head);
    if (!InsideFile(fb.index, offset, 4) || !FileWrite(fb.index, offset, bytes, sizeof bytes)) {
      return false;
    }
  }
  s.free_head = h.free_head;
  s.free_count = h.free_count;
  s.page_count = h.page_count;
  s.root_page = h.root_page;
  s.allow_duplicates = h.allow_duplicates;
  s.unused = h.unused;
  s.entry_count = h.entry_count;
  s.header_dirty = true;
  return WriteKeyHeader(fb, section);
}

bool ReplayImages(FileBlock& fb) {
  if (!fb.journal.file || fb.read_only) return Damaged();
  const uint8_t filler = 0;
  if (!FileWrite(fb.journal, 0, &filler, 1)) return false;
  int64_t length = 0;
  if (!FileLength(fb.journal, &length)) return false;
  int64_t pos = 1;
  while (pos + 2 <= length) {
    uint8_t code_bytes[2];
    if (!FileRead(fb.journal, pos, code_bytes, 2)) return false;
    int code = LoadLe16(code_bytes);
    if (code >= 1 && code <= kPageSize) {
      int64_t next = length;  // stays at the end when the image is cut off
      if (!ReplayPage(fb, code, pos, length, &next)) return false;
      pos = next;
    } else if (code == kHeaderImageCode) {
      if (pos + kHeaderImageSize > length) break;  // cut off
      uint8_t image[kHeaderImageSize];
      if (!FileRead(fb.journal, pos, image, sizeof image)) return false;
      if (!ReplayHeader(fb, image)) return false;
      pos += kHeaderImageSize;
    } else if (code == kEndMarkCode) {
      break;
    } else {
      return Damaged();
    }
  }
  // Everything replayed must be on disk before the journal is emptied.
  if (fb.header_dirty && !WriteDataHeader(fb)) return false;
  if (!FileFlush(fb.data)) return false;
  if (fb.index.file && !FileFlush(fb.index)) return false;
  return true;
}

// Puts back what a failed record operation wrote into the data file.
bool ApplyRecordUndo(FileBlock& fb) {
  RecordUndo& u = fb.undo;
  if (!u.active) return true;
  bool ok = u.truncate ? FileTruncate(fb.data, u.offset)
                       : FileWrite(fb.data, u.offset, u.bytes.data(), u.bytes.size());
  if (ok) u = RecordUndo{};
  return ok;
}

}  // namespace

bool JournalAppendDataHeader(FileBlock& fb, const DataHeader& before, int32_t restore_link) {
  uint8_t header[kKeyHeaderSize] = {};
  EncodeDataHeader(before, header);
  return AppendHeader(fb, 0, header, restore_link);
}

bool JournalAppendKeyHeader(FileBlock& fb, int index, const IndexState& before,
                            int32_t restore_link) {
  uint8_t header[kKeyHeaderSize];
  EncodeKeyHeader(before, header);
  return AppendHeader(fb, index, header, restore_link);
}

bool JournalAppendPage(FileBlock& fb, int index, int32_t page, int item_count, int32_t left_child,
                       const uint8_t* items) {
  const IndexState& s = fb.keys[size_t(index - 1)];
  size_t item_bytes = size_t(item_count) * size_t(ItemBytes(s.key_len));
  std::vector<uint8_t> image(item_bytes + kPageImageFixedSize, 0);
  StoreLe16(image.data(), uint16_t(item_count));
  StoreLe16(image.data() + kPageImageIndexAt, uint16_t(index));
  uint8_t* tail = image.data() + kPageImageHeadSize + item_bytes;
  std::copy(items, items + item_bytes, image.data() + kPageImageHeadSize);
  StoreLeI32(tail, page);
  StoreLeI32(tail + 4, left_child);
  return Append(fb, image.data(), image.size());
}

bool JournalFlush(FileBlock& fb) {
  return FileFlush(fb.journal);
}

bool JournalEmpty(FileBlock& fb) {
  if (!FileTruncate(fb.journal, 1) || !FileFlush(fb.journal)) {
    fb.journal_length = -1;
    return false;
  }
  fb.journal_length = 1;
  return true;
}

bool JournalReplay(FileBlock& fb) {
  DropPages(&fb);
  // The replay may put pages back under a reading position: every cursor
  // becomes invalid, so that NextKey finds its place again from the key and
  // DataRef it returned last. Its depth stays, so that a position in the
  // middle of an index is not taken for one before the first entry.
  for (IndexState& s : fb.keys) s.cursor.valid = false;
  bool ok = ApplyRecordUndo(fb) && ReplayImages(fb);
  if (ok) {
    IsamClearStatus();
    ok = JournalEmpty(fb);
  }
  fb.needs_repair = !ok;
  return ok;
}

bool JournalRepairPending(FileBlock& fb) {
  if (!fb.needs_repair) return true;
  if (!JournalReplay(fb)) {
    IsamSetError(err::kReplayFailed);
    return false;
  }
  return true;
}

}  // namespace kv::engine
