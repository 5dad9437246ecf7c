#include "core/giro/giro_file.h"

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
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
  if (edit == data::RecordEdit::kNew) {
    // A new form whose key could not be stored is taken away again, the
    // status keeping the failure.
    buffer_.set_DataStatus(0);
    const std::string key = GiroKey(buffer_);
    const bool added = data::AddRecordWithKeys(fb_, dRec, buffer_.data(), {{data::kKeyIndex, key}});
    current_ = added ? dRec : 0;
    return;
  }
  data::PutRec(fb_, dRec, buffer_.data());
  if (engine::IsamSucceeded()) data::AddKey(fb_, data::kKeyIndex, dRec, GiroKey(buffer_));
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
  data::DeleteKey(fb_, data::kKeyIndex, dRec, GiroKey(buffer_));
  // A key that could not be deleted keeps its record: a record deleted
  // under a key that stays would leave the key naming a freed slot.
  if (!engine::IsamSucceeded() || removal == data::Removal::kKeysOnly) return;
  data::DeleteRec(fb_, dRec);
  if (!engine::IsamSucceeded()) {
    // The record stays: so does its key.
    const data::EngineFailure failure = data::EngineFailure::Latest();
    data::AddKey(fb_, data::kKeyIndex, dRec, GiroKey(buffer_));
    failure.Restore();
    return;
  }
  current_ = 0;
  common::MsgBox(common::kCodeMessageLine,
                 "Girot \"" + buffer_.Mottagare() + "_" + buffer_.Lnr() + "\", raderad...");
}

}  // namespace kv::framework::giro
