// The backup copy ("säkerhetskopiera") of the current company's files into a
// directory the user chooses, and the name of the folder it proposes for a
// company. The files are copied as they are, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/company_files.h"
#include "core/data/maintenance_ui.h"

namespace kv::data {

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
// the progress window has closed, so none opens behind it. A target on the
// same disk as the data directory is warned of in a box before that, which names
// a removable disk when one is mounted; with one mounted, a company without
// a folder of its own (or whose `backup_root` is on the data's disk) is
// offered that disk. The current company is closed for the copying and
// selected again afterwards. True when everything was copied.
bool BackupFiles(DataSession& s, MaintenanceUi& ui, const std::string& backup_root = {});

// The folder name the backup proposes for a company named `name`
// (Windows-1252): the name made safe as platform::SafeFileName makes it;
// "företag<cc>" when nothing is left.
std::string BackupFolderName(std::string_view name, int32_t company);

}  // namespace kv::data
