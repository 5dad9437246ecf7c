// The file maintenance commands of kvx: the program's backup of a company
// and the restore of a company from such a backup.
//
//   kvx backup DATAMAPP --company N --out MAPP
//   kvx restore BACKUPMAPP DATAMAPP --company N
//
// The backup is the program's own ("säkerhetskopiera", core/data/backup.h):
// the same files into MAPP, which the company then keeps as its backup
// folder (BackupPath1) as it does after the program's backup; it is refused
// while the program holds the company's files, as every data command is. The
// restore is the program's "återställ..." (core/data/restore.h): the backup
// checked first, the replaced files kept in an "ersatta <datum tid>" folder
// of the data directory, refused while the program or another command has
// the company open. Both first finish an interrupted restore and restore an
// interrupted index rebuild, as the program's start does. The result in one
// line: on standard output when it went well (exit 0), else on standard
// error (exit 2: bad arguments, files held, a damaged backup, a failure).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

// The commands, with the arguments that follow "backup" and "restore".
int RunBackup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kv::kvx
