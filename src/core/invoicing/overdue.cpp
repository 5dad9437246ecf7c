/*
 * Finds the unpaid invoices whose due date has passed and works out the remaining amount, days
 * late and interest for each. CollectOverdue walks the invoice register and lets OverdueEntry
 * judge each record, then adds customer and reminder count and sorts the result. Invoices whose
 * amount or dates cannot be relied on go to a separate list and stay out of the totals. Amounts
 * are whole öre throughout. Reminder fees and counts are kept per company in the program's ini
 * settings.
 */
#include "core/invoicing/overdue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/date_text.h"
#include "core/data/register_ops.h"
#include "core/invoicing/invoice_arithmetic.h"

namespace kv::invoicing {

namespace {

constexpr int kMaxCount = 9999;

// Öre of a fee text: kronor, optionally a point or comma and one or two
// decimals; nothing for anything else.
std::optional<int64_t> FeeOre(std::string_view text) {
  const size_t sep = text.find_first_of(".,");
  std::string_view whole = text.substr(0, sep);
  std::string_view part = sep == std::string_view::npos ? "" : text.substr(sep + 1);
  // At most six digits of kronor keep the sum small, and a separator without decimals is refused.
  // "1.000,50" fails too, because everything after the first separator counts as decimals.
  if (whole.size() > 6 || part.size() > 2 || (sep != std::string_view::npos && part.empty()))
    return std::nullopt;
  const std::optional<int> kr = common::DigitsNumber(whole);
  std::optional<int> ore = part.empty() ? 0 : common::DigitsNumber(part);
  if (!kr || !ore) return std::nullopt;
  // A single decimal means tens of öre: "60,5" gives 60 * 100 + 50 = 6050.
  if (part.size() == 1) *ore *= 10;
  return int64_t(*kr) * 100 + *ore;
}

}  // namespace

int64_t InterestOre(int64_t amount_ore, int rate_percent, int64_t days) {
  if (rate_percent <= 0 || days <= 0 || amount_ore == 0) return 0;
  // The product is formed in 128 bits, since amount times rate times days could overflow 64.
  // Simple interest on a 365-day year is rounded to the nearest öre, halves away from zero: 100000
  // öre at 10 percent for 30 days is 821.9, so 822.
  const __int128 num = __int128(amount_ore) * rate_percent * days;
  const __int128 den = 100 * 365;
  const __int128 half = den / 2;
  return int64_t(num >= 0 ? (num + half) / den : -((-num + half) / den));
}

std::string OreText(int64_t ore) {
  // Adding 1 before negating keeps the smallest int64_t from overflowing. For -5 this gives 4 + 1
  // = 5, printed as -0.05.
  const uint64_t a = ore < 0 ? uint64_t(-(ore + 1)) + 1 : uint64_t(ore);
  std::string cents = std::to_string(a % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (ore < 0 ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

std::optional<OverdueInvoice> OverdueEntry(const data::InfoRec& info,
                                           const data::FakturaRec& faktura, std::string_view today,
                                           int64_t paid_ore) {
  if (faktura.betald()) return std::nullopt;
  OverdueInvoice entry;
  entry.fnr = faktura.fnr();
  entry.tDatum = faktura.tDatum();
  int64_t amount = 0;
  try {
    amount = OreOf(faktura.totals());
  } catch (const data::FloatOverflowError&) {
    // A damaged entry is returned, not dropped, so that the caller can list the invoice; its
    // amount, due date and interest are not filled in.
    entry.damaged = true;  // no amount an invoice can hold
    return entry;
  }
  if (amount <= 0) return std::nullopt;
  // A negative paid sum is ignored so that it cannot raise the debt. Interest is later computed on
  // what remains, not on the original total.
  amount -= std::max<int64_t>(0, paid_ore);
  if (amount <= 0) return std::nullopt;
  entry.amount = amount;
  const std::optional<int32_t> now = common::DayNumber(today);
  const std::optional<int32_t> dated = common::DayNumber(entry.tDatum);
  const int terms = std::max<int>(0, info.betvillkor());
  std::string due;
  std::optional<int32_t> due_day;
  if (dated) {
    due = common::AddDays(entry.tDatum, terms).substr(0, 10);
    due_day = common::DayNumber(due);
  }
  // The printout's due date must be the invoice date plus the terms; a date
  // the printout would read otherwise is as damaged as one it cannot read.
  if (!now || !due_day || *due_day != *dated + terms) {
    entry.damaged = true;
    return entry;
  }
  // An invoice due today is not overdue yet. Due 2027-02-03 and read on 2027-02-05, it is 2 days
  // late.
  if (*due_day >= *now) return std::nullopt;
  entry.due = due;
  entry.days = *now - *due_day;
  entry.interest = InterestOre(amount, info.frnta(), entry.days);
  return entry;
}

OverdueList CollectOverdue(data::DataSession& s, const data::ProgramIni& ini,
                           const PartPayments& paid) {
  OverdueList list;
  if (!s.state().faktOpen) return list;
  const std::string today = common::NowText(common::kNowDate);
  const int company = s.state().curCompany;
  const int year = s.info().bokfval();
  int32_t rc = 0;
  bool exists = false, file_end = false;
  // Resets the walk before the first NextRtn. The walk reads through the session's working
  // records, so an invoice being edited there would be overwritten.
  data::FaktSelect(s, data::ClearRtn, "", rc, exists, file_end);
  data::FaktSelect(s, data::NextRtn, "", rc, exists, file_end);
  while (!file_end) {
    // FaktSelect has read the invoice's customer (or cleared it) too.
    if (exists) {
      const auto part = paid.find(s.faktura().fnr());
      if (auto entry =
              OverdueEntry(s.info(), s.faktura(), today, part == paid.end() ? 0 : part->second)) {
        entry->rec = rc;
        if (s.faktura().kundrec() > 0) {
          entry->kundnr = s.kund().KundNr();
          entry->customer = s.kund().Company();
        }
        entry->reminders = ReminderCount(ini, company, year, entry->fnr);
        if (entry->damaged) {
          list.damaged.push_back(std::move(*entry));
        } else {
          list.total_amount += entry->amount;
          list.total_interest += entry->interest;
          list.overdue.push_back(std::move(*entry));
        }
      }
    }
    data::FaktSelect(s, data::NextRtn, "", rc, exists, file_end);
  }
  // The due dates are year-first texts, so comparing them as strings gives date order; the invoice
  // number settles ties. The damaged list keeps the order of the walk.
  std::stable_sort(list.overdue.begin(), list.overdue.end(),
                   [](const OverdueInvoice& a, const OverdueInvoice& b) {
                     return a.due != b.due ? a.due < b.due : a.fnr < b.fnr;
                   });
  return list;
}

int64_t ReminderFeeOre(const data::ProgramIni& ini, int company) {
  const std::optional<std::string> text = ini.Get(company, kReminderFeeKey);
  if (!text) return 0;
  const std::optional<int64_t> fee = FeeOre(*text);
  // A fee text that cannot be read counts as no fee, and a readable one is capped at the maximum.
  return fee ? std::min(*fee, kMaxReminderFeeOre) : 0;
}

std::string ReminderCountKey(int year, std::string_view fnr) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string key = "reminders." + std::to_string(year) + ".";
  for (char c : fnr) {
    // The byte must be unsigned, or characters above 127 could give a negative index into kHex.
    // The percent sign is itself escaped, so different numbers cannot share a key: "A 1/2" becomes
    // "A%201%2F2".
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '_' || b == '.') {
      key += c;
    } else {
      key += '%';
      key += kHex[b >> 4];
      key += kHex[b & 15];
    }
  }
  return key;
}

int ReminderCount(const data::ProgramIni& ini, int company, int year, std::string_view fnr) {
  return int(ini.GetInt(company, ReminderCountKey(year, fnr), 0, 0, kMaxCount));
}

void SetReminderCount(data::ProgramIni& ini, int company, int year, std::string_view fnr,
                      int count) {
  // Counts outside the range are pulled to its ends before storing: -1 becomes 0 and 12000 becomes
  // 9999.
  ini.SetInt(company, ReminderCountKey(year, fnr), std::clamp(count, 0, kMaxCount));
}

}  // namespace kv::invoicing
