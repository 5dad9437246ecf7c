// The label register's store: the label file "Etikett", open while the label
// register window is, the one current label that the register, the edit
// dialog and printing share, and the register operations over them (select,
// add, change, delete, the limit of labels), together with the printing of
// labels on a label sheet. The file layout and the record are described in
// label_record.h.
//
// Invariants the operations keep:
//   E1. Every label in use has exactly one key, EtikettKey of its stored
//       text; a freed slot has none.
//   E2. A store whose key the index refuses (a second label with the same
//       first line) leaves the file as it was before the store: a new label
//       is freed again, a changed one is written back with its old text and
//       key. The engine status still tells of the refusal.
//   E3. An add, a change (from the key's removal before the dialog to the
//       store after it) and a delete are each one operation of the
//       operation log (core/data/operation_log.h): done whole or, after a
//       failure or a kill, not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/engine/fileblock.h"
#include "core/labels/label_record.h"

namespace kv::printing {
class LabelSheet;
}

namespace kv::framework {

using data::FixtRtnTypes;

class EtikettStore {
 public:
  EtikettStore() = default;
  EtikettStore(const EtikettStore&) = delete;
  EtikettStore& operator=(const EtikettStore&) = delete;
  ~EtikettStore() { CloseEtikettFile(); }

  // Opens the label file in `data_dir`, making it when there is no data file
  // (one that is there but fails to open is left alone); clears the current
  // label. A file whose records are not 248 bytes long, or that has no
  // index, is closed again and refused. Returns whether the file is open
  // (the engine status tells why not).
  bool OpenEtikettFile(std::string_view data_dir);
  void CloseEtikettFile();
  bool is_open() const { return fb_ != nullptr; }
  engine::FileBlock* file() { return fb_; }

  TEtikettRec& buffer() { return buffer_; }
  int32_t current() const { return current_; }

  // True when the file is full (more than 298 labels in use); clears the
  // current label first.
  bool CheckBeforeAdding();
  // The record holding `key` (cut to 30), 0 when none; leaves the engine
  // status clear.
  int32_t FindKeyRec(std::string_view key);

  // Iteration and lookup as the register window uses it: Exst tells that
  // record Rc was read into the buffer and is in use, FileEnd that there is
  // no such record.
  void FixtSelect(FixtRtnTypes verb, std::string_view key, int32_t& Rc, bool& Exst, bool& FileEnd);
  // Writes the buffer to record dRec.
  void PutRecSelect(int32_t dRec);
  // kNew: adds the buffer as a new record (its number in dRec); then stores
  // "XXX" for an empty text, writes the buffer to dRec and adds its key (E2).
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec);
  // Removes the key of record dRec (with FindRtn: of the record holding
  // `key`), and with kKeysAndRecord the record, saying so on the message line.
  void DelRecSelect(FixtRtnTypes verb, std::string_view key, int32_t dRec, data::Removal removal);

  // Printing on `sheet`: the register's job "etiketter" for `owner`, one
  // label of the current text per printed line, and the job's end.
  bool StartPrint(printing::LabelSheet& sheet, void* owner);
  void DoThePrint(printing::LabelSheet& sheet, int i, int n);
  void StopPrint(printing::LabelSheet& sheet);
  // The edit dialog's "Skriv": `count` labels of the current text in a job of
  // their own, stopping when it is cancelled. Returns the labels handed to
  // the job.
  int PrintCount(printing::LabelSheet& sheet, int count, void* owner);

 private:
  engine::FileBlock* fb_ = nullptr;
  TEtikettRec buffer_;
  int32_t current_ = 0;
  // The record whose key a change took away, to be put back should the
  // changed text's key be refused (E2); 0 when none.
  int32_t unkeyed_ = 0;
  TEtikettRec unkeyed_old_;
};

// The program's label store.
EtikettStore& Etiketter();

}  // namespace kv::framework
