// The index rebuild ("indexbygg") and the recovery of a rebuild that was
// interrupted.
//
// The rebuild renames the three files of the fileblock it rebuilds to
// "filetmp" (.dat, .ix, .dia, the data file first) in the data directory,
// builds the fileblock anew from the records in use, in their order (new
// record numbers without gaps), and deletes the temporary files at the end,
// the data file first. While "filetmp.dat" exists the temporary files hold
// the only full copy of the data, so the rebuild keeps a record of its
// progress beside them:
//
//   FILE            CONTENTS
//   filetmp.dat     the data file of the fileblock being rebuilt, as it was
//   filetmp.ix      its index file, as it was
//   filetmp.dia     its journal file, as it was (absent when it had none)
//   filetmp.<name>  empty; its name names the fileblock in the temporary
//                   files ("filetmp.Kund01"); made before the first rename (a
//                   name only, it reaches the disk with the directory)
//   filetmp.lnk     one line per invoice whose customer link the rebuild of a
//                   customer file changes: "<fileblock> <record> <old
//                   kundrec>", appended and flushed before the links of each
//                   invoice file are changed
//
// The link file is plain text: each line is the invoice file's fileblock
// name ("Fakt0101"), one space, the record number in decimal, one space, the
// customer record number the invoice named before the rebuild, in decimal,
// and a line feed (0x0A). A last line without its line feed was cut short by
// an interruption before its change was made and is ignored.
//
// An interrupted rebuild is restored by `RestoreInterruptedRebuild` (run by
// the next rebuild, the backup, kvx and the program's start): without
// "filetmp.dat" the rebuild was complete (or had not begun) and its leftovers
// are deleted; with it every link in filetmp.lnk gets its old value back, the
// half-built fileblock is deleted and the temporary files take their own
// names again, the data file last. Nothing is lost and every invoice names
// the customer it named before.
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
//
// Numbers that stand twice. The indexes allow a key twice, so two invoices
// with one number (or two customers with one name) are both indexed; the
// rebuild names each such pair in its closing report (the rebuild itself
// completes), and kvx check names them too (DuplicateNumbers).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/maintenance_ui.h"
#include "core/data/records.h"

namespace kv::data {

// Gathers the records of one customer or invoice file (fileblock `file`,
// "Fakt0101") in record order and names every record whose invoice number
// or customer name (its key, in capitals) an earlier record has already:
// "Fakt0101: fakturanummer "0001" finns två gånger: post 3 och post 7."
class DuplicateNumbers {
 public:
  explicit DuplicateNumbers(std::string file) : file_(std::move(file)) {}
  void Add(int32_t rec, const KundRec& k);
  void Add(int32_t rec, const FakturaRec& f);
  // The texts (Windows-1252), one per record that repeats a number.
  const std::vector<std::string>& found() const { return found_; }

 private:
  void Note(const char* what, const std::string& value, int32_t rec);

  std::string file_;
  std::map<std::pair<std::string, std::string>, int32_t> first_;
  std::vector<std::string> found_;
};

// "indexbygg": rebuilds the current company's customer file and the
// selected year's invoice file (see above), and reports the files rebuilt
// when every rebuild went well ("Indexbygget klart: Kund01, Fakt0101."),
// followed by a line for each number found twice (DuplicateNumbers).
// Closes the current company first and selects it again afterwards.
void RebuildIndexes(DataSession& s, MaintenanceUi& ui);

// Restores the temporary files of an interrupted rebuild, if any, in the data
// directory (see above), with a message on the message line. Runs with the
// engine started and the company's files closed. True when something was
// restored or cleaned up.
[[nodiscard]] bool RestoreInterruptedRebuild(DataSession& s);

// True while files of an interrupted rebuild are left in the data directory
// ("filetmp.*": RestoreInterruptedRebuild has not run, or could not restore
// them). Every route to a company's files other than the program itself
// refuses to open them then, since the customer or invoice file under its
// own name may be half built.
bool InterruptedRebuildRemains(const DataSession& s);

}  // namespace kv::data
