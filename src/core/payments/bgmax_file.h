// The reader of Bankgirot's payment file BgMax ("Bankgiro Inbetalningar",
// layout BGMAX version 01): the payments to the company's bankgiro, with
// their OCR references, read into payments (payment_file.h) or refused whole.
//
// Format. ISO 8859-1, read byte by byte (as Windows-1252, which agrees on
// every letter a payer's name uses). Records of 80 bytes, positions 1-based;
// a file with no LF is cut into 80-byte records, otherwise it is split at LF
// with a CR before it dropped, empty lines skipped, a TAB read as 6 blanks
// and a short record filled with blanks (a record longer than 80 bytes, as a
// file converted to UTF-8 has, is refused). N = digits, A = text; amounts
// are öre without sign or point, dates YYYYMMDD.
//   01 start      3-22 "BGMAX", 23-24 version "01", 25-44 time written,
//                 45 "P" production or "T" test (refused)
//   05 opening    3-12 receiving bankgiro N, 13-22 plusgiro, 23-25 currency
//   20 payment    3-12 payer's bankgiro, 13-37 reference, 38-55 amount N,
//   21 deduction  56 reference code 0-5, 57 channel 1-4, 58-69 Bankgirot's
//                 serial, 70 image flag; TK21 71 deduction code (kept raw)
//   22/23 extra   as TK20 in 1-70, an extra reference of the payment before
//                 it; 22 positive, 23 negative amount
//   25 text       3-52 information text (several, in order)
//   26 name       3-37 payer's name, 38-72 extra name
//   27, 28        address lines (not kept)
//   29 org. nr    3-14 (not kept)
//   15 deposit    3-37 bank account, 38-45 payment date, 46-50 deposit
//                 serial, 51-68 deposit amount N, 69-71 currency, 72-79 number
//                 of TK20 + TK21 records of the section, 80 deposit type
//   70 end        3-10 TK20s, 11-18 TK21s, 19-26 TK22s + TK23s, 27-34 TK15s
// Order: 01 (05 (20|21 (22|23)* 25* 26? 27? 28? 29?)+ 15)+ 70.
// A file is refused whole when: the first record is no BGMAX 01 start, it
// is a test file, a record type is unknown or out of order, a field of
// digits holds anything else, a date is no plausible date, a deposit's amount
// is not its TK20s less its TK21s or its count not their number, its currency
// is not the opening's, the end record's counts are not the file's, or the
// extra references' amounts (when any is not 0) do not add up to the
// payment's amount.
#pragma once

#include <string_view>

#include "core/payments/payment_file.h"

namespace kv::payments {

PaymentFile ReadBgMax(std::string_view bytes);

}  // namespace kv::payments
