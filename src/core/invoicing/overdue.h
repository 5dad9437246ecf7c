// Overdue invoices: which unpaid invoices of the open year are past their due
// date, how many days, and the late-payment interest accrued to today; and
// the reminder settings kept per company in KundVX64.ini (program_ini.h).
// Nothing here writes an invoice or customer record: reminders are printouts
// only, and no interest is ever booked.
//
// An invoice is overdue when it is unpaid, its amount to pay is above zero
// (a credit invoice never is) and its due date, the invoice date plus the
// company's payment terms as the invoice printout computes it
// (common::AddDays), lies before today. An unpaid invoice with an amount to
// pay whose invoice date is no date ("2026-13-45", "", "idag") cannot be
// placed: it is listed apart, marked damaged, and never counted as overdue.
//
// The amount is what remains to pay: the amount to pay less the part
// payments the company's payments register holds for the invoice (handed in
// as `PartPayments`); an invoice paid in full by them is not listed.
//
// Interest = amount x rate / 100 x days / 365, rounded to whole öre (halves
// up), in integers: the amount in öre, the company's rate (`frnta`) in whole
// percent, the days overdue. A year always has 365 days here, leap year or
// not, and a rate below zero counts as 0.
//
// The reminder settings in the company's section:
//   reminderfee=60          the reminder fee in kronor (two decimals at most,
//                           point or comma); at most kMaxReminderFeeOre, a
//                           larger value is read as that; missing or damaged 0
//   reminders.Y.FNR=2       reminders printed for invoice FNR of year Y
//                           (1..10); FNR with every byte but A-Z a-z 0-9 - _ .
//                           written %XX; a damaged count is read as 0, and
//                           counts stop at 9999
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/program_ini.h"
#include "core/data/records.h"

namespace kv::invoicing {

// The most the debt-collection rules allow for a written reminder: 60 kr.
inline constexpr int64_t kMaxReminderFeeOre = 6000;
inline constexpr const char* kReminderFeeKey = "reminderfee";
// Days the reminder gives the customer to pay.
inline constexpr int kReminderDays = 10;
// The text that stands for a damaged date in lists (Windows-1252).
inline constexpr const char* kInvalidDateText = "ogiltigt datum";

// The interest in öre on `amount_ore` at `rate_percent` for `days` days.
int64_t InterestOre(int64_t amount_ore, int rate_percent, int64_t days);
// "1234.50" for 123450 öre, "-0.05" for -5.
std::string OreText(int64_t ore);

struct OverdueInvoice {
  int32_t rec = 0;     // record number in the open invoice file
  std::string fnr;     // invoice number (Windows-1252)
  std::string tDatum;  // invoice date as stored
  std::string due;     // due date yyyy-mm-dd; "" when damaged
  std::string kundnr;  // the customer's number and name ("" for none)
  std::string customer;
  bool damaged = false;  // the invoice date is no date
  int32_t days = 0;      // days overdue (0 when damaged)
  int64_t amount = 0;    // amount to pay, öre
  int64_t interest = 0;  // interest to today, öre (0 when damaged)
  int reminders = 0;     // reminders printed so far
};

// What part payments have paid of the open year's invoices, in öre, by
// invoice number (core/payments/payment_register.h reads it).
using PartPayments = std::map<std::string, int64_t>;

// What the list shows for one invoice of company `info` on day `today`
// (yyyy-mm-dd), of which part payments have paid `paid_ore`: nothing when the
// invoice is paid, has nothing left to pay or is not yet due; a damaged entry
// when its invoice date is no date. `rec`, `kundnr`, `customer` and
// `reminders` are left for the caller.
std::optional<OverdueInvoice> OverdueEntry(const data::InfoRec& info,
                                           const data::FakturaRec& faktura, std::string_view today,
                                           int64_t paid_ore = 0);

struct OverdueList {
  std::vector<OverdueInvoice> overdue;  // by due date, then invoice number
  std::vector<OverdueInvoice> damaged;  // in the invoice file's key order
  int64_t total_amount = 0;             // sums of `overdue` only, öre
  int64_t total_interest = 0;
};

// Every overdue invoice of the session's open invoice file on today's date
// (common::NowText), with each one's customer and reminder count from `ini`
// and what remains after the part payments `paid`. The working invoice and
// customer records hold what the walk read last. An empty list when no year
// is open.
OverdueList CollectOverdue(data::DataSession& s, const data::ProgramIni& ini,
                           const PartPayments& paid = {});

// The reminder settings (see above).
int64_t ReminderFeeOre(const data::ProgramIni& ini, int company);
std::string ReminderCountKey(int year, std::string_view fnr);
int ReminderCount(const data::ProgramIni& ini, int company, int year, std::string_view fnr);
void SetReminderCount(data::ProgramIni& ini, int company, int year, std::string_view fnr,
                      int count);

}  // namespace kv::invoicing
