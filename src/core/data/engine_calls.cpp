#include "core/data/engine_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/engine/btree.h"
#include "core/engine/engine.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {
namespace {

constexpr size_t kMaxKeyChars = 30;
constexpr int kMaxWorkstation = 50;  // the highest workstation number of the network mode

std::vector<std::string>& Parameters() {
  static std::vector<std::string> parameters;
  return parameters;
}

// The number as the standard integer-to-text conversion writes it,
// right-aligned in `width` characters.
std::string Aligned(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, v);
  return buf;
}

// The record length of an open fileblock, or -1 for a handle that is none
// (the engine then fails the call without touching any buffer). The engine
// opens only a data file that holds every record its header names, so the
// length is that of records really in the file.
int32_t OpenRecordLength(FileBlock* fb) {
  if (!engine::IsOpenFileBlock(fb)) return -1;
  return fb->header.record_length;
}

template <typename Rec>
void AddTyped(FileBlock* fb, int32_t& record, const Rec& rec) {
  int32_t length = OpenRecordLength(fb);
  if (length < 0 || size_t(length) == Rec::kSize) {
    engine::AddRec(fb, record, rec.data());
    return;
  }
  std::vector<uint8_t> buf(size_t(length), 0);
  std::memcpy(buf.data(), rec.data(), std::min(buf.size(), Rec::kSize));
  engine::AddRec(fb, record, buf.data());
}

template <typename Rec>
void PutTyped(FileBlock* fb, int32_t record, const Rec& rec) {
  int32_t length = OpenRecordLength(fb);
  if (length < 0 || size_t(length) == Rec::kSize) {
    engine::PutRec(fb, record, rec.data());
    return;
  }
  std::vector<uint8_t> buf(size_t(length), 0);
  std::memcpy(buf.data(), rec.data(), std::min(buf.size(), Rec::kSize));
  engine::PutRec(fb, record, buf.data());
}

template <typename Rec>
void GetTyped(FileBlock* fb, int32_t record, Rec& rec) {
  int32_t length = OpenRecordLength(fb);
  if (length < 0 || size_t(length) == Rec::kSize) {
    engine::GetRec(fb, record, rec.data());
    return;
  }
  std::vector<uint8_t> buf(size_t(length), 0);
  engine::GetRec(fb, record, buf.data());
  if (!engine::IsamSucceeded()) return;
  rec.Clear();
  std::memcpy(rec.data(), buf.data(), std::min(buf.size(), Rec::kSize));
}

}  // namespace

void SetCommandLineParameters(std::vector<std::string> parameters) {
  Parameters() = std::move(parameters);
}

int NetModeOf(const std::vector<std::string>& parameters) {
  int mode = kNetModeSingle;
  for (const std::string& p : parameters) {
    if (common::UpCaseText(p).find("/NET") != std::string::npos) mode = kNetModeNetwork;
  }
  return mode;
}

std::string StartFailureText() {
  std::string text = "IsamDosError: " + Aligned(engine::IsamDosError(), 3);
  text += " IsamError: " + Aligned(engine::IsamError(), 3);
  text += " IsamErrorClass:" + Aligned(engine::IsamErrorClass(), 3);
  text += platform::Utf8ToCp1252("Ej tillräckligt minne vid initiering av BTREE!");
  text += platform::Utf8ToCp1252("eller, Fel nätverk. Kan endast köras lokalt!");
  text += platform::Utf8ToCp1252("eller, Arbetsstationens nummer för högt >");
  text += std::to_string(kMaxWorkstation) + " eller >" + char(64 + kMaxWorkstation);
  return text.substr(0, 160);
}

std::string EngineFailureText() {
  const int error = engine::IsamError();
  const uint32_t system = uint32_t(engine::IsamDosError());
  std::string text = common::MsgText(error) + " (fel " + std::to_string(error);
  if (system != 0) text += ", systemfel " + std::to_string(system);
  text += ")";
  const char* cause = nullptr;
  switch (system) {
    case platform::winerr::kSharingViolation:
      cause = "filen används av ett annat program";
      break;
    case platform::winerr::kAccessDenied:
      cause = "ingen behörighet till filen";
      break;
    case platform::winerr::kDiskFull:
      cause = "disken är full";
      break;
  }
  if (cause != nullptr) text += ": " + platform::Utf8ToCp1252(cause);
  return text;
}

bool InitIsam() {
  // The number of buffers obtained is of no use here; the status tells.
  (void)engine::InitIsam(NetModeOf(Parameters()), kPageBuffers);
  if (engine::IsamSucceeded()) return true;
  common::MsgBox(common::kCodeInfoBox, StartFailureText());
  return false;
}

void ExitIsam() {
  engine::ExitIsam();
}

void CreateFileBlock(const std::string& name, int32_t record_length, int16_t key_count,
                     const KeySpecTable& key_specs) {
  engine::MakeFileBlock(name, record_length, key_count, key_specs);
}

void AddRec(FileBlock* fb, int32_t& record, const KundRec& rec) {
  AddTyped(fb, record, rec);
}
void AddRec(FileBlock* fb, int32_t& record, const FakturaRec& rec) {
  AddTyped(fb, record, rec);
}
void AddRec(FileBlock* fb, int32_t& record, const InfoRec& rec) {
  AddTyped(fb, record, rec);
}
void GetRec(FileBlock* fb, int32_t record, KundRec& rec) {
  GetTyped(fb, record, rec);
}
void GetRec(FileBlock* fb, int32_t record, FakturaRec& rec) {
  GetTyped(fb, record, rec);
}
void GetRec(FileBlock* fb, int32_t record, InfoRec& rec) {
  GetTyped(fb, record, rec);
}
void PutRec(FileBlock* fb, int32_t record, const KundRec& rec) {
  PutTyped(fb, record, rec);
}
void PutRec(FileBlock* fb, int32_t record, const FakturaRec& rec) {
  PutTyped(fb, record, rec);
}
void PutRec(FileBlock* fb, int32_t record, const InfoRec& rec) {
  PutTyped(fb, record, rec);
}

void AddKey(FileBlock* fb, int index, int32_t data_ref, std::string_view key) {
  engine::AddKey(fb, index, data_ref, IsamKeyStr(key.substr(0, kMaxKeyChars)));
}

void FindKey(FileBlock* fb, int index, int32_t& data_ref, std::string_view key) {
  engine::FindKey(fb, index, data_ref, IsamKeyStr(key.substr(0, kMaxKeyChars)));
}

void DeleteKey(FileBlock* fb, int index, int32_t data_ref, std::string_view key) {
  engine::DeleteKey(fb, index, data_ref, IsamKeyStr(key.substr(0, kMaxKeyChars)));
}

}  // namespace kv::data
