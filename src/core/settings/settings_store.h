// The settings store: the program's per-user configuration in one binary file
// of fixed size (a general record, ten label settings and ten print settings),
// the default folders it makes at start, and the records it keeps in memory
// for the rest of the run: the general record, the current label setting and
// the current print setting. The settings dialog reads and writes single slots
// of the file through it; the print engine and the label printing read the
// printer profiles and fonts of the current settings.
//
// The file's byte layout is in settings_file_layout.h, its presets in
// settings_presets.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/printer_platform.h"
#include "core/settings/settings_file_layout.h"

namespace kv::platform {
class Env;
class File;
}  // namespace kv::platform

namespace kv::framework {

// Where the store sends what the user must be told: the message code of the
// message service (0..99 the message line, 201 an information box) and the
// Windows-1252 text.
using MessageFn = std::function<void(int code, std::string_view text)>;

// The program's name, of its settings folder and file and of its folder in
// the documents folder.
constexpr const char* kApplicationName = "KundVX64";
// The communication setting, kept in memory only.
constexpr size_t kCommRecSize = 1680;

// Where the configuration lives: `$XDG_CONFIG_HOME` when it is an absolute
// path, otherwise `$HOME/.config`; "" when neither is known. Windows-1252.
std::string ConfigHomeFolder();
// The user's documents folder when the program names none: `$XDG_DOCUMENTS_DIR`
// when it is an absolute path, otherwise `$HOME/Documents`; "" when neither
// is known. Windows-1252. The program passes the desktop's own folder
// (set_documents_folder).
std::string DefaultDocumentsFolder();

// The store. The program keeps one (`Settings()`); tests make their own.
class SettingsStore {
 public:
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Services; unset ones are the program's own: the current Env, the message
  // service, and a printer platform with the PDF printer only (the program
  // sets the Qt one, which adds the system's printers).
  void set_env(platform::Env* env) { env_ = env; }
  void set_printer_platform(PrinterPlatform* p) { printers_ = p; }
  // The printer platform in use; the print engine selects its printers here.
  // Asking for it finishes the printer part of the start (ResolvePrinters).
  PrinterPlatform* printer_platform();
  void set_messages(MessageFn fn) { messages_ = std::move(fn); }
  // The documents folder under which Start makes the default data directory
  // and the text folder (Windows-1252); unset, DefaultDocumentsFolder().
  void set_documents_folder(std::string folder) { documents_folder_ = std::move(folder); }

  // Start: builds the paths, makes the folders, loads the file (or makes it
  // anew with every preset), selects the printer of the current print setting
  // and changes to the data directory of application `app`. With
  // `file_enabled` false nothing is read or written.
  //
  // Asking the system for its printers is slow (a print server may have to
  // answer), so a start that loads the file leaves the printer part for
  // later: noting the printer selected at start, the default printer's
  // profile, and selecting the printer of the current print setting. It is
  // done by ResolvePrinters, which everything that needs a printer calls
  // first: the program's first printer list, print or PDF command. Making the
  // file anew needs the default printer and resolves at once.
  void Start(uint8_t app, bool file_enabled);
  void ResolvePrinters();
  bool printers_pending() const { return printers_pending_; }
  // Exit: writes the general record and the current label and print setting
  // to their slots, selects the printer that was selected at start (nothing
  // to do when the printers were never resolved), releases the records.
  void Exit();
  bool started() const { return konfig_ != nullptr; }

  // The settings part of the main window's start: Start(app, true); a zero
  // window left or top becomes the window's current one, a zero width 545 and
  // a zero height 312; the application's saved company and data directory
  // become the current ones.
  void ProgramInit(uint8_t app, int32_t window_left, int32_t window_top);
  // The settings part of the main window's end: the current data directory
  // and company become this application's saved ones, the form scale and the
  // window's place are stored, then Exit().
  void ProgramExit(int16_t form_scale, int32_t left, int32_t top, int32_t width, int32_t height);
  // The current data directory and company become this application's saved
  // ones and the general record is written to the file at once, so that the
  // program opens where the user was even after it was killed. False when
  // the file could not be written.
  bool StoreChosenCompany();

  // The records in memory (valid between Start and Exit).
  KonfigRec& konfig() { return *konfig_; }
  EtikettInstRec& etikett() { return *etikett_; }
  UtskriftInstRec& utskrift() { return *utskrift_; }
  const SkrivarProfil& default_profil() {
    ResolvePrinters();
    return *default_profil_;
  }
  const SkrivarProfil& startup_profil() {
    ResolvePrinters();
    return *startup_profil_;
  }
  const std::array<uint8_t, kCommRecSize>& comm() const { return comm_; }

  // Paths made by Start (Windows-1252; "" when the folder is not known).
  const std::string& settings_path() const { return settings_path_; }
  const std::string& default_data_dir() const { return default_data_dir_; }
  const std::string& text_dir() const { return text_dir_; }
  // The folder under which the backup proposes a folder per company
  // (<documents>/KundVX64/backup); made when a backup first uses it.
  const std::string& backup_dir() const { return backup_dir_; }

  // The settings dialog's single-slot reads and writes. Open has no size
  // check. File errors are swallowed: a read that fails leaves memory as it
  // was. A slot number outside 1..10 does nothing. Without an open file:
  // reading a print setting presets it in memory, reading a label setting and
  // writing either does nothing.
  bool OpenFile();
  void CloseFile();
  bool file_open() const { return file_ != nullptr; }
  bool ReadKonfig();
  bool WriteKonfig();
  bool ReadEtikett(int i);
  bool WriteEtikett(int i);
  bool ReadUtskrift(int i);
  bool WriteUtskrift(int i);

 private:
  void Message(int code, std::string_view text);
  PrinterPlatform* platform() { return printers_ ? printers_ : &PdfOnlyPrinters(); }
  platform::Env* env();
  bool MakeFolder(const std::string& path);
  bool LoadFile();
  void ResetFile();
  void EnterDataDirectory();
  bool ReadAt(uint64_t offset, uint8_t* p, size_t n);
  bool WriteAt(uint64_t offset, const uint8_t* p, size_t n);

  platform::Env* env_ = nullptr;
  PrinterPlatform* printers_ = nullptr;
  MessageFn messages_;
  std::optional<std::string> documents_folder_;

  uint8_t app_ = kKundApp;
  bool file_enabled_ = false;
  std::string settings_path_, default_data_dir_, text_dir_, backup_dir_;
  std::unique_ptr<KonfigRec> konfig_;
  std::unique_ptr<EtikettInstRec> etikett_;
  std::unique_ptr<UtskriftInstRec> utskrift_;
  std::unique_ptr<SkrivarProfil> startup_profil_, default_profil_;
  // The printer part of the start still to do, and the printer of the loaded
  // print setting that it selects (with its device name for the message).
  bool printers_pending_ = false;
  std::optional<PrinterSelection> pending_selection_;
  std::string pending_device_name_;
  std::array<uint8_t, kCommRecSize> comm_{};
  std::unique_ptr<platform::File> file_;
};

// The program's store.
SettingsStore& Settings();

}  // namespace kv::framework
