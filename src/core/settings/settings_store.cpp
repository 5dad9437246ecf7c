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

namespace kv::framework {

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

namespace rec {
void SetZText(uint8_t* p, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, size - n);
}
}  // namespace rec

// ---------------------------------------------------------------- records

FontRec SkrivarProfil::font(FontSlot slot) const {
  FontRec f;
  std::memcpy(f.data(), &bytes_[244 + 100 * size_t(slot)], FontRec::kSize);
  return f;
}

void SkrivarProfil::set_font(FontSlot slot, const FontRec& f) {
  std::memcpy(&bytes_[244 + 100 * size_t(slot)], f.data(), FontRec::kSize);
}

std::u16string SkrivarProfil::dm_device_name() const {
  std::u16string name;
  for (size_t i = 0; i < kDeviceNameUnits; ++i) {
    char16_t c = char16_t(platform::LoadLe16(device_mode() + 2 * i));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

void SkrivarProfil::set_dm_device_name(std::u16string_view v) {
  size_t n = std::min(v.size(), kDeviceNameUnits - 1);
  for (size_t i = 0; i < kDeviceNameUnits; ++i)
    platform::StoreLe16(device_mode() + 2 * i, i < n ? uint16_t(v[i]) : 0);
}

void SkrivarProfil::set_margins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  platform::StoreLeI32(&bytes_[9028], left);
  platform::StoreLeI32(&bytes_[9032], top);
  platform::StoreLeI32(&bytes_[9036], right);
  platform::StoreLeI32(&bytes_[9040], bottom);
}

namespace {
bool ValidApp(int app) {
  return app >= 0 && app < KonfigRec::kApplications;
}
bool ValidSlot(int i) {
  return i >= 1 && i <= kSettingSlots;
}
size_t LabelNameOffset(int i) {
  return KonfigRec::kNamesOffset + KonfigRec::kNameSize * size_t(i);
}
size_t PrintNameOffset(int i) {
  return 59769 + KonfigRec::kNameSize * size_t(i);
}
size_t PictureOffset(int i) {
  return 10720 + 1032 * size_t(i);
}
}  // namespace

int32_t KonfigRec::saved_company(int app) const {
  return ValidApp(app) ? platform::LoadLeI32(&bytes_[7220 + 4 * size_t(app)]) : 0;
}
void KonfigRec::set_saved_company(int app, int32_t v) {
  if (ValidApp(app)) platform::StoreLeI32(&bytes_[7220 + 4 * size_t(app)], v);
}
std::string KonfigRec::saved_data_dir(int app) const {
  return ValidApp(app) ? rec::ZText(&bytes_[7344 + kPathTextSize * size_t(app)], kPathTextSize)
                       : std::string();
}
void KonfigRec::set_saved_data_dir(int app, std::string_view v) {
  if (ValidApp(app)) rec::SetZText(&bytes_[7344 + kPathTextSize * size_t(app)], kPathTextSize, v);
}
std::string KonfigRec::label_name(int i) const {
  return ValidSlot(i) ? rec::Counted<40>(&bytes_[LabelNameOffset(i)]) : std::string();
}
void KonfigRec::set_label_name(int i, std::string_view v) {
  if (ValidSlot(i)) rec::SetCounted<40>(&bytes_[LabelNameOffset(i)], v);
}
std::string KonfigRec::print_name(int i) const {
  return ValidSlot(i) ? rec::Counted<40>(&bytes_[PrintNameOffset(i)]) : std::string();
}
void KonfigRec::set_print_name(int i, std::string_view v) {
  if (ValidSlot(i)) rec::SetCounted<40>(&bytes_[PrintNameOffset(i)], v);
}

SkrivarProfil EtikettInstRec::profil() const {
  SkrivarProfil p;
  std::memcpy(p.data(), profil_data(), SkrivarProfil::kSize);
  return p;
}
void EtikettInstRec::set_profil(const SkrivarProfil& p) {
  std::memcpy(profil_data(), p.data(), SkrivarProfil::kSize);
}
SkrivarProfil UtskriftInstRec::profil() const {
  SkrivarProfil p;
  std::memcpy(p.data(), profil_data(), SkrivarProfil::kSize);
  return p;
}
void UtskriftInstRec::set_profil(const SkrivarProfil& p) {
  std::memcpy(profil_data(), p.data(), SkrivarProfil::kSize);
}

std::string UtskriftInstRec::picture_file(int i) const {
  if (i < 0 || i >= kPictures) return {};
  return rec::ZText(&bytes_[PictureOffset(i)], kPathTextSize);
}
void UtskriftInstRec::set_picture_file(int i, std::string_view v) {
  if (i >= 0 && i < kPictures) rec::SetZText(&bytes_[PictureOffset(i)], kPathTextSize, v);
}
bool UtskriftInstRec::picture_active(int i) const {
  return i >= 0 && i < kPictures && bytes_[PictureOffset(i) + 1025] != 0;
}
void UtskriftInstRec::set_picture_active(int i, bool v) {
  if (i >= 0 && i < kPictures) bytes_[PictureOffset(i) + 1025] = v ? 1 : 0;
}
int32_t UtskriftInstRec::picture_per_row(int i) const {
  if (i < 0 || i >= kPictures) return 0;
  return platform::LoadLeI32(&bytes_[PictureOffset(i) + 1028]);
}
void UtskriftInstRec::set_picture_per_row(int i, int32_t v) {
  if (i >= 0 && i < kPictures) platform::StoreLeI32(&bytes_[PictureOffset(i) + 1028], v);
}

// ---------------------------------------------------------------- presets

const char* const kPresetFottext = "Utskrivet med KundVX64, kund- och fakturaregister";
const char* const kPresetPrintName = "KundVX64";

namespace {

FontRec MakeFont(std::string_view name, int32_t size, int32_t height, bool bold,
                 uint8_t pitch = FontRec::kPitchDefault) {
  FontRec f;
  f.set_charset(1);  // the platform's default character set
  f.set_color(0);
  f.set_height(height);
  f.set_size(size);
  f.set_name(name);
  f.set_pitch(pitch);
  f.set_style(bold ? FontRec::kBold : 0);
  return f;
}

struct LabelFormat {
  const char* name;
  int32_t left, top;
  uint16_t width, height, col_pitch, row_pitch, columns, rows;
  int16_t paper;  // 0: the default printer's
  bool landscape;
};

// The named label formats, lengths in tenths of a millimetre.
constexpr LabelFormat kLabelFormats[kSettingSlots] = {
    {"Laser 3x8", -50, -20, 600, 320, 703, 360, 3, 8, 0, false},
    {"Laser 6x8", 0, 0, 348, 370, 349, 370, 6, 8, 0, false},
    {"Laser 2x8", -30, -10, 900, 300, 1060, 356, 2, 8, 0, false},
    {"Löpande 2x12 I", -50, 0, 900, 230, 1040, 254, 2, 11, paper::kGermanStdFanfold, false},
    {"Löpande 2x12 II", -100, 0, 750, 230, 930, 254, 2, 11, paper::kGermanStdFanfold, false},
    {"Löpande 3x12", -100, 0, 800, 200, 918, 254, 3, 11, paper::kGermanStdFanfold, false},
    {"Löpande 1x8", 80, -30, 1790, 300, 1810, 380, 1, 8, paper::kGermanStdFanfold, false},
    {"Löpande 1x12 I", 190, -40, 1750, 240, 1800, 254, 1, 12, paper::kGermanStdFanfold, false},
    {"Löpande 1x12 II", 70, -30, 1850, 220, 1910, 254, 1, 12, paper::kGermanStdFanfold, false},
    {"Giroblanketter", 25, 10, 1850, 1018, 1850, 1018, 1, 1, paper::kEnvelopeDL, true},
};

struct PrintFormat {
  const char* name;
  bool landscape;
  bool courier;
  int32_t sizes[3];
};

constexpr PrintFormat kPrintFormats[kSettingSlots] = {
    {"arial.stående", false, false, {14, 11, 8}},
    {"arial.liggande", true, false, {14, 11, 8}},
    {"Courier.stående", false, true, {16, 12, 8}},
    {"Courier.liggande", true, true, {16, 14, 10}},
    {"Arial.stående", false, false, {14, 11, 8}},
    {"Arial.liggande", true, false, {14, 11, 8}},
    {"Proprinter.A3.40,36,16", false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
    {nullptr, false, false, {14, 11, 8}},
};

}  // namespace

void PresetKonfig(int app, std::string_view default_data_dir, KonfigRec* k) {
  std::memset(k->data(), 0, KonfigRec::kSize);
  k->set_current_label(1);
  k->set_current_print(1);
  k->set_system_path("c:\\windows\\command\\system32");
  k->set_file_mask("*.*");
  k->set_datornamn("vilkodator.DatorID.ejdef");
  k->set_flag7217(1);
  k->set_data_dir(default_data_dir);
  k->set_saved_data_dir(app, default_data_dir);
  k->set_comm_name(Utf8ToCp1252("Kommunikationsinställning default"));
  for (int i = 1; i <= kSettingSlots; ++i) {
    k->set_label_name(i,
                      Utf8ToCp1252("Etikettinställning" + common::ZeroPadInt(i, 2) + " default"));
    k->set_print_name(i,
                      Utf8ToCp1252("Utskriftsinställning" + common::ZeroPadInt(i, 2) + " default"));
  }
  k->set_dialog_page(1);
  k->set_form_scale(1);
}

void PresetEtikett(int i, const SkrivarProfil& default_profil, EtikettInstRec* e, KonfigRec* k) {
  if (!ValidSlot(i)) return;
  const LabelFormat& f = kLabelFormats[i - 1];
  const bool laser = i <= 3;
  std::memset(e->data(), 0, EtikettInstRec::kSize);
  e->set_left_margin(f.left);
  e->set_top_margin(f.top);
  e->set_label_width(f.width);
  e->set_label_height(f.height);
  e->set_column_pitch(f.col_pitch);
  e->set_row_pitch(f.row_pitch);
  e->set_columns(f.columns);
  e->set_rows(f.rows);
  platform::StoreLe16(e->data() + 16, laser ? 30 : 0);
  platform::StoreLeI32(e->data() + 24, 10);
  platform::StoreLeI32(e->data() + 28, 10);
  e->data()[32] = 0;
  e->set_copies(1);
  e->data()[9644] = laser ? 1 : 0;

  SkrivarProfil p = default_profil;
  p.set_columns(1);
  p.set_margins(0, 0, 0, 0);
  if (f.paper != 0) p.set_dm_paper_size(f.paper);
  if (f.landscape) p.set_dm_orientation(kLandscape);
  const int32_t heights[3] = {16, 12, 10};
  for (int s = 0; s < 3; ++s) {
    auto slot = SkrivarProfil::FontSlot(s);
    if (i == 4 || i == 5) {
      static const char* const kCpi[3] = {"Courier 5cpi", "Courier 10cpi", "Courier 17cpi"};
      p.set_font(slot, MakeFont(kCpi[s], 15, heights[s], s != 2, FontRec::kPitchFixed));
    } else {
      const int32_t size = i == 10 ? 16 - 2 * s : heights[s];
      p.set_font(slot, MakeFont("Courier New", size, heights[s], true));
    }
  }
  e->set_profil(p);
  k->set_label_name(i, Utf8ToCp1252(f.name));
}

void PresetUtskrift(int i, const SkrivarProfil& default_profil, UtskriftInstRec* u, KonfigRec* k) {
  if (!ValidSlot(i)) return;
  const PrintFormat& f = kPrintFormats[i - 1];
  std::memset(u->data(), 0, UtskriftInstRec::kSize);
  SkrivarProfil p = default_profil;
  p.set_margins(500, 500, 100, 0);
  p.set_dm_orientation(f.landscape ? kLandscape : kPortrait);
  const int32_t heights[3] = {14, 11, 8};
  for (int s = 0; s < 3; ++s)
    p.set_font(SkrivarProfil::FontSlot(s),
               MakeFont(f.courier ? "Courier New" : "Arial", f.sizes[s], heights[s], true));
  p.set_columns(1);
  u->set_profil(p);
  u->set_fottext(Utf8ToCp1252(kPresetFottext));
  const int32_t per_row[UtskriftInstRec::kPictures] = {6, 4, 5, 5, 5};
  for (int n = 0; n < UtskriftInstRec::kPictures; ++n) {
    u->set_picture_active(n, n == 0);
    u->set_picture_per_row(n, per_row[n]);
  }
  u->data()[10697] = 1;
  k->set_print_name(i, Utf8ToCp1252(f.name ? f.name : kPresetPrintName));
}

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
  if (ok && !ValidSlot(konfig_->current_label())) konfig_->set_current_label(1);
  if (ok && !ValidSlot(konfig_->current_print())) konfig_->set_current_print(1);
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
  if (!started() || !ValidSlot(i)) return false;
  return ReadAt(LabelSlotOffset(i), etikett_->data(), EtikettInstRec::kSize);
}

bool SettingsStore::WriteEtikett(int i) {
  if (!started() || !ValidSlot(i)) return false;
  return WriteAt(LabelSlotOffset(i), etikett_->data(), EtikettInstRec::kSize);
}

bool SettingsStore::ReadUtskrift(int i) {
  if (!started() || !ValidSlot(i)) return false;
  if (!file_) {
    ResolvePrinters();
    PresetUtskrift(i, *default_profil_, utskrift_.get(), konfig_.get());
    return false;
  }
  return ReadAt(PrintSlotOffset(i), utskrift_->data(), UtskriftInstRec::kSize);
}

bool SettingsStore::WriteUtskrift(int i) {
  if (!started() || !ValidSlot(i)) return false;
  return WriteAt(PrintSlotOffset(i), utskrift_->data(), UtskriftInstRec::kSize);
}

SettingsStore& Settings() {
  static SettingsStore store;
  return store;
}

}  // namespace kv::framework
