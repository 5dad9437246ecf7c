#include "core/data/company_removal.h"

#include <string>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/engine_calls.h"
#include "core/data/maintenance_ui.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/engine/status.h"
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

}  // namespace

void CreateNewFiles(DataSession& s) {
  if (s.state().infoUsedRecs != 0 &&
      common::MsgBox(common::kCodeQuestion, common::MsgText(kMsgDestroyFiles)) != common::IDYES) {
    return;
  }
  s.CloseCompany();
  s.CloseInfoBase();
  // The old companies' files go too, so that a new company that receives an
  // old number starts without the old customers and invoices.
  std::string deleted, failed;
  for (int c = 1; c <= kMaxCompanies; ++c) {
    DeleteBlock(s, KundFileName(c), &deleted, &failed);
    for (int year = 1; year <= kYears; ++year)
      DeleteBlock(s, FaktFileName(year, c), &deleted, &failed);
    DeleteBlock(s, OwnStoreFileName(c), &deleted, &failed);
  }
  // The program's own settings belonged to the old companies.
  const std::string ini = s.PathOf(kProgramIniName);
  if (platform::CurrentEnv()->FileExists(ini)) platform::CurrentEnv()->DeleteFile(ini);
  s.CreateInfoBase();
  if (!failed.empty())
    common::MsgBox(common::kCodeInfoBox, Cut(NotDeletedText(failed), kMaintenanceMessageLength));
}

// Removes the company's section of the program's own settings; a file that
// holds none is left as it is.
static void RemoveProgramSettings(const DataSession& s, int32_t company) {
  ProgramIni ini = ProgramIni::Load(s.PathOf(kProgramIniName), platform::CurrentEnv());
  if (!ini.HasCompany(company)) return;
  ini.RemoveCompany(company);
  // The company's files are gone already; settings left in the file only
  // name a company that no longer exists, and a new one replaces them.
  (void)ini.Save(platform::CurrentEnv());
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

  // DeleteCompanyFiles: the customer file and every year's invoice file.
  std::string deleted, failed;
  DeleteBlock(s, KundFileName(a), &deleted, &failed);
  for (int year = 1; year <= kYears; ++year)
    DeleteBlock(s, FaktFileName(year, a), &deleted, &failed);
  DeleteBlock(s, OwnStoreFileName(a), &deleted, &failed);
  std::string line = deleted;
  if (!failed.empty()) line += NotDeletedText(failed);
  MaintenanceMessage(Cut(line, kMaintenanceMessageLength));
  RemoveProgramSettings(s, a);

  OpenFileBlock(fb, s.PathOf(kInfoFileName));
  if (engine::IsamSucceeded()) {
    DeleteRec(fb, a);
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
