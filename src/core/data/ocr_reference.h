// The OCR reference of an invoice: the payment reference a bank matches an
// incoming payment with, made from the invoice number alone, so that no file
// holds it and every printout, giro form and export makes the same one.
//
// The reference is the digits of the invoice number in their order (letters,
// dashes and other characters are left out: "ÅMC-1003" gives 1003), then the
// length digit when it is asked for, then the check digit:
//   length digit  the length of the whole reference, check digit included,
//                 modulo 10 (a 6-digit reference ends in 6 and its check digit)
//   check digit   modulus 10 over everything before it, weights 2, 1, 2, ...
//                 from the right, as the bankgiro's OCR references have it (the
//                 whole reference then passes `common::LuhnValid`)
// A reference has 2 to 25 digits in all; an invoice number without digits,
// or one whose reference would be longer, has none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::data {

// How a company's invoices carry an OCR reference (the values are those
// stored in KundVX64.ini).
enum class OcrMode : int {
  kOff = 0,
  kCheckDigit = 1,           // digits + check digit
  kCheckAndLengthDigit = 2,  // digits + length digit + check digit
};

inline constexpr size_t kOcrMinDigits = 2;
inline constexpr size_t kOcrMaxDigits = 25;

// The reference of invoice number `fnr` (Windows-1252), "" when the mode is
// off or the number gives none.
std::string OcrReference(std::string_view fnr, OcrMode mode);

}  // namespace kv::data
