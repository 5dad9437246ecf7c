#include "core/invoicing/invoice_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/common/date_text.h"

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

// Every stored part adds up to the amount to pay, to the öre.
void ExpectPartsAddUp(const FakturaRec& rec) {
  EXPECT_EQ(OreOf(rec.totalx()) + OreOf(rec.frakt()) + OreOf(rec.faktavg()) +
                OreOf(rec.insurance()) + OreOf(rec.momsk()) - OreOf(rec.cents()),
            OreOf(rec.totals()));
}

// The sums of whole invoices: lines, freight, fee and insurance are taxed
// together, the VAT is rounded half up to the öre, and the öre of the gross
// amount go to the öre rounding, toward zero.
TEST_F(InvoiceArithmetic, SumsOfWholeInvoices) {
  struct Line {
    int16_t nn;
    double price;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    const char *frakt, *faktavg, *forsakr;
    double momsp;
    Shown want;
  } cases[] = {
      // VAT 82.475 is 82.48, so that 329.90 + 82.48 - 0.38 = 412.00.
      {"half an öre of VAT rounds up",
       {{2, 100.00}, {1, 49.90}},
       "80",
       "",
       "",
       25,
       {"249.90", "82.48", "0.38", "412.00"}},
      // 139.70 + 34.93 - 0.63 = 174.00 (not 139.70 + 34.92 - 0.63).
      {"the 174.00 case",
       {{2, 49.90}, {1, 39.90}},
       "0",
       "",
       "",
       25,
       {"139.70", "34.93", "0.63", "174.00"}},
      {"fee is taxed", {{3, 19.90}}, "", "25", "", 25, {"59.70", "21.18", "0.88", "105.00"}},
      // 200 + 37.50 insurance = 237.50, VAT 59.375 = 59.38, gross 296.88.
      {"insurance is taxed",
       {{1, 200.00}},
       "",
       "",
       "37,50",
       25,
       {"200.00", "59.38", "0.88", "296.00"}},
      {"freight, fee and insurance together",
       {{1, 100.00}},
       "10",
       "20",
       "30",
       25,
       {"100.00", "40.00", "0.00", "200.00"}},
      {"a credit rounds toward zero",
       {{-2, 100.00}, {-1, 49.90}},
       "-80",
       "",
       "",
       25,
       {"-249.90", "-82.48", "-0.38", "-412.00"}},
      {"an empty invoice", {}, "", "", "", 25, {"0.00", "0.00", "0.00", "0.00"}},
      {"another rate", {{1, 100.00}}, "", "", "", 12, {"100.00", "12.00", "0.00", "112.00"}},
      // 3 x 0.125 = 0.375 is a line of 0.38: the printed lines add up too.
      {"a line total to the öre", {{3, 0.125}}, "", "", "", 0, {"0.38", "0.00", "0.38", "0.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec = FakturaRec();
    info.set_momsp(c.momsp);
    fields = InvoiceFields();
    fields.frakt = c.frakt;
    fields.faktavg = c.faktavg;
    fields.forsakr = c.forsakr;
    int k = 1;
    for (const Line& line : c.lines) EnterLine(k++, line.nn, line.price);
    RecalcInvoice(rec, info, 0, fields);
    ExpectShown(fields, c.want);
    ExpectPartsAddUp(rec);
    EXPECT_EQ(common::FormatAmount(rec.totals(), 0), c.want.attbetala);
  }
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

// Every amount field reads a comma as the point; a text that is not a
// number is never stored as one: the amount keeps its value.
TEST_F(InvoiceArithmetic, AmountFieldsTakeACommaAndRefuseWhatIsNoNumber) {
  info.set_momsp(0.0);
  rec.set_insurance(5.0);
  fields.frakt = "12,50";
  fields.faktavg = "2,25";
  fields.forsakr = "tre";
  RecalcInvoice(rec, info, 0, fields);
  EXPECT_EQ(rec.frakt(), 12.5);
  EXPECT_EQ(rec.faktavg(), 2.25);
  EXPECT_EQ(rec.insurance(), 5.0);
  EXPECT_EQ(fields.attbetala, "19.00");
  fields.forsakr = "8o";
  RecalcInvoice(rec, info, 0, fields);
  EXPECT_EQ(rec.insurance(), 5.0);
  fields.forsakr = " 8,005 ";  // to the öre, half up
  RecalcInvoice(rec, info, 0, fields);
  EXPECT_EQ(rec.insurance(), data::RoundToReal6(8.01));
}

TEST(OreOf, HalvesAwayFromZeroAsTyped) {
  const struct {
    double kronor;
    int64_t ore;
  } cases[] = {{82.475, 8248}, {-82.475, -8248},        {0.005, 1}, {0.00499, 0}, {19.90, 1990},
               {-0.375, -38},  {1e13, 1000000000000000}};
  for (const auto& c : cases) {
    EXPECT_EQ(OreOf(c.kronor), c.ore) << c.kronor;
    EXPECT_EQ(OreOf(data::RoundToReal6(c.kronor)), c.ore) << c.kronor << " stored";
  }
  EXPECT_THROW(OreOf(1.5e13), data::FloatOverflowError);
  EXPECT_THROW(OreOf(std::nan("")), data::FloatOverflowError);
}

// A new invoice starts with the company's freight; one whose lines come to
// below zero (a credit invoice) loses it, unless the user typed a freight.
TEST_F(InvoiceArithmetic, ACreditInvoiceLosesTheDefaultFreight) {
  info.set_frakt(125);  // whole kronor
  const struct {
    const char* name;
    int16_t nn;
    const char* frakt;  // the freight field's text
    bool cleared;
    const char* to_pay;
  } cases[] = {
      {"credit with the default", -2, "125.00", true, "-250.00"},
      {"the default typed with a comma", -2, "125,00", true, "-250.00"},
      {"credit with a freight typed", -2, "40,00", false, "-200.00"},
      {"credit without freight", -2, "0", false, "-250.00"},
      {"an ordinary invoice", 2, "125.00", false, "406.00"},
      {"freight not a number", -2, "mycket", false, "-250.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec = FakturaRec();
    fields = InvoiceFields();
    fields.frakt = c.frakt;
    EnterLine(1, c.nn, 100.0);
    EXPECT_EQ(ClearDefaultFreightOfCredit(rec, info, fields), c.cleared);
    if (c.cleared) {
      EXPECT_EQ(fields.frakt, "0.00");
      EXPECT_EQ(rec.frakt(), 0.0);
    } else {
      EXPECT_EQ(fields.frakt, c.frakt);
    }
    EXPECT_EQ(fields.attbetala, c.to_pay);
    ExpectPartsAddUp(rec);
  }
  // A company without a default freight has none to clear.
  info.set_frakt(0);
  rec = FakturaRec();
  fields = InvoiceFields();
  fields.frakt = "0.00";
  EnterLine(1, -2, 100.0);
  EXPECT_FALSE(ClearDefaultFreightOfCredit(rec, info, fields));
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
  // The stored sums are the two-decimal values shown.
  EXPECT_EQ(rec.totalx(), data::RoundToReal6(249.90));
  EXPECT_EQ(rec.momsk(), data::RoundToReal6(82.48));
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
  fields.frakt = std::string(300, '9');
  EXPECT_THROW(RecalcInvoice(rec, info, 0, fields), data::FloatOverflowError);
}

// An invoice whose amounts were not touched keeps them as stored, also when
// they were stored by an older reckoning that did not add up.
TEST_F(InvoiceArithmetic, StoreWithoutRecalculationKeepsTheStoredAmounts) {
  rec.set_momsk(82.47);
  rec.set_cents(0.375);
  rec.set_totals(412.0);
  fields = FieldsOfInvoice(rec, info);
  fields.fakturanr = "F-2";
  StoreInvoice(rec, info, fields, false);
  EXPECT_EQ(rec.fnr(), "F-2");
  EXPECT_EQ(rec.momsk(), data::RoundToReal6(82.47));
  EXPECT_EQ(rec.cents(), 0.375);
  EXPECT_EQ(rec.totals(), 412.0);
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
