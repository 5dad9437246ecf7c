/*
 * Settles payments against invoices in two stages. MatchPayments only computes: from the invoices
 * of ReadInvoices and the entries of RegisterEntries it makes a plan with one row per settlement.
 * ApplyPlan then writes that plan, first the paid flags year by year and then the register
 * entries, in one batch. Part payments live only in the register, and the next matching adds them
 * up again from there. The plan's rows point into the PaymentFile, which must outlive them.
 */
#include "core/payments/payment_matching.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/platform/file_env.h"

namespace kv::payments {

namespace {

// "0123-4567" gives "1234567", the form in which accounts are compared. A lone "0" is kept, and a
// text without digits gives "".
std::string DigitsOf(std::string_view s) {
  std::string d;
  for (char c : s) {
    if (c >= '0' && c <= '9') d.push_back(c);
  }
  while (d.size() > 1 && d[0] == '0') d.erase(0, 1);
  return d;
}

bool ReadYear(engine::FileBlock* fb, int year, data::OcrMode mode, std::vector<Invoice>& out) {
  const int32_t n = data::FileLen(fb);
  // Records are read from 1 on, and those whose DataStatus is not 0 are left out. On a failed
  // read, out keeps the invoices added before it.
  for (int32_t r = 1; r < n; ++r) {
    data::FakturaRec f;
    data::GetRec(fb, r, f);
    if (!engine::IsamSucceeded()) return false;
    if (f.DataStatus() != 0) continue;
    Invoice inv;
    inv.year = year;
    inv.rec = r;
    inv.fnr = f.fnr();
    inv.ocr = data::OcrReference(inv.fnr, mode);
    // Rounded, not cut off: 1.15 * 100.0 is slightly below 115 as a double and would otherwise
    // become 114 öre.
    inv.ore = std::llround(f.totals() * 100.0);
    inv.paid = f.betald();
    out.push_back(std::move(inv));
  }
  return true;
}

// Copies what the payment itself says. The status stays kUnmatched and the invoice empty until the
// caller fills them in, and a payment split over references gets its own id, reference and amount
// for each part.
PaymentEntry EntryOf(const Payment& p, const std::string& file_name) {
  PaymentEntry e;
  e.id = p.id;
  e.date = p.date;
  e.ore = p.ore;
  e.currency = p.currency;
  e.reference = p.reference;
  e.code = p.code;
  e.payer = p.payer;
  e.file = file_name;
  e.serial = p.serial;
  return e;
}

}  // namespace

const char* StatusText(Status s) {
  switch (s) {
    case Status::kPaid:
      return "betald";
    case Status::kPart:
      return "delbetalning";
    case Status::kExcess:
      return "overbetalning";
    case Status::kUnmatched:
      return "ej matchad";
    case Status::kReadBefore:
      return "redan inl\xE4st";
  }
  return "";
}

bool ReadInvoices(data::DataSession& s, data::OcrMode mode, std::vector<Invoice>& out,
                  int& unreadable) {
  const int company = s.state().curCompany;
  // 0 when no invoice file is open, which no year of the loop equals.
  const int open_year = s.state().faktOpen ? s.info().bokfval() : 0;
  for (int year = 1; year <= data::kYears; ++year) {
    // The open year is read through the session's own file block, which is not closed here; the
    // other years are opened read-only and closed again.
    if (year == open_year && s.fakt_file()) {
      if (!ReadYear(s.fakt_file(), year, mode, out)) return unreadable = year, false;
      continue;
    }
    const std::string path = s.PathOf(data::FaktFileName(year, company));
    // A year without a file has no invoices and is passed over; only a file that is there and
    // cannot be read makes the result false.
    if (!platform::CurrentEnv()->FileExists(engine::NamesOf(path).data)) continue;
    engine::FileBlock* fb = nullptr;
    engine::OpenOptions options;
    options.read_only = true;
    data::OpenFileBlock(fb, path, options);
    const bool ok = engine::IsamSucceeded() && ReadYear(fb, year, mode, out);
    if (fb) data::CloseFileBlock(fb);
    // The comma expression stores the year in unreadable and then returns false.
    if (!ok) return unreadable = year, false;
  }
  engine::IsamClearStatus();
  return true;
}

bool RegisterEntries(PaymentRegister& reg, std::vector<PaymentEntry>& out) {
  return reg.Walk([&](const PaymentEntry& e) { out.push_back(e); });
}

MatchPlan MatchPayments(const PaymentFile& file, const std::string& file_name,
                        const std::vector<Invoice>& invoices, const std::string& own_bankgiro,
                        const std::vector<PaymentEntry>& registered) {
  MatchPlan plan;
  plan.rows.reserve(file.payments.size());
  std::unordered_map<std::string, std::vector<const Invoice*>> by_ocr;
  by_ocr.reserve(invoices.size());
  for (const Invoice& inv : invoices) {
    // Invoices without an OCR reference cannot be found by one. Several invoices may share a
    // reference, so a list is kept for each.
    if (!inv.ocr.empty()) by_ocr[inv.ocr].push_back(&inv);
  }
  std::unordered_set<std::string> known;
  // What the register's part payments have paid of each invoice.
  std::unordered_map<std::string, int64_t> paid_of;  // by year and number
  // The year is part of the key, so invoice 1042 of year 3 and of year 4 keep separate sums.
  auto invoice_key = [](int year, const std::string& fnr) {
    return std::to_string(year) + "|" + fnr;
  };
  for (const PaymentEntry& e : registered) {
    const size_t slash = e.id.rfind('/');
    // Entries of every status make a payment known, unmatched ones too. Reading the same file
    // again therefore adds nothing to the register.
    known.insert(slash == std::string::npos ? e.id : e.id.substr(0, slash));
    if (e.status == Status::kPart) paid_of[invoice_key(e.year, e.fnr)] += e.ore;
  }
  std::unordered_set<const Invoice*> paid_now;  // paid by an earlier payment of this file
  const std::string own = DigitsOf(own_bankgiro);

  for (const Payment& p : file.payments) {
    auto unmatched = [&](const std::string& why) {
      Settlement st;
      st.payment = &p;
      st.entry = EntryOf(p, file_name);
      st.entry.status = Status::kUnmatched;
      st.entry.reason = why;
      plan.rows.push_back(std::move(st));
      ++plan.unmatched;
    };
    // Tested before all else, so that a payment in the register is listed as read before whatever
    // else is true of it. The tests after it go in order, and the first that fails gives the
    // reason shown.
    if (known.count(p.id)) {
      Settlement st;
      st.payment = &p;
      st.entry = EntryOf(p, file_name);
      st.entry.status = Status::kReadBefore;
      plan.rows.push_back(std::move(st));
      ++plan.read_before;
      continue;
    }
    if (!p.not_payment.empty()) {
      unmatched(p.not_payment);
      continue;
    }
    if (p.deduction) {
      unmatched("avdrag fr\xE5n ins\xE4ttningen: betalar ingen faktura");
      continue;
    }
    if (p.currency != "SEK") {
      unmatched("i utl\xE4ndsk valuta (" + p.currency + ")");
      continue;
    }
    if (own.empty() || p.account != own) {
      unmatched(p.account.empty() ? "betald till ett konto som inte \xE4r f\xF6retagets bankgiro"
                                  : "betald till ett annat bankgironummer (" + p.account + ")");
      continue;
    }
    // The references it pays, with the amount for each.
    std::vector<std::pair<std::string, int64_t>> parts;
    bool any_amount = false, unusable = false;
    // One amount that is not 0 is enough to take the split as given; references with 0 are then
    // passed over.
    for (const ExtraReference& e : p.extra) any_amount = any_amount || e.ore != 0;
    if (!p.extra.empty() && p.code != kOcr) {
      for (const ExtraReference& e : p.extra) {
        if (any_amount && e.ore == 0) continue;
        // One deduction or one reference without a correct OCR code leaves the whole payment
        // unmatched, so no part of it is booked.
        if (e.code != kOcr || e.ore < 0) unusable = true;
        parts.emplace_back(e.reference, e.ore);
      }
      if (unusable) {
        unmatched("betalningen har avdrag eller felaktiga referenser: st\xE4m av f\xF6r hand");
        continue;
      }
      if (!any_amount) {
        // Without any amounts a single reference can only mean the whole payment, and takes p.ore.
        // With two or more the split is unknown.
        if (parts.size() != 1) {
          unmatched("f\xF6rdelningen mellan " + std::to_string(parts.size()) +
                    " referenser \xE4r inte angiven");
          continue;
        }
        parts[0].second = p.ore;
      }
    } else if (p.code == kOcr && !p.reference.empty()) {
      parts.emplace_back(p.reference, p.ore);
    } else if (p.code == kWrongRef) {
      unmatched("felaktig referens (kod 5): " + p.reference);
      continue;
    } else {
      unmatched(p.reference.empty() ? "ingen referens" : "ingen OCR-referens: " + p.reference);
      continue;
    }
    // Each part is settled on its own, so one payment can pay one invoice while another part of it
    // stays unmatched. The plan's counters count these rows, not payments.
    for (size_t k = 0; k < parts.size(); ++k) {
      Settlement st;
      st.payment = &p;
      st.entry = EntryOf(p, file_name);
      // The parts share the payment's id, and "/1", "/2" keep their register entries apart.
      if (parts.size() > 1 || !p.extra.empty()) st.entry.id += "/" + std::to_string(k + 1);
      st.entry.reference = parts[k].first;
      st.entry.ore = parts[k].second;
      auto it = by_ocr.find(parts[k].first);
      std::vector<const Invoice*> open;
      bool was_paid = false;
      if (it != by_ocr.end()) {
        for (const Invoice* inv : it->second) {
          // An invoice paid earlier in this file counts as paid, though its own flag is not set
          // until ApplyPlan.
          if (inv->paid || paid_now.count(inv)) {
            was_paid = true;
          } else {
            open.push_back(inv);
          }
        }
      }
      auto fail = [&](const std::string& why) {
        st.entry.status = Status::kUnmatched;
        st.entry.reason = why;
        ++plan.unmatched;
      };
      // Only unpaid invoices make a reference ambiguous: of two with the same reference, one of
      // them paid, the other is settled.
      if (open.size() > 1) {
        fail("referensen " + parts[k].first + " passar flera obetalda fakturor");
      } else if (open.empty()) {
        fail(was_paid ? "fakturan med referensen " + parts[k].first + " \xE4r redan betald"
                      : "ingen faktura har referensen " + parts[k].first);
      } else {
        const Invoice& inv = *open[0];
        // A reference into the map, 0 for an invoice without part payments. Adding to it lets
        // later payments of this file see the new sum. For an invoice of 100000 öre with 40000
        // paid before, 25000 is a part payment and leaves 35000; a following 50000 then pays it
        // with an excess of 15000.
        int64_t& before = paid_of[invoice_key(inv.year, inv.fnr)];
        const int64_t remaining = inv.ore - before;
        st.entry.year = inv.year;
        st.entry.fnr = inv.fnr;
        st.rec = inv.rec;
        if (remaining <= 0) {
          // The invoice is taken off the entry again, as an unmatched entry names none.
          st.entry.year = 0;
          st.entry.fnr.clear();
          fail("fakturan " + inv.fnr + " har inget att betala");
        } else if (st.entry.ore < remaining) {
          st.entry.status = Status::kPart;
          st.remaining = remaining - st.entry.ore;
          before += st.entry.ore;
          ++plan.part;
        } else {
          // Set for an excess as well as for an exact payment; ApplyPlan goes by this flag and not
          // by the status.
          st.marks_paid = true;
          paid_now.insert(&inv);
          st.excess = st.entry.ore - remaining;
          st.entry.status = st.excess > 0 ? Status::kExcess : Status::kPaid;
          ++(st.excess > 0 ? plan.excess : plan.paid);
        }
      }
      plan.rows.push_back(std::move(st));
    }
  }
  return plan;
}

// Remembers which year was open and whether the invoice file was open at all, since marking
// invoices paid switches the session between years.
bool ApplyPlan(data::DataSession& s, const MatchPlan& plan, PaymentRegister& reg) {
  const int16_t open_year = s.info().bokfval();
  const bool was_open = s.state().faktOpen;
  // Does nothing when the year is already open. Otherwise the old file is closed and the year set
  // before opening, and the session's faktOpen tells whether the opening worked.
  auto select_year = [&](int year) {
    if (s.state().faktOpen && s.info().bokfval() == year) return true;
    s.CloseFaktFile();
    s.info().set_bokfval(int16_t(year));
    s.OpenFaktFile(false);
    return s.state().faktOpen;
  };
  bool ok = true;
  {
    // Lives in this inner block so that the batch has ended, committed or not, before the session
    // goes back to its former year.
    data::OperationBatch batch(s);
    // Invoices year by year, so that each file is opened once.
    for (int year = 1; ok && year <= data::kYears; ++year) {
      bool opened = false;
      for (const Settlement& st : plan.rows) {
        if (!st.marks_paid || st.entry.year != year) continue;
        // A year is selected at its first invoice to mark, so years without any are not opened. A
        // break leaves only the inner loop; the ok in the outer condition ends the rest.
        if (!opened && !select_year(year)) {
          ok = false;
          break;
        }
        opened = true;
        int32_t rc = st.rec;
        bool exists = false, end = false;
        // Selects the invoice by its record number, because the flag is set on the session's
        // current invoice and FaktPut writes that one.
        data::FaktSelect(s, data::RcRtn, "", rc, exists, end);
        if (!engine::IsamSucceeded() || !exists) {
          // A record that does not exist is no engine error in itself, so one is set for the
          // caller to find.
          if (engine::IsamSucceeded()) engine::IsamSetError(engine::err::kDeleteRecRange);
          ok = false;
          break;
        }
        s.faktura().set_betald(true);
        data::FaktPut(s, st.rec);
        if (!engine::IsamSucceeded()) {
          ok = false;
          break;
        }
      }
    }
    for (const Settlement& st : plan.rows) {
      if (!ok) break;
      // Part payments and unmatched ones are added as well as paid ones; without the entry of a
      // part payment, the next matching would take the invoice's full amount as remaining.
      if (st.entry.status == Status::kReadBefore) continue;
      ok = reg.Add(st.entry);
    }
    if (ok) ok = batch.Commit();
  }
  // The year open before is open again (also after an undo).
  const int status = engine::IsamError();
  if (was_open) {
    (void)select_year(open_year);
  } else {
    s.CloseFaktFile();
    s.info().set_bokfval(open_year);
  }
  // The status was taken before going back to the former year, which may change it, and is put
  // back here. When the failure left none, a general one is set, so that false comes with an
  // error.
  if (!ok) engine::IsamSetError(status == 0 ? engine::err::kDeleteRecRange : status);
  return ok;
}

}  // namespace kv::payments
