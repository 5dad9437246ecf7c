#include "core/invoicing/invoice_arithmetic.h"

#include <cmath>
#include <string>

#include "core/common/date_text.h"
#include "core/common/number_text.h"

namespace kv::invoicing {

namespace {

// The line slots that hold item lines; slot 0 never takes part.
constexpr int kFirstLine = 1;
constexpr int kLastLine = 13;

std::string Shown(double v) {
  return common::FormatAmount(v, 0);
}

}  // namespace

std::optional<double> ReadAmountText(std::string_view text) {
  const common::TypedNumber n = common::ReadTypedNumber(text);
  if (!n.ok) return std::nullopt;
  return n.value;
}

int64_t OreOf(double amount) {
  if (!(std::fabs(amount) <= kLargestAmount)) throw data::FloatOverflowError();
  const double ore = amount * 100.0;
  // A six-byte real holds 40 significant bits: what was typed lies within
  // 2^-39 of its value, so a half öre stored just below itself is a half.
  // (Beyond 2^36 öre the stored value no longer tells the öre apart.)
  const double slack = std::fabs(ore) < 0x1p36 ? std::fabs(ore) * 0x1p-38 + 1e-9 : 0.0;
  double whole = std::trunc(ore);
  if (std::fabs(ore - whole) + slack >= 0.5) whole += ore < 0 ? -1.0 : 1.0;
  return int64_t(whole);
}

namespace {

// Öre as kronor, ready to be stored.
double Kronor(int64_t ore) {
  return double(ore) / 100.0;
}

int64_t Add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw data::FloatOverflowError();
  return sum;
}

// An amount field: stored to the öre as typed, or left as it was when its
// text is not a number. Returns the amount in öre.
template <typename Get, typename Set>
int64_t TakeAmount(data::FakturaRec& rec, std::string_view text, Get get, Set set) {
  if (const std::optional<double> typed = ReadAmountText(text)) (rec.*set)(Kronor(OreOf(*typed)));
  return OreOf((rec.*get)());
}

// The VAT on `base` öre at `rate` hundredths of a percent, rounded half up
// (away from zero) to the öre.
int64_t VatOf(int64_t base, int64_t rate) {
  int64_t product = 0;
  if (__builtin_mul_overflow(base, rate, &product)) throw data::FloatOverflowError();
  constexpr int64_t kPerRate = 10000;  // rate in hundredths of a percent
  const int64_t half = product < 0 ? -kPerRate / 2 : kPerRate / 2;
  if (__builtin_add_overflow(product, half, &product)) throw data::FloatOverflowError();
  return product / kPerRate;
}

}  // namespace

void RecalcInvoice(data::FakturaRec& rec, const data::InfoRec& info, int row,
                   InvoiceFields& fields) {
  if (row >= kFirstLine && row <= kLastLine) {
    data::FakturaSumRec line = rec.fsum(row);
    line.set_totprice(Kronor(OreOf(double(line.nn()) * line.aprice())));
    rec.set_fsum(row, line);
  }
  int64_t lines = 0;
  for (int k = kFirstLine; k <= kLastLine; ++k) lines = Add(lines, OreOf(rec.fsum(k).totprice()));
  rec.set_totalx(Kronor(lines));
  using R = data::FakturaRec;
  int64_t base = lines;
  base = Add(base, TakeAmount(rec, fields.frakt, &R::frakt, &R::set_frakt));
  base = Add(base, TakeAmount(rec, fields.faktavg, &R::faktavg, &R::set_faktavg));
  base = Add(base, TakeAmount(rec, fields.forsakr, &R::insurance, &R::set_insurance));
  const int64_t vat = VatOf(base, OreOf(info.momsp()));
  rec.set_momsk(Kronor(vat));
  const int64_t gross = Add(base, vat);
  // The amount to pay is the gross amount without its öre, toward zero.
  constexpr int64_t kOrePerKrona = 100;
  const int64_t to_pay = gross / kOrePerKrona * kOrePerKrona;
  rec.set_cents(Kronor(gross - to_pay));
  rec.set_totals(Kronor(to_pay));

  fields.summa = Shown(rec.totalx());
  fields.momskr = Shown(rec.momsk());
  fields.oren = Shown(rec.cents());
  fields.attbetala = Shown(rec.totals());
}

bool ClearDefaultFreightOfCredit(data::FakturaRec& rec, const data::InfoRec& info,
                                 InvoiceFields& fields) {
  const int64_t freight = OreOf(info.frakt());
  if (freight == 0 || OreOf(rec.totalx()) >= 0) return false;
  const std::optional<double> typed = ReadAmountText(fields.frakt);
  if (!typed || OreOf(*typed) != freight) return false;
  fields.frakt = Shown(0.0);
  RecalcInvoice(rec, info, 0, fields);
  return true;
}

void StoreInvoice(data::FakturaRec& rec, data::InfoRec& info, InvoiceFields& fields,
                  bool recalculate) {
  if (recalculate) RecalcInvoice(rec, info, 0, fields);
  rec.set_fnr(fields.fakturanr);
  rec.set_tDatum(fields.fakturadatum);
  rec.set_fDatum(fields.forfallodag);
  rec.set_betald(fields.betald);
  if (const std::optional<double> rate = ReadAmountText(fields.momsp)) info.set_momsp(*rate);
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
