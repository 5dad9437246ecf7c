// The invoice arithmetic: each line's total, the sum of the lines, the VAT,
// the öre rounding and the amount to pay, computed exactly as they are stored.
// It works on the invoice record and the company record and on the texts of
// the invoice dialog's fields, so that it runs (and is tested) without any
// window: the dialog hands over the texts of its fields and shows the texts it
// gets back.
//
// Every amount is stored as a six-byte real; several steps go on with the
// value read back from the stored field rather than with the double computed,
// which is what makes the shown and printed sums agree with the stored ones.
#pragma once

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
  std::string frakt;         // freight; a comma counts as the decimal point
  std::string forsakr;       // insurance
  std::string faktavg;       // invoice fee
  // Shown, not typed: written by RecalcInvoice and read back by StoreInvoice.
  std::string summa;
  std::string momsp;  // the company's VAT rate in percent, two decimals
  std::string momskr;
  std::string oren;
  std::string attbetala;
};

// Reads an amount as the dialog's fields are read: leading blanks, an
// optional sign, digits, an optional point with digits and an optional
// exponent; reading stops at the first character that does not fit and the
// value read so far counts (an empty or non-numeric text gives 0). With
// `comma_is_point` every comma is read as a point (the freight field).
double ReadAmount(std::string_view text, bool comma_is_point = false);

// Recalculates the invoice: with 1 <= row <= 13 first the total of line `row`
// (quantity times unit price), then always the sum of lines 1..13, freight,
// fee and insurance (read from `fields`), the VAT at the company's rate
// `momsp`, the öre rounding (the whole fractional part of the gross amount,
// toward zero) and the amount to pay. Fills the four shown fields of `fields`
// (summa, momskr, oren, attbetala) with two decimals. Throws
// data::FloatOverflowError when an amount is too large to be stored; the
// fields stored before it keep their new values.
void RecalcInvoice(data::FakturaRec& rec, const data::InfoRec& info, int row,
                   InvoiceFields& fields);

// The dialog's OK: RecalcInvoice with row 0, then copies the fields into the
// record: number, dates and paid state; the amounts as they are shown (two
// decimals), so that what is stored is what the user saw; and the VAT rate
// shown into the company record. The item lines are not read back here: each
// cell edit has stored its value already.
void StoreInvoice(data::FakturaRec& rec, data::InfoRec& info, InvoiceFields& fields);

// The fields as the dialog shows a stored invoice when it opens; nothing is
// recalculated.
InvoiceFields FieldsOfInvoice(const data::FakturaRec& rec, const data::InfoRec& info);

}  // namespace kv::invoicing
