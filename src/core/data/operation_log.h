// The operation log: makes a register operation that writes more than one
// record or file (an invoice with its customer's sums and the company's
// invoice counter, a customer with its key, a change through a register, an
// import of many rows) happen whole or not at all, across a failed write, a
// kill or a power loss. The engine's journal makes each single record or key
// operation safe; this log does the same for the operations that span them.
//
// Protocol (an undo log). While an operation is open, every change it makes
// to a record or a key is first described by its undo in the log file of the
// data directory, which is flushed, and only then made through the engine:
//   a record about to be added:     "record R of F was free"     (undo: delete R)
//   a record about to be rewritten
//   or deleted:                     "record R of F held B"       (undo: write B,
//                                                                 re-adding R)
//   a key about to be added:        "key K -> R of F was absent" (undo: delete it)
//   a key about to be deleted:      "key K -> R of F was there"  (undo: add it)
// Each undo puts a state, not a difference, so applying it twice is applying
// it once. The operation ends by emptying the log (truncated and flushed, then
// deleted): from that moment it stands. A failure inside the operation undoes
// what it did, newest first, and ends it. A log found at the next open (the
// program's, or a kvx command's, DataSession::OpenInfoBase and OpenCompany)
// is an operation that never ended: RecoverOperation undoes its steps, newest
// first, through the same code, before anything else reads the files. A step
// cut off by the crash (its checksum fails) was never made: it and what
// follows are ignored. The original data and index files keep their formats.
//
// Log file "KundVX.Log" in the data directory. Little-endian.
//
//   Header (8 bytes):
//   OFFSET SIZE DESCRIPTION
//        0    4 magic "KVOL"
//        4    2 version: 1
//        6    2 0
//
//   Step (n = length of the file name, m = length of the bytes), appended in
//   the order the changes are made:
//   OFFSET SIZE DESCRIPTION
//        0    4 length of the step, 22 + n + m
//        4    4 sequence number, higher than the step before's (steps an
//               undo cut away may lie beyond the last step; a lower or equal
//               number ends the log)
//        8    1 kind: 1 record was free, 2 record held the bytes, 3 key was
//               absent, 4 key was there
//        9    1 n
//       10    2 key index (1..100) for kinds 3 and 4, else 0
//       12    4 record number R
//       16    n the fileblock's name in the data directory, without extension
//               ("Kund01", "Fakt0101", "DidaZezo"), Windows-1252
//     16+n    2 m
//     18+n    m kind 2: the record's RecordLength bytes; kinds 3 and 4: the
//               key text as stored; kind 1: nothing
//   18+n+m    4 CRC-32 (IEEE 802.3, reflected, as zlib) of bytes 0 .. 17+n+m
//
// A log that is shorter than its header, has another magic or version, or
// holds no whole step, describes nothing to undo and is removed.
//
// Batches. OperationBatch opens an operation, or joins the one already open:
// register operations inside a batch (an import's rows) form one operation
// with it, and a failed row's own batch undoes only that row. An edit through
// a register (its key removed before the dialog, the record stored again
// after it) is one operation from the removal to the store; the paid box and
// a customer added from the invoice dialog join it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/fileblock.h"

namespace kv::data {

class DataSession;

// The log's file name in the data directory.
constexpr const char* kOperationLogName = "KundVX.Log";

// A scope of one operation. Constructed: opens an operation on the session's
// data directory or joins the open one. Commit: this scope's work is done;
// the outermost Commit ends the operation, so that it stands. Destroyed
// without Commit: undoes what was done since this scope began (the whole
// operation, for the outermost), and the working InfoRec's invoice counter
// goes back to what it was when the scope began, as on disk. A failure to write the log is an
// engine failure of the change it was to describe, which is then not made.
//
//   data::OperationBatch batch(s);
//   for (...) { ...KundAdd(s, RecordEdit::kNew, rec)...; if failed: return; }
//   if (!batch.Commit()) ...report the engine status...
class OperationBatch {
 public:
  explicit OperationBatch(DataSession& s);
  // The same for the files of data directory `data_dir` without a session
  // (the giro and label stores): no working counter to restore.
  explicit OperationBatch(const std::string& data_dir);
  ~OperationBatch();
  OperationBatch(const OperationBatch&) = delete;
  OperationBatch& operator=(const OperationBatch&) = delete;

  // Called when every step succeeded. True when the work stands (or, in an
  // inner scope, is kept for the outer one), with the engine status
  // success; false with the status set when the log could not be ended, in
  // which case the operation is undone or left for recovery.
  [[nodiscard]] bool Commit();
  // Undoes this scope's work now; the same as destroying it uncommitted.
  void RollBack();

 private:
  DataSession* s_ = nullptr;
  int16_t counter_ = 0;
  bool done_ = false;
  size_t mark_ = 0;
};

// Undoes the operation that a log in `data_dir` describes and removes the
// log. True when there was none or it was undone; false with the engine
// status set when a step could not be undone (the log is kept for the next
// try). Opens the files it needs, or uses them when they are open.
[[nodiscard]] bool RecoverOperation(const std::string& data_dir);

// The folder of fileblock `fb`'s data file: the data directory of a store
// that holds no session.
std::string DirectoryOf(const engine::FileBlock* fb);

// True when index `index` of `fb` holds the entry `key` -> `rec` (the key
// cut to the index's length); the entries of a key are walked, so this
// also answers for an index with duplicates. The status is cleared.
[[nodiscard]] bool KeyPointsTo(engine::FileBlock* fb, int index, std::string_view key, int32_t rec);

// True while an operation is open.
bool OperationOpen();

// The session ends with an operation open (it never came to its end): the
// operation is forgotten here and its log left for the next open to undo,
// as after a kill.
void AbandonOperation();

// The calls that describe a change before it is made; each returns at once
// true when no operation is open. False with the engine status set when the
// log could not be written: the change must then not be made.
// Before AddRec on `fb`: the record it will take (the head of the free chain,
// or the end of the file) was free.
[[nodiscard]] bool LogRecordAdd(engine::FileBlock* fb);
// Before PutRec or DeleteRec of record `rec` of `fb`.
[[nodiscard]] bool LogRecordChange(engine::FileBlock* fb, int32_t rec);
// Before AddKey / DeleteKey of `key` -> `rec` on index `index` of `fb`.
[[nodiscard]] bool LogKeyAdd(engine::FileBlock* fb, int index, int32_t rec, std::string_view key);
[[nodiscard]] bool LogKeyDelete(engine::FileBlock* fb, int index, int32_t rec,
                                std::string_view key);

// The edit cycle of a register: HoldOperation opens an operation that stays
// open after the call (the key removed before the dialog is its first step);
// ReleaseOperation, at the store after the dialog, ends that hold (committing
// when `ok`, else undoing the whole edit). Without a hold, Release does
// nothing.
void HoldOperation(DataSession& s);
void HoldOperation(const std::string& data_dir);
[[nodiscard]] bool ReleaseOperation(bool ok);

}  // namespace kv::data
