// The data commands of kvx, for scripting and support. They work on a
// company's files through the same register operations as the program:
//
//   kvx export customers DIR --company N [--out FILE]
//   kvx export invoices DIR --company N --year Y [--out FILE]
//   kvx export overdue DIR --company N --year Y [--out FILE]
//   kvx import customers FILE DIR --company N [--partial]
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
//              momsreg, kredit, debet, nfakturorb, nfakturoro, referens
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
// The import reads a file of the customer columns, in any order and in any
// letter case, with `Company` required; columns left out stay as a new
// customer has them (KundNr: the proposed number). `post` and the booking
// columns kredit, debet, nfakturorb and nfakturoro are not read: a customer's
// sums are those of the invoices booked to it, and a new customer has none.
// Each row is added as the customer register adds a customer, or refused
// whole: a name that the customer dialog refuses (an upper-cased name
// already stored as a key, or that of a row before it), a malformed row (a
// quote never closed refuses the rest of the file with it), a control
// character in any field, a text longer than its field, a
// character that Windows-1252 lacks or that would read back as old OEM text,
// or a refusal of the engine (the file is full, a write failed: the record
// added is taken away again). Every row is checked before the first write,
// and when any is refused none is added (all or nothing) unless --partial is
// given, which adds the rows accepted. The report on standard output names
// every row added or refused by its lines in the file, and counts the input
// lines refused.
//
// The SIE export writes the company's invoices of year Y as a SIE file of
// type 4 (core/invoicing/sie_export.h) to OUTFILE, whole or not at all (a
// temporary file renamed over it), and a summary to standard output. Its exit
// status is 0 when the file was written and 1 when it was refused, after a
// message on standard error; nothing is written then.
//
// Every command first restores an interrupted index rebuild of the data
// directory as the program's start does, and refuses (exit 2, nothing
// written) when that cannot be done. It opens the company's files
// exclusively, as the program does, and refuses when the program (or another
// command) holds them. The company
// information is only read. Exit status: 0 done, 1 rows refused, 2 failure:
// bad arguments, or files that are held, or cannot be opened, read or closed
// (nothing is exported then; an import has reported the rows it added).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/user_interaction.h"
#include "core/data/company_files.h"

namespace kv::kvx {

constexpr int kExitOk = 0;
constexpr int kExitRowsRefused = 1;
constexpr int kExitFailed = 2;
// The SIE export's refusal, whatever the cause.
constexpr int kExitSieRefused = 1;

// The engine's last failure in Swedish: its message text, its number and the
// system's error code, and the cause where the code names one (the file in
// use by another program, no permission, the disk full).
std::string EngineFailureText();

// The column names of the exports (and of the import).
std::vector<std::string> CustomerColumns();
std::vector<std::string> InvoiceColumns();
std::vector<std::string> OverdueColumns();

// The commands, with the arguments that follow "export" or "import" (UTF-8,
// as the shell hands them over). CSV and reports go to `out`, failures to
// `err`, both in UTF-8.
int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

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
int ImportCustomers(std::string_view csv_text, const std::string& dir, int company,
                    std::ostream& report, std::ostream& err, bool partial = false);

// Files of an interrupted index rebuild in the data directory `dir` (UTF-8):
// without `restore` only looked for; with it restored by the program's own
// code, as its start restores them (what was done is said on `err`).
enum class RebuildLeftovers { kNone, kRestored, kLeft };
RebuildLeftovers RestoreInterruptedRebuildIn(const std::string& dir, bool restore,
                                             std::ostream& err);

// The program's own index rebuild ("indexbygg") of company `company` in the
// data directory `dir` (UTF-8): its customer file and, with `year` 1..10,
// that year's invoice file (else the company's selected year's). The
// company's selected year is kept. What the rebuild said goes to `out`; false
// when it could not be done.
bool RebuildCompanyIndexes(const std::string& dir, int company, int year, std::ostream& out);

// The files of one company, opened for one command as the program opens them
// (exclusively). The company information is read, never written: the files
// are closed by the engine's end, not by the program's CloseCompany, which
// would write the working InfoRec back.
class CompanyFiles {
 public:
  CompanyFiles() : session_(settings_) {}
  ~CompanyFiles();
  CompanyFiles(const CompanyFiles&) = delete;
  CompanyFiles& operator=(const CompanyFiles&) = delete;

  // Opens company `company` of the data directory `dir` (UTF-8) with its
  // customer file; false after a message.
  bool Open(const std::string& dir, int company, std::ostream& err);
  // Opens the company's invoice file of `year`; false after a message.
  bool OpenYear(int year, std::ostream& err);
  // Closes everything; false (after a message, when `err` is given) when the
  // engine could not close the files.
  bool Close(std::ostream* err);

  data::DataSession& s() { return session_; }

 private:
  bool Held(std::ostream& err, const std::string& name);
  bool DataFileExists(const std::string& name);

  data::PlainCompanySettings settings_;
  data::DataSession session_;
  bool started_ = false;
  std::string dir_;
  int company_ = 0;
  int cwd_ = -1;  // the working directory to go back to (see Open)
};

// A select operation of the register operations (data::KundSelect,
// data::FaktSelect).
using SelectFn = void (*)(data::DataSession&, data::FixtRtnTypes, std::string_view, int32_t&, bool&,
                          bool&);

// Walks a file in the order of key 1 with its select operation and hands
// every record in use (its record number; the record is in the working
// record) to `row`. False (after a message naming the file `name`) when the
// walk could not reach the end: a read failure or a damaged index is never
// taken for the end of the file.
bool WalkInKeyOrder(data::DataSession& s, SelectFn select, const std::string& name,
                    const std::function<void(int32_t)>& row, std::ostream& err);

// The user interaction of the commands: boxes are written to standard error
// and answered with the button that changes nothing (No to a question).
class StderrInteraction : public common::UserInteraction {
 public:
  int ShowMessageBox(const common::MessageBox& box) override;
  std::optional<std::string> EnterNumber(const common::NumberRequest&) override {
    return std::nullopt;
  }
  void Beep(int, int) override {}
};

}  // namespace kv::kvx
