#include "core/giro/giro_file.h"

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/record_add.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace kv::framework::giro {

GiroStore& Giro() {
  static GiroStore store;
  return store;
}

bool GiroStore::OpenGiroFile(std::string_view data_dir, Tgirotyp kind) {
  CloseGiroFile();
  const std::string name = platform::PathIn(data_dir, GiroFileName(kind));
  fb_ = data::OpenRegisterFile(name, kGiroRecLength, kGiroKeyLength);
  buffer_.Clear();
  current_ = 0;
  return fb_ != nullptr;
}

void GiroStore::CloseGiroFile() {
  if (fb_) data::CloseFileBlock(fb_);
  fb_ = nullptr;
  current_ = 0;
}

bool GiroStore::CheckBeforeAdding() {
  buffer_.Clear();
  return data::UsedRecs(fb_) > kMaxGiroForms;
}

int32_t GiroStore::FindKeyRec(std::string_view key) {
  return data::FindKeyRecord(fb_, key);
}

void GiroStore::FixtSelect(FixtRtnTypes verb, std::string_view key, int32_t& Rc, bool& Exst,
                           bool& FileEnd) {
  Exst = data::MoveByVerb(fb_, data::kKeyIndex, verb, key.substr(0, kGiroKeyLength), Rc, FileEnd,
                          current_);
  FileEnd = !Exst;
  if (Exst) {
    data::GetRec(fb_, Rc, buffer_.data());
    Exst = engine::IsamSucceeded() && buffer_.DataStatus() == 0;
    if (Exst) current_ = Rc;
  }
}

void GiroStore::PutRecSelect(int32_t dRec) {
  data::PutRec(fb_, dRec, buffer_.data());
}

void GiroStore::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  if (buffer_.Mottagare().empty()) buffer_.set_Mottagare(kNoRecipient);
  // Each store is one operation of the operation log (operation_log.h): a
  // kill leaves no form without its key.
  const std::string dir = data::DirectoryOf(fb_);
  if (edit == data::RecordEdit::kNew) {
    // A new form whose key could not be stored is taken away again, the
    // status keeping the failure.
    buffer_.set_DataStatus(0);
    const std::string key = GiroKey(buffer_);
    data::OperationBatch op(dir);
    const bool added =
        data::AddRecordWithKeys(fb_, dRec, buffer_.data(), {{data::kKeyIndex, key}}) && op.Commit();
    current_ = added ? dRec : 0;
    if (!added) dRec = 0;
    return;
  }
  bool ok = false;
  {
    data::OperationBatch op(dir);
    const std::string key = GiroKey(buffer_);
    if (data::LogRecordChange(fb_, dRec)) data::PutRec(fb_, dRec, buffer_.data());
    ok = engine::IsamSucceeded() && data::LogKeyAdd(fb_, data::kKeyIndex, dRec, key);
    if (ok) data::AddKey(fb_, data::kKeyIndex, dRec, key);
    ok = ok && engine::IsamSucceeded() && op.Commit();
  }
  // Ends the edit that removed the key before the dialog: kept, or undone
  // whole (the form as it was, with its key); the outcome is in the status.
  (void)data::ReleaseOperation(ok);
}

void GiroStore::DelRecSelect(FixtRtnTypes verb, std::string_view key, int32_t dRec,
                             data::Removal removal) {
  engine::IsamClearStatus();
  if (verb == data::FindRtn) {
    data::FindKey(fb_, data::kKeyIndex, dRec, key.substr(0, kGiroKeyLength));
    if (!engine::IsamSucceeded()) return;
  }
  if (!data::RecordInFile(fb_, dRec)) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return;
  }
  data::GetRec(fb_, dRec, buffer_.data());
  if (!engine::IsamSucceeded()) return;
  // A freed slot has no key and must not be freed twice.
  if (buffer_.DataStatus() != 0) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return;
  }
  const std::string dir = data::DirectoryOf(fb_);
  const std::string giro_key = GiroKey(buffer_);
  if (removal == data::Removal::kKeysOnly) {
    // The edit through the register begins: one operation until the store.
    data::HoldOperation(dir);
    if (data::LogKeyDelete(fb_, data::kKeyIndex, dRec, giro_key)) {
      data::DeleteKey(fb_, data::kKeyIndex, dRec, giro_key);
    }
    if (!engine::IsamSucceeded()) (void)data::ReleaseOperation(false);
    return;
  }
  // The key and the record go together or not at all: a record deleted
  // under a key that stays would leave the key naming a freed slot.
  data::OperationBatch op(dir);
  if (data::LogKeyDelete(fb_, data::kKeyIndex, dRec, giro_key)) {
    data::DeleteKey(fb_, data::kKeyIndex, dRec, giro_key);
  }
  if (engine::IsamSucceeded() && data::LogRecordChange(fb_, dRec)) data::DeleteRec(fb_, dRec);
  if (!engine::IsamSucceeded() || !op.Commit()) return;
  current_ = 0;
  common::MsgBox(common::kCodeMessageLine,
                 "Girot \"" + buffer_.Mottagare() + "_" + buffer_.Lnr() + "\", raderad...");
}

}  // namespace kv::framework::giro
