// The payment commands of kvx: a bank's payment file (BgMax or camt.054,
// recognised by its content) read into a company's payments register,
// settling the invoices it pays (core/payments/payment_matching.h), and the
// register written out as CSV. The company is opened as company_opening.h
// says.
//
//   kvx import payments FILE DIR --company N [--dry-run]
//   kvx export payments DIR --company N [--out FILE]
//
// The import prints one line per payment (the invoice it paid, a part
// payment with what remains, an excess, or unmatched and why) and a summary.
// The file is applied as one operation: the invoices marked paid with their
// customers' sums and the register's entries. --dry-run prints the same and
// changes nothing. Exit status: 0 every payment matched to an invoice (in
// full or in part), 1 some left unmatched (the matched ones are applied), 2
// the file was refused, was read before, or could not be read or applied
// (nothing changed).
//
// The export: CSV (UTF-8) with the columns
//   datum,belopp,valuta,referens,betalare,fil,serienummer,faktura,ar,status,orsak
// one row per settlement (a payment split over several invoices has one per
// invoice), in the order they were read; belopp in kronor with a point
// ("1250.00"), status "betald", "delbetalning", "overbetalning" or "ej
// matchad", orsak why it was not matched (or the excess).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

// "import payments ...", with the arguments after "import".
int RunImportPayments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The register of company `company` in `dir` (UTF-8) as the export's CSV,
// for "export payments" (export_commands.h writes it out).
int ExportPayments(const std::string& dir, int company, std::string* csv, std::ostream& err);

}  // namespace kv::kvx
