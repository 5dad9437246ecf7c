// The import command of kvx: customers from a CSV file added to a company
// (opened as company_opening.h says), each as the customer register adds
// one, with every row checked before the first write.
//
//   kvx import customers FILE DIR --company N [--partial]
//
// The import reads a file of the customer columns of the export
// (export_commands.h), in any order and in any letter case, with `Company`
// required; columns left out stay as a new customer has them (KundNr: the
// proposed number). `post` and the booking columns kredit, debet, nfakturorb
// and nfakturoro are not read: a customer's sums are those of the invoices
// booked to it, and a new customer has none. FILE "-" reads standard input.
// Each row is added as the customer register adds a customer, or refused
// whole: a name that the customer dialog refuses (the name of a stored
// customer in any capitals, å, ä and ö too, or that of a row before it), a malformed row (a
// quote never closed refuses the rest of the file with it), a control
// character in any field, a text longer than its field, a character that
// Windows-1252 lacks or that would read back as old OEM text, or a refusal
// of the engine (the file is full, a write failed: the record added is taken
// away again, core/data/record_add.h). Every row is checked before the first
// write, the customer limit included, and when any is refused none is added
// (all or nothing) unless --partial is given, which adds the rows accepted.
// Without --partial the rows are added in one logged operation
// (core/data/operation_log.h): a failed write takes back every row added,
// and a kill leaves nothing once the next command or the program opens the
// company, so that running the import again adds each row once. The report on standard
// output names every row added or refused by its lines in the file, and
// counts the input lines refused. Exit status as company_opening.h says.
//
//   kvx import invoices FILE DIR --company N --year Y [--partial]
//
// reads invoices in the columns of `kvx export invoices`, in any order and
// letter case, and adds each as the invoice dialog adds one: through the
// dialog's editor (core/invoicing/invoice_editing.h: its number check, date
// and amount checks and arithmetic) and the register operation of its OK
// (data::FaktAdd: the booking and the invoice counter). The customer is named
// by `Company` (its name, in any capitals) or `KundNr`, else by `kundrec`.
// An empty or absent `fnr` takes the next number of the company's mask and
// counter; an absent `tDatum` is today. Line columns (txtK, nnK, apriceK,
// totpriceK, K = 1..13) that are absent or empty are no line; amounts take a
// decimal comma or point; `betald` is 0 or 1. `post`, `kundrec`, `ocr`,
// `fDatum`, the line totals and the sums (cents, momsk, totalx, totals) may
// be left out: the dialog computes them, and one given that differs refuses
// its row ("kolumnen totals: angivet 100.00, beräknat 125.00"). Without
// --partial every row is one logged operation, taken back whole when any row
// is refused or a write fails; with it each row stands on its own.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kvx/company_opening.h"

namespace kv::kvx {

// The command, with the arguments that follow "import" (UTF-8, as the shell
// hands them over). The report goes to `out`, failures to `err`, both UTF-8.
int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same with the file's text and parsed arguments; `dir` is UTF-8.
int ImportInvoices(std::string_view csv_text, const std::string& dir, int company, int year,
                   std::ostream& report, std::ostream& err, bool partial = false);
int ImportCustomers(std::string_view csv_text, const std::string& dir, int company,
                    std::ostream& report, std::ostream& err, bool partial = false);

}  // namespace kv::kvx
