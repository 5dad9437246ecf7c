// The matching of a payment file's payments to the company's invoices, and
// the booking of what they settle: the invoices of all ten years by their
// OCR reference exactly as the program prints it (data::OcrReference, in the
// company's OCR mode), and the payments register (`PaymentRegister`) that
// keeps every payment read and what it settled.
//
// A payment of an invoice's remaining amount (its amount to pay less the
// part payments the register holds for it) marks it paid and books it as the
// invoice dialog's paid box does (the customer's `debet` to `kredit`); a
// smaller one is a part payment (the invoice stays unpaid and its remaining
// amount goes down); a larger one pays it and the excess is listed. Nothing
// is booked on a guess: a payment is left unmatched, with the reason, when
// its reference matches no invoice or more than one unpaid one, the
// reference is wrong (code 5) or no OCR reference, the currency is not SEK,
// it was paid to another bankgiro number than the company's own, the invoice
// is already paid or has nothing to pay, it is a deduction, or its split
// over several references is not given or holds deductions. A BgMax payment
// with extra references whose amounts are given settles each of them (one
// settlement per reference); a single extra reference of 0 öre takes the
// whole payment. A payment the register already holds (by its `id`) changes
// nothing and is listed as read before.
//
// Applying a plan is one operation of the operation log (OperationBatch):
// the invoices' paid state with their customers' sums and the register's
// entries are written whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/data/company_files.h"
#include "core/data/ocr_reference.h"
#include "core/payments/payment_file.h"

namespace kv::payments {

enum class Status {
  kPaid,       // "betald"
  kPart,       // "delbetalning"
  kExcess,     // "overbetalning": paid, and the excess listed
  kUnmatched,  // "ej matchad"
  kReadBefore  // already in the register: nothing done
};
// The status as the export writes it ("betald", ..., "redan inl\xE4st").
const char* StatusText(Status s);

// What the register keeps of one settlement of a payment.
struct PaymentEntry {
  std::string id;  // the payment's id (Payment::id), with "/n" for its n-th part
  std::string date;
  int64_t ore = 0;  // the amount of this settlement
  std::string currency;
  std::string reference;
  int code = 0;
  std::string payer;
  std::string file;    // the name of the file it was read from
  std::string serial;  // the serial number or the bank's reference
  int year = 0;        // the invoice settled (0 and "" for none)
  std::string fnr;
  Status status = Status::kUnmatched;
  std::string reason;  // why unmatched, or what the excess was (Windows-1252)
};

// The payments register of one company. Writes join the open operation.
class PaymentRegister {
 public:
  virtual ~PaymentRegister() = default;
  // Every entry, in the order of the register; false with the engine status
  // set when it could not be read.
  virtual bool Walk(const std::function<void(const PaymentEntry&)>& fn) = 0;
  // Adds an entry; false with the engine status set when it could not.
  [[nodiscard]] virtual bool Add(const PaymentEntry& entry) = 0;
};

// An invoice of the company, as the matching sees it.
struct Invoice {
  int year = 0;
  int32_t rec = 0;
  std::string fnr;
  std::string ocr;
  int64_t ore = 0;  // amount to pay
  bool paid = false;
};

// The invoices of every year 1..10 of the session's company, with their OCR
// references in mode `mode`. False (with `unreadable` naming the year) when a
// year's file is there but cannot be read: nothing is then matched.
bool ReadInvoices(data::DataSession& s, data::OcrMode mode, std::vector<Invoice>& out,
                  int& unreadable);

struct Settlement {
  const Payment* payment = nullptr;
  PaymentEntry entry;
  int32_t rec = 0;          // the invoice's record in its year's file, when booked
  int64_t remaining = 0;    // what remains of the invoice after it, öre
  int64_t excess = 0;       // for kExcess
  bool marks_paid = false;  // the invoice is to be marked paid
};

struct MatchPlan {
  std::vector<Settlement> rows;
  int paid = 0, part = 0, excess = 0, unmatched = 0, read_before = 0;
  bool AnyNew() const { return paid + part + excess + unmatched > 0; }
};

// Matches the payments of `file` (read from the file named `file_name`) to
// `invoices` for the company whose own bankgiro number is `own_bankgiro`
// (as stored, any hyphen), against what `registered` (the register's
// entries) already holds.
MatchPlan MatchPayments(const PaymentFile& file, const std::string& file_name,
                        const std::vector<Invoice>& invoices, const std::string& own_bankgiro,
                        const std::vector<PaymentEntry>& registered);

// Books the plan in the session's company: every invoice paid by it marked
// paid (its year's file opened in turn; the open year is open again after),
// and every new settlement added to `reg`, as one operation. False, with
// nothing changed and the engine status set, when a write failed.
[[nodiscard]] bool ApplyPlan(data::DataSession& s, const MatchPlan& plan, PaymentRegister& reg);

// The register's entries in a vector, for MatchPayments; false when the
// register could not be read.
bool RegisterEntries(PaymentRegister& reg, std::vector<PaymentEntry>& out);

}  // namespace kv::payments
