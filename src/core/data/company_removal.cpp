#include "core/data/company_removal.h"

#include <memory>
#include <string>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/engine_calls.h"
#include "core/data/maintenance_ui.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/engine/status.h"
#include "core/platform/atomic_file.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

using common::Cut;
using common::Quoted;

constexpr int kMsgDestroyFiles = 504;

// Deletes fileblock `name` when its data file exists. Appends the quoted name
// to `deleted`, or to `failed` when it could not be deleted.
void DeleteBlock(const DataSession& s, const std::string& name, std::string* deleted,
                 std::string* failed) {
  const std::string path = s.PathOf(name);
  if (!platform::CurrentEnv()->FileExists(engine::NamesOf(path).data)) return;
  DeleteFileBlock(path);
  (engine::IsamSucceeded() ? deleted : failed)->append(Quoted(name) + " ");
}

std::string NotDeletedText(const std::string& failed) {
  return "Filerna " + failed + "kunde inta raderas!";
}

constexpr const char* kMarkerKind = "KVX-REMOVE 1";

// Removes the company's section of the program's own settings; a file that
// holds none is left as it is.
void RemoveProgramSettings(const DataSession& s, int32_t company) {
  ProgramIni ini = ProgramIni::Load(s.PathOf(kProgramIniName), platform::CurrentEnv());
  if (!ini.HasCompany(company)) return;
  ini.RemoveCompany(company);
  // The company's files are gone already; settings left in the file only
  // name a company that no longer exists, and a new one replaces them.
  (void)ini.Save(platform::CurrentEnv());
}

// The removal the marker names: 0 for every company, 1..8 for one, -1 for
// none.
int32_t MarkedRemoval(const DataSession& s) {
  platform::Env* env = platform::CurrentEnv();
  const std::string path = s.PathOf(kRemovalMarkerName);
  std::unique_ptr<platform::File> f;
  if (!env->FileExists(path) || env->OpenFile(path, platform::OpenMode::kReadOnly, &f) != 0) {
    return -1;
  }
  char buf[64] = {};
  size_t got = 0;
  const bool read = f->Read(0, buf, sizeof buf - 1, &got) == 0;
  f->Close();
  const std::string text(buf, read ? got : 0);
  const std::string head = std::string(kMarkerKind) + "\n";
  if (text == head + "all\n") return 0;
  if (text.size() == head.size() + 10 && text.starts_with(head + "company ") &&
      text.back() == '\n') {
    const char digit = text[head.size() + 8];
    if (digit >= '1' && digit <= char('0' + kMaxCompanies)) return digit - '0';
  }
  return -1;
}

// Writes the marker of removal `what` (0: every company); false, after a
// message, when it could not be written: nothing is deleted then.
bool WriteMarker(const DataSession& s, int32_t what) {
  const std::string text = std::string(kMarkerKind) + "\n" +
                           (what == 0 ? std::string("all") : "company " + std::to_string(what)) +
                           "\n";
  const uint32_t rc =
      platform::WriteFileReplacing(platform::CurrentEnv(), s.PathOf(kRemovalMarkerName), text);
  if (rc == 0) return true;
  common::MsgBox(common::kCodeInfoBox,
                 platform::Utf8ToCp1252("Inget raderades: filen \"") + kRemovalMarkerName +
                     platform::Utf8ToCp1252("\" kunde inte skrivas (systemfel ") +
                     std::to_string(rc) + ").");
  return false;
}

void DeleteMarker(const DataSession& s) {
  platform::Env* env = platform::CurrentEnv();
  env->DeleteFile(s.PathOf(kRemovalMarkerName));
  (void)env->FlushDirectory(platform::FolderOfPath(s.PathOf(kRemovalMarkerName)));
}

// The removal itself, every step of which may be done again: company a's
// files, settings and record (a >= 1), or every company's files, the
// settings and a new, empty information file (a = 0). The files that could
// not be deleted are named in `failed`.
void DoRemoval(const DataSession& s, int32_t a, std::string* deleted, std::string* failed) {
  for (int c = a == 0 ? 1 : a; c <= (a == 0 ? kMaxCompanies : a); ++c) {
    DeleteBlock(s, KundFileName(c), deleted, failed);
    for (int year = 1; year <= kYears; ++year)
      DeleteBlock(s, FaktFileName(year, c), deleted, failed);
    DeleteBlock(s, OwnStoreFileName(c), deleted, failed);
  }
  platform::Env* env = platform::CurrentEnv();
  if (a == 0) {
    // The program's own settings belonged to the old companies.
    const std::string ini = s.PathOf(kProgramIniName);
    if (env->FileExists(ini)) env->DeleteFile(ini);
    CreateFileBlock(s.PathOf(kInfoFileName), kInfoRecLength, 0, engine::KeySpecTable{});
    engine::IsamClearStatus();
    return;
  }
  RemoveProgramSettings(s, a);
  engine::FileBlock* fb = nullptr;
  OpenFileBlock(fb, s.PathOf(kInfoFileName));
  if (!engine::IsamSucceeded()) return;
  InfoRec rec;
  if (a < FileLen(fb)) {
    GetRec(fb, a, rec);
    if (engine::IsamSucceeded() && rec.DataStatus() == 0) DeleteRec(fb, a);
  }
  CloseFileBlock(fb);
}

}  // namespace

bool FinishInterruptedRemoval(const DataSession& s) {
  platform::Env* env = platform::CurrentEnv();
  if (!env->FileExists(s.PathOf(kRemovalMarkerName))) return false;
  const int32_t what = MarkedRemoval(s);
  if (what >= 0) {
    std::string deleted, failed;
    DoRemoval(s, what, &deleted, &failed);
    MaintenanceMessage(Cut(platform::Utf8ToCp1252("Avbruten radering avslutad: ") + deleted +
                               (failed.empty() ? "" : NotDeletedText(failed)),
                           kMaintenanceMessageLength));
  }
  DeleteMarker(s);
  engine::IsamClearStatus();
  return true;
}

void CreateNewFiles(DataSession& s) {
  if (s.state().infoUsedRecs != 0 &&
      common::MsgBox(common::kCodeQuestion, common::MsgText(kMsgDestroyFiles)) != common::IDYES) {
    return;
  }
  s.CloseCompany();
  s.CloseInfoBase();
  if (!WriteMarker(s, 0)) {
    s.OpenInfoBase();
    return;
  }
  // The old companies' files go too, so that a new company that receives an
  // old number starts without the old customers and invoices.
  std::string deleted, failed;
  DoRemoval(s, 0, &deleted, &failed);
  DeleteMarker(s);
  s.OpenInfoBase();
  if (!failed.empty())
    common::MsgBox(common::kCodeInfoBox, Cut(NotDeletedText(failed), kMaintenanceMessageLength));
}

bool EraseCompany(DataSession& s, int32_t a) {
  DataState& st = s.state();
  if (!st.infoBaseOk || st.kundOpen || a <= 0 || a >= st.infoFileLen) return false;
  st.curCompany = a;
  InfoRec rec;
  engine::FileBlock* fb = nullptr;
  OpenFileBlock(fb, s.PathOf(kInfoFileName));
  if (!engine::IsamSucceeded()) return false;
  GetRec(fb, a, rec);
  bool read = engine::IsamSucceeded();
  CloseFileBlock(fb);
  if (!read || rec.DataStatus() != 0) return false;
  if (common::MsgBox(common::kCodeQuestion, Cut("QvDataBas: " + rec.Company() + " raderas ", 50)) !=
      common::IDYES) {
    return false;
  }

  if (!WriteMarker(s, a)) return false;
  // DeleteCompanyFiles: the customer file and every year's invoice file,
  // then the company's settings and its record.
  std::string deleted, failed;
  DoRemoval(s, a, &deleted, &failed);
  DeleteMarker(s);
  std::string line = deleted;
  if (!failed.empty()) line += NotDeletedText(failed);
  MaintenanceMessage(Cut(line, kMaintenanceMessageLength));

  OpenFileBlock(fb, s.PathOf(kInfoFileName));
  if (engine::IsamSucceeded()) {
    st.infoFileLen = FileLen(fb);
    st.infoUsedRecs = UsedRecs(fb);
    CloseFileBlock(fb);
  }
  st.curCompany = 0;
  return true;
}

void DeleteCompany(DataSession& s, int32_t k) {
  if (k > s.state().infoFileLen - 1) return;
  const int32_t p = s.state().curCompany;
  s.CloseCompany();
  bool deleted = EraseCompany(s, k);
  if (p != 0 && (p != k || !deleted)) {
    s.ReopenCompany(p);
  } else {
    s.state().curCompany = 0;
  }
  s.settings().set_current_company(s.state().curCompany);
}

}  // namespace kv::data
