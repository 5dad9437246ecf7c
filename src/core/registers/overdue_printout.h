// The printouts of overdue invoices (invoicing/overdue.h) on the print
// engine: the list "förfallna fakturor" and the payment reminder
// ("Betalningspåminnelse") of one invoice. Texts are Windows-1252.
//
// The list is one report, like the customer list: a title with the company
// and today's date, a column header in the small font (repeated at the top
// of every page), one line per overdue invoice by due date (invoice number,
// customer, invoice date, due date, days overdue, amount to pay, interest to
// today, and "påminnelse n" once reminders were printed), a total line, and
// below it the invoices whose dates are damaged, marked "ogiltigt datum" and
// left out of the total.
//
// A reminder is a job of its own on the invoice form's layout: the company's
// block at column 3 and the customer's at column 38 as on the invoice, a
// polite text asking for payment within kReminderDays days, the invoice's
// number, dates and amount, the days overdue, the interest, the reminder fee
// when the company sets one, the total to pay, and the payment block: the
// giro and Swish numbers, the invoice's OCR reference and the QR code the
// company chose (payment_qr.h), carrying the reminder's total and its own
// date to pay by. Printing one changes no invoice; the count of reminders
// printed for the invoice goes up by one in KundVX64.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/payment_options.h"
#include "core/data/records.h"
#include "core/invoicing/overdue.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

namespace kv::registers {

inline constexpr const char* kOverdueListTitle = "f\xF6rfallna fakturor";
inline constexpr const char* kReminderTitle = "Betalningsp\xE5minnelse";
// The message line when "påminnelser..." finds no overdue invoice.
inline constexpr const char* kNoOverdueText = "Inga f\xF6rfallna fakturor att p\xE5minna om";
// The message line when the reminder counts could not be written.
inline constexpr const char* kReminderCountNotSavedText =
    "KundVX64.ini kunde inte skrivas: p\xE5minnelserna r\xE4knades inte";

// The list's text for the reminders printed ("" for none): "påminnelse 2".
std::string ReminderCountText(int reminders);

// The list `list` of company `company` as one job on `e` with the printer
// `profile`. False when no job could be opened.
bool PrintOverdueList(printing::PrintEngine& e, const framework::SkrivarProfil& profile,
                      const std::string& company, const invoicing::OverdueList& list, void* owner);

// The amounts of a reminder, öre.
struct ReminderAmounts {
  int64_t amount = 0;    // the invoice's amount to pay
  int64_t interest = 0;  // interest to today
  int64_t fee = 0;       // reminder fee
  int64_t total() const { return amount + interest + fee; }
};

// One reminder into the open job: `entry` is the invoice's overdue entry,
// `number` which reminder this is (1 for the first), `pay_by` the date the
// reminder asks payment by.
void PrintReminderForm(printing::PrintEngine& e, const data::InfoRec& info,
                       const data::FakturaRec& faktura, const data::KundRec& kund,
                       const invoicing::OverdueInvoice& entry, const ReminderAmounts& amounts,
                       int number, const std::string& pay_by, const data::PaymentOptions& payment);

// The session's company's overdue list (its KundVX64.ini read for the
// reminder counts). Returns the number of overdue invoices printed.
int32_t PrintOverdueList(data::DataSession& s, printing::PrintEngine& e,
                         const framework::SkrivarProfil& profile, void* owner);

// A reminder, each a job of its own, for every picked invoice (record
// numbers of the open invoice file) that is still overdue; others are passed
// over. Stops after a job the user cancelled. Counts every reminder printed
// in KundVX64.ini. Returns the number printed.
int32_t PrintReminders(data::DataSession& s, printing::PrintEngine& e,
                       const framework::SkrivarProfil& profile, const std::vector<int32_t>& picked,
                       void* owner);

// The same on the program's print engine with the printer of the current
// print setting; nothing is printed while the settings are not started.
int32_t PrintOverdueList(data::DataSession& s, void* owner);
int32_t PrintReminders(data::DataSession& s, const std::vector<int32_t>& picked, void* owner);

}  // namespace kv::registers
