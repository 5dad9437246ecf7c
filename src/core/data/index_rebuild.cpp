#include "core/data/index_rebuild.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/build_files.h"
#include "core/data/engine_calls.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

using common::Quoted;
using platform::Utf8ToCp1252;
using platform::winerr::kDiskFull;

constexpr int kMsgNoDatabase = 330;
constexpr int kMsgRename1 = 518;
constexpr int kMsgRename2 = 519;
constexpr int kMsgIndexing = 520;
constexpr int kMsgNoCompany = 522;

constexpr const char* kTempBlock = "filetmp";
constexpr const char* kLinkFile = "filetmp.lnk";

platform::Env* Env() {
  return platform::CurrentEnv();
}

// --- Small files -------------------------------------------------------------

// Appends `text` to a file (made when missing) and flushes it.
uint32_t AppendToFile(const std::string& path, const std::string& text) {
  std::unique_ptr<platform::File> f;
  uint32_t code = Env()->OpenFile(path, platform::OpenMode::kOpenExisting, &f);
  if (code == platform::winerr::kFileNotFound) {
    code = Env()->OpenFile(path, platform::OpenMode::kCreate, &f);
  }
  if (code) return code;
  uint64_t at = 0;
  size_t written = 0;
  code = f->Length(&at);
  if (!code) code = f->Write(at, text.data(), text.size(), &written);
  if (!code && written != text.size()) code = kDiskFull;
  if (!code) code = f->Flush();
  uint32_t closed = f->Close();
  return code ? code : closed;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::unique_ptr<platform::File> f;
  if (Env()->OpenFile(path, platform::OpenMode::kReadOnly, &f)) return false;
  uint64_t length = 0;
  bool ok = f->Length(&length) == 0 && length < (1u << 24);
  if (ok) {
    text->assign(size_t(length), '\0');
    size_t got = 0;
    ok = f->Read(0, text->data(), text->size(), &got) == 0 && got == text->size();
  }
  f->Close();
  return ok;
}

bool Exists(const std::string& path) {
  return Env()->FileExists(path);
}

void DeleteIfPresent(const std::string& path) {
  if (Exists(path)) Env()->DeleteFile(path);
}

// --- The temporary files of the rebuild ---------------------------------------

// The temporary files with the original files they stand for: the data
// file first. It is renamed first and deleted first, so that while
// "filetmp.dat" exists the temporary files hold the data, and once it is
// gone the rebuild was complete (or never began).
struct TempPair {
  std::string temp;
  std::string original;
};
std::vector<TempPair> TempPairs(const DataSession& s, const std::string& name) {
  engine::FileBlockNames original = engine::NamesOf(s.PathOf(name));
  return {{s.PathOf("filetmp.dat"), original.data},
          {s.PathOf("filetmp.ix"), original.index},
          {s.PathOf("filetmp.dia"), original.journal}};
}

// A fileblock name that a rebuild may have put into its marker.
bool IsRebuildName(const std::string& name) {
  auto digits = [&](size_t from) {
    for (size_t i = from; i < name.size(); ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  return (name.size() == 6 && name.compare(0, 4, "Kund") == 0 && digits(4)) ||
         (name.size() == 8 && name.compare(0, 4, "Fakt") == 0 && digits(4));
}

// The marker of a rebuild: an empty file "filetmp.<name>", made before the
// first rename. Being a name only, it reaches the disk with the directory
// and needs no flush of its own.
std::string MarkerPath(const DataSession& s, const std::string& name) {
  return s.PathOf("filetmp." + name);
}

// The fileblock that the marker in the data directory names, or "".
std::string MarkedName(const DataSession& s) {
  std::string dir = s.PathOf("x");
  dir.pop_back();
  if (dir.empty()) dir = ".";
  std::vector<std::string> names;
  if (Env()->ListDirectory(dir, &names) != 0) return "";
  for (const std::string& n : names) {
    if (n.size() > 8 && strncasecmp(n.c_str(), "filetmp.", 8) == 0 && IsRebuildName(n.substr(8)))
      return n.substr(8);
  }
  return "";
}

bool AnyTempFile(const DataSession& s) {
  for (const char* f : {"filetmp.dat", "filetmp.ix", "filetmp.dia", kLinkFile}) {
    if (Exists(s.PathOf(f))) return true;
  }
  return !MarkedName(s).empty();
}

// Gives the temporary files their own names back, the data file last; a file
// that the rebuild made under the original name is deleted first.
bool RestoreTemp(const DataSession& s, const std::string& name) {
  std::vector<TempPair> pairs = TempPairs(s, name);
  bool ok = true;
  for (size_t i : {1, 2, 0}) {
    if (!Exists(pairs[i].temp)) continue;
    DeleteIfPresent(pairs[i].original);
    if (Env()->RenameFile(pairs[i].temp, pairs[i].original) != 0) ok = false;
  }
  return ok;
}

// Removes what is left of a rebuild of `name` that was complete: the
// temporary files (the data file first) and the records of progress.
bool DeleteTempFiles(const DataSession& s, const std::string& name) {
  bool ok = true;
  for (const std::string& f : {s.PathOf("filetmp.dat"), s.PathOf("filetmp.ix"),
                               s.PathOf("filetmp.dia"), s.PathOf(kLinkFile), MarkerPath(s, name)}) {
    if (Exists(f) && Env()->DeleteFile(f) != 0) ok = false;
  }
  return ok;
}

// Makes the (empty) marker of a rebuild of `name`.
bool MakeMarker(const DataSession& s, const std::string& name) {
  std::unique_ptr<platform::File> f;
  if (Env()->OpenFile(MarkerPath(s, name), platform::OpenMode::kCreate, &f) != 0) return false;
  return f->Close() == 0;
}

// Undoes the customer links listed in the link file.
bool UndoLinks(const DataSession& s) {
  std::string text;
  if (!Exists(s.PathOf(kLinkFile))) return true;
  if (!ReadWholeFile(s.PathOf(kLinkFile), &text)) return false;
  // A line cut short by an interruption was written before its change was
  // made, so it is left out.
  text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> by_file;
  std::istringstream in(text);
  std::string file;
  int32_t rec = 0, old_value = 0;
  while (in >> file >> rec >> old_value) {
    if (IsRebuildName(file)) by_file[file].emplace_back(rec, old_value);
  }
  bool ok = true;
  for (const auto& [name, changes] : by_file) {
    engine::FileBlock* fb = nullptr;
    OpenFileBlock(fb, s.PathOf(name));
    if (!engine::IsamSucceeded()) {
      ok = false;
      continue;
    }
    const int32_t n = FileLen(fb);
    for (const auto& [r, value] : changes) {
      if (r < 1 || r >= n) continue;
      FakturaRec f;
      GetRec(fb, r, f);
      if (!engine::IsamSucceeded()) {
        ok = false;
        break;
      }
      if (f.DataStatus() != 0 || f.kundrec() == value) continue;
      f.set_kundrec(value);
      PutRec(fb, r, f);
      if (!engine::IsamSucceeded()) ok = false;
    }
    CloseFileBlock(fb);
  }
  return ok;
}

// --- Rebuild ---------------------------------------------------------------

// Renames the files of fileblock `name` to the temporary names, after
// writing the marker. When that cannot be done nothing is changed, the box
// says so and the result is false.
bool RenameToTemp(DataSession& s, MaintenanceUi& ui, const std::string& name) {
  std::vector<TempPair> pairs = TempPairs(s, name);
  bool ok = !AnyTempFile(s) && MakeMarker(s, name);
  ok = ok && Env()->RenameFile(pairs[0].original, pairs[0].temp) == 0;
  if (ok && Env()->RenameFile(pairs[1].original, pairs[1].temp) != 0) {
    Env()->RenameFile(pairs[0].temp, pairs[0].original);
    ok = false;
  }
  if (!ok) {
    if (!Exists(pairs[0].temp)) DeleteIfPresent(MarkerPath(s, name));
    common::MsgBox(common::kCodeInfoBox,
                   common::MsgText(kMsgRename1) + name + common::MsgText(kMsgRename2));
    return false;
  }
  // A fileblock without a journal file has none to move.
  Env()->RenameFile(pairs[2].original, pairs[2].temp);
  ui.SetCounterLine(kCounterLine, name);
  return true;
}

// The rebuild of `name` is complete and on disk: the temporary files go, the
// data file first (from then on the rebuild counts as done).
void DeleteTemp(DataSession& s, const std::string& name) {
  if (!DeleteTempFiles(s, name)) {
    common::MsgBox(common::kCodeInfoBox,
                   common::MsgText(kMsgRename1) + name + common::MsgText(kMsgRename2));
  }
}

// The rebuild failed after the renaming: the half-built fileblock goes and
// the originals come back.
void AbandonRebuild(DataSession& s, const std::string& name, const std::string& failure) {
  DeleteFileBlock(s.PathOf(name));
  UndoLinks(s);
  if (RestoreTemp(s, name)) {
    DeleteIfPresent(s.PathOf(kLinkFile));
    DeleteIfPresent(MarkerPath(s, name));
  }
  common::MsgBox(common::kCodeInfoBox,
                 Utf8ToCp1252("Kan ej bygga index för ") + name + ": " + failure);
}

const engine::KeySpecTable& KeysOf(const DataSession& s, const KundRec*) {
  return s.kund_keys();
}
const engine::KeySpecTable& KeysOf(const DataSession& s, const FakturaRec*) {
  return s.fakt_keys();
}
std::string KeyOf(const KundRec& k) {
  return k.Company();
}
std::string KeyOf(const FakturaRec& f) {
  return f.fnr();
}
std::string CounterText(int32_t nr, const KundRec& k) {
  return "Rec:" + common::RightInt(nr, 4) + " " + k.KundNr();
}
std::string CounterText(int32_t nr, const FakturaRec& f) {
  return "Rec:" + common::RightInt(nr, 4) + " " + f.fnr() + " " + f.fDatum();
}

// Builds fileblock `name` anew from the records in use in the temporary
// fileblock, in their order. map[old] receives each record's new number
// (0 for a slot not in use). False, with the engine status failed, when a
// step failed; the new fileblock is then incomplete.
template <class Rec>
bool BuildFromTemp(DataSession& s, MaintenanceUi& ui, const std::string& name,
                   std::vector<int32_t>* map, std::vector<std::string>* duplicates) {
  const std::string path = s.PathOf(name);
  auto sync = std::make_shared<BuildSync>();
  BuildEnv memory({s.PathOf(kTempBlock), path}, sync);
  engine::FileBlock* temp = nullptr;
  OpenFileBlock(temp, s.PathOf(kTempBlock));
  if (!engine::IsamSucceeded()) return false;
  const int32_t n = FileLen(temp) - 1;
  CreateFileBlock(path, int32_t(Rec::kSize), 1, KeysOf(s, static_cast<Rec*>(nullptr)));
  engine::FileBlock* out = nullptr;
  if (engine::IsamSucceeded()) {
    engine::OpenOptions options;
    options.deferred_flush = true;
    OpenFileBlock(out, path, options);
  }
  bool ok = engine::IsamSucceeded();
  if (ok) {
    MaintenanceMessage(common::MsgText(kMsgIndexing) + name +
                       ".Dat Recs:" + common::ZeroPadInt(n, 4));
  }
  map->assign(size_t(std::max(n, 0)) + 1, 0);
  DuplicateNumbers twice(name);
  for (int32_t k = 1; ok && k <= n; ++k) {
    Rec rec;
    GetRec(temp, k, rec);
    if (!(ok = engine::IsamSucceeded())) break;
    if (rec.DataStatus() != 0) continue;
    ConvertLegacyText(rec);
    int32_t nr = 0;
    AddRec(out, nr, rec);
    if (engine::IsamSucceeded()) AddKey(out, kKeyIndex, nr, KeyOf(rec));
    if (!(ok = engine::IsamSucceeded())) break;
    (*map)[size_t(k)] = nr;
    twice.Add(nr, rec);
    ui.SetCounterLine(kCounterLine, CounterText(nr, rec));
  }
  EngineFailure failure = EngineFailure::Latest();
  if (out != nullptr) {
    // The one write and flush of each of the new files.
    sync->sync = true;
    CloseFileBlock(out);
    if (ok && !engine::IsamSucceeded()) {
      ok = false;
      failure = EngineFailure::Latest();
    }
  }
  CloseFileBlock(temp);
  engine::IsamClearStatus();
  if (!ok) failure.Restore();
  if (ok) duplicates->insert(duplicates->end(), twice.found().begin(), twice.found().end());
  return ok;
}

// Gives every invoice of company c the new number of its customer (map),
// 0 where its old number named no customer in use. Each file's changes are
// appended to the link file, flushed, before the file is changed.
bool RelinkInvoices(DataSession& s, int c, const std::vector<int32_t>& map) {
  for (int year = 1; year <= kYears; ++year) {
    const std::string name = FaktFileName(year, c);
    const std::string path = s.PathOf(name);
    if (!Exists(engine::NamesOf(path).data)) continue;
    // The links to change, found without writing anything, in one read.
    engine::FileBlock* fb = nullptr;
    engine::OpenOptions options;
    options.read_only = true;
    {
      BuildEnv memory({path}, std::make_shared<BuildSync>(BuildSync{true, {}}));
      OpenFileBlock(fb, path, options);
    }
    if (!engine::IsamSucceeded()) return false;
    std::vector<std::pair<int32_t, int32_t>> changes;  // record, new kundrec
    std::string log;
    const int32_t n = FileLen(fb);
    bool ok = true;
    for (int32_t r = 1; r < n; ++r) {
      FakturaRec f;
      GetRec(fb, r, f);
      if (!(ok = engine::IsamSucceeded())) break;
      int32_t k = f.kundrec();
      if (f.DataStatus() != 0 || k == 0) continue;
      int32_t now = k >= 1 && size_t(k) < map.size() ? map[size_t(k)] : 0;
      if (now == k) continue;
      log += name + " " + std::to_string(r) + " " + std::to_string(k) + "\n";
      changes.emplace_back(r, now);
    }
    EngineFailure failure = EngineFailure::Latest();
    CloseFileBlock(fb);
    if (ok && !changes.empty()) {
      ok = AppendToFile(s.PathOf(kLinkFile), log) == 0;
      options = engine::OpenOptions{};
      options.deferred_flush = true;
      if (ok) OpenFileBlock(fb, path, options);
      ok = ok && engine::IsamSucceeded();
      for (size_t i = 0; ok && i < changes.size(); ++i) {
        FakturaRec f;
        GetRec(fb, changes[i].first, f);
        f.set_kundrec(changes[i].second);
        if (engine::IsamSucceeded()) PutRec(fb, changes[i].first, f);
        ok = engine::IsamSucceeded();
      }
      failure = EngineFailure::Latest();
      if (fb != nullptr) {
        CloseFileBlock(fb);  // flushes the changes
        if (ok && !engine::IsamSucceeded()) {
          ok = false;
          failure = EngineFailure::Latest();
        }
      }
    }
    if (!ok) {
      failure.Restore();
      return false;
    }
  }
  return true;
}
}  // namespace

void DuplicateNumbers::Note(const char* what, const std::string& value, int32_t rec) {
  auto [at, fresh] = first_.emplace(std::make_pair(std::string(what), value), rec);
  if (fresh) return;
  found_.push_back(file_ + ": " + Utf8ToCp1252(what) + " " + Quoted(value) +
                   Utf8ToCp1252(" finns två gånger: post ") + std::to_string(at->second) +
                   " och post " + std::to_string(rec) + ".");
}

void DuplicateNumbers::Add(int32_t rec, const KundRec& k) {
  // The key; customer numbers may repeat (a new customer's number is the
  // file's length, and a freed slot is used again).
  Note("kundnamnet", common::UpCaseText(k.Company()), rec);
}

void DuplicateNumbers::Add(int32_t rec, const FakturaRec& f) {
  Note("fakturanumret", f.fnr(), rec);
}

bool RestoreInterruptedRebuild(DataSession& s) {
  const std::string name = MarkedName(s);
  const bool holds_data = Exists(s.PathOf("filetmp.dat")) || Exists(s.PathOf("filetmp.ix"));
  if (name.empty()) {
    if (holds_data) {
      MaintenanceMessage(
          Utf8ToCp1252("Filerna \"filetmp\" finns kvar från ett avbrutet indexbygge; "
                       "okänt för vilken fil."));
      return false;
    }
    DeleteIfPresent(s.PathOf("filetmp.dia"));
    DeleteIfPresent(s.PathOf(kLinkFile));
    return false;
  }
  if (!Exists(s.PathOf("filetmp.dat"))) {
    // Stopped before the first rename, or after the rebuild was complete:
    // only leftovers remain.
    DeleteTempFiles(s, name);
    return true;
  }
  bool ok = UndoLinks(s) && RestoreTemp(s, name);
  engine::IsamClearStatus();
  if (!ok) {
    MaintenanceMessage(Utf8ToCp1252("Avbrutet indexbygge av ") + Quoted(name) +
                       Utf8ToCp1252(" kunde inte återställas; filerna \"filetmp\" finns kvar."));
    return false;
  }
  DeleteIfPresent(s.PathOf(kLinkFile));
  DeleteIfPresent(MarkerPath(s, name));
  MaintenanceMessage(Utf8ToCp1252("Avbrutet indexbygge: ") + Quoted(name) +
                     Utf8ToCp1252(" återställd från \"filetmp\"."));
  return true;
}

bool InterruptedRebuildRemains(const DataSession& s) {
  return AnyTempFile(s);
}

void RebuildIndexes(DataSession& s, MaintenanceUi& ui) {
  if (!s.state().infoBaseOk) {
    MaintenanceMessage(common::MsgText(kMsgNoDatabase));
    return;
  }
  ui.OpenCounterNoCancel(kCounterLines, "indexering");
  const int32_t c = s.state().kundOpen ? s.state().curCompany : 0;
  const bool with_invoices = s.state().faktOpen;
  const int year = s.info().bokfval();
  s.CloseCompany();
  s.CloseInfoBase();
  // What is left of an earlier rebuild is restored first; one that cannot
  // be is found by the check below.
  (void)RestoreInterruptedRebuild(s);

  std::string rebuilt;
  std::vector<std::string> duplicates;
  bool all_rebuilt = c != 0;
  if (c != 0) {
    const std::string kund = KundFileName(c);
    std::vector<int32_t> map;
    if (RenameToTemp(s, ui, kund)) {
      if (BuildFromTemp<KundRec>(s, ui, kund, &map, &duplicates) && RelinkInvoices(s, c, map)) {
        DeleteTemp(s, kund);
        rebuilt = kund;
      } else {
        AbandonRebuild(s, kund, EngineFailureText());
        all_rebuilt = false;
      }
    } else {
      all_rebuilt = false;
    }
    // The temporary files of a customer rebuild that could not be put back
    // make this renaming fail, so the invoices never move away from them.
    const std::string fakt = FaktFileName(year, c);
    if (with_invoices && RenameToTemp(s, ui, fakt)) {
      std::vector<int32_t> unused;
      if (BuildFromTemp<FakturaRec>(s, ui, fakt, &unused, &duplicates)) {
        DeleteTemp(s, fakt);
        rebuilt += ", " + fakt;
      } else {
        AbandonRebuild(s, fakt, EngineFailureText());
        all_rebuilt = false;
      }
    } else if (with_invoices) {
      all_rebuilt = false;
    }
  }
  ReleaseBuildMemory();
  s.OpenInfoBase();
  s.ReopenCompany(c);
  // After the reopening, whose message would hide that nothing was rebuilt.
  if (c == 0) MaintenanceMessage(common::MsgText(kMsgNoCompany));
  ui.CloseCounter();
  if (all_rebuilt && s.state().kundOpen) {
    std::string report = "Indexbygget klart: " + rebuilt + ".";
    for (const std::string& d : duplicates) report += "\n" + d;
    ui.Report(report);
  }
}
}  // namespace kv::data
