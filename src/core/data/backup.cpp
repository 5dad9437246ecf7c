#include "core/data/backup.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"
#include "core/platform/codepage.h"
#include "core/platform/disks.h"
#include "core/platform/file_env.h"

namespace kv::data {

namespace {

using common::Cut;
using platform::Utf8ToCp1252;
using platform::winerr::kDiskFull;
using platform::winerr::kSharingViolation;

constexpr int kMsgNoMemory = 8;
constexpr int kMsgCopied1 = 512;
constexpr int kMsgCopied2 = 513;
constexpr int kMsgCopied3 = 515;
constexpr int kMsgCopyFailed = 516;
constexpr int kMsgWhileCopying = 517;
constexpr size_t kCopyBuffer = 32768;
constexpr size_t kCopyChunk = 32767;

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
  platform::Env* env = platform::CurrentEnv();
  const std::string from = s.PathOf(name);
  const std::string to = t + platform::kPathSeparator + name;
  std::unique_ptr<platform::File> src;
  uint32_t code = env->OpenFile(from, platform::OpenMode::kReadOnly, &src);
  if (code == platform::winerr::kFileNotFound || (code && !env->FileExists(from))) return 0;
  if (code) return code;
  // Copying a file onto itself would empty it.
  if (onto_itself) {
    src->Close();
    return kSharingViolation;
  }
  const std::string partial = to + ".kopieras";
  std::unique_ptr<platform::File> dst;
  code = env->OpenFile(partial, platform::OpenMode::kCreate, &dst);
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
  if (!code) code = env->ReplaceFile(partial, to);
  if (code) env->DeleteFile(partial);
  ui.SetCounterLine(kCounterLine, line + (code ? " ..error" : " ..done"));
  return code;
}

// The warning of a backup on the data directory's disk, or "".
std::string SameDiskWarning(const std::string& target, const std::string& data_dir) {
  if (!platform::SameDisk(target, data_dir)) return "";
  std::string text = Utf8ToCp1252(
      "Obs! Säkerhetskopian ligger på samma disk som datafilerna, och ett diskfel tar båda.");
  const std::vector<std::string> disks = platform::RemovableDisks();
  text += disks.empty() ? Utf8ToCp1252(" Kopiera också till en annan disk eller ett USB-minne.")
                        : Utf8ToCp1252(" Kopiera också till ") + Cut(disks.front(), 60) + ".";
  return text;
}

}  // namespace

std::string BackupFolderName(std::string_view name, int32_t company) {
  return platform::SafeFileName(name, Utf8ToCp1252("företag") + common::ZeroPadInt(company, 2));
}

bool BackupFiles(DataSession& s, MaintenanceUi& ui, const std::string& backup_root) {
  const std::string no_memory = common::MsgText(kMsgNoMemory) + common::MsgText(kMsgWhileCopying);
  if (!common::MemoryAvailable(1)) {
    MaintenanceMessage(no_memory);
    return false;
  }
  std::string start = s.info().BackupPath1();
  const std::string data_dir = s.settings().data_dir();
  const std::vector<std::string> disks = platform::RemovableDisks();
  if ((start.empty() || InDataDirectory(s, start)) && !disks.empty() &&
      (backup_root.empty() || platform::SameDisk(backup_root, data_dir))) {
    // A removable disk is the better place for a backup.
    start = disks.front();
  } else if (!backup_root.empty() && (start.empty() || InDataDirectory(s, start))) {
    // A folder of the company's own, beside the data directory.
    start =
        platform::PathIn(backup_root, BackupFolderName(s.info().Company(), s.state().curCompany));
    platform::Env* env = platform::CurrentEnv();
    for (const std::string& folder : {backup_root, start}) {
      if (!env->DirectoryExists(folder)) env->CreateDirectory(folder);
    }
  }
  if (start.empty()) start = "A:";
  if (!platform::IsPathSeparator(start.back())) start += platform::kPathSeparator;
  std::string t = ui.ChooseDirectory("kopiera till..", start);
  if (t.empty()) return false;
  if (t.size() > 1 && platform::IsPathSeparator(t.back())) t.pop_back();
  if (InDataDirectory(s, t)) {
    common::MsgBoxPlain(
        common::kCodeInfoBox,
        Utf8ToCp1252("Säkerhetskopian kan inte läggas i datamappen eller i en mapp inuti den: ") +
            Cut(t, 60) + Utf8ToCp1252(". Välj en annan mapp."));
    return false;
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
          "Fakt" + yy + cc + ".Dat", "Fakt" + yy + cc + ".Ix", OwnStoreFileName(company) + ".Dat",
          OwnStoreFileName(company) + ".Ix", std::string(kProgramIniName), std::string("giroP.Dat"),
          std::string("giroP.Ix"), std::string("giroB.Dat"), std::string("giroB.Ix"),
          std::string("Etikett.Dat"), std::string("Etikett.Ix")}) {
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
                   kMaintenanceMessageLength);
      copied = true;
    }
  }
  s.OpenInfoBase();
  s.ReopenCompany(company);
  // After the reopening, whose message would hide that nothing was copied.
  if (!buffer_available) MaintenanceMessage(no_memory);
  ui.CloseCounter();
  // The result once the progress window is gone, so that it cannot hide it.
  if (copied) {
    const std::string warning = SameDiskWarning(t, data_dir);
    if (!warning.empty()) common::MsgBoxPlain(common::kCodeInfoBox, warning);
    common::InfoBox(result);
  } else if (!result.empty()) {
    common::MsgBox(common::kCodeInfoBox, result);
  }
  return copied;
}
}  // namespace kv::data
