#include "kvx/company_opening.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/index_rebuild.h"
#include "core/data/restore.h"
#include "core/engine/fileblock.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::kvx {
namespace {

// The failed open was the engine's sharing failure: another program holds
// the files open.
bool HeldElsewhere() {
  return !engine::IsamSucceeded() &&
         uint32_t(engine::IsamDosError()) == platform::winerr::kSharingViolation;
}

}  // namespace

std::string U(std::string_view cp1252) {
  return platform::Cp1252ToUtf8(cp1252);
}

std::string EngineFailureText() {
  return U(data::EngineFailureText());
}

bool RestoreRebuild(data::DataSession& s, const std::string& dir, std::ostream& err) {
  common::MyMsg().Assign("");
  data::FinishInterruptedRestore(s);
  if (common::MyMsg().size() > 0) err << "kvx: " << U(common::MyMsg().str()) << "\n";
  common::MyMsg().Assign("");
  // The outcome is on the message line and in InterruptedRebuildRemains.
  (void)data::RestoreInterruptedRebuild(s);
  if (common::MyMsg().size() > 0) err << "kvx: " << U(common::MyMsg().str()) << "\n";
  if (!data::InterruptedRebuildRemains(s)) return true;
  err << "kvx: i datamappen \"" << dir
      << "\" finns filer från ett avbrutet indexbygge (filetmp.*) som inte kunde återställas. "
         "Inget har skrivits. Starta kund- och fakturaregistret med datamappen, eller "
         "kontakta supporten innan filerna ändras.\n";
  return false;
}

CompanyFiles::~CompanyFiles() {
  Close(nullptr);
  if (cwd_ >= 0) {
    if (::fchdir(cwd_) != 0) std::perror("kvx");
    ::close(cwd_);
  }
}

bool CompanyFiles::DataFileExists(const std::string& name) {
  return platform::CurrentEnv()->FileExists(engine::NamesOf(session_.PathOf(name)).data);
}

bool CompanyFiles::Held(std::ostream& err, const std::string& name) {
  err << "kvx: " << U(name) << " i \"" << dir_
      << "\" används av ett annat program (kund- och fakturaregistret har troligen företag "
      << company_ << " öppet). Stäng företaget där, eller programmet, och försök igen.\n";
  return false;
}

bool CompanyFiles::Open(const std::string& dir, int company, std::ostream& err) {
  dir_ = dir;
  company_ = company;
  std::string dir_cp = platform::Utf8ToCp1252(dir);
  if (platform::Cp1252ToUtf8(dir_cp) != dir) {
    // A path that the data files' code page cannot hold is used as it is
    // given: the command works in it as its working directory, and the
    // files' names (plain ASCII) are relative to it.
    cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cwd_ < 0 || ::chdir(dir.c_str()) != 0) {
      err << "kvx: datamappen \"" << dir << "\" finns inte\n";
      return false;
    }
    dir_cp.assign(1, '.');  // (an assignment of "." trips a false -Wrestrict of GCC 12)
  }
  if (!platform::CurrentEnv()->DirectoryExists(dir_cp)) {
    err << "kvx: datamappen \"" << dir << "\" finns inte\n";
    return false;
  }
  settings_.saved_dir = dir_cp;
  settings_.saved = 0;
  session_.DataInit();
  started_ = true;
  if (!session_.engine_started()) {
    err << "kvx: lagringsmotorn kan inte startas: " << EngineFailureText() << "\n";
    return false;
  }
  if (!RestoreRebuild(session_, dir, err)) return false;
  data::DataState& st = session_.state();
  session_.OpenInfoBase();
  if (!st.infoBaseOk) {
    if (HeldElsewhere()) return Held(err, data::kInfoFileName);
    if (!DataFileExists(data::kInfoFileName)) {
      err << "kvx: \"" << dir << "\" är ingen datamapp (informationsfilen " << data::kInfoFileName
          << " saknas)\n";
    } else {
      err << "kvx: informationsfilen " << data::kInfoFileName
          << " kan inte öppnas: " << EngineFailureText() << "\n";
    }
    return false;
  }
  int32_t nr = company;
  bool exists = false, file_end = false;
  session_.InfoSelect(data::RcRtn, "", nr, exists, file_end);
  if (!exists) {
    err << "kvx: företag " << company << (file_end ? " finns inte" : " är raderat")
        << " i datamappen \"" << dir << "\"\n";
    return false;
  }
  session_.OpenKundFile();
  if (!st.kundOpen) {
    std::string name = data::KundFileName(company);
    if (HeldElsewhere()) return Held(err, name);
    err << "kvx: kundfilen " << name << " kan inte öppnas: " << EngineFailureText() << "\n";
    return false;
  }
  return true;
}

bool CompanyFiles::OpenYear(int year, std::ostream& err, bool create) {
  data::DataState& st = session_.state();
  if (st.faktOpen && session_.info().bokfval() == year) return true;
  session_.CloseFaktFile();
  std::string name = data::FaktFileName(year, company_);
  // Checked first, so that no file of a year without invoices is made.
  const bool missing = !DataFileExists(name);
  if (missing && !create) {
    err << "kvx: företag " << company_ << " har inga fakturor för år " << year << " (" << name
        << " finns inte)\n";
    return false;
  }
  session_.info().set_bokfval(int16_t(year));
  session_.OpenFaktFile(missing);
  if (!st.faktOpen) {
    if (HeldElsewhere()) return Held(err, name);
    err << "kvx: fakturafilen " << name << " kan inte öppnas: " << EngineFailureText() << "\n";
    return false;
  }
  return true;
}

bool CompanyFiles::Close(std::ostream* err) {
  if (!started_) return true;
  started_ = false;
  session_.DataExit();
  if (session_.engine_started()) {
    if (err) *err << "kvx: filerna kan inte stängas: " << EngineFailureText() << "\n";
    return false;
  }
  return true;
}

bool WalkInKeyOrder(data::DataSession& s, SelectFn select, const std::string& name,
                    const std::function<void(int32_t)>& row, std::ostream& err) {
  int32_t rc = 0;
  bool exists = false, file_end = false;
  select(s, data::ClearRtn, "", rc, exists, file_end);
  if (!engine::IsamSucceeded()) {
    err << "kvx: " << U(name) << " kan inte läsas: " << EngineFailureText() << "\n";
    return false;
  }
  for (;;) {
    select(s, data::NextRtn, "", rc, exists, file_end);
    if (file_end) {
      if (engine::IsamError() == engine::err::kNextKeyNone) return true;
      err << "kvx: " << U(name) << " kan inte läsas till slut: ";
      if (engine::IsamSucceeded()) {
        err << "indexet pekar på post " << rc << " utanför filen";
      } else {
        err << EngineFailureText();
      }
      err << ". Kör kvx check på datamappen.\n";
      return false;
    }
    if (exists) {
      row(rc);
    } else if (!engine::IsamSucceeded()) {
      err << "kvx: post " << rc << " i " << U(name) << " kan inte läsas: " << EngineFailureText()
          << "\n";
      return false;
    }
  }
}

int StderrInteraction::ShowMessageBox(const common::MessageBox& box) {
  std::fprintf(stderr, "kvx: [%s] %s\n", platform::Cp1252ToUtf8(box.caption).c_str(),
               platform::Cp1252ToUtf8(box.text).c_str());
  switch (box.buttons) {
    case common::BoxButtons::kYesNo:
      return common::IDNO;
    case common::BoxButtons::kAbortRetryIgnore:
      return common::IDABORT;
    case common::BoxButtons::kOk:
      break;
  }
  return common::IDOK;
}

}  // namespace kv::kvx
