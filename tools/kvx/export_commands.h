// The export commands of kvx, for scripting and support: a company's
// customers, a year's invoices or its overdue invoices as CSV, and a year's
// invoices as a SIE file for the bookkeeping. They read the company's files
// (company_opening.h) through the same register operations as the program:
//
//   kvx export customers DIR --company N [--out FILE]
//   kvx export invoices DIR --company N --year Y [--out FILE]
//   kvx export overdue DIR --company N --year Y [--out FILE]
//   kvx export sie DIR --company N --year Y OUTFILE
//
// An export writes CSV (see csv.h) in UTF-8 to standard output or to FILE: a
// header row of the column names below, then one row per record in use, in
// the order of key 1 (customer name, invoice number). The texts are the
// record's Windows-1252 texts (old OEM text converted, as the program reads
// it) in UTF-8; amounts have two decimals and a point; Booleans are 0 or 1.
// `post` is the record number, which an invoice's `kundrec` refers to.
//
//   customers: post, KundNr, Company, adress1..adress5, egetPg, egetBG,
//              momsreg, kredit, debet, nfakturorb, nfakturoro, referens,
//              epost, telefon, orgnr, peppol (the contact fields of the
//              company's own store, core/data/own_store.h; empty when none)
//   invoices:  post, fnr, tDatum, fDatum, then for each item line k = 1..13
//              txtk, nnk, apricek, totpricek, then frakt, faktavg, cents,
//              insurance, momsk, totalx, totals, kundrec, betald, ocr
//   overdue:   post, fnr, KundNr, Company, tDatum, fDatum, days, totals,
//              interest, reminders
//
// The overdue export lists what "rapporter" -> "förfallna fakturor" prints
// (core/invoicing/overdue.h), on today's date: the overdue invoices by due
// date (fDatum the due date the invoice printout computes, days overdue,
// the amount to pay, the interest to today, the reminders printed), then the
// unpaid invoices whose dates are damaged, with fDatum "ogiltigt datum" and
// days and interest empty. It writes no total row.
//
// (Line slot 0 of an invoice is never filled by the program and is left out.)
// `ocr` is the invoice's OCR reference as the company's payment options in
// KundVX64.ini make it (core/data/payment_options.h), paid or not; empty
// when the company prints none or the number gives none. A damaged
// KundVX64.ini is reported on standard error and read as its defaults.
//
// The SIE export writes the company's invoices of year Y as a SIE file of
// type 4 (core/invoicing/sie_export.h) to OUTFILE, whole or not at all (a
// temporary file renamed over it), and a summary to standard output. Its exit
// status is 0 when the file was written and 1 when it was refused, after a
// message on standard error; nothing is written then. The other exports end
// as company_opening.h says.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "kvx/company_opening.h"

namespace kv::kvx {

// The SIE export's refusal, whatever the cause.
constexpr int kExitSieRefused = 1;

// The column names of the exports (and of the import).
std::vector<std::string> CustomerColumns();
std::vector<std::string> InvoiceColumns();
std::vector<std::string> OverdueColumns();

// The command, with the arguments that follow "export" (UTF-8, as the shell
// hands them over). CSV and the SIE summary go to `out`, failures to `err`,
// both in UTF-8.
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same with parsed arguments; `dir` is UTF-8. The exports leave the CSV
// in `csv` only when they succeed.
int ExportCustomers(const std::string& dir, int company, std::string* csv, std::ostream& err);
int ExportInvoices(const std::string& dir, int company, int year, std::string* csv,
                   std::ostream& err);
int ExportOverdue(const std::string& dir, int company, int year, std::string* csv,
                  std::ostream& err);
// `outfile` is UTF-8; the summary goes to `out`.
int ExportSie(const std::string& dir, int company, int year, const std::string& outfile,
              std::ostream& out, std::ostream& err);

}  // namespace kv::kvx
