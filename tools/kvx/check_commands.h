// The check command of kvx, for support: the structure of fileblocks and the
// agreement of their indexes with their records, and with --repair the
// program's own mending of them.
//
//   kvx check [--repair] PATH...
//
// checks each fileblock named (a name as the engine opens it, "D" or "D;I",
// or a directory: then every fileblock in it, found by its data file): its
// structure, and that its indexes and records agree (every entry points to a
// record in use; in the program's own files, whose keys are known from the
// records (record_keys.h), every record in use has exactly its own key in
// each index). Without --repair the files are opened for reading only and a
// journal that holds images is reported as needing repair; with --repair they
// are opened the normal way, so that such a journal is replayed first. One
// line per problem and a summary line on standard output; exit status 0 when
// everything is sound, 1 when problems were found, 2 when a file could not
// be opened. Files of an interrupted index rebuild or restore in a folder
// are reported as a problem; with --repair they are first restored (the
// restore finished) as the program's start does, and a folder where that
// cannot be done is left untouched (exit 2). With --repair a customer or
// invoice file whose indexes disagree with its records is mended by the
// program's own index rebuild of its company (after the journal replay), and
// checked again; one whose index is damaged, cut short, empty or missing
// beside a sound data file gets an empty index (the old one kept as
// "<name>.IxOld" until the rebuild is done) and is mended the same way. A
// file another program holds is never touched. Two invoices with one number,
// or two customers with one name (in any capitals), are named as problems.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

// The command, with the arguments that follow "check" (UTF-8, as the shell
// hands them over). Returns the exit status.
int RunCheck(const std::vector<std::string>& args);

// Files of an interrupted index rebuild in the data directory `dir` (UTF-8):
// without `restore` only looked for; with it restored by the program's own
// code, as its start restores them, an interrupted restore finished with
// them (what was done is said on `err`).
enum class RebuildLeftovers { kNone, kRestored, kLeft };
RebuildLeftovers RestoreInterruptedRebuildIn(const std::string& dir, bool restore,
                                             std::ostream& err);

// The program's own index rebuild ("indexbygg") of company `company` in the
// data directory `dir` (UTF-8): its customer file and, with `year` 1..10,
// that year's invoice file (else the company's selected year's). The
// company's selected year is kept. What the rebuild said goes to `out`; false
// when it could not be done.
bool RebuildCompanyIndexes(const std::string& dir, int company, int year, std::ostream& out);

}  // namespace kv::kvx
