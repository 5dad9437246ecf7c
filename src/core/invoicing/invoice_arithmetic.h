// The invoice arithmetic: each line's total, the sum of the lines, the VAT,
// the öre rounding and the amount to pay. It works on the invoice record and
// the company record and on the texts of the invoice dialog's fields, so that
// it runs (and is tested) without any window: the dialog hands over the texts
// of its fields and shows the texts it gets back.
//
// Every amount is counted in whole öre (64-bit integers): a line total is the
// quantity times the unit price rounded to the öre, the VAT is the taxed sum
// times the rate rounded half up to the öre, and the öre rounding is what the
// gross sum loses when its öre are removed toward zero. The amounts are then
// stored as six-byte reals, each a whole number of öre, so that every part
// printed and stored adds up to the amount to pay exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/records.h"

namespace kv::invoicing {

// The texts of the invoice dialog's fields that the arithmetic reads or
// writes, named after the dialog's labels.
struct InvoiceFields {
  std::string fakturanr;     // invoice number (edNummer)
  std::string fakturadatum;  // invoice date (edDatum)
  std::string forfallodag;   // due date (edFdatum)
  bool betald = false;       // the paid box
  // Typed amounts, read as every number field is read.
  std::string frakt;    // freight
  std::string forsakr;  // insurance
  std::string faktavg;  // invoice fee
  // Shown, not typed: written by RecalcInvoice and read back by StoreInvoice.
  std::string summa;
  std::string momsp;  // the company's VAT rate in percent, two decimals
  std::string momskr;
  std::string oren;
  std::string attbetala;
};

// The largest amount the arithmetic takes, in kronor: far beyond any
// invoice, and small enough to be counted in öre without overflow.
constexpr double kLargestAmount = 1e13;

// An amount field's text read as every number field is read
// (common/number_text.h), in kronor; nothing when it is no number.
std::optional<double> ReadAmountText(std::string_view text);

// An amount in whole öre, halves away from zero. A half öre stored as a
// six-byte real just below itself (82.475) still counts as a half. Throws
// data::FloatOverflowError beyond kLargestAmount.
int64_t OreOf(double amount);

// Recalculates the invoice: with 1 <= row <= 13 first the total of line `row`
// (quantity times unit price, to the öre), then always the sum of lines
// 1..13; freight, fee and insurance read from `fields` (a text that is not a
// number leaves its stored amount as it was); the VAT at the company's rate
// `momsp` on lines, freight, fee and insurance together, rounded half up to
// the öre; the öre rounding (the öre of the gross amount, toward zero) and
// the amount to pay. Fills the four shown fields of `fields` (summa, momskr,
// oren, attbetala) with two decimals. Throws data::FloatOverflowError when an
// amount is too large; the fields stored before it keep their new values.
void RecalcInvoice(data::FakturaRec& rec, const data::InfoRec& info, int row,
                   InvoiceFields& fields);

// A new credit invoice takes no freight: when the item lines (`totalx`, as
// RecalcInvoice left it) sum below zero while the freight field still reads
// as the company's default freight (which a new invoice starts with), the
// freight is cleared to 0.00 and the sums recalculated; a freight the user
// typed stays, and so does one after the lines have become positive again.
// True when the freight was cleared. Throws as RecalcInvoice does.
bool ClearDefaultFreightOfCredit(data::FakturaRec& rec, const data::InfoRec& info,
                                 InvoiceFields& fields);

// The dialog's OK: RecalcInvoice with row 0 (when `recalculate`; an invoice
// whose amounts were not touched keeps them as stored), then copies the
// fields into the record: number, dates and paid state, and the VAT rate
// shown (two decimals) into the company record. The amounts stored are the
// whole öre shown. The item lines are not read back here: each cell edit has
// stored its value already.
void StoreInvoice(data::FakturaRec& rec, data::InfoRec& info, InvoiceFields& fields,
                  bool recalculate = true);

// The fields as the dialog shows a stored invoice when it opens; nothing is
// recalculated.
InvoiceFields FieldsOfInvoice(const data::FakturaRec& rec, const data::InfoRec& info);

}  // namespace kv::invoicing
