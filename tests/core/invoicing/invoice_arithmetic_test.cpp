#include "core/invoicing/invoice_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv::invoicing {
namespace {

using data::FakturaRec;
using data::FakturaSumRec;
using data::InfoRec;

void SetLine(FakturaRec& rec, int k, int16_t nn, double price) {
  FakturaSumRec line = rec.fsum(k);
  line.set_nn(nn);
  line.set_aprice(price);
  rec.set_fsum(k, line);
}

struct Shown {
  std::string summa, momskr, oren, attbetala;
};

Shown ShownOf(const InvoiceFields& f) {
  return {f.summa, f.momskr, f.oren, f.attbetala};
}

void ExpectShown(const InvoiceFields& f, const Shown& want) {
  EXPECT_EQ(f.summa, want.summa);
  EXPECT_EQ(f.momskr, want.momskr);
  EXPECT_EQ(f.oren, want.oren);
  EXPECT_EQ(f.attbetala, want.attbetala);
}

class InvoiceArithmetic : public ::testing::Test {
 protected:
  FakturaRec rec;
  InfoRec info = InfoRec::New();  // 25 % VAT
  InvoiceFields fields;

  // Enters each line as the dialog does: a cell edit recalculates its row.
  void EnterLine(int k, int16_t nn, double price) {
    SetLine(rec, k, nn, price);
    RecalcInvoice(rec, info, k, fields);
  }
};

TEST_F(InvoiceArithmetic, LinesFreightAndVatGiveWholeKronorToPay) {
  fields.frakt = "80";
  EnterLine(1, 2, 100.00);
  EnterLine(2, 1, 49.90);
  EXPECT_EQ(rec.fsum(1).totprice(), 200.0);
  // 82.475 is stored just below itself, so the VAT shows as 82.47; the gross
  // 412.375 loses 0.375 to the öre rounding.
  ExpectShown(fields, {"249.90", "82.47", "0.38", "412.00"});
  EXPECT_EQ(rec.totals(), 412.0);
  EXPECT_NEAR(rec.cents(), 0.375, 1e-9);
}

TEST_F(InvoiceArithmetic, FeeIsTaxedWithTheLines) {
  fields.faktavg = "25";
  EnterLine(1, 3, 19.90);
  ExpectShown(fields, {"59.70", "21.18", "0.88", "105.00"});
}

TEST_F(InvoiceArithmetic, CreditRoundsTowardZero) {
  fields.frakt = "-80";
  EnterLine(1, -2, 100.00);
  EnterLine(2, -1, 49.90);
  ExpectShown(fields, {"-249.90", "-82.47", "-0.38", "-412.00"});
  EXPECT_EQ(rec.totals(), -412.0);
}

TEST_F(InvoiceArithmetic, EmptyInvoiceHasZeroSums) {
  RecalcInvoice(rec, info, 0, fields);
  ExpectShown(fields, {"0.00", "0.00", "0.00", "0.00"});
  EXPECT_EQ(rec.totals(), 0.0);
}

TEST_F(InvoiceArithmetic, TypedLineTotalCountsAtNextRecalculationOnly) {
  EnterLine(1, 1, 10.00);
  FakturaSumRec line = rec.fsum(1);
  line.set_totprice(100.0);  // typed into the total column
  rec.set_fsum(1, line);
  EXPECT_EQ(fields.summa, "10.00");
  RecalcInvoice(rec, info, 0, fields);  // leaving a field: row 0 keeps the total
  EXPECT_EQ(fields.summa, "100.00");
  RecalcInvoice(rec, info, 1, fields);  // editing its price recomputes it
  EXPECT_EQ(fields.summa, "10.00");
}

TEST_F(InvoiceArithmetic, LineSlotZeroNeverCounts) {
  SetLine(rec, 0, 5, 10.0);
  FakturaSumRec zero = rec.fsum(0);
  zero.set_totprice(50.0);
  rec.set_fsum(0, zero);
  RecalcInvoice(rec, info, 0, fields);
  EXPECT_EQ(fields.summa, "0.00");
  EXPECT_EQ(rec.fsum(0).totprice(), 50.0);
}

TEST_F(InvoiceArithmetic, NewVatRateAppliesToEveryRecalculation) {
  EnterLine(1, 1, 100.0);
  info.set_momsp(12.0);
  RecalcInvoice(rec, info, 0, fields);
  ExpectShown(fields, {"100.00", "12.00", "0.00", "112.00"});
}

TEST(ReadAmount, ReadsTheLongestNumberPrefix) {
  struct Case {
    const char* text;
    bool comma;
    double want;
  } cases[] = {
      {"12,50", true, 12.5},      // freight: a comma is a point
      {"12,50", false, 12.0},     // fee: reading stops at the comma
      {"abc", false, 0.0},        //
      {"", true, 0.0},            //
      {"  -3.5kr", false, -3.5},  // leading blanks, sign, trailing text
      {"+7", false, 7.0},         //
      {"1e2", false, 100.0},      // exponent
      {"1e", false, 1.0},         // an exponent without digits is not read
      {"2.", false, 2.0},         //
      {".5", false, 0.5},         //
      {"-", false, 0.0},          //
      {"1,2,3", true, 1.2},       // every comma becomes a point
      {"0x10", false, 0.0},       // no hexadecimal
      {"inf", false, 0.0},        // no words
      {"1e-400", false, 0.0},     // below a double
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAmount(c.text, c.comma), c.want) << c.text << " comma " << c.comma;
  EXPECT_TRUE(std::isinf(ReadAmount("1e400")));
}

TEST_F(InvoiceArithmetic, FreightTakesCommaFeeStopsAtIt) {
  fields.frakt = "12,50";
  fields.faktavg = "12,50";
  fields.forsakr = "abc";
  info.set_momsp(0.0);
  RecalcInvoice(rec, info, 0, fields);
  EXPECT_EQ(rec.frakt(), 12.5);
  EXPECT_EQ(rec.faktavg(), 12.0);
  EXPECT_EQ(rec.insurance(), 0.0);
  EXPECT_EQ(fields.attbetala, "24.00");
  EXPECT_EQ(fields.oren, "0.50");
}

TEST_F(InvoiceArithmetic, StoreKeepsTheShownValuesAndTheFieldTexts) {
  fields.fakturanr = "FKT93-0042 AND MORE";
  fields.fakturadatum = "2024-04-16";
  fields.forfallodag = "2024-05-16";
  fields.betald = true;
  fields.frakt = "80";
  fields.momsp = "25.00";
  EnterLine(1, 2, 100.00);
  EnterLine(2, 1, 49.90);
  StoreInvoice(rec, info, fields);
  EXPECT_EQ(rec.fnr(), "FKT93-0042 AND M");  // cut to 16
  EXPECT_EQ(rec.tDatum(), "2024-04-16");
  EXPECT_EQ(rec.fDatum(), "2024-05-16");
  EXPECT_TRUE(rec.betald());
  // The stored sums are the two-decimal values shown, not the unrounded ones.
  EXPECT_EQ(rec.totalx(), data::RoundToReal6(249.90));
  EXPECT_EQ(rec.momsk(), data::RoundToReal6(82.47));
  EXPECT_EQ(rec.cents(), data::RoundToReal6(0.38));
  EXPECT_EQ(rec.totals(), 412.0);
  EXPECT_EQ(rec.frakt(), 80.0);
}

TEST_F(InvoiceArithmetic, StoreRoundsTheVatRateToTwoDecimals) {
  info.set_momsp(12.345);
  fields = FieldsOfInvoice(rec, info);
  EXPECT_EQ(fields.momsp, "12.35");
  StoreInvoice(rec, info, fields);
  EXPECT_EQ(info.momsp(), data::RoundToReal6(12.35));
}

TEST_F(InvoiceArithmetic, AmountTooLargeToStoreThrows) {
  fields.frakt = "1e300";
  EXPECT_THROW(RecalcInvoice(rec, info, 0, fields), data::FloatOverflowError);
}

TEST_F(InvoiceArithmetic, FieldsOfInvoiceShowsStoredAmounts) {
  fields.frakt = "80";
  EnterLine(1, 2, 100.00);
  Shown before = ShownOf(fields);
  InvoiceFields shown = FieldsOfInvoice(rec, info);
  EXPECT_EQ(shown.frakt, "80.00");
  EXPECT_EQ(shown.momsp, "25.00");
  ExpectShown(shown, before);
}

}  // namespace
}  // namespace kv::invoicing
