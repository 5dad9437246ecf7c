#include "core/labels/label_file.h"

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/record_add.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"

namespace kv::framework {

namespace {
constexpr const char* kPrintTitle = "etiketter";
}  // namespace

EtikettStore& Etiketter() {
  static EtikettStore store;
  return store;
}

bool EtikettStore::OpenEtikettFile(std::string_view data_dir) {
  CloseEtikettFile();
  const std::string name = platform::PathIn(data_dir, kEtikettFileName);
  fb_ = data::OpenRegisterFile(name, kEtikettRecLength, kEtikettKeyLength);
  buffer_.Clear();
  current_ = 0;
  unkeyed_ = 0;
  return fb_ != nullptr;
}

void EtikettStore::CloseEtikettFile() {
  if (fb_) data::CloseFileBlock(fb_);
  fb_ = nullptr;
  current_ = 0;
  unkeyed_ = 0;
}

bool EtikettStore::CheckBeforeAdding() {
  buffer_.Clear();
  return data::UsedRecs(fb_) > kMaxEtiketter;
}

int32_t EtikettStore::FindKeyRec(std::string_view key) {
  return data::FindKeyRecord(fb_, key.substr(0, kEtikettKeyLength));
}

void EtikettStore::FixtSelect(FixtRtnTypes verb, std::string_view key, int32_t& Rc, bool& Exst,
                              bool& FileEnd) {
  Exst = data::MoveByVerb(fb_, data::kKeyIndex, verb, key.substr(0, kEtikettKeyLength), Rc, FileEnd,
                          current_);
  if (Exst) {
    data::GetRec(fb_, Rc, buffer_.data());
    Exst = engine::IsamSucceeded() && buffer_.DataStatus() == 0;
    if (Exst) current_ = Rc;
  }
}

void EtikettStore::PutRecSelect(int32_t dRec) {
  data::PutRec(fb_, dRec, buffer_.data());
}

void EtikettStore::AddRecSelect(data::RecordEdit edit, int32_t& dRec) {
  engine::IsamClearStatus();
  const int32_t unkeyed = unkeyed_;
  unkeyed_ = 0;
  if (buffer_.Etk().empty()) buffer_.set_Etk(kEmptyEtikettText);
  // Each store is one operation of the operation log (operation_log.h): a
  // kill leaves no label without its key.
  const std::string dir = data::DirectoryOf(fb_);
  const std::string key = EtikettKey(buffer_.Etk());
  bool ok = false;
  if (edit == data::RecordEdit::kNew) {
    buffer_.set_DataStatus(0);
    // A new label whose key is refused (E2) is taken back.
    data::OperationBatch op(dir);
    ok =
        data::AddRecordWithKeys(fb_, dRec, buffer_.data(), {{data::kKeyIndex, key}}) && op.Commit();
    current_ = ok ? dRec : 0;
    if (!ok) dRec = 0;
  } else {
    {
      data::OperationBatch op(dir);
      if (data::LogRecordChange(fb_, dRec)) data::PutRec(fb_, dRec, buffer_.data());
      ok = engine::IsamSucceeded() && data::LogKeyAdd(fb_, data::kKeyIndex, dRec, key);
      if (ok) data::AddKey(fb_, data::kKeyIndex, dRec, key);
      ok = ok && engine::IsamSucceeded() && op.Commit();
    }
    // Ends the edit that removed the key: when the changed label's key is
    // refused (E2), the label goes back to what it was, with its key.
    ok = data::ReleaseOperation(ok) && ok;
    if (!ok && unkeyed == dRec) buffer_ = unkeyed_old_;
  }
  if (ok) return;
  const data::EngineFailure failure = data::EngineFailure::Latest();
  common::MsgBox(common::kCodeMessageLine, common::MsgText(failure.error));
  failure.Restore();
}

void EtikettStore::DelRecSelect(FixtRtnTypes verb, std::string_view key, int32_t dRec,
                                data::Removal removal) {
  engine::IsamClearStatus();
  unkeyed_ = 0;
  if (verb == data::FindRtn) dRec = FindKeyRec(key);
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
  const std::string label_key = EtikettKey(buffer_.Etk());
  if (removal == data::Removal::kKeysOnly) {
    // The edit through the register begins: one operation until the store.
    data::HoldOperation(dir);
    if (data::LogKeyDelete(fb_, data::kKeyIndex, dRec, label_key)) {
      data::DeleteKey(fb_, data::kKeyIndex, dRec, label_key);
    }
    if (!engine::IsamSucceeded()) {
      (void)data::ReleaseOperation(false);  // the failure stays in the status
      return;
    }
    unkeyed_ = dRec;
    unkeyed_old_ = buffer_;
    return;
  }
  // The key and the record go together or not at all (see the giro store).
  data::OperationBatch op(dir);
  if (data::LogKeyDelete(fb_, data::kKeyIndex, dRec, label_key)) {
    data::DeleteKey(fb_, data::kKeyIndex, dRec, label_key);
  }
  if (engine::IsamSucceeded() && data::LogRecordChange(fb_, dRec)) data::DeleteRec(fb_, dRec);
  if (!engine::IsamSucceeded() || !op.Commit()) return;
  current_ = 0;
  common::MsgBox(common::kCodeMessageLine, "Etikett \"" + label_key + "\", raderad...");
}

bool EtikettStore::StartPrint(printing::LabelSheet& sheet, void* owner) {
  return sheet.labelinit(kPrintTitle, owner);
}

void EtikettStore::DoThePrint(printing::LabelSheet& sheet, int i, int n) {
  sheet.engine().showprogress(i, n);
  const std::string text = buffer_.Etk();
  sheet.printlabel(sheet.TextDrawer(), &text, "", 0);
}

void EtikettStore::StopPrint(printing::LabelSheet& sheet) {
  sheet.labelexit();
}

int EtikettStore::PrintCount(printing::LabelSheet& sheet, int count, void* owner) {
  if (count <= 0) return 0;
  int printed = 0;
  if (StartPrint(sheet, owner)) {
    for (int i = 1; i <= count && !sheet.engine().praborted(); ++i) {
      DoThePrint(sheet, i, count);
      ++printed;
    }
  }
  StopPrint(sheet);
  return printed;
}

}  // namespace kv::framework
