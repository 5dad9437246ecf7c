// The payments of a bank's payment file, whatever its format: what the
// BgMax reader (bgmax_file.h) and the camt.054 reader (camt054_file.h) make
// of a file, and the reading of a file whose format is recognised by its
// content. A file is taken whole or refused whole with the reason: a reader
// never hands over part of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::payments {

// The reference codes of a payment, as BgMax numbers them; a camt.054
// payment gets kOcr for a structured creditor reference (SCOR), kAsGiven for
// a bare structured reference and kNone for none.
enum RefCode : int {
  kNoRef = 0,     // no reference (BgMax: perhaps given in extra references)
  kNone = 1,      // no reference, no agreement on form registration
  kOcr = 2,       // a correct OCR reference, checked by the bank
  kAsGiven = 3,   // one or more references as the payer gave them
  kFormRef = 4,   // a correct reference of a form registration without OCR check
  kWrongRef = 5,  // a wrong reference
};

// A further reference of one payment (BgMax TK22/TK23, a repeated camt.054
// structured reference); `ore` is negative for a TK23.
struct ExtraReference {
  std::string reference;
  int code = kNoRef;
  int64_t ore = 0;
};

struct Payment {
  std::string account;    // the receiving bankgiro number, digits only ("" if unknown)
  std::string date;       // the payment date, yyyy-mm-dd
  int64_t ore = 0;        // the amount in öre, never negative
  std::string currency;   // "SEK", "EUR", ...
  std::string reference;  // as given, blanks trimmed (Windows-1252)
  int code = kNoRef;
  bool deduction = false;  // a BgMax TK21: taken from the deposit, pays nothing
  std::vector<ExtraReference> extra;
  std::vector<std::string> info;  // information text lines (Windows-1252)
  std::string payer;              // the payer's name (Windows-1252)
  std::string deposit;            // BgMax: the deposit serial; camt.054: the entry's reference
  std::string serial;  // BgMax: Bankgirot's serial; camt.054: the transaction's reference
  // What identifies the payment across files: the account, date, deposit,
  // serial, amount and reference, and its place among the payments of the
  // file that have all of these alike (Bankgirot's serial alone repeats).
  std::string id;
  // Why this is no payment to settle invoices with ("" for a payment): a
  // camt.054 entry that is pending, outgoing or a reversal (Windows-1252).
  std::string not_payment;
};

struct PaymentFile {
  std::string format;  // "BgMax" or "camt.054"
  bool ok = false;
  std::string refusal;  // why the file was refused (Windows-1252), when !ok
  std::vector<Payment> payments;
};

// Larger files are refused unread: 10,000 payments of BgMax take 5 MB.
inline constexpr size_t kMaxPaymentFileBytes = 16u << 20;

// Reads a BgMax or a camt.054 file, recognised by its first bytes.
PaymentFile ReadPaymentFile(std::string_view bytes);

// Fills in the `id` of every payment of `file` (the readers call it).
void NumberPayments(PaymentFile& file);

// A refused file with the reason.
PaymentFile Refused(std::string format, std::string reason);

// True when `text` is a real date yyyy-mm-dd from 1990 on and before 2100.
bool PlausibleDate(std::string_view text);

}  // namespace kv::payments
