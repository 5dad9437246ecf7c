#include "core/engine/fileblock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/file_access.h"
#include "core/engine/index_file.h"
#include "core/engine/journal.h"
#include "core/engine/page_pool.h"
#include "core/engine/status.h"
#include "core/platform/atomic_file.h"
#include "core/platform/byte_order.h"

namespace kv::engine {
namespace {

using platform::LoadLeI32;
using platform::StoreLeI32;

// Deletes a file without touching the engine status.
void DeleteQuietly(const std::string& name) {
  platform::CurrentEnv()->DeleteFile(name);
}

// Closes whatever a failed OpenFileBlock had opened, keeping the status.
void Abandon(FileBlock& fb, bool registered, bool journal_made) {
  FileCloseQuietly(fb.journal);
  FileCloseQuietly(fb.index);
  FileCloseQuietly(fb.data);
  if (journal_made) DeleteQuietly(fb.journal.name);
  if (registered) (void)UnregisterFileBlock(&fb);  // it was registered: it is there
}

// Makes a missing journal: one filler byte, written under a temporary name
// and put in place whole, then opened. (A journal made in place would, for a
// kill between its creation and its byte, be left 0 bytes long, which no
// open reads.)
bool MakeJournal(FileSlot& journal, const std::string& name) {
  const uint8_t filler = 0;
  const std::string temp = platform::TemporaryPathFor(name);
  FileSlot made;
  if (!FileCreate(made, temp)) return false;
  if (!FileWrite(made, 0, &filler, 1) || !FileFlush(made) || !FileClose(made) ||
      !FileReplace(temp, name)) {
    FileCloseQuietly(made);
    DeleteQuietly(temp);
    return false;
  }
  return FileOpen(journal, name);
}

// The data and index files must hold every record and page row their headers
// name; a file that does not is refused with err::kShortRead before anything reads or
// writes outside it.
bool CheckExtents(FileBlock& fb) {
  int64_t length = 0;
  if (!FileLength(fb.data, &length)) return false;
  const DataHeader& h = fb.header;
  if (h.record_count < 0 || (int64_t(h.record_count) + 1) * h.record_length > length) {
    IsamSetError(err::kShortRead);
    return false;
  }
  if (fb.index.file) {
    fb.row_count = 0;
    for (const IndexState& s : fb.keys) {
      if (s.page_count < 0) {  // would make the next page number 0: row 0
        IsamSetError(err::kShortRead);
        return false;
      }
      fb.row_count = std::max(fb.row_count, s.page_count);
    }
    if (!FileLength(fb.index, &length)) return false;
    if ((int64_t(fb.row_count) + 1) * fb.row_length > length) {
      IsamSetError(err::kShortRead);
      return false;
    }
  }
  return true;
}

// After a failed write of AddRec or DeleteRec: the in-memory header goes back
// to `before`, `undo` (when the data file was written) is kept for the
// replay, and the journal replay restores the files. The status ends as
// `repaired_error` when that worked, else err::kReplayFailed (the journal and the undo are
// then kept for the next changing operation or open); the system error code
// of the first failure is kept. Without the journal the header and the undo
// are written back directly and the failure keeps its own number.
void Repair(FileBlock& fb, const DataHeader& before, int repaired_error, RecordUndo undo) {
  int error = IsamError();
  int dos = IsamDosError();
  fb.header = before;
  fb.header_dirty = true;
  if (undo.active) fb.undo = std::move(undo);
  bool repaired = false;
  if (fb.journal_on) {
    repaired = JournalReplay(fb);
  } else if (!fb.undo.active ||
             (fb.undo.truncate ? FileTruncate(fb.data, fb.undo.offset)
                               : FileWrite(fb.data, fb.undo.offset, fb.undo.bytes.data(),
                                           fb.undo.bytes.size()))) {
    fb.undo = RecordUndo{};
    // The status is cleared below: a replay that cannot flush is reported
    // by the next operation's flush.
    if (WriteDataHeader(fb)) (void)FileFlush(fb.data);
  }
  IsamClearStatus();
  if (!fb.journal_on) {
    IsamSetError(error);
  } else {
    IsamSetError(repaired ? repaired_error : err::kReplayFailed);
  }
  if (dos) IsamSetDosError(uint32_t(dos));
}

}  // namespace

bool Writable(const FileBlock* fb) {
  if (!fb->read_only) return true;
  IsamSetError(err::kSystemCall);
  IsamSetDosError(platform::winerr::kAccessDenied);
  return false;
}

std::string WithExtension(const std::string& part, const std::string& ext) {
  size_t dot = part.rfind('.');
  if (dot != std::string::npos) {
    bool separator_after = std::any_of(part.begin() + long(dot), part.end(),
                                       [](char c) { return platform::IsPathSeparator(c); });
    if (!separator_after) return part.substr(0, dot + 1) + ext;
  }
  return part + "." + ext;
}

FileBlockNames NamesOf(const std::string& name) {
  std::string data_part = name;
  std::string index_part = name;
  size_t semi = name.find(';');
  if (semi != std::string::npos) {
    data_part = name.substr(0, semi);
    size_t end = name.find(';', semi + 1);
    index_part =
        name.substr(semi + 1, end == std::string::npos ? std::string::npos : end - semi - 1);
  }
  return {WithExtension(data_part, "DAT"), WithExtension(index_part, "IX"),
          WithExtension(data_part, "DIA")};
}

void EncodeDataHeader(const DataHeader& h, uint8_t out[kDataHeaderSize]) {
  StoreLeI32(out + 0, h.free_head);
  StoreLeI32(out + 4, h.free_count);
  StoreLeI32(out + 8, h.record_count);
  StoreLeI32(out + 12, h.record_length);
  StoreLeI32(out + 16, h.key_count);
  out[20] = 0;  // InUse
}

DataHeader DecodeDataHeader(const uint8_t in[kDataHeaderSize]) {
  DataHeader h;
  h.free_head = LoadLeI32(in + 0);
  h.free_count = LoadLeI32(in + 4);
  h.record_count = LoadLeI32(in + 8);
  h.record_length = LoadLeI32(in + 12);
  h.key_count = in[16];
  return h;
}

bool WriteDataHeader(FileBlock& fb) {
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(fb.header, bytes);
  if (!FileWrite(fb.data, 0, bytes, sizeof bytes)) return false;
  fb.header_dirty = false;
  return true;
}

void MakeFileBlock(const std::string& name, int32_t record_length, int16_t key_count,
                   const KeySpecTable& key_specs) {
  if (!EnterEngine()) return;
  // Every failing check sets its number; the last one set wins.
  bool refused = false;
  if (record_length < kDataHeaderSize) {
    IsamSetError(err::kRecordLength);
    refused = true;
  }
  if (key_count < 0 || key_count > kMaxKeys) {
    IsamSetError(err::kTooManyKeys);
    refused = true;
  }
  if (refused) return;
  // The key lengths are checked before the old files are deleted, so that a
  // call with a bad table destroys nothing.
  for (int k = 0; k < key_count; ++k) {
    int key_len = key_specs[size_t(k)][0];
    if (key_len < 1 || key_len > kMaxKeyLen) {
      IsamSetError(err::kKeyLen);
      return;
    }
  }

  // The data file names the fileblock: it goes first and comes last, whole
  // (under a temporary name, then put in place), so that a kill at any
  // point leaves either no data file, which the next make begins again, or
  // a complete fileblock (whose missing journal the next open makes).
  FileBlockNames names = NamesOf(name);
  DeleteQuietly(names.data);
  DeleteQuietly(names.index);
  DeleteQuietly(names.journal);
  IsamClearStatus();

  if (key_count > 0) {
    FileSlot index;
    if (!FileCreate(index, names.index)) return;
    if (!WriteNewIndexFile(index, key_specs, key_count) || !FileFlush(index) || !FileClose(index)) {
      FileCloseQuietly(index);
      DeleteQuietly(names.index);
      return;
    }
  }

  const std::string temp = platform::TemporaryPathFor(names.data);
  FileSlot data;
  DataHeader header;
  header.record_length = record_length;
  header.key_count = key_count;
  uint8_t bytes[kDataHeaderSize];
  EncodeDataHeader(header, bytes);
  const bool created = FileCreate(data, temp);
  if (!created || !FileWriteZeros(data, 0, record_length) ||
      !FileWrite(data, 0, bytes, sizeof bytes) || !FileFlush(data) || !FileClose(data) ||
      !FileReplace(temp, names.data)) {
    FileCloseQuietly(data);
    if (created) DeleteQuietly(temp);
    if (key_count > 0) DeleteQuietly(names.index);
  }
}

void OpenFileBlock(FileBlock*& out, const std::string& name, const OpenOptions& options) {
  if (!EnterEngine()) return;
  FileBlockNames names = NamesOf(name);
  FileBlock* raw = new (std::nothrow) FileBlock;
  if (!raw) {
    IsamSetError(err::kNoMemoryOpen);
    return;
  }
  std::unique_ptr<FileBlock> fb(raw);
  fb->read_only = options.read_only;
  fb->journal_on = options.journal && !options.read_only && !options.deferred_flush;
  bool journal_made = false;
  bool registered = false;
  auto fail = [&] { Abandon(*fb, registered, journal_made); };

  // 1. The journal; a missing one is made.
  if (!fb->read_only) {
    if (!FileOpen(fb->journal, names.journal)) {
      if (IsamError() != err::kFileNotFound) return fail();
      IsamClearStatus();
      journal_made = true;
      if (!MakeJournal(fb->journal, names.journal)) return fail();
      fb->journal_length = 1;
    }
  } else {
    FileSlot journal;
    if (FileOpen(journal, names.journal, true)) {
      int64_t length = 0;
      bool ok = FileLength(journal, &length);
      FileCloseQuietly(journal);
      if (!ok) return fail();
      fb->needs_repair = length != 1;
    } else if (IsamError() == err::kFileNotFound) {
      IsamClearStatus();
    } else {
      return fail();
    }
  }

  // 2. The data file and its header.
  if (!FileOpen(fb->data, names.data, fb->read_only)) return fail();
  uint8_t bytes[kDataHeaderSize];
  if (!FileRead(fb->data, 0, bytes, sizeof bytes)) return fail();
  fb->header = DecodeDataHeader(bytes);
  uint8_t in_use = bytes[kDataHeaderSize - 1];
  if (fb->header.key_count > kMaxKeys) {
    IsamSetError(err::kTooManyKeysInHeader);
    return fail();
  }
  if (fb->header.record_length < kDataHeaderSize) {
    IsamSetError(err::kRecordLength);
    return fail();
  }
  try {
    fb->keys.resize(size_t(fb->header.key_count));
  } catch (const std::bad_alloc&) {
    IsamSetError(err::kNoMemoryIndexTable);
    return fail();
  }

  // 3. The index file and the KeyHeader of every index.
  if (fb->header.key_count > 0) {
    if (!FileOpen(fb->index, names.index, fb->read_only)) {
      if (IsamError() != err::kTooManyOpenFiles) IsamSetError(err::kOpenIndexOrInUse);
      return fail();
    }
    if (!ReadIndexHeaders(*fb)) return fail();
  }

  // 4. A data file marked in use is refused.
  if (in_use != 0) {
    IsamSetError(err::kOpenIndexOrInUse);
    return fail();
  }

  // 5. Into the list of open fileblocks.
  if (!RegisterFileBlock(fb.get())) {
    IsamSetError(err::kNoMemoryOpen);
    return fail();
  }
  registered = true;

  // 6. A journal that holds images is replayed before anything else.
  if (!fb->read_only && !journal_made) {
    int64_t length = 0;
    if (!FileLength(fb->journal, &length)) return fail();
    fb->journal_length = length;
    if (length < 1) {
      IsamSetError(err::kShortRead);
      return fail();
    }
    if (length > 1 && !JournalReplay(*fb)) {
      IsamSetError(err::kReplayFailed);
      return fail();
    }
  }
  if (!(fb->read_only && fb->needs_repair) && !CheckExtents(*fb)) return fail();

  // 7. The handle.
  fb->data.deferred_flush = fb->index.deferred_flush = options.deferred_flush && !fb->read_only;
  fb->stamp = kFileBlockStamp;
  out = fb.release();
}

void CloseFileBlock(FileBlock*& fb) {
  if (!EnterFileBlock(fb)) return;
  bool ok = true;
  if (fb->journal.file) ok = FileClose(fb->journal) && ok;
  // Every operation has written its changes before it returned: the pages
  // go without being written.
  DropPages(fb);
  for (FileSlot* slot : {&fb->index, &fb->data}) {
    if (slot->file && slot->deferred_flush) {
      slot->deferred_flush = false;
      ok = FileFlush(*slot) && ok;
    }
  }
  if (fb->index.file) ok = FileClose(fb->index) && ok;
  ok = FileClose(fb->data) && ok;
  if (!UnregisterFileBlock(fb)) ok = false;
  fb->stamp = 0;
  delete fb;
  fb = nullptr;
  if (!ok) IsamSetError(err::kClose);
}

void DeleteFileBlock(const std::string& name) {
  if (!EnterEngine()) return;
  FileBlockNames names = NamesOf(name);
  DeleteQuietly(names.index);
  DeleteQuietly(names.journal);
  (void)FileDelete(names.data);  // a failure is in the engine status
}

void AddRec(FileBlock* fb, int32_t& record, const void* buffer) {
  record = 0;
  if (!EnterFileBlock(fb) || !Writable(fb) || !JournalRepairPending(*fb)) return;
  const DataHeader before = fb->header;
  const int64_t length = before.record_length;
  DataHeader& h = fb->header;

  // Allocate the record number: from the free chain, or a new one at the end.
  int32_t rec = 0;
  int32_t restore_link = kNoRestoreLink;
  RecordUndo undo;  // becomes active once the record is written
  if (h.free_head == -1) {
    if ((int64_t(h.record_count) + 2) * length > kMaxFileSize) {
      IsamSetError(err::kSystemCall);
      IsamSetDosError(platform::winerr::kDiskFull);
      return;
    }
    rec = ++h.record_count;
    undo.truncate = true;
    undo.offset = int64_t(rec) * length;
  } else {
    if (h.free_head < 1 || h.free_head > h.record_count) {
      IsamSetError(err::kFreeChain);
      return;
    }
    try {
      undo.bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
      IsamSetError(err::kNoMemoryOpen);
      return;
    }
    undo.offset = int64_t(h.free_head) * length;
    if (!FileRead(fb->data, undo.offset, undo.bytes.data(), undo.bytes.size())) {
      return Repair(*fb, before, err::kAddRecRepaired, RecordUndo{});
    }
    int32_t link = LoadLeI32(undo.bytes.data());
    if (link == 0 || link < -1 || link > h.record_count) {
      IsamSetError(err::kFreeChain);
      return;
    }
    rec = h.free_head;
    h.free_head = link;
    h.free_count = StepCount(h.free_count, -1);
    restore_link = link;
  }
  fb->header_dirty = true;

  if (fb->journal_on &&
      (!JournalAppendDataHeader(*fb, before, restore_link) || !JournalFlush(*fb))) {
    return Repair(*fb, before, err::kAddRecRepaired, RecordUndo{});
  }
  undo.active = true;
  if (!FileWrite(fb->data, int64_t(rec) * length, buffer, size_t(length)) ||
      !WriteDataHeader(*fb) || !FileFlush(fb->data)) {
    return Repair(*fb, before, err::kAddRecRepaired, std::move(undo));
  }
  // Until the journal is empty, the next open would undo this record: an
  // error here is a failed operation, not a success.
  if (fb->journal_on && !JournalEmpty(*fb)) {
    return Repair(*fb, before, err::kAddRecRepaired, std::move(undo));
  }
  record = rec;
}

void GetRec(FileBlock* fb, int32_t record, void* buffer) {
  if (!EnterFileBlock(fb)) return;
  const int64_t length = fb->header.record_length;
  (void)FileRead(fb->data, int64_t(record) * length, buffer, size_t(length));  // status
}

void PutRec(FileBlock* fb, int32_t record, const void* buffer) {
  if (!EnterFileBlock(fb)) return;
  if (record == 0) {
    IsamSetError(err::kPutRecZero);
    return;
  }
  if (!Writable(fb)) return;
  const int64_t length = fb->header.record_length;
  // A failed write or flush is in the engine status.
  if (FileWrite(fb->data, int64_t(record) * length, buffer, size_t(length))) {
    (void)FileFlush(fb->data);
  }
}

void DeleteRec(FileBlock* fb, int32_t record) {
  if (!EnterFileBlock(fb)) return;
  if (record < 1 || record > fb->header.record_count) {
    IsamSetError(err::kDeleteRecRange);
    return;
  }
  if (!Writable(fb) || !JournalRepairPending(*fb)) return;
  const DataHeader before = fb->header;
  // The first 4 bytes are kept so that a failed delete can put them back:
  // the journal restores only the header.
  RecordUndo undo;
  undo.offset = int64_t(record) * before.record_length;
  undo.bytes.resize(4);
  if (!FileRead(fb->data, undo.offset, undo.bytes.data(), undo.bytes.size())) {
    return Repair(*fb, before, err::kDeleteRecRepaired, RecordUndo{});
  }
  if (fb->journal_on &&
      (!JournalAppendDataHeader(*fb, before, kNoRestoreLink) || !JournalFlush(*fb))) {
    return Repair(*fb, before, err::kDeleteRecRepaired, RecordUndo{});
  }
  uint8_t link[4];
  StoreLeI32(link, before.free_head);
  undo.active = true;
  if (!FileWrite(fb->data, undo.offset, link, sizeof link)) {
    return Repair(*fb, before, err::kDeleteRecRepaired, std::move(undo));
  }
  fb->header.free_head = record;
  fb->header.free_count = StepCount(fb->header.free_count, 1);
  fb->header_dirty = true;
  if (!WriteDataHeader(*fb) || !FileFlush(fb->data)) {
    return Repair(*fb, before, err::kDeleteRecRepaired, std::move(undo));
  }
  if (fb->journal_on && !JournalEmpty(*fb)) {
    return Repair(*fb, before, err::kDeleteRecRepaired, std::move(undo));
  }
}

int32_t FileLen(FileBlock* fb) {
  if (!EnterFileBlock(fb)) return 0;
  return fb->header.record_count + 1;
}

int32_t UsedRecs(FileBlock* fb) {
  if (!EnterFileBlock(fb)) return 0;
  // A damaged FreeCount never makes more records in use than were ever
  // allocated, or fewer than none.
  int64_t used = int64_t(fb->header.record_count) - fb->header.free_count;
  return int32_t(std::clamp<int64_t>(used, 0, fb->header.record_count));
}

}  // namespace kv::engine
