// The restore ("återställ...", kvx restore) of one company from a backup
// folder that the backup (backup.h) wrote, and the finishing of a restore
// that was interrupted.
//
// The backup folder holds plain copies of the data directory's files:
//
//   DidaZezo.Dat            the information file (every company's InfoRec)
//   Kund<cc>.Dat, .Ix       the company's customer file (required)
//   Fakt<yy><cc>.Dat, .Ix   its invoice files, one year per backup taken
//   KundVX64.ini            the program's own settings
//   giroP, giroB, Etikett   the giro and label registers (.Dat, .Ix)
//
// Before anything is changed every fileblock of the company's backup is
// checked (every fileblock sound, the indexes agreeing with the records:
// core/engine/integrity.h) and the company's record in the backup's
// information file must be in use; a damaged backup is refused naming the
// file and its fault; so is the data directory itself. The data directory's
// files that would be replaced must not be held by another program (the
// program or kvx with the company open).
//
// What is restored: the customer file and every invoice file the backup
// holds for the company, the giro and label registers, the company's section
// of KundVX64.ini (the other companies' sections stay), and the company's
// InfoRec: written into record <company> of the data directory's
// information file through the engine (its journal), or, in a data
// directory without an information file, the backup's file as it is. A
// company whose slot in an existing information file is free is refused (it
// is made anew first). Invoice files of years the backup does not hold are
// left as they are.
//
// The replaced files are kept in a folder beside them, "ersatta <yyyy-mm-dd
// hhmm>" in the data directory: each file moved there under its own name, the
// journals (.DIA) of the replaced fileblocks with them, and a copy of the
// information file as it was before the company's record was written.
//
// The steps, so that a kill at any point leaves the old files or the new
// ones:
//
//   1. every file is copied from the backup into the data directory under a
//      temporary name, "aterstall.<name>" (written, flushed, closed); the
//      InfoRec to be written into "aterstall.info" (its 1516 bytes as
//      stored);
//   2. the plan "aterstall.plan" is written whole (a temporary file renamed
//      over it); from here on the restore is finished, never undone;
//   3. the folder of the replaced files is made; the information file is
//      copied into it (to a temporary name, then renamed);
//   4. for each file of the plan, in its order, while "aterstall.<name>"
//      exists: the old file's journal (for a .Dat) and the old file are
//      moved into the folder, then "aterstall.<name>" is renamed to <name>;
//      then each file the plan takes away (the company's own store when the
//      backup has none: its entries belong to the replaced files) is moved
//      into the folder;
//   5. the InfoRec of "aterstall.info" is written into the information file,
//      and "aterstall.info" deleted;
//   6. the plan is deleted, then every other "aterstall.*" left.
//
// The plan is plain text, one entry per line, each line ended by LF (0x0A):
//
//   ersatta <folder name>   the folder of the replaced files (first line)
//   info <company>          step 5 is to be done for that company (absent
//                           when the information file is one of the files)
//   fil <name>              a file of step 4 ("Kund01.Dat"), in order
//   bort <name>             a file of step 4 moved into the folder and not
//                           replaced ("Egna01.Dat")
//
// `FinishInterruptedRestore` (run at the program's start and by every kvx
// command that opens a company, beside the index rebuild's recovery) finds
// the plan and does what is left of steps 3 to 6; without a plan it deletes
// the temporary files of step 1, so nothing has changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/company_files.h"

namespace kv::data {

// The plan and the prefix of the temporary files in the data directory.
inline constexpr const char* kRestorePlanName = "aterstall.plan";
inline constexpr const char* kRestorePrefix = "aterstall.";

// One file of a backup: its name, size and time of change ("yyyy-mm-dd
// hh:mm", local time).
struct BackupFile {
  std::string name;
  uint64_t size = 0;
  std::string changed;
};

// What a backup folder holds for a company, and whether it can be restored.
struct BackupContents {
  std::string fault;         // why it cannot be restored (Windows-1252); empty: it can
  std::string company_name;  // the company's name in the backup (Windows-1252)
  std::vector<BackupFile> files;
};

// Reads and checks the backup in `backup_dir` (Windows-1252) for `company`
// (see above). The engine must be started.
BackupContents ExamineBackup(const std::string& backup_dir, int32_t company);

// The companies whose customer file a backup folder holds, in order.
std::vector<int32_t> BackupCompanies(const std::string& backup_dir);

// The name of the folder of the replaced files for a restore made now.
std::string ReplacedFolderName();

struct RestoreOutcome {
  bool restored = false;
  std::string message;  // the result in one message (Windows-1252)
};

// Restores `company` of the session's data directory from `backup_dir`
// (see above); `replaced_folder` names the folder of the replaced files
// (ReplacedFolderName() when empty). The session's current company is
// closed first and selected again afterwards. The engine must be started.
RestoreOutcome RestoreBackup(DataSession& s, const std::string& backup_dir, int32_t company,
                             std::string replaced_folder = {});

// Finishes a restore that was interrupted, or removes its temporary files
// (see above), with a message on the message line when a restore was
// finished. Runs with the engine started and the company's files closed.
// True when something was done.
bool FinishInterruptedRestore(DataSession& s);

}  // namespace kv::data
