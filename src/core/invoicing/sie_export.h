// The books for the accountant: the invoices of one company and year written
// as a SIE file of type 4 (verifications, the "4I" use of the type: a
// sub-system hands its vouchers to the bookkeeping), which every Swedish
// bookkeeping program imports. Nothing in the data files changes.
//
// One verification per invoice, in invoice-number order (the order of key 1
// of the invoice file), dated with the invoice date, its text the invoice
// number and the customer's name. Its transactions, in öre computed from the
// stored six-byte reals, debit positive and credit negative:
//
//   receivables      + totals    (always)
//   sales            - totalx    (always; the account of the company's rate)
//   freight          - frakt     (when not zero)
//   invoice fee      - faktavg   (when not zero)
//   insurance        - insurance (when not zero)
//   output VAT       - momsk     (when not zero; the account of the rate)
//   öre rounding     + cents     (when not zero)
//
// A credit invoice has negative amounts, so every sign turns. Every
// verification balances to the öre: when a stored invoice's parts do not add
// up (totals is not totalx + frakt + faktavg + insurance + momsk - cents in
// whole öre, as happens when the dialog showed a three-decimal rounding with
// two), the rounding account takes what balances the verification instead of
// the stored rounding, and the summary names the invoice. The VAT rate of every
// verification is the company's (`momsp`); a rate that is none of 25, 12, 6
// and 0 % is refused, and so is VAT on an invoice of a company whose rate is
// 0 % (there is no account for it). The paid flag has no date, so paying
// an invoice with the paid box makes no verification; the summary counts
// paid and unpaid invoices.
//
// Payments. Each payment from the bank's files that settled an invoice of
// the year (in full, in part or with an excess; the payments register,
// core/payments/payment_register.h, which the caller reads) is a
// verification of its own after the invoices', in the register's order,
// dated with its payment date, its text "Inbetalning" and the invoice's
// number and the payer's name:
//
//   bank             + amount
//   receivables      - amount
//
// A payment whose date is no date is refused like an invoice's.
//
// The financial year. It begins in the month `sie.forstamanad` of the
// company's section of KundVX64.ini (1..12, default 1: the calendar year; a
// year that begins in May runs from 1 May to 30 April). #RAR 0 is the one
// financial year in which most of the invoices' dates lie (the earlier one
// when two hold as many), never a span of years: an invoice file whose
// invoices straddle a year end declares the year of most of them, and the
// summary names the invoices dated outside it (they are exported as they
// are, for the accountant to move).
//
// Accounts (BAS chart) per company in the company's section of KundVX64.ini
// (data::ProgramIni; read, never written here). Keys and defaults; a value
// that is not a whole number 1000..9999 counts as missing, and the summary
// names its key. One account given for two purposes (receivables and sales,
// say) is refused, naming both:
//
//   sie.kundfordringar=1510     accounts receivable
//   sie.forsaljning25=3001      sales at 25 % VAT
//   sie.forsaljning12=3002      sales at 12 % VAT
//   sie.forsaljning6=3003       sales at 6 % VAT
//   sie.forsaljning0=3004       sales without VAT
//   sie.utgaendemoms25=2611     output VAT 25 %
//   sie.utgaendemoms12=2621     output VAT 12 %
//   sie.utgaendemoms6=2631      output VAT 6 %
//   sie.frakt=3520              freight
//   sie.fakturaavgift=3540      invoice fees
//   sie.forsakring=3590         insurance (other invoiced costs)
//   sie.oresavrundning=3740     öre rounding
//   sie.bank=1930               the bank account payments are paid into
//
// The file. Lines of fields separated by one space, each line ended by CR LF
// (13 10). Text in code page 437, which "#FORMAT PC8" declares
// (platform::AnsiToCp437: å ä ö Å Ä Ö are the bytes 0x86 0x84 0x94 0x8F 0x8E
// 0x99). A text field is always written in quotation marks (34); a quotation
// mark inside it is written \" (92 34); the format has no escape for the
// backslash itself, so a backslash in a text is written as '/' (a backslash
// before the closing mark would end the field wrongly in some readers);
// control characters (0..31 and 127), which the format forbids in texts,
// become spaces. Dates are yyyymmdd, amounts have a full stop and two
// decimals with a leading '-' when negative, account numbers are plain. An
// example (company 1 with an organisation number, two invoices):
//
//   #FLAGGA 0
//   #PROGRAM "KundVX64" ".2024"
//   #FORMAT PC8
//   #GEN 20250110
//   #SIETYP 4
//   #FNAMN "Firma AB"
//   #ORGNR 556036-0793                  from momsreg ("SE556036079301" or
//                                       "556036-0793"); left out otherwise
//   #ADRESS "" "Storgatan 1" "123 45 Ödeshög" ""
//                                       contact (none), address lines 1 and 2
//                                       of the company, telephone (none)
//   #RAR 0 20240101 20241231            the financial year that holds the
//                                       invoices' dates (see below)
//   #KPTYP EUBAS97                      the BAS chart, as the format names it
//   #VALUTA SEK
//   #KONTO 1510 "Kundfordringar"        each account used, by number
//   #KONTO 2611 "Utgående moms på försäljning inom Sverige, 25 %"
//   #KONTO 3001 "Försäljning inom Sverige, 25 % moms"
//   #KONTO 3520 "Fakturerade frakter"
//   #KONTO 3740 "Öres- och kronutjämning"
//   #VER "" "" 20240105 "FKT93-0001 Berg AB"
//   {
//   #TRANS 1510 {} 1350.00
//   #TRANS 3001 {} -1000.00
//   #TRANS 3520 {} -80.00
//   #TRANS 2611 {} -270.00
//   }
//   #VER "" "" 20240212 "FKT93-0002 Ågren"
//   {
//   #TRANS 1510 {} -312.00
//   #TRANS 3001 {} 249.90
//   #TRANS 2611 {} 62.48
//   #TRANS 3740 {} -0.38
//   }
//
// Series and number of each #VER are left empty: the bookkeeping program
// that imports the file numbers the verifications in its own series.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"

namespace kv::invoicing {

// The accounts of one company.
struct SieAccounts {
  int32_t receivables = 1510;
  int32_t sales25 = 3001;
  int32_t sales12 = 3002;
  int32_t sales6 = 3003;
  int32_t sales0 = 3004;
  int32_t vat25 = 2611;
  int32_t vat12 = 2621;
  int32_t vat6 = 2631;
  int32_t freight = 3520;
  int32_t fee = 3540;
  int32_t insurance = 3590;
  int32_t rounding = 3740;
  int32_t bank = 1930;
};

// The accounts of `company` from the program's settings file; `bad_keys`
// (when given) receives the keys whose values could not be read.
SieAccounts LoadSieAccounts(const data::ProgramIni& ini, int company,
                            std::vector<std::string>* bad_keys = nullptr);

// Why the accounts cannot be used: one account for two purposes ("Kontot
// 1510 anges både som kundfordringar och försäljning 25 %", Windows-1252);
// "" when each has its own.
std::string DoubleAccountText(const SieAccounts& accounts);

// The first month (1..12) of the company's financial year (KundVX64.ini
// `sie.forstamanad`; 1 when it is missing, and `bad_keys` receives the key
// of a value that cannot be read).
int SieFirstMonth(const data::ProgramIni& ini, int company,
                  std::vector<std::string>* bad_keys = nullptr);

// The financial year (named by the calendar year it begins in) that holds
// the date yyyy-mm-dd when the year begins in month `first_month`; 0 for a
// text that is no date.
int FinancialYearOf(std::string_view date, int first_month);

// The first and last day of financial year `year` (yyyymmdd).
std::string FinancialYearStart(int year, int first_month);
std::string FinancialYearEnd(int year, int first_month);

// The financial year of most of the invoices of the session's open invoice
// file (the earlier one on a tie), leaving out record `except` (the invoice
// being edited); 0 when none has a date. Reads the records, never the
// working invoice.
int InvoicesFinancialYear(data::DataSession& s, int first_month, int32_t except = 0);

// The company's VAT rate in whole percent (25, 12, 6 or 0), or -1 for any
// other rate.
int SieVatPercent(double momsp);

struct SieTransaction {
  int32_t account = 0;
  int64_t ore = 0;
  friend bool operator==(const SieTransaction&, const SieTransaction&) = default;
};

struct SieVerification {
  std::string date;  // yyyymmdd
  std::string text;  // Windows-1252
  std::vector<SieTransaction> transactions;
  // What the rounding account took beyond the stored rounding, so that the
  // verification balances; 0 for an invoice whose parts add up.
  int64_t uneven_ore = 0;
};

// The verification of one invoice at the rate `vat_percent` (25, 12, 6 or 0).
// `customer` is the customer's name (Windows-1252), empty for none.
SieVerification VerificationOf(const data::FakturaRec& invoice, std::string_view customer,
                               int vat_percent, const SieAccounts& accounts);

// A payment that settled an invoice of the year, as the export books it.
struct SiePayment {
  std::string date;   // the payment date, yyyy-mm-dd
  int64_t ore = 0;    // the amount settled
  std::string fnr;    // the invoice's number (Windows-1252)
  std::string payer;  // the payer's name (Windows-1252), empty for none
};

// The verification of one payment; empty date when its date is no date.
SieVerification VerificationOf(const SiePayment& payment, const SieAccounts& accounts);

// The pieces of the file's lines (without line ends): an amount
// ("-1234.50"), a quoted text field in code page 437 from Windows-1252, a
// transaction line ("#TRANS 1510 {} 1250.00").
std::string SieAmount(int64_t ore);
std::string SieText(std::string_view ansi);
std::string SieTransLine(const SieTransaction& t);

// What an export wrote.
struct SieSummary {
  int invoices = 0;
  int payments = 0;  // payment verifications
  int paid = 0;
  int unpaid = 0;
  // The financial year declared (#RAR 0): the calendar years it begins
  // and ends in, and its first month.
  int first_year = 0;
  int last_year = 0;
  int first_month = 1;
  // The numbers (Windows-1252) of the invoices dated outside it.
  std::vector<std::string> outside;
  int32_t rounding_account = 0;
  // The numbers (Windows-1252) of the invoices whose parts did not add up,
  // and the sum of what the rounding account took for them.
  std::vector<std::string> uneven;
  int64_t uneven_ore = 0;
  // Keys of KundVX64.ini that could not be read (defaults were used).
  std::vector<std::string> bad_keys;
};

// The exporting program, for #PROGRAM.
struct SieProgram {
  std::string name;
  std::string version;
};

// Called after each invoice with the count done and the count in the file.
using SieProgress = std::function<void(int done, int total)>;

// Makes the file of the invoices of the session's selected company and year
// (the invoice file must be open), and of `payments` to them, in `bytes`. Returns the empty text,
// or why the export is refused (Windows-1252): no invoices, a VAT rate without accounts, one
// account for two purposes, an invoice date that is no date, VAT at a 0 % rate, or an engine
// failure while the files were read (its message and number). `bytes` and
// `summary` are filled only on success.
std::string BuildSieFile(data::DataSession& s, const SieProgram& program,
                         const SieProgress& progress, std::string* bytes, SieSummary* summary,
                         const std::vector<SiePayment>& payments = {});

// Writes the file at `path` (Windows-1252) whole or not at all
// (platform::WriteFileReplacing). Returns the empty text or why it failed.
std::string WriteSieFile(const std::string& path, std::string_view bytes);

// The file name proposed for the export: "<company> <year>.se", the
// financial year declared ("2024-2025" for one that begins after January),
// without characters that file names cannot hold.
std::string SieFileName(std::string_view company, const SieSummary& summary);

// The summary in one line for the message line (at most 160 characters):
// "SIE-fil skriven: 12 verifikationer (8 betalda, 4 obetalda fakturor)",
// then the payment verifications among them ("3 inbetalningar"), then the invoices dated outside
// the financial year (counted, the first one named), the difference booked on the rounding account
// for uneven invoices (counted, the first one named), and the keys of KundVX64.ini that could not
// be read.
std::string SieSummaryText(const SieSummary& summary);

}  // namespace kv::invoicing
