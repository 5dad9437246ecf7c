// kvx export peppol: a year's invoices, or the numbered ones, as e-invoices
// (Peppol BIS Billing 3.0, core/invoicing/peppol_invoice.h), one file per
// invoice in a folder that exists:
//
//   kvx export peppol DIR --company N --year Y [--number NR]... --out FOLDER
//
// The files are "Faktura <number> <customer>.xml" (paid invoices too: their
// amount as prepaid, 0 to pay) and "Kreditfaktura <number> <customer>.xml",
// named as the PDF files are, each written whole or not at all; their paths
// go to standard output. An invoice that the validation would refuse is
// named on standard error with what to enter where, and is not written; the
// others are. Exit status: 0 every invoice written, 1 some refused, 2 an
// error (bad arguments, an unknown number, files that cannot be opened, read
// or written).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

// The command, with the arguments that follow "export" ("peppol" first).
int RunExportPeppol(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same with parsed arguments (UTF-8).
int ExportPeppol(const std::string& dir, int company, int year,
                 const std::vector<std::string>& numbers, const std::string& folder,
                 std::ostream& out, std::ostream& err);

}  // namespace kv::kvx
