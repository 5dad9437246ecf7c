// The giro register's store: the giro file of a form kind, open while a giro
// register window is, the record buffer that the register, the edit dialogs
// and the printouts share, and the register operations over them (select,
// add, change, delete, the limit of forms). The file layout and the record
// are described in giro_record.h. An add, a change (from the key's removal
// before the dialog to the store after it) and a delete are each one
// operation of the operation log (core/data/operation_log.h): done whole or,
// after a failure or a kill, not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/engine/fileblock.h"
#include "core/giro/giro_record.h"

namespace kv::framework::giro {

using data::FixtRtnTypes;

class GiroStore {
 public:
  GiroStore() = default;
  GiroStore(const GiroStore&) = delete;
  GiroStore& operator=(const GiroStore&) = delete;
  ~GiroStore() { CloseGiroFile(); }

  // Opens the kind's giro file in `data_dir`, creating it when it is not
  // there (a file that is there but fails to open is left alone and not
  // opened); clears the record buffer. A file whose records are not 1708
  // bytes long, or that has no index, is closed again and refused. Returns
  // whether the file is open (the engine status tells why not).
  bool OpenGiroFile(std::string_view data_dir, Tgirotyp kind);
  void CloseGiroFile();
  bool is_open() const { return fb_ != nullptr; }
  engine::FileBlock* file() { return fb_; }

  TGiroRec& buffer() { return buffer_; }
  int32_t current() const { return current_; }

  // True when the file is full (more than 198 forms in use); clears the
  // buffer first.
  bool CheckBeforeAdding();
  // The record holding `key` (cut to 30), 0 when none; leaves the engine
  // status clear.
  int32_t FindKeyRec(std::string_view key);

  // Iteration and lookup as the register windows use it: Exst tells that
  // record Rc was read into the buffer and is in use, FileEnd that there is
  // no such record.
  void FixtSelect(FixtRtnTypes verb, std::string_view key, int32_t& Rc, bool& Exst, bool& FileEnd);
  // Writes the buffer to record dRec.
  void PutRecSelect(int32_t dRec);
  // kNew: adds the buffer as a new record (its number in dRec); then stores
  // "XXX" for an empty recipient, writes the buffer to dRec and adds its key.
  // A new record whose write or key fails is deleted again (the status
  // keeps the failure), so that the file holds no form without its key.
  void AddRecSelect(data::RecordEdit edit, int32_t& dRec);
  // Removes the key of record dRec (with FindRtn: of the record holding
  // `key`), and with kKeysAndRecord the record, saying so on the message line.
  void DelRecSelect(FixtRtnTypes verb, std::string_view key, int32_t dRec, data::Removal removal);

 private:
  engine::FileBlock* fb_ = nullptr;
  TGiroRec buffer_;
  int32_t current_ = 0;
};

// The program's giro store.
GiroStore& Giro();

}  // namespace kv::framework::giro
