#include "core/data/company_files.h"

#include "core/data/company_removal.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/record_add.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

constexpr int kMsgMaxCompanies = 526;
constexpr int kExitOutOfMemory = 8;

// The decimal value of a whole text, 0 when it is not a number.
int32_t NumberOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '+') ++i;
  int32_t v = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first == last) return 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last) return 0;
  return v;
}

void MessageLine(std::string_view text) {
  common::MsgBox(common::kCodeMessageLine, text);
}

// "Ett avbrutet arbete kunde inte göras ogjort: " and the engine's failure.
std::string RecoveryFailureText() {
  return "Ett avbrutet arbete kunde inte g\xf6ras ogjort: " + EngineFailureText();
}

}  // namespace

std::string KundFileName(int company) {
  return "Kund" + common::ZeroPadInt(company, 2);
}

std::string FaktFileName(int year, int company) {
  return "Fakt" + common::ZeroPadInt(year, 2) + common::ZeroPadInt(company, 2);
}

DataSession::DataSession(CompanySettings& settings) : settings_(settings) {
  kund_keys_[0] = {uint8_t(kKundKeyLength), 1};
  fakt_keys_[0] = {uint8_t(kFakturaKeyLength), 1};
}

DataSession::~DataSession() {
  AbandonOperation();
  if (engine_started_) {
    CloseCompanyFiles();
    data::ExitIsam();
  }
}

std::string DataSession::PathOf(std::string_view name) const {
  return platform::PathIn(settings_.data_dir(), name);
}

// --- Start and end ---------------------------------------------------------

void DataSession::DataInit() {
  settings_.set_data_dir(settings_.saved_data_dir());
  settings_.set_current_company(settings_.saved_company());

  engine_started_ = data::InitIsam();
  if (!engine_started_) {
    common::MsgBox(common::kCodeInfoBox, common::MsgText(engine::IsamError()));
  }

  // The working records, each after a check that memory is left for it.
  struct Need {
    const char* name;
    size_t size;
  };
  for (const Need& need : {Need{"FakturaRec", FakturaRec::kSize}, Need{"KundRec", KundRec::kSize},
                           Need{"InfoRec", InfoRec::kSize}}) {
    if (!common::MemoryAvailable(int64_t(need.size))) {
      MessageLine(std::string("Minnet slut vid allokering av \"") + need.name + "\"");
      if (exit_program_) {
        exit_program_(kExitOutOfMemory);
      } else {
        std::exit(kExitOutOfMemory);
      }
      return;
    }
  }
  faktura_.Clear();
  kund_.Clear();
  info_.Clear();
  state_.curKund = 0;
  state_.curFaktura = 0;
}

void DataSession::DataExit() {
  faktura_.Clear();
  kund_.Clear();
  info_.Clear();
  AbandonOperation();
  if (engine_started_) {
    // Files still open are closed by the engine's end.
    own_.Close();
    kund_file_ = nullptr;
    fakt_file_ = nullptr;
    state_.kundOpen = false;
    state_.faktOpen = false;
    data::ExitIsam();
    engine_started_ = !engine::IsamSucceeded();
  }
  settings_.set_saved_data_dir(settings_.data_dir());
  settings_.set_saved_company(settings_.current_company());
}

// --- The information file ----------------------------------------------------

engine::FileBlock* DataSession::OpenInfoFile() {
  engine::FileBlock* fb = nullptr;
  data::OpenFileBlock(fb, PathOf(kInfoFileName));
  if (!engine::IsamSucceeded()) return nullptr;
  return fb;
}

void DataSession::RefreshInfoCounts(engine::FileBlock* fb) {
  state_.infoFileLen = data::FileLen(fb);
  state_.infoUsedRecs = data::UsedRecs(fb);
}

void DataSession::CloseFile(engine::FileBlock*& fb) {
  if (fb != nullptr) data::CloseFileBlock(fb);
  fb = nullptr;
}

bool DataSession::ReadInfo(engine::FileBlock* fb, int32_t nr, InfoRec& rec) {
  if (nr < 1 || nr >= data::FileLen(fb)) return false;
  data::GetRec(fb, nr, rec);
  if (!engine::IsamSucceeded()) return false;
  ConvertLegacyText(rec);
  return true;
}

bool DataSession::PutInfo(engine::FileBlock* fb, int32_t nr) {
  if (nr == 0) {
    engine::IsamSetError(engine::err::kPutRecZero);
    return false;
  }
  if (nr < 0 || nr >= data::FileLen(fb)) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  // C3: never over a freed slot, never a record marked deleted.
  InfoRec on_disk;
  data::GetRec(fb, nr, on_disk);
  if (!engine::IsamSucceeded()) return false;
  if (on_disk.DataStatus() != 0 || info_.DataStatus() != 0) {
    engine::IsamSetError(engine::err::kDeleteRecRange);
    return false;
  }
  // A record the same as on disk, byte for byte and at its full length, is
  // not written again: every switch of company or year and every file
  // maintenance command writes the company back, mostly unchanged, and
  // each write waits for the disk.
  if (fb->header.record_length == int32_t(InfoRec::kSize) &&
      std::memcmp(on_disk.data(), info_.data(), InfoRec::kSize) == 0) {
    return true;
  }
  if (!LogRecordChange(fb, nr)) return false;
  data::PutRec(fb, nr, info_);
  return engine::IsamSucceeded();
}

bool DataSession::Recover() {
  if (RecoverOperation(settings_.data_dir())) {
    // A removal of companies that a kill broke off is finished.
    (void)FinishInterruptedRemoval(*this);
    return true;
  }
  MessageLine(RecoveryFailureText());
  return false;
}

void DataSession::OpenInfoBase() {
  state_.infoBaseOk = false;
  // An operation that a kill or a power loss broke off is undone before
  // anything reads the files; files that cannot be put right stay closed.
  if (!Recover()) {
    state_.infoFileLen = 0;
    state_.infoUsedRecs = 0;
    NewInfoRec();
    return;
  }
  engine::FileBlock* fb = OpenInfoFile();
  if (fb != nullptr) {
    RefreshInfoCounts(fb);
    CloseFile(fb);
    common::MsgShow(common::kCodeFilesOpen);
    state_.infoBaseOk = true;
  } else {
    state_.infoFileLen = 0;
    state_.infoUsedRecs = 0;
    common::MsgShow(common::kCodeFilesMissing);
  }
  NewInfoRec();
}

void DataSession::CloseInfoBase() {
  if (!state_.infoBaseOk) return;
  common::MsgShow(common::kCodeFilesClosed);
  state_.infoBaseOk = false;
}

void DataSession::CreateInfoBase() {
  data::CreateFileBlock(PathOf(kInfoFileName), kInfoRecLength, 0, engine::KeySpecTable{});
  OpenInfoBase();
}

void DataSession::NewInfoRec() {
  info_.ResetToNew();
  state_.curCompany = 0;
}

void DataSession::InfoSelect(FixtRtnTypes verb, std::string_view key, int32_t& nr, bool& exists,
                             bool& file_end) {
  engine::FileBlock* fb = OpenInfoFile();
  file_end = false;
  engine::IsamClearStatus();
  switch (verb) {
    case FindRtn:
    case SearchRtn:
      nr = NumberOf(key);
      break;
    case NextRtn:
      nr = state_.curCompany + 1;
      break;
    case ClearRtn:
      nr = 0;
      break;
    default:
      break;
  }
  int32_t len = fb != nullptr ? data::FileLen(fb) : 0;
  file_end = nr > len - 1;
  exists = !file_end && nr > 0 && fb != nullptr;
  file_end = !exists;
  if (exists) {
    InfoRec rec;
    exists = ReadInfo(fb, nr, rec) && rec.DataStatus() == 0;
    if (exists) {
      info_ = rec;
      state_.curCompany = nr;
    }
  }
  if (fb != nullptr) {
    RefreshInfoCounts(fb);
    CloseFile(fb);
  }
  if (!exists) nr = 0;
}

void DataSession::InfoSave(int32_t nr) {
  engine::FileBlock* fb = OpenInfoFile();
  if (fb != nullptr) {
    // The counts and the close clear the status: a failed write is kept.
    const bool saved = PutInfo(fb, nr);
    const EngineFailure failure = EngineFailure::Latest();
    ConvertLegacyText(info_);
    RefreshInfoCounts(fb);
    CloseFile(fb);
    if (!saved) failure.Restore();
  }
  state_.curCompany = nr;
}

void DataSession::InfoAddPut(bool adding, int32_t& nr) {
  engine::FileBlock* fb = OpenInfoFile();
  if (fb == nullptr) {
    if (adding) nr = 0;
    state_.curCompany = nr;
    return;
  }
  bool ok = true;
  if (adding) {
    info_.set_DataStatus(0);
    int32_t added = 0;
    if (LogRecordAdd(fb)) data::AddRec(fb, added, info_);
    ok = engine::IsamSucceeded();
    nr = ok ? added : 0;
    if (ok) info_.set_Lnr(common::ZeroPadInt(nr, 2));
  }
  if (ok) ok = PutInfo(fb, nr);
  const EngineFailure failure = EngineFailure::Latest();
  ConvertLegacyText(info_);
  RefreshInfoCounts(fb);
  CloseFile(fb);
  if (!ok) failure.Restore();
  state_.curCompany = nr;
}

// --- Companies ----------------------------------------------------------------

void DataSession::OpenCompany(bool new_defaults, int32_t nr) {
  if (!state_.infoBaseOk) {
    settings_.set_current_company(0);
    return;
  }
  if (nr == 0 && state_.infoFileLen > kMaxCompanies) {
    MessageLine(common::MsgText(kMsgMaxCompanies));
    return;
  }
  if (state_.kundOpen) CloseCompany();
  if (!Recover()) {
    settings_.set_current_company(0);
    return;
  }
  if (nr < 1) {
    if (new_defaults) NewInfoRec();
    return;
  }
  bool exists = false, file_end = false;
  InfoSelect(RcRtn, "", nr, exists, file_end);
  state_.curCompany = nr;
  OpenKundFile();
}

void DataSession::SelectSavedCompany() {
  int32_t c = settings_.current_company();
  if (c > 0 && c <= state_.infoFileLen && state_.infoBaseOk) {
    OpenCompany(true, c);
  }
  // A saved company that could not be opened (beyond the file, deleted, or
  // without its customer file) is forgotten, so that a later company that
  // receives its number is not opened by surprise.
  if (!state_.kundOpen) settings_.set_current_company(0);
}

void DataSession::ReopenCompany(int32_t nr) {
  state_.curCompany = nr;
  bool exists = false, file_end = false;
  InfoSelect(RcRtn, "", nr, exists, file_end);
  state_.curCompany = nr;
  OpenKundFile();
}

void DataSession::CloseCompanyFiles() {
  own_.Close();
  CloseFile(fakt_file_);
  CloseFile(kund_file_);
  state_.faktOpen = false;
  state_.kundOpen = false;
}

void DataSession::OpenKundFile() {
  // Files of an earlier selection are closed first, so that no handle is
  // lost while it still holds its files.
  CloseCompanyFiles();
  if (!state_.infoBaseOk || state_.curCompany == 0) return;
  data::OpenFileBlock(kund_file_, PathOf(KundFileName(state_.curCompany)));
  state_.kundOpen = engine::IsamSucceeded() && kund_file_ != nullptr;
  if (!state_.kundOpen) kund_file_ = nullptr;
  settings_.set_current_company(state_.kundOpen ? state_.curCompany : 0);
  // The company's own store, when it has one; one that fails to open stays
  // closed (and is never made anew over what is there).
  if (state_.kundOpen && !own_.Open(settings_.data_dir(), state_.curCompany)) {
    engine::IsamClearStatus();
  }
  if (state_.kundOpen) OpenFaktFile(false);
  kund_.Clear();
  state_.curKund = 0;
}

void DataSession::CreateKundFile() {
  if (!state_.infoBaseOk || state_.curCompany == 0) return;
  // The file is replaced, so it must not be held open meanwhile.
  CloseCompanyFiles();
  data::CreateFileBlock(PathOf(KundFileName(state_.curCompany)), kKundRecLength, 1, kund_keys_);
  OpenKundFile();
}

void DataSession::OpenFaktFile(bool create) {
  CloseFile(fakt_file_);
  state_.faktOpen = false;
  int year = info_.bokfval();
  if (year < 1) return;
  // C2: an invoice file belongs to a selected company and a year 1..10.
  if (year <= kYears && state_.kundOpen && state_.curCompany >= 1) {
    std::string path = PathOf(FaktFileName(year, state_.curCompany));
    data::OpenFileBlock(fakt_file_, path);
    state_.faktOpen = engine::IsamSucceeded();
    if (create && !state_.faktOpen) {
      fakt_file_ = nullptr;
      data::CreateFileBlock(path, kFakturaRecLength, 1, fakt_keys_);
      if (engine::IsamSucceeded()) {
        data::OpenFileBlock(fakt_file_, path);
        state_.faktOpen = engine::IsamSucceeded();
      }
    }
    if (!state_.faktOpen) fakt_file_ = nullptr;
  }
  if (prepare_new_invoice_) {
    prepare_new_invoice_(*this);
  } else {
    faktura_.Clear();
    state_.curFaktura = 0;
  }
  if (!state_.faktOpen) info_.set_bokfval(0);
}

void DataSession::CloseFaktFile() {
  CloseFile(fakt_file_);
  state_.faktOpen = false;
}

void DataSession::CloseCompany() {
  if (!state_.kundOpen) return;
  // An edit through a register that never stored its record again is
  // undone, so that the record gets its key back.
  (void)ReleaseOperation(false);
  engine::IsamClearStatus();
  InfoSave(state_.curCompany);
  own_.Close();
  CloseFile(kund_file_);
  state_.kundOpen = false;
  CloseFaktFile();
}

bool DataSession::SaveInvoiceCounter() {
  engine::FileBlock* fb = OpenInfoFile();
  if (fb == nullptr) return false;
  const int32_t nr = state_.curCompany;
  bool ok = false;
  // The record on disk with only its counter changed: its texts stay as
  // stored.
  InfoRec on_disk;
  if (nr >= 1 && nr < data::FileLen(fb)) {
    data::GetRec(fb, nr, on_disk);
    ok = engine::IsamSucceeded();
    if (ok && on_disk.DataStatus() != 0) {
      engine::IsamSetError(engine::err::kDeleteRecRange);
      ok = false;
    }
  } else {
    engine::IsamSetError(engine::err::kDeleteRecRange);
  }
  if (ok && on_disk.fnr() != info_.fnr()) {
    on_disk.set_fnr(info_.fnr());
    ok = LogRecordChange(fb, nr);
    if (ok) {
      data::PutRec(fb, nr, on_disk);
      ok = engine::IsamSucceeded();
    }
  }
  const EngineFailure failure = EngineFailure::Latest();
  CloseFile(fb);
  if (!ok) failure.Restore();
  return ok;
}

int32_t DataSession::CustomerCount() {
  return state_.kundOpen ? data::UsedRecs(kund_file_) : 0;
}

int32_t DataSession::InvoiceCount() {
  return state_.faktOpen ? data::UsedRecs(fakt_file_) : 0;
}

// --- Menus --------------------------------------------------------------------

void DataSession::FillCompanyMenus(CompanyMenu& select_menu, CompanyMenu& delete_menu) {
  int32_t a = state_.curCompany;
  CompanyMenuItem vakant{"vakant", false, false};
  CompanyMenu items;
  items.fill(vakant);
  if (state_.infoBaseOk) {
    engine::FileBlock* fb = OpenInfoFile();
    if (fb != nullptr) {
      RefreshInfoCounts(fb);
      // Written back on the way, as a close would; the menus are made also
      // when that fails, which the next close reports.
      if (a != 0) (void)PutInfo(fb, a);
      // The other companies are read into a record of their own: the working
      // InfoRec stays the current company's.
      for (int i = 0; i < kMaxCompanies; ++i) {
        int32_t c = i + 1;
        InfoRec rec;
        if (c > state_.infoFileLen - 1 || !ReadInfo(fb, c, rec)) continue;
        if (rec.DataStatus() != 0) {
          items[i].caption = "raderad";
        } else {
          items[i].caption = rec.Company();
          items[i].enabled = true;
        }
      }
      if (a != 0) {
        InfoRec rec;
        if (ReadInfo(fb, a, rec)) {
          if (rec.DataStatus() != 0) {
            a = 0;
          } else {
            info_ = rec;
          }
        }
      }
      CloseFile(fb);
    }
    for (int i = 0; i < kMaxCompanies; ++i) items[i].checked = (i + 1 == a);
  }
  select_menu = items;
  delete_menu = items;
  state_.curCompany = a;
}

}  // namespace kv::data
