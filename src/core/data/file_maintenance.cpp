#include "core/data/file_maintenance.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/build_files.h"
#include "core/data/engine_calls.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

using common::Cut;
using common::Quoted;
using platform::Utf8ToCp1252;
using platform::winerr::kDiskFull;
using platform::winerr::kSharingViolation;

constexpr int kMsgNoMemory = 8;
constexpr int kMsgNoDatabase = 330;
constexpr int kMsgDestroyFiles = 504;
constexpr int kMsgCopied1 = 512;
constexpr int kMsgCopied2 = 513;
constexpr int kMsgCopied3 = 515;
constexpr int kMsgCopyFailed = 516;
constexpr int kMsgWhileCopying = 517;
constexpr int kMsgRename1 = 518;
constexpr int kMsgRename2 = 519;
constexpr int kMsgIndexing = 520;
constexpr int kMsgNoCompany = 522;
constexpr int kCounterLine = 2;
constexpr int kCounterLines = 3;
constexpr size_t kCopyBuffer = 32768;
constexpr size_t kCopyChunk = 32767;
constexpr size_t kMessageLength = 160;

constexpr const char* kTempBlock = "filetmp";
constexpr const char* kLinkFile = "filetmp.lnk";

platform::Env* Env() {
  return platform::CurrentEnv();
}

void MessageLine(const std::string& text) {
  common::MsgBox(common::kCodeMessageLine, text);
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

// An engine failure kept across the clean-up calls that clear the status, so
// that the message names the first cause (a full disk rather than the close
// that followed it).
struct Failure {
  int error = 0;
  int system = 0;
};
Failure LatestFailure() {
  return {engine::IsamError(), engine::IsamDosError()};
}
void SetFailure(const Failure& f) {
  engine::IsamClearStatus();
  engine::IsamSetError(f.error != 0 ? f.error : engine::err::kSystemCall);
  if (f.system != 0) engine::IsamSetDosError(uint32_t(f.system));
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
                   std::vector<int32_t>* map) {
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
    MessageLine(common::MsgText(kMsgIndexing) + name + ".Dat Recs:" + common::ZeroPadInt(n, 4));
  }
  map->assign(size_t(std::max(n, 0)) + 1, 0);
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
    ui.SetCounterLine(kCounterLine, CounterText(nr, rec));
  }
  Failure failure = LatestFailure();
  if (out != nullptr) {
    // The one write and flush of each of the new files.
    sync->sync = true;
    CloseFileBlock(out);
    if (ok && !engine::IsamSucceeded()) {
      ok = false;
      failure = LatestFailure();
    }
  }
  CloseFileBlock(temp);
  engine::IsamClearStatus();
  if (!ok) SetFailure(failure);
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
    Failure failure = LatestFailure();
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
      failure = LatestFailure();
      if (fb != nullptr) {
        CloseFileBlock(fb);  // flushes the changes
        if (ok && !engine::IsamSucceeded()) {
          ok = false;
          failure = LatestFailure();
        }
      }
    }
    if (!ok) {
      SetFailure(failure);
      return false;
    }
  }
  return true;
}

// --- Backup ------------------------------------------------------------------

// True when directory t is the data directory itself (followed through
// links), where a copy would empty the file it copies.
bool IsDataDirectory(DataSession& s, const std::string& t) {
  std::error_code ec;
  std::string dir = s.settings().data_dir();
  if (dir.empty()) dir = ".";
  return std::filesystem::equivalent(
             std::filesystem::path(platform::Cp1252ToUtf8(dir)),
             std::filesystem::path(platform::Cp1252ToUtf8(t.empty() ? "/" : t)), ec) &&
         !ec;
}

// True when directory t is the data directory or lies inside it (links
// followed as far as the folders exist).
bool InDataDirectory(DataSession& s, const std::string& t) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string dir = s.settings().data_dir();
  if (dir.empty()) dir = ".";
  fs::path data = fs::weakly_canonical(fs::absolute(platform::Cp1252ToUtf8(dir), ec), ec);
  if (ec) return false;
  fs::path target = fs::weakly_canonical(fs::absolute(platform::Cp1252ToUtf8(t), ec), ec);
  if (ec) return false;
  auto d = data.begin(), e = target.begin();
  for (; d != data.end() && !d->empty(); ++d, ++e) {
    if (e == target.end() || *d != *e) return false;
  }
  return true;
}

// Copies file `name` of the data directory into directory t. A source that
// does not exist is skipped. The copy is written under a temporary name,
// flushed, and only then renamed over the previous copy, so that a failure
// leaves the previous copy as it was (and the temporary file is deleted).
// Returns 0, or the system error code of the first failure (a short write
// counts as a full disk). `onto_itself`: t is the data directory.
uint32_t CopyOneFile(DataSession& s, MaintenanceUi& ui, const std::string& t, bool onto_itself,
                     const std::string& name, std::vector<uint8_t>& buffer) {
  const std::string from = s.PathOf(name);
  const std::string to = t + platform::kPathSeparator + name;
  std::unique_ptr<platform::File> src;
  uint32_t code = Env()->OpenFile(from, platform::OpenMode::kReadOnly, &src);
  if (code == platform::winerr::kFileNotFound || (code && !Exists(from))) return 0;
  if (code) return code;
  // Copying a file onto itself would empty it.
  if (onto_itself) {
    src->Close();
    return kSharingViolation;
  }
  const std::string partial = to + ".kopieras";
  std::unique_ptr<platform::File> dst;
  code = Env()->OpenFile(partial, platform::OpenMode::kCreate, &dst);
  if (code) {
    src->Close();
    return code;
  }
  // Each read asks for 32767 bytes and the counter counts what was read, but
  // the writes go out in whole 32 KiB pieces, the rest at the end: a write
  // ending inside a page had the system handle that page twice, which cost a
  // backup a sixth of its time. The buffer holds a read on top of what is
  // left over from the last write.
  uint64_t total = 0;   // read and handed on to be written
  uint64_t copied = 0;  // written
  auto write_out = [&](bool rest) -> uint32_t {
    const size_t held = size_t(total - copied);
    const size_t n = rest ? held : held / kCopyBuffer * kCopyBuffer;
    if (n == 0) return 0;
    size_t written = 0;
    uint32_t failure = dst->Write(copied, buffer.data(), n, &written);
    if (!failure && written != n) failure = kDiskFull;
    if (failure) return failure;
    copied += n;
    std::memmove(buffer.data(), buffer.data() + n, held - n);
    return 0;
  };
  std::string line = to + " bytes:" + common::RightInt(0, 7);
  for (;;) {
    size_t got = 0;
    code = src->Read(total, buffer.data() + (total - copied), kCopyChunk, &got);
    if (code || got == 0) break;
    total += got;
    code = write_out(false);
    line = to + " bytes:" + common::RightInt(int64_t(total), 7);
    ui.SetCounterLine(kCounterLine, line);
    if (code) break;
  }
  if (!code) code = write_out(true);
  if (!code) code = dst->Flush();
  uint32_t closed = dst->Close();
  if (!code) code = closed;
  src->Close();
  if (!code) code = Env()->ReplaceFile(partial, to);
  if (code) Env()->DeleteFile(partial);
  ui.SetCounterLine(kCounterLine, line + (code ? " ..error" : " ..done"));
  return code;
}

// --- Deleting files ----------------------------------------------------------

// Deletes fileblock `name` when its data file exists. Appends the quoted name
// to `deleted`, or to `failed` when it could not be deleted.
void DeleteBlock(const DataSession& s, const std::string& name, std::string* deleted,
                 std::string* failed) {
  const std::string path = s.PathOf(name);
  if (!Exists(engine::NamesOf(path).data)) return;
  DeleteFileBlock(path);
  (engine::IsamSucceeded() ? deleted : failed)->append(Quoted(name) + " ");
}

std::string NotDeletedText(const std::string& failed) {
  return "Filerna " + failed + "kunde inta raderas!";
}

}  // namespace

// --- Commands ----------------------------------------------------------------

std::string BackupFolderName(std::string_view name, int32_t company) {
  return platform::SafeFileName(name, Utf8ToCp1252("företag") + common::ZeroPadInt(company, 2));
}

void BackupFiles(DataSession& s, MaintenanceUi& ui, const std::string& backup_root) {
  const std::string no_memory = common::MsgText(kMsgNoMemory) + common::MsgText(kMsgWhileCopying);
  if (!common::MemoryAvailable(1)) {
    MessageLine(no_memory);
    return;
  }
  std::string start = s.info().BackupPath1();
  if (!backup_root.empty() && (start.empty() || InDataDirectory(s, start))) {
    // A folder of the company's own, beside the data directory.
    start =
        platform::PathIn(backup_root, BackupFolderName(s.info().Company(), s.state().curCompany));
    for (const std::string& folder : {backup_root, start}) {
      if (!Env()->DirectoryExists(folder)) Env()->CreateDirectory(folder);
    }
  }
  if (start.empty()) start = "A:";
  if (!platform::IsPathSeparator(start.back())) start += platform::kPathSeparator;
  std::string t = ui.ChooseDirectory("kopiera till..", start);
  if (t.empty()) return;
  if (t.size() > 1 && platform::IsPathSeparator(t.back())) t.pop_back();
  if (InDataDirectory(s, t)) {
    common::MsgBoxPlain(
        common::kCodeInfoBox,
        Utf8ToCp1252("Säkerhetskopian kan inte läggas i datamappen eller i en mapp inuti den: ") +
            Cut(t, 60) + Utf8ToCp1252(". Välj en annan mapp."));
    return;
  }
  s.info().set_BackupPath1(t);

  ui.OpenCounterNoCancel(kCounterLines, "kopiering");
  const int32_t company = s.state().curCompany;
  const std::string cc = common::ZeroPadInt(company, 2);
  const std::string yy = common::ZeroPadInt(s.info().bokfval(), 2);
  s.CloseCompany();
  s.CloseInfoBase();

  const bool buffer_available = common::MemoryAvailable(kCopyBuffer);
  std::string result;
  bool copied = false;
  if (buffer_available) {
    std::vector<uint8_t> buffer(kCopyBuffer + kCopyChunk);
    const bool onto_itself = IsDataDirectory(s, t);
    uint32_t failure = 0;
    std::string failed_name;
    // The company's files, then the registers and settings the data
    // directory holds for every company, so that a restore is complete.
    for (const std::string& name :
         {std::string(kInfoFileName) + ".Dat", "Kund" + cc + ".Dat", "Kund" + cc + ".Ix",
          "Fakt" + yy + cc + ".Dat", "Fakt" + yy + cc + ".Ix", std::string(kProgramIniName),
          std::string("giroP.Dat"), std::string("giroP.Ix"), std::string("giroB.Dat"),
          std::string("giroB.Ix"), std::string("Etikett.Dat"), std::string("Etikett.Ix")}) {
      failed_name = name;
      if ((failure = CopyOneFile(s, ui, t, onto_itself, name, buffer)) != 0) break;
    }
    if (failure) {
      // A file held by another program (its lock) is named.
      std::string in_use;
      if (failure == kSharingViolation && !IsDataDirectory(s, t)) {
        in_use = " " + failed_name + Utf8ToCp1252(" används av ett annat program");
      }
      result = common::MsgText(kMsgCopyFailed) + common::ZeroPadInt(failure, 3) + in_use;
    } else {
      result = Cut(common::MsgText(kMsgCopied1) + " nr." + cc + common::MsgText(kMsgCopied2) + t +
                       common::MsgText(kMsgCopied3),
                   kMessageLength);
      copied = true;
    }
  }
  s.OpenInfoBase();
  s.ReopenCompany(company);
  // After the reopening, whose message would hide that nothing was copied.
  if (!buffer_available) MessageLine(no_memory);
  ui.CloseCounter();
  // The result once the progress window is gone, so that it cannot hide it.
  if (copied) {
    common::InfoBox(result);
  } else if (!result.empty()) {
    common::MsgBox(common::kCodeInfoBox, result);
  }
}

bool RestoreInterruptedRebuild(DataSession& s) {
  const std::string name = MarkedName(s);
  const bool holds_data = Exists(s.PathOf("filetmp.dat")) || Exists(s.PathOf("filetmp.ix"));
  if (name.empty()) {
    if (holds_data) {
      MessageLine(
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
    MessageLine(Utf8ToCp1252("Avbrutet indexbygge av ") + Quoted(name) +
                Utf8ToCp1252(" kunde inte återställas; filerna \"filetmp\" finns kvar."));
    return false;
  }
  DeleteIfPresent(s.PathOf(kLinkFile));
  DeleteIfPresent(MarkerPath(s, name));
  MessageLine(Utf8ToCp1252("Avbrutet indexbygge: ") + Quoted(name) +
              Utf8ToCp1252(" återställd från \"filetmp\"."));
  return true;
}

bool InterruptedRebuildRemains(const DataSession& s) {
  return AnyTempFile(s);
}

void RebuildIndexes(DataSession& s, MaintenanceUi& ui) {
  if (!s.state().infoBaseOk) {
    MessageLine(common::MsgText(kMsgNoDatabase));
    return;
  }
  ui.OpenCounterNoCancel(kCounterLines, "indexering");
  const int32_t c = s.state().kundOpen ? s.state().curCompany : 0;
  const bool with_invoices = s.state().faktOpen;
  const int year = s.info().bokfval();
  s.CloseCompany();
  s.CloseInfoBase();
  RestoreInterruptedRebuild(s);

  std::string rebuilt;
  bool all_rebuilt = c != 0;
  if (c != 0) {
    const std::string kund = KundFileName(c);
    std::vector<int32_t> map;
    if (RenameToTemp(s, ui, kund)) {
      if (BuildFromTemp<KundRec>(s, ui, kund, &map) && RelinkInvoices(s, c, map)) {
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
      if (BuildFromTemp<FakturaRec>(s, ui, fakt, &unused)) {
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
  if (c == 0) MessageLine(common::MsgText(kMsgNoCompany));
  ui.CloseCounter();
  if (all_rebuilt && s.state().kundOpen) ui.Report("Indexbygget klart: " + rebuilt + ".");
}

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
  }
  // The program's own settings belonged to the old companies.
  DeleteIfPresent(s.PathOf(kProgramIniName));
  s.CreateInfoBase();
  if (!failed.empty())
    common::MsgBox(common::kCodeInfoBox, Cut(NotDeletedText(failed), kMessageLength));
}

// Removes the company's section of the program's own settings; a file that
// holds none is left as it is.
static void RemoveProgramSettings(const DataSession& s, int32_t company) {
  ProgramIni ini = ProgramIni::Load(s.PathOf(kProgramIniName), Env());
  if (!ini.HasCompany(company)) return;
  ini.RemoveCompany(company);
  ini.Save(Env());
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
  std::string line = deleted;
  if (!failed.empty()) line += NotDeletedText(failed);
  MessageLine(Cut(line, kMessageLength));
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
