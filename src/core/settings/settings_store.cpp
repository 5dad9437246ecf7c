#include "core/settings/settings_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/settings/printer_platform.h"
#include "core/settings/printer_profile.h"
#include "core/settings/settings_presets.h"

namespace kv::framework {

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// ---------------------------------------------------------------- folders

std::string ConfigHomeFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return Utf8ToCp1252(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return Utf8ToCp1252(std::string(home) + "/.config");
  return {};
}

std::string DefaultDocumentsFolder() {
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  if (xdg && xdg[0] == '/') return Utf8ToCp1252(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return Utf8ToCp1252(std::string(home) + "/Documents");
  return {};
}

// ---------------------------------------------------------------- the store

namespace {

// The Windows error code of a failed change of directory.
uint32_t WinErrorOf(const std::error_code& ec) {
  switch (ec.value()) {
    case ENOENT:
      return platform::winerr::kFileNotFound;
    case ENOTDIR:
      return platform::winerr::kPathNotFound;
    case EACCES:
    case EPERM:
      return platform::winerr::kAccessDenied;
    case ENAMETOOLONG:
      return platform::winerr::kFilenameTooLong;
    default:
      return platform::winerr::kGenFailure;
  }
}

}  // namespace

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

void SettingsStore::Message(int code, std::string_view text) {
  if (messages_)
    messages_(code, text);
  else
    common::MsgBox(code, text);
}

PrinterPlatform* SettingsStore::printer_platform() {
  ResolvePrinters();
  return platform();
}

void SettingsStore::ResolvePrinters() {
  if (!printers_pending_) return;
  printers_pending_ = false;
  gettheprinter(platform(), startup_profil_.get());
  getdefdevmode(platform(), default_profil_.get(),
                [this](int code, std::string_view text) { Message(code, text); });
  // The printer of the current print setting. When it is gone the settings
  // are kept and the printer selected at start stays selected.
  if (pending_selection_ && !platform()->Select(*pending_selection_))
    Message(common::kCodeMessageLine, "Skrivaren \"" + pending_device_name_ + "\"" +
                                          Utf8ToCp1252(" finns inte, standardskrivaren används"));
  pending_selection_.reset();
  pending_device_name_.clear();
}

platform::Env* SettingsStore::env() {
  return env_ ? env_ : platform::CurrentEnv();
}

// Makes a folder and the folders above it that are missing.
bool SettingsStore::MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  if (env()->DirectoryExists(path)) return true;
  size_t end = path.size();
  while (end > 1 && platform::IsPathSeparator(path[end - 1])) --end;
  size_t cut = path.find_last_of("/\\", end - 1);
  if (cut != std::string::npos && cut > 0) MakeFolder(path.substr(0, cut));
  uint32_t rc = env()->CreateDirectory(path);
  return rc == platform::winerr::kNone || env()->DirectoryExists(path);
}

bool SettingsStore::ReadAt(uint64_t offset, uint8_t* p, size_t n) {
  if (!file_) return false;
  std::vector<uint8_t> buf(n);
  size_t got = 0;
  if (file_->Read(offset, buf.data(), n, &got) != 0 || got != n) return false;
  std::memcpy(p, buf.data(), n);
  return true;
}

bool SettingsStore::WriteAt(uint64_t offset, const uint8_t* p, size_t n) {
  if (!file_) return false;
  size_t written = 0;
  return file_->Write(offset, p, n, &written) == 0 && written == n;
}

void SettingsStore::Start(uint8_t app, bool file_enabled) {
  // The sum of the record sizes, and some.
  if (!common::MemoryAvailable(97472)) {
    Message(common::kCodeInfoBox, "Minnesbrist!!");
    std::exit(8);
  }
  app_ = app;
  file_enabled_ = file_enabled;
  file_.reset();

  // The printer profiles are filled in by ResolvePrinters.
  startup_profil_ = std::make_unique<SkrivarProfil>();
  konfig_ = std::make_unique<KonfigRec>();
  etikett_ = std::make_unique<EtikettInstRec>();
  utskrift_ = std::make_unique<UtskriftInstRec>();
  comm_.fill(0);
  default_profil_ = std::make_unique<SkrivarProfil>();
  printers_pending_ = true;
  pending_selection_.reset();
  pending_device_name_.clear();

  // The settings folder.
  settings_path_.clear();
  std::string home = ConfigHomeFolder();
  if (!home.empty()) {
    std::string folder = platform::PathIn(home, kApplicationName);
    if (!MakeFolder(folder)) Message(common::kCodeInfoBox, "kan inte skapa path \"" + home + "\" ");
    settings_path_ = platform::PathIn(folder, std::string(kApplicationName) + ".P64");
  }

  // The documents folders.
  default_data_dir_.clear();
  text_dir_.clear();
  backup_dir_.clear();
  std::string docs = documents_folder_ ? *documents_folder_ : DefaultDocumentsFolder();
  if (!docs.empty()) {
    std::string folder = platform::PathIn(docs, kApplicationName);
    MakeFolder(folder);
    text_dir_ = platform::PathIn(folder, "text");
    MakeFolder(text_dir_);
    default_data_dir_ = platform::PathIn(folder, "data");
    MakeFolder(default_data_dir_);
    backup_dir_ = platform::PathIn(folder, "backup");
  }
  platform()->set_pdf_folder(text_dir_);

  bool loaded = file_enabled_ && LoadFile();
  if (!loaded) ResetFile();
  EnterDataDirectory();
}

// Reads the general record and the current label and print setting from a
// file of the right size, and selects the printer of the print setting.
bool SettingsStore::LoadFile() {
  if (settings_path_.empty()) return false;
  if (env()->OpenFile(settings_path_, platform::OpenMode::kOpenExisting, &file_) != 0) {
    file_.reset();
    return false;
  }
  uint64_t length = 0;
  if (file_->Length(&length) != 0 || length != kSettingsFileSize) {
    file_->Close();
    file_.reset();
    Message(common::kCodeInfoBox, "Versionskonflikt av konfigurationsfilen \"" + settings_path_ +
                                      "\"" + Utf8ToCp1252(" Nollställer. "));
    return false;
  }
  bool ok = ReadAt(0, konfig_->data(), KonfigRec::kSize);
  // A damaged record naming a slot outside 1..10 gets slot 1: nothing is
  // read from outside the slots.
  if (ok && !IsSettingSlot(konfig_->current_label())) konfig_->set_current_label(1);
  if (ok && !IsSettingSlot(konfig_->current_print())) konfig_->set_current_print(1);
  ok = ok &&
       ReadAt(LabelSlotOffset(konfig_->current_label()), etikett_->data(), EtikettInstRec::kSize) &&
       ReadAt(PrintSlotOffset(konfig_->current_print()), utskrift_->data(), UtskriftInstRec::kSize);
  CloseFile();
  if (!ok) return false;

  // The printer of the current print setting, selected by ResolvePrinters.
  pending_selection_ = SelectionFromProfile(utskrift_->profil());
  pending_device_name_ = utskrift_->profil().device_name();
  return true;
}

// Makes the file anew with every preset; memory holds label setting 1 and
// print setting 1.
void SettingsStore::ResetFile() {
  ResolvePrinters();
  PresetKonfig(app_, default_data_dir_, konfig_.get());
  comm_.fill(0);
  konfig_->set_comm_name("Com3:96,n,8,1");
  if (file_enabled_ && !settings_path_.empty() &&
      env()->OpenFile(settings_path_, platform::OpenMode::kCreate, &file_) != 0)
    file_.reset();
  EtikettInstRec e;
  UtskriftInstRec u;
  for (int i = 1; i <= kSettingSlots; ++i) {
    PresetEtikett(i, *default_profil_, &e, konfig_.get());
    WriteAt(LabelSlotOffset(i), e.data(), EtikettInstRec::kSize);
    if (i == 1) *etikett_ = e;
  }
  for (int i = 1; i <= kSettingSlots; ++i) {
    PresetUtskrift(i, *default_profil_, &u, konfig_.get());
    WriteAt(PrintSlotOffset(i), u.data(), UtskriftInstRec::kSize);
    if (i == 1) *utskrift_ = u;
  }
  // The general record goes last, so that the file holds the names of the
  // slots' presets.
  WriteAt(0, konfig_->data(), KonfigRec::kSize);
  CloseFile();
}

// Makes the application's data directory the working directory, and stores
// the working directory as the application's and the current data directory.
void SettingsStore::EnterDataDirectory() {
  namespace fs = std::filesystem;
  std::string dir = konfig_->saved_data_dir(app_);
  std::error_code ec;
  if (dir.empty()) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    fs::current_path(fs::path(Cp1252ToUtf8(dir)), ec);
  }
  if (ec) {
    Message(common::kCodeMessageLine,
            "Kan ej byta till biblioteket \"" + dir + "\" " + common::RightInt(WinErrorOf(ec), 3));
  }
  std::error_code ec2;
  std::string cwd = Utf8ToCp1252(fs::current_path(ec2).string());
  if (cwd.size() > 1 && platform::IsPathSeparator(cwd.back())) cwd.pop_back();
  konfig_->set_saved_data_dir(app_, cwd);
  konfig_->set_data_dir(cwd);
}

void SettingsStore::Exit() {
  if (!started()) return;
  if (file_enabled_ && OpenFile()) {
    WriteKonfig();
    WriteEtikett(konfig_->current_label());
    WriteUtskrift(konfig_->current_print());
    CloseFile();
  }
  CloseFile();
  konfig_.reset();
  etikett_.reset();
  utskrift_.reset();
  default_profil_.reset();
  // Printers never resolved were never changed.
  if (startup_profil_ && !printers_pending_)
    Setdefdevmode(platform(), *startup_profil_,
                  [this](int code, std::string_view text) { Message(code, text); });
  startup_profil_.reset();
  printers_pending_ = false;
  pending_selection_.reset();
  pending_device_name_.clear();
}

void SettingsStore::ProgramInit(uint8_t app, int32_t window_left, int32_t window_top) {
  Start(app, true);
  KonfigRec& k = *konfig_;
  if (k.window_left() == 0) k.set_window_left(window_left);
  if (k.window_top() == 0) k.set_window_top(window_top);
  if (k.window_width() == 0) k.set_window_width(545);
  if (k.window_height() == 0) k.set_window_height(312);
  k.set_current_company(k.saved_company(app));
  k.set_data_dir(k.saved_data_dir(app));
}

void SettingsStore::ProgramExit(int16_t form_scale, int32_t left, int32_t top, int32_t width,
                                int32_t height) {
  if (!started()) return;
  KonfigRec& k = *konfig_;
  k.set_saved_data_dir(app_, k.data_dir());
  k.set_saved_company(app_, k.current_company());
  k.set_form_scale(form_scale);
  k.set_window_left(left);
  k.set_window_top(top);
  k.set_window_width(width);
  k.set_window_height(height);
  Exit();
}

bool SettingsStore::StoreChosenCompany() {
  if (!started()) return false;
  KonfigRec& k = *konfig_;
  k.set_saved_data_dir(app_, k.data_dir());
  k.set_saved_company(app_, k.current_company());
  const bool was_open = file_open();
  if (!was_open && !OpenFile()) return false;
  const bool ok = WriteKonfig();
  if (!was_open) CloseFile();
  return ok;
}

bool SettingsStore::OpenFile() {
  if (file_) return true;
  if (settings_path_.empty() ||
      env()->OpenFile(settings_path_, platform::OpenMode::kOpenExisting, &file_) != 0) {
    file_.reset();
    return false;
  }
  return true;
}

void SettingsStore::CloseFile() {
  if (file_) file_->Close();
  file_.reset();
}

bool SettingsStore::ReadKonfig() {
  return started() && ReadAt(0, konfig_->data(), KonfigRec::kSize);
}

bool SettingsStore::WriteKonfig() {
  return started() && WriteAt(0, konfig_->data(), KonfigRec::kSize);
}

bool SettingsStore::ReadEtikett(int i) {
  if (!started() || !IsSettingSlot(i)) return false;
  return ReadAt(LabelSlotOffset(i), etikett_->data(), EtikettInstRec::kSize);
}

bool SettingsStore::WriteEtikett(int i) {
  if (!started() || !IsSettingSlot(i)) return false;
  return WriteAt(LabelSlotOffset(i), etikett_->data(), EtikettInstRec::kSize);
}

bool SettingsStore::ReadUtskrift(int i) {
  if (!started() || !IsSettingSlot(i)) return false;
  if (!file_) {
    ResolvePrinters();
    PresetUtskrift(i, *default_profil_, utskrift_.get(), konfig_.get());
    return false;
  }
  return ReadAt(PrintSlotOffset(i), utskrift_->data(), UtskriftInstRec::kSize);
}

bool SettingsStore::WriteUtskrift(int i) {
  if (!started() || !IsSettingSlot(i)) return false;
  return WriteAt(PrintSlotOffset(i), utskrift_->data(), UtskriftInstRec::kSize);
}

SettingsStore& Settings() {
  static SettingsStore store;
  return store;
}

}  // namespace kv::framework
