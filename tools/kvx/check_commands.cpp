#include "kvx/check_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/common/messages.h"
#include "core/data/company_files.h"
#include "core/data/engine_calls.h"
#include "core/data/index_rebuild.h"
#include "core/data/record_keys.h"
#include "core/data/restore.h"
#include "core/engine/engine.h"
#include "core/engine/fileblock.h"
#include "core/engine/integrity.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "kvx/company_opening.h"
#include "kvx/record_keys.h"

namespace kv::kvx {
namespace {

bool EndsWithDat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::toupper(uint8_t(c)));
  return ext == ".DAT";
}

// The fileblock names a path stands for (in the program's 8-bit code page).
std::vector<std::string> FileBlocksOf(const std::string& path) {
  platform::Env* env = platform::CurrentEnv();
  if (!env->DirectoryExists(path)) return {path};
  std::vector<std::string> names;
  if (env->ListDirectory(path, &names) != 0) return {};
  std::vector<std::string> blocks;
  for (const std::string& n : names) {
    // A restore's temporary copies are no fileblocks of the folder.
    if (n.rfind(data::kRestorePrefix, 0) == 0) continue;
    if (EndsWithDat(n)) blocks.push_back(path + "/" + n.substr(0, n.size() - 4));
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// The folder of a fileblock name ("." when it names none).
std::string DirectoryOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

struct Totals {
  int checked = 0;
  int problems = 0;
  int unopened = 0;
};

// The name of a fileblock without its folder.
std::string BaseOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The invoice numbers, customer names and customer numbers that two records
// of a customer or invoice file share, in words (UTF-8).
std::vector<std::string> DuplicatesIn(engine::FileBlock* fb, const std::string& base) {
  if (!data::RebuiltByTheProgram(base)) return {};
  const bool customers = std::toupper(uint8_t(base[0])) == 'K';
  data::DuplicateNumbers twice(base);
  const int32_t n = engine::FileLen(fb) - 1;
  for (int32_t k = 1; k <= n; ++k) {
    data::KundRec kund;
    data::FakturaRec faktura;
    if (customers) {
      data::GetRec(fb, k, kund);
    } else {
      data::GetRec(fb, k, faktura);
    }
    if (!engine::IsamSucceeded()) break;
    if (customers && kund.DataStatus() == 0) twice.Add(k, kund);
    if (!customers && faktura.DataStatus() == 0) twice.Add(k, faktura);
  }
  engine::IsamClearStatus();
  std::vector<std::string> texts;
  for (const std::string& t : twice.found()) {
    // The file is named in front of each line already.
    std::string u = platform::Cp1252ToUtf8(t);
    texts.push_back(u.substr(u.find(": ") + 2));
  }
  return texts;
}

// What the check of one fileblock leaves to do with --repair.
struct Outcome {
  enum Kind { kNone, kRebuild, kIndexAnew } kind = kNone;
  int problems = 0;  // kIndexAnew: the problems found, counted if it fails
};

// Checks one fileblock: its structure, and then that its indexes and records
// agree. True when they disagree and --repair is to mend that by the
// program's own index rebuild (the problems are then reported but not yet
// counted). `again`: the check after that rebuild.
Outcome CheckOne(const std::string& name, bool repair, bool again, Totals* totals) {
  std::string shown = platform::Cp1252ToUtf8(name);
  engine::OpenOptions options;
  options.read_only = !repair;
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name, options);
  // With --repair, an index of a customer or invoice file that is damaged,
  // cut short, empty or missing is tried anew from its data file.
  const bool index_mendable = repair && !again && data::RebuiltByTheProgram(BaseOf(name)) &&
                              platform::CurrentEnv()->FileExists(engine::NamesOf(name).data);
  if (!engine::IsamSucceeded()) {
    // Never a file that another program holds, or that may not be written.
    const uint32_t code = uint32_t(engine::IsamDosError());
    const bool anew = index_mendable && code != platform::winerr::kSharingViolation &&
                      code != platform::winerr::kAccessDenied;
    std::printf("%s: kan inte öppnas: %s%s\n", shown.c_str(), EngineFailureText().c_str(),
                anew ? " (indexet byggs om från datafilen)" : "");
    if (anew) {
      ++totals->checked;
      return {Outcome::kIndexAnew, 1};
    }
    ++totals->unopened;
    return {};
  }
  if (!again) ++totals->checked;
  std::vector<std::string> problems = engine::CheckFileBlock(*fb);
  if (fb->needs_repair && problems.empty()) {
    problems.push_back("journalen behöver spelas upp (kör kvx check --repair)");
  }
  std::vector<std::string> disagree;
  int duplicates = 0;
  if (problems.empty()) {
    disagree = engine::CheckIndexesAgainstRecords(*fb, RecordKeysOf(BaseOf(name)));
    if (!again) {
      for (const std::string& d : DuplicatesIn(fb, BaseOf(name))) {
        problems.push_back(d);
        ++duplicates;
      }
    }
  }
  engine::CloseFileBlock(fb);
  const bool mend =
      repair && !again && !disagree.empty() && data::RebuiltByTheProgram(BaseOf(name));
  const bool anew = index_mendable && !problems.empty() && duplicates == 0;
  for (const std::string& p : problems) {
    std::printf("%s: %s%s\n", shown.c_str(), p.c_str(),
                anew ? " (indexet byggs om från datafilen)" : "");
  }
  for (const std::string& p : disagree) {
    std::printf("%s: %s%s\n", shown.c_str(), p.c_str(), mend ? " (lagas av indexbygget)" : "");
  }
  if (anew) return {Outcome::kIndexAnew, int(problems.size())};
  totals->problems += int(problems.size()) + (mend ? 0 : int(disagree.size()));
  return {mend ? Outcome::kRebuild : Outcome::kNone, 0};
}

// Puts an empty index of the program's own layout in place of the index of
// customer or invoice file `name`, the old one kept beside it as
// "<name>.IxOld" (the index holds nothing that its records do not, and a
// rebuild fills the new one from them). False after a message.
bool FreshIndex(const std::string& name, const std::string& kept) {
  platform::Env* env = platform::CurrentEnv();
  const bool customers = std::toupper(uint8_t(BaseOf(name)[0])) == 'K';
  const std::string scratch = DirectoryOf(name) + "/kvxnyindex";
  engine::KeySpecTable keys{};
  keys[0] = {uint8_t(customers ? data::kKundKeyLength : data::kFakturaKeyLength), 1};
  data::CreateFileBlock(scratch, customers ? data::kKundRecLength : data::kFakturaRecLength, 1,
                        keys);
  bool ok = engine::IsamSucceeded();
  engine::IsamClearStatus();
  const engine::FileBlockNames target = engine::NamesOf(name), fresh = engine::NamesOf(scratch);
  if (ok && env->FileExists(target.index)) ok = env->ReplaceFile(target.index, kept) == 0;
  if (ok) ok = env->ReplaceFile(fresh.index, target.index) == 0;
  env->DeleteFile(fresh.data);
  env->DeleteFile(fresh.journal);
  env->DeleteFile(fresh.index);
  if (!ok) {
    std::printf("%s: ett nytt index kunde inte läggas dit\n", platform::Cp1252ToUtf8(name).c_str());
  }
  return ok;
}

// Prepares the index of a customer or invoice file to be built anew from
// its records by the program's index rebuild: an empty index in its place.
// False when the file still cannot be read (its data file is damaged too):
// the old index is then put back and its `problems` count.
bool IndexAnew(const std::string& name, int problems, Totals* totals) {
  platform::Env* env = platform::CurrentEnv();
  const std::string index = engine::NamesOf(name).index;
  const std::string kept = name + ".IxOld";
  const bool had_index = env->FileExists(index);
  if (!FreshIndex(name, kept)) {
    totals->problems += problems;
    return false;
  }
  engine::FileBlock* fb = nullptr;
  engine::OpenFileBlock(fb, name);
  bool sound = engine::IsamSucceeded() && engine::CheckFileBlock(*fb).empty();
  engine::CloseFileBlock(fb);
  engine::IsamClearStatus();
  if (!sound) {
    if (had_index) (void)env->ReplaceFile(kept, index);
    std::printf("%s: datafilen är också skadad; indexet lämnas som det var\n",
                platform::Cp1252ToUtf8(name).c_str());
    totals->problems += problems;
    return false;
  }
  return true;
}

// Mends a customer or invoice file whose indexes disagree with its records
// by the program's own index rebuild of its company, then checks it again.
void MendByRebuild(const std::string& name, Totals* totals) {
  std::string base = BaseOf(name);
  int company = std::atoi(base.substr(base.size() - 2).c_str());
  int year = base.size() == 8 ? std::atoi(base.substr(4, 2).c_str()) : 0;
  std::string dir = platform::Cp1252ToUtf8(DirectoryOf(name));
  std::string shown = platform::Cp1252ToUtf8(name);
  std::fflush(stdout);
  if (!RebuildCompanyIndexes(dir, company, year, std::cout)) {
    std::cout.flush();
    std::printf("%s: programmets indexbygge kunde inte göras\n", shown.c_str());
    ++totals->problems;
    return;
  }
  std::cout.flush();
  std::printf("%s: indexen byggdes om av programmets indexbygge (företag %d%s)\n", shown.c_str(),
              company, year ? (", år " + std::to_string(year)).c_str() : "");
  if (engine::InitIsam(0, 200) == 0) {
    ++totals->unopened;
    return;
  }
  CheckOne(name, true, true, totals);
  engine::ExitIsam();
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  bool repair = false;
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg == "--repair") {
      repair = true;
    } else if (platform::Cp1252ToUtf8(platform::Utf8ToCp1252(arg)) != arg) {
      // Never a path with its characters replaced: it may name another folder.
      std::fprintf(stderr,
                   "kvx check: sökvägen \"%s\" har tecken som Windows-1252 saknar och "
                   "kontrolleras inte; gå till mappen och ange den som \".\"\n",
                   arg.c_str());
      return 2;
    } else {
      paths.push_back(platform::Utf8ToCp1252(arg));
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "kvx check: ange minst en sökväg (se kvx --help)\n");
    return 2;
  }
  Totals totals;
  // An interrupted index rebuild is reported, or with --repair restored as
  // the program's start restores it; a folder where it is left is not
  // repaired further.
  std::vector<std::string> left;
  for (const std::string& path : paths) {
    std::string dir = platform::CurrentEnv()->DirectoryExists(path) ? path : DirectoryOf(path);
    std::string shown = platform::Cp1252ToUtf8(dir);
    if (std::find(left.begin(), left.end(), dir) != left.end()) continue;
    if (!repair &&
        platform::CurrentEnv()->FileExists(platform::PathIn(dir, data::kRestorePlanName))) {
      std::printf(
          "%s: en avbruten återställning finns kvar (%s): kör kvx check --repair eller "
          "starta programmet\n",
          shown.c_str(), data::kRestorePlanName);
      ++totals.problems;
    }
    RebuildLeftovers found = RestoreInterruptedRebuildIn(shown, repair, std::cout);
    if (found != RebuildLeftovers::kLeft) continue;
    left.push_back(dir);
    if (repair) {
      std::printf("%s: avbrutet indexbygge kunde inte återställas; mappen lämnas orörd\n",
                  shown.c_str());
      ++totals.unopened;
    } else {
      std::printf(
          "%s: filer från ett avbrutet indexbygge finns kvar (filetmp.*): kör kvx check "
          "--repair eller starta programmet\n",
          shown.c_str());
      ++totals.problems;
    }
  }
  if (engine::InitIsam(0, 200) == 0) {
    std::fprintf(stderr, "kvx: lagringsmotorn kan inte startas (fel %d)\n", engine::IsamError());
    return 2;
  }
  std::vector<std::string> mend;
  std::vector<std::pair<std::string, int>> anew;
  for (const std::string& path : paths) {
    std::string dir = platform::CurrentEnv()->DirectoryExists(path) ? path : DirectoryOf(path);
    if (repair && std::find(left.begin(), left.end(), dir) != left.end()) continue;
    std::vector<std::string> blocks = FileBlocksOf(path);
    if (blocks.empty()) {
      std::printf("%s: inga filblock hittades\n", platform::Cp1252ToUtf8(path).c_str());
      ++totals.unopened;
    }
    for (const std::string& b : blocks) {
      const Outcome o = CheckOne(b, repair, false, &totals);
      if (o.kind == Outcome::kRebuild) mend.push_back(b);
      if (o.kind == Outcome::kIndexAnew) anew.emplace_back(b, o.problems);
    }
  }
  for (const auto& [b, problems] : anew) {
    if (IndexAnew(b, problems, &totals)) mend.push_back(b);
  }
  engine::ExitIsam();
  for (const std::string& b : mend) MendByRebuild(b, &totals);
  // The old indexes, kept until their files were rebuilt.
  for (const auto& [b, problems] : anew) platform::CurrentEnv()->DeleteFile(b + ".IxOld");
  std::printf("%d filblock kontrollerade, %d problem, %d kunde inte öppnas\n", totals.checked,
              totals.problems, totals.unopened);
  if (totals.unopened) return 2;
  return totals.problems ? 1 : 0;
}

RebuildLeftovers RestoreInterruptedRebuildIn(const std::string& dir, bool restore,
                                             std::ostream& err) {
  data::PlainCompanySettings settings;
  settings.dir = settings.saved_dir = platform::Utf8ToCp1252(dir);
  data::DataSession s(settings);
  const bool restore_left =
      platform::CurrentEnv()->FileExists(platform::PathIn(settings.dir, data::kRestorePlanName));
  if (!data::InterruptedRebuildRemains(s) && !(restore && restore_left)) {
    return RebuildLeftovers::kNone;
  }
  if (!restore) return RebuildLeftovers::kLeft;
  s.DataInit();
  bool restored = s.engine_started() && RestoreRebuild(s, dir, err);
  s.DataExit();
  return restored ? RebuildLeftovers::kRestored : RebuildLeftovers::kLeft;
}

bool RebuildCompanyIndexes(const std::string& dir, int company, int year, std::ostream& out) {
  data::PlainCompanySettings settings;
  settings.saved_dir = platform::Utf8ToCp1252(dir);
  settings.saved = company;
  data::DataSession s(settings);
  s.DataInit();
  bool ok = s.engine_started() && RestoreRebuild(s, dir, out);
  if (ok) {
    s.OpenInfoBase();
    s.SelectSavedCompany();
    ok = s.state().kundOpen;
    if (!ok) out << "kvx: företag " << company << " kan inte öppnas för indexbygge\n";
  }
  const int selected = ok ? s.info().bokfval() : 0;
  if (ok && year > 0 && year != selected) {
    // The year is selected for the rebuild only; the company keeps its own.
    s.CloseFaktFile();
    s.info().set_bokfval(int16_t(year));
    s.OpenFaktFile(false);
    ok = s.state().faktOpen;
    if (!ok) out << "kvx: " << data::FaktFileName(year, company) << " kan inte öppnas\n";
  }
  if (ok) {
    // The rebuild's closing report (the numbers it found twice) is printed.
    struct PrintedReport : data::QuietMaintenanceUi {
      std::ostream& out;
      explicit PrintedReport(std::ostream& o) : out(o) {}
      void Report(const std::string& text) override { out << "kvx: " << U(text) << "\n"; }
    } ui(out);
    common::MyMsg().Assign("");
    data::RebuildIndexes(s, ui);
    if (common::MyMsg().size() > 0) out << "kvx: " << U(common::MyMsg().str()) << "\n";
    ok = s.state().kundOpen && !data::InterruptedRebuildRemains(s);
    if (year > 0 && year != selected) s.info().set_bokfval(int16_t(selected));
  }
  s.CloseCompany();
  s.CloseInfoBase();
  s.DataExit();
  return ok;
}

}  // namespace kv::kvx
