// The QR codes an invoice carries for the payer's phone: their texts, made
// from the company's and the invoice's records as they are stored, and the
// module matrix of a text (libqrencode, error correction level M).
//
// Bank QR: the invoice QR that Swedish bank apps read ("UsingQR", format
// revision 2, June 2014): one JSON object in UTF-8 on one line,
// with the fields in this order:
//   "uqr"   number  format version, 1
//   "tp"    number  document type, 1 = invoice
//   "nme"   string  payee's name: the company name
//   "cc"    string  payee's country, ISO 3166 alpha-2: "SE"
//   "cid"   string  payee's organisation number, nnnnnn-nnnn, taken from the
//                   VAT registration number (SE + 10 digits + 01, or the bare
//                   10 digits); left out when that gives none
//   "iref"  string  invoice reference: the OCR reference, else the invoice
//                   number
//   "idt"   string  invoice date, yyyymmdd
//   "ddt"   string  due date, yyyymmdd
//   "due"   number  amount to pay, two decimals and a point
//   "cur"   string  currency, ISO 4217: "SEK"
//   "pt"    string  payment type: "BG" bankgiro, "PG" plusgiro
//   "acc"   string  the account number as the company stores it
// Example: {"uqr":1,"tp":1,"nme":"Ugglans IF","cc":"SE","cid":"802400-1122",
// "iref":"10033","idt":"20240416","ddt":"20240516","due":444.00,"cur":"SEK",
// "pt":"BG","acc":"5050-1055"}
//
// Swish QR: the prefilled payment of the Swish app (its published QR code
// format, "Swish C2B"):
//   C<payee>;<amount>;<message>;<lock mask>
// payee the company's Swish number (its digits), amount in kronor with two
// decimals and a decimal comma, message the OCR reference or else the invoice
// number, URL-encoded (UTF-8, every byte but A-Z a-z 0-9 - . _ ~ as %XX), and
// the lock mask 0: payee, amount and message are all fixed in the app (the
// mask's bits 0, 1 and 2 would make payee, amount and message editable).
// Example: C1231234567;444,00;10033;0
//
// An invoice gets a QR code only when it is unpaid (never a receipt), its
// amount to pay is above zero (never a credit invoice), the company chose a
// code, and the company has the number the code needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/data/payment_options.h"
#include "core/data/records.h"

namespace kv::printing {

// The reference an invoice's payment carries: the OCR reference of the
// company's choice, or else the invoice number (Windows-1252).
std::string PaymentReference(const data::FakturaRec& faktura, data::OcrMode mode);

// The organisation number in a VAT registration number, "" when none.
std::string OrganisationNumber(std::string_view momsreg);

// The texts (UTF-8), "" when the invoice gets no such code. The due date is
// the invoice's fDatum, as the invoice form wrote it.
std::string BankQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                       const data::PaymentOptions& options);
std::string SwishQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                        const data::PaymentOptions& options);
// The text of the code the company chose ("" for none).
std::string PaymentQrText(const data::InfoRec& info, const data::FakturaRec& faktura,
                          const data::PaymentOptions& options);

// The modules of a QR code, without its quiet zone.
struct QrMatrix {
  int size = 0;  // modules per side; 0: the text could not be encoded
  std::vector<bool> dark;
  bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};
// Encodes `text` as bytes at error correction level M in the smallest version
// that holds it.
QrMatrix EncodeQr(std::string_view text);

}  // namespace kv::printing
