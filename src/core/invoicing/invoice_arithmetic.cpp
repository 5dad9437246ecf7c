#include "core/invoicing/invoice_arithmetic.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/common/date_text.h"

namespace kv::invoicing {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The line slots that hold item lines; slot 0 never takes part.
constexpr int kFirstLine = 1;
constexpr int kLastLine = 13;

std::string Shown(double v) {
  return common::FormatAmount(v, 0);
}

}  // namespace

double ReadAmount(std::string_view text, bool comma_is_point) {
  std::string t(text);
  if (comma_is_point) {
    for (char& c : t)
      if (c == ',') c = '.';
  }
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // The longest prefix that reads as a number: digits, a point with digits,
  // an exponent with digits. Only what was accepted is converted.
  size_t start = i;
  size_t end = i;
  while (i < t.size() && IsDigit(t[i])) end = ++i;
  bool mantissa = end > start;
  if (i < t.size() && t[i] == '.') {
    ++i;
    size_t frac = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i > frac) {
      end = i;
      mantissa = true;
    }
  }
  if (!mantissa) return 0.0;
  i = end;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t digits = j;
    while (j < t.size() && IsDigit(t[j])) ++j;
    if (j > digits) end = j;
  }
  double v = 0.0;
  std::from_chars_result read = std::from_chars(t.data() + start, t.data() + end, v);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond a double: a negative exponent reads as 0, anything else as
    // infinity, whose storage then overflows.
    std::string_view number(t.data() + start, end - start);
    size_t e = number.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
  }
  return negative ? -v : v;
}

void RecalcInvoice(data::FakturaRec& rec, const data::InfoRec& info, int row,
                   InvoiceFields& fields) {
  if (row >= kFirstLine && row <= kLastLine) {
    data::FakturaSumRec line = rec.fsum(row);
    line.set_totprice(double(line.nn()) * line.aprice());
    rec.set_fsum(row, line);
  }
  double s = 0.0;
  for (int k = kFirstLine; k <= kLastLine; ++k) s += rec.fsum(k).totprice();
  rec.set_totalx(s);
  // Freight, fee and insurance enter the sum as they were stored.
  rec.set_frakt(ReadAmount(fields.frakt, true));
  s += rec.frakt();
  rec.set_faktavg(ReadAmount(fields.faktavg));
  s += rec.faktavg();
  rec.set_insurance(ReadAmount(fields.forsakr));
  s += rec.insurance();
  // The VAT goes into the gross amount unrounded.
  double vat = s * (info.momsp() / 100.0);
  rec.set_momsk(vat);
  s += vat;
  // The öre rounding removes the whole fractional part, toward zero.
  rec.set_cents(s - std::trunc(s));
  s -= rec.cents();
  rec.set_totals(s);

  fields.summa = Shown(rec.totalx());
  fields.momskr = Shown(rec.momsk());
  fields.oren = Shown(rec.cents());
  fields.attbetala = Shown(rec.totals());
}

void StoreInvoice(data::FakturaRec& rec, data::InfoRec& info, InvoiceFields& fields) {
  RecalcInvoice(rec, info, 0, fields);
  rec.set_fnr(fields.fakturanr);
  rec.set_tDatum(fields.fakturadatum);
  rec.set_fDatum(fields.forfallodag);
  rec.set_betald(fields.betald);
  // The amounts as shown, two decimals, so that the stored sums are the ones
  // the user saw.
  rec.set_totalx(ReadAmount(fields.summa));
  rec.set_frakt(ReadAmount(fields.frakt, true));
  rec.set_insurance(ReadAmount(fields.forsakr));
  rec.set_faktavg(ReadAmount(fields.faktavg));
  rec.set_momsk(ReadAmount(fields.momskr));
  rec.set_cents(ReadAmount(fields.oren));
  rec.set_totals(ReadAmount(fields.attbetala));
  info.set_momsp(ReadAmount(fields.momsp));
}

InvoiceFields FieldsOfInvoice(const data::FakturaRec& rec, const data::InfoRec& info) {
  InvoiceFields f;
  f.fakturanr = rec.fnr();
  f.fakturadatum = rec.tDatum();
  f.forfallodag = rec.fDatum();
  f.betald = rec.betald();
  f.frakt = Shown(rec.frakt());
  f.forsakr = Shown(rec.insurance());
  f.faktavg = Shown(rec.faktavg());
  f.summa = Shown(rec.totalx());
  f.momsp = Shown(info.momsp());
  f.momskr = Shown(rec.momsk());
  f.oren = Shown(rec.cents());
  f.attbetala = Shown(rec.totals());
  return f;
}

}  // namespace kv::invoicing
