// The payments register of a company in the store of the program's own data
// (core/data/own_store.h): every payment read from the bank's files and what
// it settled, one entry of kind 'P' per settlement (PaymentEntry). Its writes
// join the operation log's operations, so that an import's booking of the
// invoices and its entries are one operation.
//
// Entry of kind 'P'. Owner key (23 characters): 16 hexadecimal digits of the
// FNV-1a 64-bit hash of the settlement's id, then '-' and a probe number of
// 6 digits ("0f3a...9c-000000"); an id whose hash is taken by another id
// takes the next probe number. Fields (texts Windows-1252, numbers in
// decimal digits):
//   1 id (Payment::id, with "/n" for the n-th settlement of a payment)
//   2 the payment date, yyyy-mm-dd     3 the amount in öre ("-" for none)
//   4 the currency                     5 the reference
//   6 the reference code (0-5)         7 the payer's name (at most 50)
//   8 the file's name (at most 40)     9 the serial number or bank's reference
//  10 the invoice's year (1-10)       11 the invoice's number (fnr)
//  12 the status: "P" paid, "D" part payment, "O" paid with an excess,
//     "E" unmatched                   13 the reason (at most 120)
//  14 the order in which it was read (8 digits)
// An entry that does not decode (a field missing or out of range) is left
// out of the walk; `kvx check` reports the store's damaged records.
#pragma once

#include <string>

#include "core/data/company_files.h"
#include "core/data/own_store.h"
#include "core/invoicing/invoice_editing.h"
#include "core/invoicing/overdue.h"
#include "core/invoicing/sie_export.h"
#include "core/payments/payment_matching.h"

namespace kv::payments {

inline constexpr char kPaymentKind = 'P';

class StorePaymentRegister : public PaymentRegister {
 public:
  // Over an open store (OwnStore::Open).
  explicit StorePaymentRegister(data::OwnStore& store) : store_(store) {}
  // Entries in the order they were read.
  bool Walk(const std::function<void(const PaymentEntry&)>& fn) override;
  [[nodiscard]] bool Add(const PaymentEntry& entry) override;

 private:
  data::OwnStore& store_;
  int64_t next_ = -1;  // the order of the next entry, found at the first Add
};

// What the part payments in the register of the session's company have
// paid of the invoices of its open year, for the overdue list and the
// reminders; empty when the register cannot be read.
invoicing::PartPayments PartPaymentsOfOpenYear(data::DataSession& s);

// The payments in the register of the session's company that settled an
// invoice of its open year (in full, in part or with an excess), in the
// register's order, for the SIE export. Returns the empty text, or why the
// register could not be read (Windows-1252).
std::string SiePaymentsOfOpenYear(data::DataSession& s,
                                  std::vector<invoicing::SiePayment>& payments);

// The payments of the register of the session's company that settled
// invoice `fnr` of year `year`, in the order read (the invoice dialog's
// source, invoicing::SetInvoicePaymentsSource); none when the register
// cannot be read.
std::vector<invoicing::InvoicePayment> PaymentsOfInvoiceInRegister(data::DataSession& s, int year,
                                                                   std::string_view fnr);

// An entry's fields and back; false when the fields are not a sound entry.
data::OwnEntry EncodePaymentEntry(const PaymentEntry& e, int64_t order);
bool DecodePaymentEntry(const data::OwnEntry& own, PaymentEntry& e, int64_t& order);

}  // namespace kv::payments
