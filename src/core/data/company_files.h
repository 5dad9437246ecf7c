// The company file set: the files of the companies in one data directory,
// the three working records that the whole program edits, and the state of
// which company and year are selected and which files are open.
//
// One data directory holds up to eight companies. Its files (the engine adds
// ".Dat", ".Ix" and ".Dia"):
//
//   FILE                      NAME           RECORD      LENGTH  KEY 1
//   information file          DidaZezo       InfoRec       1516  none
//   customers of company cc   Kund cc        KundRec        480  Company, 30, duplicates
//   invoices of cc, year yy   Fakt yy cc     FakturaRec    1227  fnr, 16, duplicates
//
// cc is the company number 1..8 and yy the year 1..10, each written with two
// digits: company 3's customer file is Kund03 and its invoices of year 2 are
// in Fakt0203. A company's record in the information file has the company
// number as its record number (record 0 is the engine's header), so numbers
// start at 1; a new company takes the number the engine hands out, a freed
// slot first. Keys are the record fields exactly as stored.
//
// The information file is opened and closed inside each operation that needs
// it and never held open. The customer file and the invoice file of the
// selected year stay open while a company is selected: a company counts as
// selected while `kundOpen` holds, a year while `faktOpen` holds (without a
// year `bokfval` of the working InfoRec is 0). Selecting a company never makes
// files; selecting a year makes its invoice file when it is missing. Closing a
// company writes its InfoRec (with its year and invoice counter) back.
//
// Invariants the operations keep:
//   C1. `kundOpen` implies `infoBaseOk` and 1 <= `curCompany`, and the open
//       customer file is Kund cc of `curCompany`.
//   C2. `faktOpen` implies `kundOpen` and 1 <= `bokfval` <= 10, and the open
//       invoice file is Fakt yy cc of that year and company.
//   C3. The working InfoRec is written to the information file only over a
//       record in use and only while it is itself marked in use, so that a
//       freed slot never rejoins the file behind the engine's back and a
//       company is never overwritten with a deleted record.
//
// Outcomes reach the user through the message service: the message line
// ("Filerna öppna....", "Datafiler saknas/ ej i aktuellt bibliotek", ...) and
// information boxes; engine failures stay in the engine status.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/data/own_store.h"
#include "core/data/records.h"
#include "core/engine/fileblock.h"

namespace kv::data {

constexpr int kMaxCompanies = 8;
constexpr int kYears = 10;
constexpr int32_t kInfoRecLength = int32_t(InfoRec::kSize);
constexpr int32_t kKundRecLength = int32_t(KundRec::kSize);
constexpr int32_t kFakturaRecLength = int32_t(FakturaRec::kSize);
constexpr int kKundKeyLength = 30;
constexpr int kFakturaKeyLength = 16;

// The verbs of record selection, in their ordinal order.
enum FixtRtnTypes : uint8_t {
  FindRtn = 0,
  FindRcRtn = 1,
  NextRtn = 2,
  SearchRtn = 3,
  ClearRtn = 4,
  RcRtn = 5,
  PrevRtn = 6,
};

// What a register's store and edit operations do with the record: make a
// new one, or work on the record that exists.
enum class RecordEdit : uint8_t { kNew, kExisting };
// What a register's delete removes: only the record's keys (as a change does
// before its dialog), or the keys and the record.
enum class Removal : uint8_t { kKeysOnly, kKeysAndRecord };

// File names inside the data directory (without extension).
constexpr const char* kInfoFileName = "DidaZezo";
std::string KundFileName(int company);            // "Kund03"
std::string FaktFileName(int year, int company);  // "Fakt0203"

// One item of the main window's two company menus (select and delete); item
// i stands for company i + 1. Captions are Windows-1252.
struct CompanyMenuItem {
  std::string caption;  // the company's name, "vakant" or "raderad"
  bool enabled = false;
  bool checked = false;
};
using CompanyMenu = std::array<CompanyMenuItem, kMaxCompanies>;

// What the company file set reads and writes in the settings store: the
// current data directory and company, and this program's saved ones (its
// per-application slots). Texts are Windows-1252.
class CompanySettings {
 public:
  virtual ~CompanySettings() = default;
  virtual std::string data_dir() const = 0;
  virtual void set_data_dir(std::string_view dir) = 0;
  virtual int32_t current_company() const = 0;
  virtual void set_current_company(int32_t nr) = 0;
  virtual std::string saved_data_dir() const = 0;
  virtual void set_saved_data_dir(std::string_view dir) = 0;
  virtual int32_t saved_company() const = 0;
  virtual void set_saved_company(int32_t nr) = 0;
};

// Settings held in plain fields: for tools and tests.
class PlainCompanySettings : public CompanySettings {
 public:
  std::string dir, saved_dir;
  int32_t company = 0, saved = 0;

  std::string data_dir() const override { return dir; }
  void set_data_dir(std::string_view d) override { dir = std::string(d); }
  int32_t current_company() const override { return company; }
  void set_current_company(int32_t nr) override { company = nr; }
  std::string saved_data_dir() const override { return saved_dir; }
  void set_saved_data_dir(std::string_view d) override { saved_dir = std::string(d); }
  int32_t saved_company() const override { return saved; }
  void set_saved_company(int32_t nr) override { saved = nr; }
};

// The data layer's state.
struct DataState {
  bool infoBaseOk = false;   // the information file exists and could be opened
  bool kundOpen = false;     // the current company's customer file is open
  bool faktOpen = false;     // the invoice file of the current company and year is open
  int32_t curCompany = 0;    // 0 = none
  int32_t curKund = 0;       // record number of the working KundRec, 0 = none
  int32_t curFaktura = 0;    // record number of the working FakturaRec, 0 = none
  int32_t infoFileLen = 0;   // FileLen of the information file when last opened
  int32_t infoUsedRecs = 0;  // UsedRecs of the information file when last opened
};

// The company file set of one run of the program: the working records, the
// state and the operations on them. The engine is global; one session uses
// it at a time.
class DataSession {
 public:
  explicit DataSession(CompanySettings& settings);
  // Ends the engine if DataExit was not reached.
  ~DataSession();
  DataSession(const DataSession&) = delete;
  DataSession& operator=(const DataSession&) = delete;

  // Services; unset ones are the program's own.
  // Ends the program (exit code 8 when memory runs out at start).
  void set_exit_program(std::function<void(int)> fn) { exit_program_ = std::move(fn); }
  // Prepares a new invoice in the working FakturaRec; called whenever an
  // invoice file is opened. Unset, the record is cleared and `curFaktura` 0.
  void set_prepare_new_invoice(std::function<void(DataSession&)> fn) {
    prepare_new_invoice_ = std::move(fn);
  }

  // Start: takes this program's saved data directory and company as the
  // current ones, starts the engine with the command line handed to the
  // engine calls (a failure is shown and remembered) and takes the working
  // records after a free-memory check each; without memory the message line
  // says so and the program ends with exit code 8.
  void DataInit();
  // End: releases the working records, ends the engine when it was started,
  // and saves the current data directory and company as this program's.
  void DataExit();

  // Looks for the information file in the data directory: first undoes an
  // operation left unfinished (operation_log.h; a failure there is told on
  // the message line and leaves `infoBaseOk` false), then sets `infoBaseOk`,
  // `infoFileLen`, `infoUsedRecs` and the message line, then NewInfoRec.
  void OpenInfoBase();
  void CloseInfoBase();
  // Makes an empty information file (replacing one that exists), then
  // OpenInfoBase. Called with no company selected.
  void CreateInfoBase();

  // The working InfoRec becomes a new company's defaults; no company current.
  void NewInfoRec();
  // Selects a company's record into the working InfoRec. Find and Search
  // take the number from `key`, Next the company after the current one,
  // Clear none, any other verb `nr` as given. A record that is absent or
  // deleted gives exists false, file_end true (unless deleted) and nr 0, and
  // leaves the working InfoRec as it was.
  void InfoSelect(FixtRtnTypes verb, std::string_view key, int32_t& nr, bool& exists,
                  bool& file_end);
  // Writes the working InfoRec to company nr, which becomes current.
  void InfoSave(int32_t nr);
  // Adds the working InfoRec as a new company (nr receives its number, and
  // its Lnr the number in two digits) or rewrites company nr; nr becomes
  // current.
  void InfoAddPut(bool adding, int32_t& nr);

  // Selects company nr (0: prepares a new one, with the defaults when
  // `new_defaults`), opening its customer file and its year's invoice file,
  // after undoing an operation left unfinished as OpenInfoBase does.
  void OpenCompany(bool new_defaults, int32_t nr);
  // Selects the settings' current company when it exists; otherwise the
  // settings' current company becomes 0.
  void SelectSavedCompany();
  // Company nr becomes current again after a command closed it: its record
  // is read and its files are opened.
  void ReopenCompany(int32_t nr);
  void OpenKundFile();
  void CreateKundFile();
  // Opens the invoice file of the working InfoRec's year; with `create` a
  // missing one is made. Without it `bokfval` becomes 0.
  void OpenFaktFile(bool create);
  void CloseFaktFile();
  // Writes the company's InfoRec back and closes its files. An edit through
  // a register still open (operation_log.h) is undone first.
  void CloseCompany();
  // Writes the working InfoRec's invoice counter into the current company's
  // record on disk, the rest of which stays as stored. False with the engine
  // status set when it could not.
  [[nodiscard]] bool SaveInvoiceCounter();

  // Fills both company menus, after writing the current company's InfoRec
  // back; a current company whose record was deleted stops being current.
  void FillCompanyMenus(CompanyMenu& select_menu, CompanyMenu& delete_menu);

  // State and working records.
  DataState& state() { return state_; }
  const DataState& state() const { return state_; }
  InfoRec& info() { return info_; }
  KundRec& kund() { return kund_; }
  FakturaRec& faktura() { return faktura_; }
  CompanySettings& settings() { return settings_; }
  bool engine_started() const { return engine_started_; }

  // The open customer and invoice fileblocks (nullptr when closed).
  engine::FileBlock* kund_file() const { return kund_file_; }
  engine::FileBlock* fakt_file() const { return fakt_file_; }
  // The company's own store (own_store.h), opened and closed with its
  // customer file.
  OwnStore& own_store() { return own_; }
  // Records in use in the open customer and invoice file (0 when closed).
  int32_t CustomerCount();
  int32_t InvoiceCount();

  // The path of a file of the data directory.
  std::string PathOf(std::string_view name) const;

  // The key descriptions of the customer and invoice files.
  const engine::KeySpecTable& kund_keys() const { return kund_keys_; }
  const engine::KeySpecTable& fakt_keys() const { return fakt_keys_; }

 private:
  // Undoes an operation left unfinished; false (told on the message line)
  // when it could not be undone.
  bool Recover();
  // Opens the information file; nullptr when it cannot be opened.
  engine::FileBlock* OpenInfoFile();
  void RefreshInfoCounts(engine::FileBlock* fb);
  void CloseFile(engine::FileBlock*& fb);
  // Writes the working InfoRec to record nr of the open information file,
  // keeping invariant C3; a refused write sets the engine status.
  [[nodiscard]] bool PutInfo(engine::FileBlock* fb, int32_t nr);
  // Reads record nr into `rec` with the read conversion; false when it cannot
  // be read.
  [[nodiscard]] bool ReadInfo(engine::FileBlock* fb, int32_t nr, InfoRec& rec);
  void CloseCompanyFiles();

  CompanySettings& settings_;
  std::function<void(int)> exit_program_;
  std::function<void(DataSession&)> prepare_new_invoice_;

  DataState state_;
  InfoRec info_;
  KundRec kund_;
  FakturaRec faktura_;
  bool engine_started_ = false;
  engine::FileBlock* kund_file_ = nullptr;
  engine::FileBlock* fakt_file_ = nullptr;
  OwnStore own_;
  engine::KeySpecTable kund_keys_{};
  engine::KeySpecTable fakt_keys_{};
};

}  // namespace kv::data
