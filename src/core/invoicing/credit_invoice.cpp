/*
 * Builds a credit invoice in the session's working invoice record and stores it together with its
 * link to the original. CreditInvoice first loads and copies the original, then makes its checks,
 * and after those prepares a new record, fills it with negated lines and sums, and adds it to the
 * file. The working record is shared by these steps and holds the original, the credit, and for an
 * unpaid whole credit the original and the credit again, so the order of the selects matters.
 */
#include "core/invoicing/credit_invoice.h"

#include <algorithm>

#include "core/data/engine_calls.h"
#include "core/data/operation_log.h"
#include "core/data/own_store.h"
#include "core/data/real6.h"
#include "core/data/register_ops.h"
#include "core/engine/status.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"

namespace kv::invoicing {

namespace {

constexpr int kItemLines = data::FakturaRec::kSlots - 1;

std::string Cp(const std::string& utf8) {
  return platform::Utf8ToCp1252(utf8);
}

// The credits stored for invoice `fnr` of `year`: whether one credits it
// whole, and its number (the first found) into `by`.
bool CreditedBefore(data::OwnStore& store, int year, const std::string& fnr, bool& whole,
                    std::string& by) {
  // Made with an empty number, the key is the part shared by the credits of that year; what
  // follows it in an entry's owner is the credit invoice's number.
  const std::string prefix = data::InvoiceOwnerKey(year, "");
  bool found = false;
  whole = false;
  (void)store.Walk(char(data::OwnKind::kCreditLink), [&](const data::OwnEntry& e) {
    if (e.owner.rfind(prefix, 0) != 0) return true;
    data::CreditLink link;
    link.credited = e.Field(1);
    if (link.credited != fnr) return true;
    if (!found) by = e.owner.substr(prefix.size());
    found = true;
    // A whole credit outranks one in part, so its number replaces the one found first.
    if (e.Field(2) == "1") {
      whole = true;
      by = e.owner.substr(prefix.size());
    }
    return true;
  });
  engine::IsamClearStatus();
  return found;
}

}  // namespace

// Gives slot numbers, not the lines themselves, in rising order. A line with text alone counts, so
// that a whole credit repeats it; slots between filled ones may be missing from the result.
std::vector<int> ItemLinesOf(const data::FakturaRec& faktura) {
  std::vector<int> lines;
  for (int k = 1; k <= kItemLines; ++k) {
    const data::FakturaSumRec line = faktura.fsum(k);
    if (!line.txt().empty() || line.nn() != 0 || line.aprice() != 0 || line.totprice() != 0) {
      lines.push_back(k);
    }
  }
  return lines;
}

int32_t FindInvoiceByNumber(data::DataSession& s, const std::string& fnr) {
  if (!s.state().faktOpen) return 0;
  return data::FindKeyRecord(s.fakt_file(), fnr);
}

CreditOutcome CreditInvoice(data::DataSession& s, int32_t original, const std::vector<int>& lines) {
  CreditOutcome out;
  if (!s.state().faktOpen) {
    out.message = Cp("Inget år är valt.");
    return out;
  }
  int32_t rc = original;
  bool exists = false, file_end = false;
  data::FaktSelect(s, data::RcRtn, "", rc, exists, file_end);
  if (!exists) {
    out.message = Cp("Fakturan finns inte.");
    return out;
  }
  // A copy, not a reference: PrepareNewFaktura below reuses the working record, and the negated
  // amounts are still read from the original after that.
  const data::FakturaRec orig = s.faktura();
  const std::string number = orig.fnr();
  const int year = s.info().bokfval();
  data::CreditLink its_link;
  // The limit is half an öre below zero, so a stored zero with a tiny error is no credit. A credit
  // whose total came to 0 is recognised by its link instead.
  if (orig.totals() < -0.005 || data::GetCreditLink(s.own_store(), year, number, its_link)) {
    out.message = Cp("Faktura ") + number + Cp(" är en kreditfaktura och kan inte krediteras.");
    return out;
  }
  const std::vector<int> present = ItemLinesOf(orig);
  for (int k : lines) {
    if (std::find(present.begin(), present.end(), k) == present.end()) {
      out.message = Cp("Faktura ") + number + Cp(" har ingen rad ") + std::to_string(k) + ".";
      return out;
    }
  }
  const bool whole = lines.empty();
  bool whole_before = false;
  std::string by;
  // A whole credit is refused after any earlier credit, a credit of chosen lines just after a
  // whole one. Credits in part can therefore follow one another.
  if (CreditedBefore(s.own_store(), year, number, whole_before, by) && (whole || whole_before)) {
    out.message = Cp("Faktura ") + number + Cp(" är redan krediterad") +
                  (whole_before ? "" : Cp(" i delar")) + Cp(" (kreditfaktura ") + by + ").";
    return out;
  }
  // Lines given as 3, 1, 3 become 1, 3: each is credited once, in the original's order.
  std::vector<int> chosen = whole ? present : lines;
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  // Slot 1 takes the reference text, which leaves slots 2 to 13, twelve lines, for the items.
  if (int(chosen.size()) >= kItemLines) {
    out.message = Cp("Faktura ") + number +
                  Cp(" har för många rader för en kreditfaktura: välj högst 12 rader.");
    return out;
  }

  if (data::PrepareNewFaktura(s)) {
    out.message = Cp("Fakturafilen är full.");
    return out;
  }
  data::FakturaRec& credit = s.faktura();
  credit.set_kundrec(orig.kundrec());
  data::FakturaSumRec first;
  first.set_txt(data::CreditedInvoiceText(number));
  credit.set_fsum(1, first);
  int slot = 2;
  for (int k : chosen) {
    data::FakturaSumRec line = orig.fsum(k);
    // Quantity and total change sign but the unit price does not, so their product still agrees: 3
    // at 100 is 300, and -3 at 100 is -300.
    line.set_nn(int16_t(-line.nn()));
    line.set_totprice(-line.totprice());
    credit.set_fsum(slot++, line);
  }
  if (whole) {
    // The exact negation of every amount: the credit cancels the invoice to
    // the öre, whatever the VAT rate was when it was made.
    credit.set_frakt(-orig.frakt());
    credit.set_faktavg(-orig.faktavg());
    credit.set_insurance(-orig.insurance());
    credit.set_cents(-orig.cents());
    credit.set_momsk(-orig.momsk());
    credit.set_totalx(-orig.totalx());
    credit.set_totals(-orig.totals());
    credit.set_betald(true);
  } else {
    // Chosen lines carry no freight, fee or insurance, and the sums are worked out anew at the
    // company's present VAT rate. Row 0 leaves the line totals alone. With lines of -99.90 at 25
    // percent the VAT is -24.98 and the gross -124.88, stored as -124.00 to pay and -0.88 in öre.
    credit.set_frakt(0);
    InvoiceFields fields;
    fields.frakt = fields.forsakr = fields.faktavg = "0";
    try {
      RecalcInvoice(credit, s.info(), 0, fields);
    } catch (const data::FloatOverflowError&) {
      out.message = Cp("Beloppen är för stora.");
      return out;
    }
  }

  // The new invoice, its link and the original's paid mark belong to one operation; the failure
  // returns below leave without reaching Commit.
  data::OperationBatch batch(s);
  int32_t rec = 0;
  data::FaktAdd(s, data::RecordEdit::kNew, rec);
  if (!engine::IsamSucceeded()) {
    out.message = data::EngineFailureText();
    return out;
  }
  // Taken now, because selecting the original further down replaces the working record.
  const std::string credit_number = s.faktura().fnr();
  if (!data::PutCreditLink(s.own_store(), year, credit_number, {number, whole})) {
    out.message = data::EngineFailureText();
    return out;
  }
  // SetInvoicePaid is given no record number, so the original is selected first.
  if (whole && !orig.betald()) {
    int32_t orc = original;
    data::FaktSelect(s, data::RcRtn, "", orc, exists, file_end);
    if (exists) data::SetInvoicePaid(s, true);
    if (!exists || !engine::IsamSucceeded()) {
      // A record that does not exist need not have set an engine error; one is set here so that
      // the failure text has something to describe.
      if (engine::IsamSucceeded()) engine::IsamSetError(engine::err::kDeleteRecRange);
      out.message = data::EngineFailureText();
      return out;
    }
    // Puts the credit invoice back as the working record, which the caller expects to find there.
    int32_t crc = rec;
    data::FaktSelect(s, data::RcRtn, "", crc, exists, file_end);
  }
  if (!batch.Commit()) {
    out.message = data::EngineFailureText();
    return out;
  }
  out.ok = true;
  out.rec = rec;
  out.fnr = credit_number;
  return out;
}

}  // namespace kv::invoicing
