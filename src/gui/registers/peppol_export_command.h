// "e-faktura (Peppol)...": the chosen invoices of the open company and year
// written as e-invoices (core/invoicing/peppol_export.h) into the program's
// text folder, from the invoice register's context menu and from
// "rapporter". Every invoice is made into its document first; when some are
// refused, their messages are listed before anything is written, with the
// question whether to write the others (none refused: no question). The
// outcome goes to the message line: how many files, and where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/company_files.h"

class QWidget;

namespace kv::registers {

// The question's caption, and the message line after a write (Windows-1252).
inline constexpr const char* kPeppolCaption = "e-faktura (Peppol)";
// The command on the invoices at `recs` (record numbers of the open invoice
// file); `folder` (Windows-1252) is the text folder when empty. Returns the
// number of files written.
int RunPeppolExport(QWidget* owner, data::DataSession& files, const std::vector<int32_t>& recs,
                    const std::string& folder = {});

}  // namespace kv::registers
