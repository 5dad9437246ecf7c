// The application records: the customer record `KundRec`, the invoice record
// `FakturaRec` with its line slots `FakturaSumRec`, the company information
// record `InfoRec`, and the address `TAdress` they share. The storage engine
// moves them as opaque byte blocks of a fixed length; these classes are those
// blocks, with typed accessors for the fields, so that the layout never
// depends on a compiler's struct layout.
//
// Encodings. Integers are little-endian two's complement: Integer 32-bit,
// SmallInt 16-bit; Byte 8-bit unsigned; Boolean one byte, 0 false, 1 true.
// No padding between fields. A counted string of capacity n (StrngN) takes
// n + 1 bytes: a length byte L, then n character bytes of which the first L
// are the text (Windows-1252). Setting a text stores L and the first L
// characters and leaves the bytes after them as they were, so that a record
// edited to a shorter value keeps characters of the longer one there; a text
// longer than n is cut. A length byte above n (a damaged file) reads as n.
// Real6 amounts are described in real6.h. A path (TLongPathName) is 1025
// bytes holding a zero-terminated text of at most 1024 characters.
//
// Every record begins with the Integer `DataStatus`: 0 in a record in use;
// the engine overwrites it when it deletes the record, so any other value
// marks a deleted slot.
//
// TAdress, 115 bytes: five Strng22 lines, line k (1..5) at 23 * (k - 1).
//
// KundRec, the customer record, 480 bytes:
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus   Integer, 0 = in use
//        4    9 KundNr       Strng8, customer number
//       13   31 Company      IsamKeyStr, customer name; key 1 of the customer file
//       44  115 adress       TAdress
//      159   15 egetPg       Strng14, postgiro number
//      174   15 egetBG       Strng14, bankgiro number
//      189   19 momsreg      Strng18, VAT registration number
//      208    6 kredit       Real6, sum of the customer's paid invoices
//      214    6 debet        Real6, sum of the customer's unpaid invoices
//      220    2 nfakturorb   SmallInt, number of paid invoices
//      222    2 nfakturoro   SmallInt, number of unpaid invoices
//      224   23 referens     Strng22, contact person
//      247  233 reserv       reserved, zero in new records
//
// FakturaSumRec, one invoice line slot, 63 bytes:
//   OFFSET SIZE DESCRIPTION
//        0   49 txt          txtStrng (48), line text
//       49    2 nn           SmallInt, quantity
//       51    6 aprice       Real6, unit price
//       57    6 totprice     Real6, line total
//
// FakturaRec, the invoice record, 1227 bytes:
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus   Integer, 0 = in use
//        4   17 fnr          Strng16, invoice number; key 1 of the invoice file
//       21   11 tDatum       Strng10, invoice date yyyy-mm-dd
//       32   11 fDatum       Strng10, due date yyyy-mm-dd
//       43  882 fsum         14 FakturaSumRec slots 0..13, slot k at 43 + 63 * k;
//                            slots 1..13 are the item lines, slot 0 stays zero
//      925    6 frakt        Real6, freight
//      931    6 faktavg      Real6, invoice fee
//      937    6 cents        Real6, öre rounding
//      943    6 insurance    Real6, insurance
//      949    6 momsk        Real6, VAT amount
//      955    6 totalx       Real6, sum of the line totals
//      961    6 totals       Real6, amount to pay
//      967    4 kundrec      Integer, record number of the customer; 0 = none
//      971    1 betald       Boolean, paid
//      972  255 reserv       reserved, zero in new records
//
// InfoRec, the company information record, 1516 bytes (record number =
// company number 1..8 in the information file):
//   OFFSET SIZE DESCRIPTION
//        0    4 DataStatus   Integer, 0 = in use
//        4    3 Lnr          Strng_2, company number "01".."08"
//        7   31 Company      IsamKeyStr, company name
//       38 1025 BackupPath1  TLongPathName, target directory of backup copies
//     1063   15 EgetPG       Strng14, own postgiro number
//     1078   15 EgetBG       Strng14, own bankgiro number
//     1093  115 adress       TAdress, own address
//     1208    2 fnr          SmallInt, number of the last invoice made
//     1210   17 fmask        Strng16, invoice number mask
//     1227    2 frnta        SmallInt, late-payment interest in percent
//     1229    2 betvillkor   SmallInt, payment terms in days
//     1231   19 momsreg      Strng18, own VAT registration number
//     1250    6 momsp        Real6, VAT rate in percent
//     1256    2 bokfval      SmallInt, selected year 1..10; 0 = none
//     1258    2 frakt        SmallInt, default freight in whole kronor
//     1260    1 fcopies      Byte, printed copies of each invoice
//     1261    1 fskatt       Boolean, holds an F-tax certificate
//     1262   19 swish        Strng18, own Swish number
//     1281   65 paypal       Strng64, own PayPal address
//     1346  170 reserv       reserved, zero in new records
//
// Old data files may hold text in the OEM code page (850). Right after a
// record has been read, `ConvertLegacyText` runs `LegacyTextToAnsi` over its
// text fields (address line 5, swish, paypal and the backup path excepted);
// writing stores text unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/data/real6.h"
#include "core/platform/byte_order.h"

namespace kv::data {

// A fixed-size byte block with the field accessors the records share. New
// blocks are zero-filled.
template <size_t N>
class ByteBlock {
 public:
  static constexpr size_t kSize = N;

  ByteBlock() { bytes_.fill(0); }

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  static constexpr size_t size() { return N; }
  void Clear() { bytes_.fill(0); }

  friend bool operator==(const ByteBlock& a, const ByteBlock& b) { return a.bytes_ == b.bytes_; }

 protected:
  int32_t GetInt32(size_t at) const;
  void SetInt32(size_t at, int32_t v);
  int16_t GetInt16(size_t at) const;
  void SetInt16(size_t at, int16_t v);
  double GetReal(size_t at) const { return Real6ToDouble(bytes_.data() + at); }
  // Throws FloatOverflowError and leaves the field unchanged.
  void SetReal(size_t at, double v) { DoubleToReal6(v, bytes_.data() + at); }
  // A counted string of `capacity` characters at `at` (length byte first).
  std::string GetText(size_t at, size_t capacity) const;
  void SetText(size_t at, size_t capacity, std::string_view text);
  void GetBlock(size_t at, size_t n, uint8_t* out) const { std::memcpy(out, data() + at, n); }
  void SetBlock(size_t at, size_t n, const uint8_t* in) { std::memcpy(data() + at, in, n); }

 private:
  std::array<uint8_t, N> bytes_;
};

template <size_t N>
int32_t ByteBlock<N>::GetInt32(size_t at) const {
  return platform::LoadLeI32(data() + at);
}
template <size_t N>
void ByteBlock<N>::SetInt32(size_t at, int32_t v) {
  platform::StoreLeI32(data() + at, v);
}
template <size_t N>
int16_t ByteBlock<N>::GetInt16(size_t at) const {
  return platform::LoadLeI16(data() + at);
}
template <size_t N>
void ByteBlock<N>::SetInt16(size_t at, int16_t v) {
  platform::StoreLeI16(data() + at, v);
}
template <size_t N>
std::string ByteBlock<N>::GetText(size_t at, size_t capacity) const {
  size_t n = std::min<size_t>(data()[at], capacity);
  return std::string(reinterpret_cast<const char*>(data() + at + 1), n);
}
template <size_t N>
void ByteBlock<N>::SetText(size_t at, size_t capacity, std::string_view text) {
  size_t n = std::min(text.size(), capacity);
  data()[at] = uint8_t(n);
  if (n) std::memcpy(data() + at + 1, text.data(), n);
}

// Five address lines of at most 22 characters.
class TAdress : public ByteBlock<115> {
 public:
  static constexpr int kLines = 5;
  static constexpr size_t kLineCapacity = 22;
  // k = 1..5; other k give the empty text and set nothing.
  std::string line(int k) const;
  void set_line(int k, std::string_view text);
};

class KundRec : public ByteBlock<480> {
 public:
  int32_t DataStatus() const { return GetInt32(0); }
  void set_DataStatus(int32_t v) { SetInt32(0, v); }
  std::string KundNr() const { return GetText(4, 8); }
  void set_KundNr(std::string_view t) { SetText(4, 8, t); }
  std::string Company() const { return GetText(13, 30); }
  void set_Company(std::string_view t) { SetText(13, 30, t); }
  TAdress adress() const;
  void set_adress(const TAdress& a) { SetBlock(44, TAdress::kSize, a.data()); }
  std::string egetPg() const { return GetText(159, 14); }
  void set_egetPg(std::string_view t) { SetText(159, 14, t); }
  std::string egetBG() const { return GetText(174, 14); }
  void set_egetBG(std::string_view t) { SetText(174, 14, t); }
  std::string momsreg() const { return GetText(189, 18); }
  void set_momsreg(std::string_view t) { SetText(189, 18, t); }
  double kredit() const { return GetReal(208); }
  void set_kredit(double v) { SetReal(208, v); }
  double debet() const { return GetReal(214); }
  void set_debet(double v) { SetReal(214, v); }
  int16_t nfakturorb() const { return GetInt16(220); }
  void set_nfakturorb(int16_t v) { SetInt16(220, v); }
  int16_t nfakturoro() const { return GetInt16(222); }
  void set_nfakturoro(int16_t v) { SetInt16(222, v); }
  std::string referens() const { return GetText(224, 22); }
  void set_referens(std::string_view t) { SetText(224, 22, t); }
};

class FakturaSumRec : public ByteBlock<63> {
 public:
  std::string txt() const { return GetText(0, 48); }
  void set_txt(std::string_view t) { SetText(0, 48, t); }
  int16_t nn() const { return GetInt16(49); }
  void set_nn(int16_t v) { SetInt16(49, v); }
  double aprice() const { return GetReal(51); }
  void set_aprice(double v) { SetReal(51, v); }
  double totprice() const { return GetReal(57); }
  void set_totprice(double v) { SetReal(57, v); }
};

class FakturaRec : public ByteBlock<1227> {
 public:
  static constexpr int kSlots = 14;  // slot 0 and the item lines 1..13

  int32_t DataStatus() const { return GetInt32(0); }
  void set_DataStatus(int32_t v) { SetInt32(0, v); }
  std::string fnr() const { return GetText(4, 16); }
  void set_fnr(std::string_view t) { SetText(4, 16, t); }
  std::string tDatum() const { return GetText(21, 10); }
  void set_tDatum(std::string_view t) { SetText(21, 10, t); }
  std::string fDatum() const { return GetText(32, 10); }
  void set_fDatum(std::string_view t) { SetText(32, 10, t); }
  // k = 0..13; another k gives an empty slot and sets nothing.
  FakturaSumRec fsum(int k) const;
  void set_fsum(int k, const FakturaSumRec& line);
  double frakt() const { return GetReal(925); }
  void set_frakt(double v) { SetReal(925, v); }
  double faktavg() const { return GetReal(931); }
  void set_faktavg(double v) { SetReal(931, v); }
  double cents() const { return GetReal(937); }
  void set_cents(double v) { SetReal(937, v); }
  double insurance() const { return GetReal(943); }
  void set_insurance(double v) { SetReal(943, v); }
  double momsk() const { return GetReal(949); }
  void set_momsk(double v) { SetReal(949, v); }
  double totalx() const { return GetReal(955); }
  void set_totalx(double v) { SetReal(955, v); }
  double totals() const { return GetReal(961); }
  void set_totals(double v) { SetReal(961, v); }
  int32_t kundrec() const { return GetInt32(967); }
  void set_kundrec(int32_t v) { SetInt32(967, v); }
  bool betald() const { return data()[971] != 0; }
  void set_betald(bool v) { data()[971] = v ? 1 : 0; }
};

class InfoRec : public ByteBlock<1516> {
 public:
  static constexpr size_t kPathCapacity = 1024;

  // A new company: zero-filled, then the mask "FKT93-XXXX", 25 % VAT, 30 days'
  // terms, 16 % interest, 80 kronor freight, 2 copies and an F-tax certificate.
  static InfoRec New();
  void ResetToNew() { *this = New(); }

  int32_t DataStatus() const { return GetInt32(0); }
  void set_DataStatus(int32_t v) { SetInt32(0, v); }
  std::string Lnr() const { return GetText(4, 2); }
  void set_Lnr(std::string_view t) { SetText(4, 2, t); }
  std::string Company() const { return GetText(7, 30); }
  void set_Company(std::string_view t) { SetText(7, 30, t); }
  // The text before the first zero byte, at most 1024 characters.
  std::string BackupPath1() const;
  // Stores at most 1024 characters and a zero byte; the bytes after it keep
  // what they held.
  void set_BackupPath1(std::string_view path);
  std::string EgetPG() const { return GetText(1063, 14); }
  void set_EgetPG(std::string_view t) { SetText(1063, 14, t); }
  std::string EgetBG() const { return GetText(1078, 14); }
  void set_EgetBG(std::string_view t) { SetText(1078, 14, t); }
  TAdress adress() const;
  void set_adress(const TAdress& a) { SetBlock(1093, TAdress::kSize, a.data()); }
  int16_t fnr() const { return GetInt16(1208); }
  void set_fnr(int16_t v) { SetInt16(1208, v); }
  std::string fmask() const { return GetText(1210, 16); }
  void set_fmask(std::string_view t) { SetText(1210, 16, t); }
  int16_t frnta() const { return GetInt16(1227); }
  void set_frnta(int16_t v) { SetInt16(1227, v); }
  int16_t betvillkor() const { return GetInt16(1229); }
  void set_betvillkor(int16_t v) { SetInt16(1229, v); }
  std::string momsreg() const { return GetText(1231, 18); }
  void set_momsreg(std::string_view t) { SetText(1231, 18, t); }
  double momsp() const { return GetReal(1250); }
  void set_momsp(double v) { SetReal(1250, v); }
  int16_t bokfval() const { return GetInt16(1256); }
  void set_bokfval(int16_t v) { SetInt16(1256, v); }
  int16_t frakt() const { return GetInt16(1258); }
  void set_frakt(int16_t v) { SetInt16(1258, v); }
  uint8_t fcopies() const { return data()[1260]; }
  void set_fcopies(uint8_t v) { data()[1260] = v; }
  bool fskatt() const { return data()[1261] != 0; }
  void set_fskatt(bool v) { data()[1261] = v ? 1 : 0; }
  std::string swish() const { return GetText(1262, 18); }
  void set_swish(std::string_view t) { SetText(1262, 18, t); }
  std::string paypal() const { return GetText(1281, 64); }
  void set_paypal(std::string_view t) { SetText(1281, 64, t); }
};

static_assert(sizeof(TAdress) == 115);
static_assert(KundRec::kSize == 480 && FakturaSumRec::kSize == 63);
static_assert(FakturaRec::kSize == 1227 && InfoRec::kSize == 1516);

// Old text in the OEM code page: a text holding any of the bytes 0x81 0x82
// 0x84 0x86 0x8E 0x8F 0x90 0x91 0x92 0x94 0x99 0x9A (ü é ä å Ä Å É æ Æ ö Ö Ü
// in the DOS code pages) is converted from code page 850 to Windows-1252 as a
// whole; any other text is returned unchanged.
std::string LegacyTextToAnsi(std::string_view text);

// The read conversion of each record: LegacyTextToAnsi over its text fields,
// written back where they changed.
void ConvertLegacyText(KundRec& rec);
void ConvertLegacyText(FakturaRec& rec);
void ConvertLegacyText(InfoRec& rec);

}  // namespace kv::data
