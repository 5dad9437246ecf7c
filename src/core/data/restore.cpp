/*
 * Replaces one company's files in the data directory with those of a backup folder, in steps that
 * can be taken up again after a stop. ExamineBackup checks the backup; RestoreBackup turns its
 * file list into a Plan, copies the files in under temporary names and then writes the plan to
 * disk. From there CarryOut does the renames and the record write, going by which temporary files
 * still exist, so FinishInterruptedRestore can run it again from the stored plan. The temporary
 * names are shared by successive restores, which is why RestoreBackup calls
 * FinishInterruptedRestore before it makes its own.
 */
#include "core/data/restore.h"

#include <strings.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/engine_calls.h"
#include "core/data/maintenance_ui.h"
#include "core/data/program_ini.h"
#include "core/data/record_keys.h"
#include "core/data/records.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/atomic_file.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

using platform::PathIn;
using platform::Utf8ToCp1252;

// Has to begin with kRestorePrefix, because DeleteStaged and FinishInterruptedRestore recognise
// temporary files by that prefix alone.
constexpr const char* kInfoStaged = "aterstall.info";
constexpr size_t kCopyChunk = 65536;

// The length is tested first so that the pointer into s cannot start before its text; a name
// shorter than the tail is no match.
bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The fileblock name of a ".Dat" file name ("Kund01" of "Kund01.Dat").
std::string BaseOf(const std::string& name) {
  // The caller must have checked the four-character ending first: the subtraction is unsigned and
  // would wrap on a shorter name.
  return name.substr(0, name.size() - 4);
}

std::string InfoDat() {
  return std::string(kInfoFileName) + ".Dat";
}

// The files a backup may hold for company `cc`, in the order they are
// restored; the information file last.
std::vector<std::string> CandidateNames(const std::string& cc) {
  std::vector<std::string> names = {"Kund" + cc + ".Dat", "Kund" + cc + ".Ix"};
  for (int year = 1; year <= kYears; ++year) {
    // The year comes before the company, two digits each: year 3 of company "12" gives "Fakt0312".
    const std::string base = "Fakt" + common::ZeroPadInt(year, 2) + cc;
    names.push_back(base + ".Dat");
    names.push_back(base + ".Ix");
  }
  names.push_back(std::string(kOwnStoreBaseName) + cc + ".Dat");
  names.push_back(std::string(kOwnStoreBaseName) + cc + ".Ix");
  for (const char* base : {"giroP", "giroB", "Etikett"}) {
    names.push_back(std::string(base) + ".Dat");
    names.push_back(std::string(base) + ".Ix");
  }
  names.push_back(kProgramIniName);
  names.push_back(InfoDat());
  return names;
}

// Copies file `from` to `to` (made anew), flushed and closed. 0 or the
// system's error code; a failed copy is deleted.
uint32_t CopyFile(platform::Env* env, const std::string& from, const std::string& to) {
  std::unique_ptr<platform::File> src, dst;
  uint32_t code = env->OpenFile(from, platform::OpenMode::kReadOnly, &src);
  if (code) return code;
  code = env->OpenFile(to, platform::OpenMode::kCreate, &dst);
  if (code) {
    src->Close();
    return code;
  }
  std::vector<uint8_t> buffer(kCopyChunk);
  uint64_t at = 0;
  // Copies chunk by chunk until a read gives nothing. With full reads a file of 100000 bytes takes
  // 65536 bytes at offset 0, 34464 at offset 65536, and ends on the empty read at offset 100000.
  for (;;) {
    size_t got = 0, written = 0;
    code = src->Read(at, buffer.data(), buffer.size(), &got);
    if (code || got == 0) break;
    code = dst->Write(at, buffer.data(), got, &written);
    // A short write that reports no error is made into one, so that a truncated copy is not taken
    // for a whole one.
    if (!code && written != got) code = platform::winerr::kDiskFull;
    if (code) break;
    at += got;
  }
  if (!code) code = dst->Flush();
  // The new file is closed whatever happened before, and the result of the close counts only when
  // nothing failed earlier, so the first error is the one returned. The close also has to come
  // before the delete below.
  uint32_t closed = dst->Close();
  if (!code) code = closed;
  src->Close();
  if (code) env->DeleteFile(to);
  return code;
}

std::string ChangedText(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error code the call does not throw; a time that cannot be read becomes an empty text.
  std::error_code ec;
  auto when = fs::last_write_time(fs::path(platform::Cp1252ToUtf8(path)), ec);
  if (ec) return "";
  // The file clock may differ from the system clock in epoch and resolution, so the time is
  // converted and then cast to the duration that to_time_t takes.
  std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(when)));
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// The first problem of the check of fileblock `base` in `dir`, or "".
std::string CheckBackupFileBlock(const std::string& dir, const std::string& base) {
  engine::OpenOptions options;
  options.read_only = true;
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, PathIn(dir, base), options);
  if (!engine::IsamSucceeded()) {
    // The failure text is taken before the engine's status is cleared.
    std::string fault = Utf8ToCp1252("kan inte öppnas: ") + EngineFailureText();
    engine::IsamClearStatus();
    return fault;
  }
  std::vector<std::string> problems = engine::CheckFileBlock(*fb);
  // The indexes are compared with the records only when the first check found nothing, so the
  // problems counted below come from one check, not both.
  if (problems.empty()) problems = engine::CheckIndexesAgainstRecords(*fb, CompanyRecordKeys(base));
  engine::CloseFileBlock(fb);
  engine::IsamClearStatus();
  if (problems.empty()) return "";
  std::string fault = Utf8ToCp1252(problems.front());
  // Only the first problem is spelled out and the rest are counted: three problems give the first
  // one followed by " (och 2 fel till)".
  if (problems.size() > 1) {
    fault += Utf8ToCp1252(" (och " + std::to_string(problems.size() - 1) + " fel till)");
  }
  return fault;
}

// Reads record `company` of the information file `name` (a fileblock name)
// as stored. False when it is missing, deleted or cannot be read.
bool ReadInfoBytes(const std::string& name, int32_t company, bool read_only, InfoRec& rec) {
  engine::OpenOptions options;
  options.read_only = read_only;
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name, options);
  if (!engine::IsamSucceeded()) return false;
  // The record length has to match InfoRec before GetRec fills a buffer of that size, and the
  // record number has to lie below the file's length.
  bool ok = fb->header.record_length == int32_t(InfoRec::kSize) && company < FileLen(fb);
  if (ok) {
    engine::GetRec(fb, company, rec.data());
    ok = engine::IsamSucceeded() && rec.DataStatus() == 0;
  }
  engine::CloseFileBlock(fb);
  engine::IsamClearStatus();
  return ok;
}

// A restore as it is kept on disk. An info_company of 0 means that no single record is written;
// the names in files are handled in the order they stand.
struct Plan {
  std::string folder;
  int32_t info_company = 0;
  std::vector<std::string> files;
};

// ReadPlan takes the same three prefixes apart again, so the two must be changed together. A plan
// for company 1 has its folder line, then "info 1", then lines such as "fil Kund01.Dat".
std::string PlanText(const Plan& plan) {
  std::string text = "ersatta " + plan.folder + "\n";
  if (plan.info_company) text += "info " + std::to_string(plan.info_company) + "\n";
  for (const std::string& f : plan.files) text += "fil " + f + "\n";
  return text;
}

// Gives false for a plan that cannot be read, has a line of another kind, names no folder or has a
// company number out of range. Entries may already have been put into plan by then, so the caller
// must not use it after false.
bool ReadPlan(const std::string& path, Plan& plan) {
  platform::Env* env = platform::CurrentEnv();
  std::unique_ptr<platform::File> f;
  if (env->OpenFile(path, platform::OpenMode::kReadOnly, &f)) return false;
  std::string text(4096, '\0');
  size_t got = 0;
  uint32_t code = f->Read(0, text.data(), text.size(), &got);
  f->Close();
  if (code) return false;
  text.resize(got);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ersatta ", 0) == 0) {
      plan.folder = line.substr(8);
    } else if (line.rfind("info ", 0) == 0) {
      plan.info_company = std::atoi(line.c_str() + 5);
    } else if (line.rfind("fil ", 0) == 0) {
      plan.files.push_back(line.substr(4));
    } else if (!line.empty()) {
      return false;
    }
  }
  // The names are plain file names, never paths.
  for (const std::string& name : plan.files) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
  }
  return !plan.folder.empty() && plan.folder.find('/') == std::string::npos &&
         plan.info_company >= 0 && plan.info_company <= kMaxCompanies;
}

// Moves `from` to `to`, or beside it when a file of that name is there.
uint32_t MoveAside(platform::Env* env, const std::string& from, std::string to) {
  // The numbers are added to the name tried last: "Kund01.Dat" becomes "Kund01.Dat.1", and if that
  // is taken too, "Kund01.Dat.1.2". A file already in the folder is therefore not replaced.
  for (int n = 1; env->FileExists(to); ++n) to += "." + std::to_string(n);
  return env->RenameFile(from, to);
}

// The names in the data directory.
std::vector<std::string> DataDirNames(DataSession& s) {
  std::string dir = s.settings().data_dir();
  std::vector<std::string> names;
  // An empty setting stands for the current directory. A listing that fails gives no names, which
  // the callers cannot tell from an empty directory.
  if (platform::CurrentEnv()->ListDirectory(dir.empty() ? "." : dir, &names) != 0) names.clear();
  return names;
}

// Deletes every temporary file of a restore but the plan.
void DeleteStaged(DataSession& s) {
  platform::Env* env = platform::CurrentEnv();
  const std::vector<std::string> names = DataDirNames(s);
  for (const std::string& name : names) {
    // The plan is spared because it decides whether a restore must be finished; CarryOut deletes
    // it as a step of its own and reports a failure.
    if (name.rfind(kRestorePrefix, 0) == 0 && name != kRestorePlanName) {
      env->DeleteFile(s.PathOf(name));
    }
  }
}

// Steps 3 to 6 of the plan. 0 or the system's error code (the engine's
// failure text in `fault`).
uint32_t CarryOut(DataSession& s, const Plan& plan, std::string* fault) {
  platform::Env* env = platform::CurrentEnv();
  const std::string folder = s.PathOf(plan.folder);
  uint32_t code = 0;
  if (!env->DirectoryExists(folder) && (code = env->CreateDirectory(folder)) != 0) return code;
  const std::string staged_info = s.PathOf(kInfoStaged);
  if (plan.info_company && env->FileExists(staged_info)) {
    const std::string kept = PathIn(folder, InfoDat());
    // The copy is made once only. After a stop later on, the information file may already hold the
    // restored record, and copying it again would lose the old one. The copy gets its final name
    // by a rename, so a file found under that name is complete.
    if (!env->FileExists(kept)) {
      const std::string partial = kept + ".kopieras";
      code = CopyFile(env, engine::NamesOf(s.PathOf(kInfoFileName)).data, partial);
      if (!code) code = env->RenameFile(partial, kept);
      if (code) return code;
    }
  }
  for (const std::string& name : plan.files) {
    const std::string staged = s.PathOf(kRestorePrefix + name);
    // A missing temporary file means that an earlier run already renamed it into place. If that
    // run stopped after moving the old file away, the temporary file is still here and the target
    // is gone, so only the rename remains.
    if (!env->FileExists(staged)) continue;
    const std::string target = s.PathOf(name);
    if (EndsWithNoCase(name, ".Dat")) {
      // The plan lists the new journals after all the .Dat files, so while a .Dat waits under its
      // temporary name the journal found here is the old one. It has to go along with the old
      // file, whose contents its images belong to.
      const std::string journal = engine::NamesOf(s.PathOf(BaseOf(name))).journal;
      if (env->FileExists(journal)) {
        code = MoveAside(env, journal, PathIn(folder, BaseOf(name) + ".Dia"));
        if (code) return code;
      }
    }
    if (env->FileExists(target) && (code = MoveAside(env, target, PathIn(folder, name))) != 0) {
      return code;
    }
    if ((code = env->RenameFile(staged, target)) != 0) return code;
  }
  if (plan.info_company && env->FileExists(staged_info)) {
    InfoRec rec;
    std::unique_ptr<platform::File> f;
    size_t got = 0;
    code = env->OpenFile(staged_info, platform::OpenMode::kReadOnly, &f);
    if (!code) {
      code = f->Read(0, rec.data(), InfoRec::kSize, &got);
      f->Close();
      // A record cut short counts as an error, so that a partly filled buffer is not written into
      // the information file.
      if (!code && got != InfoRec::kSize) code = platform::winerr::kHandleEof;
    }
    if (code) return code;
    engine::FileBlock* fb = nullptr;
    OpenFileBlock(fb, s.PathOf(kInfoFileName));
    if (engine::IsamSucceeded()) {
      engine::PutRec(fb, plan.info_company, rec.data());
      if (!engine::IsamSucceeded()) *fault = EngineFailureText();
      // Closing can fail as well, so the status is tested again afterwards; a failure text from
      // the write is kept in preference.
      CloseFileBlock(fb);
      if (fault->empty() && !engine::IsamSucceeded()) *fault = EngineFailureText();
      if (!fault->empty()) return platform::winerr::kWriteFault;
    } else {
      *fault = EngineFailureText();
      return platform::winerr::kWriteFault;
    }
    // Deleted only after the record was written and the file closed without error. A stop before
    // this makes the next run write the same bytes into the same record, which does no harm.
    if ((code = env->DeleteFile(staged_info)) != 0) return code;
  }
  // The plan goes first. If the run stops before the sweep, FinishInterruptedRestore finds
  // temporary files without a plan and deletes them.
  if ((code = env->DeleteFile(s.PathOf(kRestorePlanName))) != 0) return code;
  DeleteStaged(s);
  return 0;
}

// The engine's own text is preferred; without it the system's code is shown with at least three
// digits, so 5 becomes "fel 005".
std::string CodeText(uint32_t code, const std::string& fault) {
  return fault.empty() ? Utf8ToCp1252("fel ") + common::ZeroPadInt(code, 3) : fault;
}

}  // namespace

BackupContents ExamineBackup(const std::string& backup_dir, int32_t company) {
  BackupContents contents;
  platform::Env* env = platform::CurrentEnv();
  const std::string cc = common::ZeroPadInt(company, 2);
  if (!env->DirectoryExists(backup_dir)) {
    contents.fault = Utf8ToCp1252("mappen finns inte");
    return contents;
  }
  // The names as the folder holds them, in any letter case.
  std::vector<std::string> held;
  env->ListDirectory(backup_dir, &held);
  for (const std::string& name : CandidateNames(cc)) {
    std::string path;
    for (const std::string& h : held) {
      if (strcasecmp(h.c_str(), name.c_str()) == 0) path = PathIn(backup_dir, h);
    }
    if (path.empty()) continue;
    BackupFile file;
    // Stored in the spelling of CandidateNames, not the folder's, so the exact comparisons further
    // down work. The size stays 0 when the file cannot be opened.
    file.name = name;
    std::unique_ptr<platform::File> f;
    if (env->OpenFile(path, platform::OpenMode::kReadOnly, &f) == 0) {
      f->Length(&file.size);
      f->Close();
    }
    file.changed = ChangedText(path);
    contents.files.push_back(file);
  }
  auto holds = [&](const std::string& name) {
    for (const BackupFile& f : contents.files) {
      if (f.name == name) return true;
    }
    return false;
  };
  const std::string kund = "Kund" + cc + ".Dat";
  // Both files are required: the customer file is the company itself, and the information file
  // holds its record. The list of files found is returned even when one is missing.
  if (!holds(kund) || !holds(InfoDat())) {
    contents.fault = Utf8ToCp1252("den har ingen kundfil för företag ") + cc + " (" +
                     (holds(kund) ? InfoDat() : kund) + Utf8ToCp1252(" saknas)");
    return contents;
  }
  for (const BackupFile& f : contents.files) {
    // The .Dat stands for its whole fileblock, so the .Ix is checked along with it and not by
    // itself. The first faulty fileblock ends the check.
    if (!EndsWithNoCase(f.name, ".Dat")) continue;
    const std::string base = BaseOf(f.name);
    std::string problem = CheckBackupFileBlock(backup_dir, base);
    if (!problem.empty()) {
      contents.fault = Utf8ToCp1252("filblocket ") + base + " (" + f.name +
                       (base == kInfoFileName ? std::string() : ", " + base + ".Ix") +
                       "): " + problem;
      return contents;
    }
  }
  InfoRec rec;
  if (!ReadInfoBytes(PathIn(backup_dir, kInfoFileName), company, true, rec)) {
    contents.fault = InfoDat() + Utf8ToCp1252(" har inget företag ") + cc;
    return contents;
  }
  contents.company_name = rec.Company();
  return contents;
}

std::vector<int32_t> BackupCompanies(const std::string& backup_dir) {
  std::vector<int32_t> companies;
  // Only the presence of the customer file is tested here; whether the backup can be used is for
  // ExamineBackup to find out.
  for (int32_t c = 1; c <= kMaxCompanies; ++c) {
    const std::string kund = PathIn(backup_dir, "Kund" + common::ZeroPadInt(c, 2) + ".Dat");
    if (platform::CurrentEnv()->FileExists(kund)) companies.push_back(c);
  }
  return companies;
}

std::string ReplacedFolderName() {
  const std::string stamp = common::NowText(common::kNowStamp);  // yyyy-mm-dd hh:mm:ss
  // Takes the date, hour and minute out of the stamp and drops the colon, which leaves "hhmm" at
  // the end. Two restores within one minute get the same folder, where MoveAside gives files of
  // the same name different ones.
  return "ersatta " + stamp.substr(0, 10) + " " + stamp.substr(11, 2) + stamp.substr(14, 2);
}

RestoreOutcome RestoreBackup(DataSession& s, const std::string& backup_dir, int32_t company,
                             std::string replaced_folder) {
  RestoreOutcome outcome;
  if (replaced_folder.empty()) replaced_folder = ReplacedFolderName();
  platform::Env* env = platform::CurrentEnv();
  const std::string cc = common::ZeroPadInt(company, 2);
  // Read before the company is closed, so that it can be selected again at the end; 0 means that
  // none was open.
  const int32_t current = s.state().curCompany;
  s.CloseCompany();
  s.CloseInfoBase();
  FinishInterruptedRestore(s);
  // The message also serves as the flag: the copying below starts only while it is empty. Its text
  // says that nothing has been changed, so this may be used only before the plan is on disk.
  auto refuse = [&](const std::string& why) {
    outcome.message = Utf8ToCp1252("Företag ") + cc +
                      Utf8ToCp1252(" återställs inte, inget har ändrats: ") + why + ".";
  };

  BackupContents contents = ExamineBackup(backup_dir, company);
  Plan plan;
  plan.folder = replaced_folder;
  const std::string info_data = engine::NamesOf(s.PathOf(kInfoFileName)).data;
  InfoRec info;
  std::error_code ec;
  const std::string data_dir = s.settings().data_dir();
  // Compares the directories themselves, not their spelling, so another path to the data directory
  // is caught too. If the comparison fails, for instance because the backup folder does not exist,
  // the next test reports the fault.
  if (std::filesystem::equivalent(platform::Cp1252ToUtf8(data_dir.empty() ? "." : data_dir),
                                  platform::Cp1252ToUtf8(backup_dir), ec) &&
      !ec) {
    refuse(Utf8ToCp1252("mappen är datamappen själv"));
  } else if (!contents.fault.empty()) {
    refuse(Utf8ToCp1252("säkerhetskopian duger inte, ") + contents.fault);
  } else if (env->FileExists(info_data) &&
             !ReadInfoBytes(s.PathOf(kInfoFileName), company, false, info)) {
    refuse(Utf8ToCp1252("datamappen har inget företag ") + cc +
           Utf8ToCp1252(" (lägg först upp företaget med företag > ny)"));
  } else {
    if (env->FileExists(info_data)) {
      // Replaces the data directory's record, which the test above read into the same variable,
      // with the one from the backup.
      ReadInfoBytes(PathIn(backup_dir, kInfoFileName), company, true, info);
      plan.info_company = company;
    }
    for (const BackupFile& f : contents.files) {
      // When only the company's record is written, the information file stays in place with its
      // journal, so neither may appear among the files to be exchanged.
      if (f.name == InfoDat() && plan.info_company) continue;
      plan.files.push_back(f.name);
    }
    // Each restored fileblock gets an empty journal of its own, in place
    // before anything opens it.
    for (const BackupFile& f : contents.files) {
      if (f.name == InfoDat() && plan.info_company) continue;
      if (EndsWithNoCase(f.name, ".Dat")) plan.files.push_back(BaseOf(f.name) + ".Dia");
    }
    // Refused while another program holds one of the files.
    for (const std::string& name : plan.files) {
      std::vector<std::string> paths = {s.PathOf(name)};
      if (EndsWithNoCase(name, ".Dat")) {
        paths.push_back(engine::NamesOf(s.PathOf(BaseOf(name))).journal);
      }
      for (const std::string& path : paths) {
        std::unique_ptr<platform::File> f;
        if (!env->FileExists(path)) continue;
        // Opened for the sake of the result alone. Only a sharing violation refuses the restore
        // here; the file is closed again at once.
        if (env->OpenFile(path, platform::OpenMode::kOpenExisting, &f) ==
            platform::winerr::kSharingViolation) {
          refuse(name + Utf8ToCp1252(" används av ett annat program (kund- och "
                                     "fakturaregistret eller kvx har företaget öppet)"));
          break;
        }
        if (f) f->Close();
      }
      if (!outcome.message.empty()) break;
    }
  }
  if (outcome.message.empty()) {
    // 1. The files under temporary names; 2. the plan.
    uint32_t code = 0;
    std::string failed;
    for (const std::string& name : plan.files) {
      const std::string staged = s.PathOf(kRestorePrefix + name);
      // A new journal is a single zero byte. The length is given explicitly because a view made
      // from the bare literal would end at the zero and be empty.
      code = EndsWithNoCase(name, ".Dia")
                 ? platform::WriteFileReplacing(env, staged, std::string_view("\0", 1))
                 : CopyFile(env, PathIn(backup_dir, name), staged);
      if (code) {
        failed = name;
        break;
      }
    }
    if (!code && plan.info_company) {
      failed = InfoDat();
      code = platform::WriteFileReplacing(
          env, s.PathOf(kInfoStaged),
          std::string_view(reinterpret_cast<const char*>(info.data()), InfoRec::kSize));
    }
    // Must follow the copying loop, which has put the backup's whole settings file under this
    // temporary name. The merged text replaces it, so the other companies' sections survive the
    // rename in CarryOut.
    if (!code && env->FileExists(PathIn(backup_dir, kProgramIniName))) {
      // The company's section of the backup into the data directory's file.
      failed = kProgramIniName;
      ProgramIni ini = ProgramIni::Load(s.PathOf(kProgramIniName));
      ini.TakeCompany(company, ProgramIni::Load(PathIn(backup_dir, kProgramIniName)));
      code = platform::WriteFileReplacing(
          env, s.PathOf(kRestorePrefix + std::string(kProgramIniName)), ini.Text());
    }
    // Written last, when every file it names is in place under its temporary name. Up to here only
    // temporary files have been added, so a failure is undone by deleting them.
    if (!code) {
      failed = kRestorePlanName;
      code = platform::WriteFileReplacing(env, s.PathOf(kRestorePlanName), PlanText(plan));
    }
    if (code) {
      DeleteStaged(s);
      refuse(Utf8ToCp1252("kopieringen av ") + failed + Utf8ToCp1252(" misslyckades (fel ") +
             common::ZeroPadInt(code, 3) + ")");
    } else {
      std::string fault;
      code = CarryOut(s, plan, &fault);
      // The plan is on disk now, so a failure is not reported as a refusal and nothing is swept:
      // the plan and the remaining temporary files are what the next run continues from.
      if (code) {
        outcome.message = Utf8ToCp1252("Återställningen av företag ") + cc +
                          Utf8ToCp1252(" kunde inte slutföras (") + CodeText(code, fault) +
                          Utf8ToCp1252(
                              "). Den slutförs när programmet startas nästa gång; "
                              "inget har gått förlorat.");
      } else {
        // The number of files includes the new journals, and the company's record counts as one:
        // Kund01.Dat, Kund01.Ix and Kund01.Dia with the record make 4.
        outcome.restored = true;
        outcome.message = Utf8ToCp1252("Företag ") + cc + " (" + contents.company_name +
                          Utf8ToCp1252(") återställt, ") +
                          std::to_string(plan.files.size() + (plan.info_company ? 1 : 0)) +
                          Utf8ToCp1252(" filer. De ersatta filerna finns i mappen \"") +
                          plan.folder + Utf8ToCp1252("\" i datamappen.");
      }
    }
  }
  // Reached after a refusal or failure as well as after success, so the session gets its
  // information file and company back in each case.
  s.OpenInfoBase();
  if (current != 0) s.ReopenCompany(current);
  return outcome;
}

bool FinishInterruptedRestore(DataSession& s) {
  platform::Env* env = platform::CurrentEnv();
  const std::string plan_path = s.PathOf(kRestorePlanName);
  if (!env->FileExists(plan_path)) {
    bool any = false;
    const std::vector<std::string> names = DataDirNames(s);
    // No plan means that the copying never got as far as changing the company's files, so the
    // temporary files can simply be deleted.
    for (const std::string& name : names) any = any || name.rfind(kRestorePrefix, 0) == 0;
    if (any) DeleteStaged(s);
    return any;
  }
  Plan plan;
  std::string fault;
  uint32_t code = 0;
  // The plan and the temporary files are left untouched when the plan cannot be read, since
  // without it there is no telling how far the restore had come.
  if (!ReadPlan(plan_path, plan)) {
    MaintenanceMessage(Utf8ToCp1252("En avbruten återställning kan inte slutföras: ") +
                       kRestorePlanName + Utf8ToCp1252(" kan inte läsas."));
    return true;
  }
  code = CarryOut(s, plan, &fault);
  MaintenanceMessage(
      code ? Utf8ToCp1252("En avbruten återställning kunde inte slutföras (") +
                 CodeText(code, fault) + ")."
           : Utf8ToCp1252("En avbruten återställning slutfördes; de ersatta filerna finns i ") +
                 plan.folder + ".");
  return true;
}

}  // namespace kv::data
