// File maintenance: the backup copy of the current company's files, the
// rebuild of its indexes, the creation of a new, empty company database and
// the deletion of a company with all its files. Each command closes the
// current company first and selects it again afterwards where that still
// makes sense; it reports through the message line, boxes and questions, and
// shows its progress through `MaintenanceUi`.
//
// The index rebuild renames the three files of the fileblock it rebuilds to
// "filetmp" (.dat, .ix, .dia, the data file first) in the data directory,
// builds the fileblock anew from the records in use, in their order (new
// record numbers without gaps), and deletes the temporary files at the end,
// the data file first. While "filetmp.dat" exists the temporary files hold
// the only full copy of the data, so the rebuild keeps a record of its
// progress beside them:
//
//   FILE            CONTENTS
//   filetmp.<name>  empty; its name names the fileblock in the temporary
//                   files ("filetmp.Kund01"); made before the first rename (a
//                   name only, it reaches the disk with the directory)
//   filetmp.lnk     one line per invoice whose customer link the rebuild of a
//                   customer file changes: "<fileblock> <record> <old
//                   kundrec>", appended and flushed before the links of each
//                   invoice file are changed
//
// An interrupted rebuild is restored by `RestoreInterruptedRebuild` (run by
// the next rebuild, the backup, kvx and the program's start): without "filetmp.dat" the
// rebuild was complete (or had not begun) and its leftovers are deleted;
// with it every link in filetmp.lnk gets its old value back, the half-built
// fileblock is deleted and the temporary files take their own names again,
// the data file last. Nothing is lost and every invoice names the customer it
// named before.
//
// Customer links. Invoices name their customer by record number, and the
// rebuild of a customer file renumbers the customers, so it rewrites kundrec
// in every invoice file of the company (years 01 to 10) to the customer's new
// number, or to 0 where the old number named no customer in use.
//
// The new fileblock is opened with deferred flushes and no journal (its
// originals are safe in the temporary files), and while it is built its files
// and the temporary files are served from a few blocks of memory each
// (build_files.h), so a rebuild costs a few writes per 64 KiB and one flush
// per file instead of several calls per record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"

namespace kv::data {

// What file maintenance shows besides boxes and the message line.
class MaintenanceUi {
 public:
  virtual ~MaintenanceUi() = default;
  // The directory dialog with `caption`, starting at `start`: the directory
  // chosen, or the empty text when it was cancelled.
  virtual std::string ChooseDirectory(const std::string& caption, const std::string& start) = 0;
  // The progress window, owned by the main window; `lines` counts two more
  // lines than are shown. Texts are Windows-1252.
  virtual void OpenCounterNoCancel(int lines, const std::string& caption) = 0;
  virtual void SetCounterLine(int line, const std::string& text) = 0;
  virtual void CloseCounter() = 0;
  // The closing report of a command that went well, given once the progress
  // window has closed (Windows-1252): the windows show it in an information
  // box; a run without windows drops it.
  virtual void Report(const std::string& text) { (void)text; }
};

// The MaintenanceUi of a run without windows (kvx, tests, benchmarks): no
// directory is chosen and no progress is shown.
class QuietMaintenanceUi : public MaintenanceUi {
 public:
  std::string ChooseDirectory(const std::string&, const std::string&) override { return ""; }
  void OpenCounterNoCancel(int, const std::string&) override {}
  void SetCounterLine(int, const std::string&) override {}
  void CloseCounter() override {}
};

// "säkerhetskopiera": copies DidaZezo.Dat, the current company's customer
// and invoice files (.Dat and .Ix of the selected year), the giro and label
// registers (.Dat and .Ix) and the program's own settings (KundVX64.ini) into
// a directory the user chooses, which is kept in the company's BackupPath1.
// A company without one of its own (none yet, or one in the data directory)
// is offered `backup_root`/<company name>, made for it; without a
// `backup_root` the dialog starts at "A:". The data directory and every
// directory inside it are refused with a box before anything is copied.
// Every failure (target directory missing or read-only, disk full, a short
// write, a source that cannot be read) ends the copying and the final box
// says "Fel vid kopiering!!" with the system's error code in three digits;
// success says so in a box with the information icon. The boxes come after
// the progress window has closed, so none opens behind it.
void BackupFiles(DataSession& s, MaintenanceUi& ui, const std::string& backup_root = {});

// The folder name the backup proposes for a company named `name`
// (Windows-1252): the name made safe as platform::SafeFileName makes it;
// "företag<cc>" when nothing is left.
std::string BackupFolderName(std::string_view name, int32_t company);

// "indexbygg": rebuilds the current company's customer file and the
// selected year's invoice file (see above), and reports the files rebuilt
// when every rebuild went well ("Indexbygget klart: Kund01, Fakt0101.").
void RebuildIndexes(DataSession& s, MaintenanceUi& ui);

// "skapa nya": after the question (when companies exist) replaces the
// information file by an empty one and deletes the customer and invoice
// files of every company, so that a new company never opens another
// company's old files. No company is selected afterwards.
void CreateNewFiles(DataSession& s);

// Deletes company a (1..8) after the question "QvDataBas: <name> raderas ":
// its customer file, every invoice file and its record in the information
// file. Only with the company database present and no company open. True
// when the company was deleted.
bool EraseCompany(DataSession& s, int32_t a);

// The delete-company menu item of company k: closes the current company,
// EraseCompany, and selects the current company again unless it was the one
// deleted. The settings' current company follows; the caller refreshes the
// menus.
void DeleteCompany(DataSession& s, int32_t k);

// Restores the temporary files of an interrupted rebuild, if any, in the data
// directory (see above), with a message on the message line. Runs with the
// engine started and the company's files closed. True when something was
// restored or cleaned up.
bool RestoreInterruptedRebuild(DataSession& s);

// True while files of an interrupted rebuild are left in the data directory
// ("filetmp.*": RestoreInterruptedRebuild has not run, or could not restore
// them). Every route to a company's files other than the program itself
// refuses to open them then, since the customer or invoice file under its
// own name may be half built.
bool InterruptedRebuildRemains(const DataSession& s);

}  // namespace kv::data
