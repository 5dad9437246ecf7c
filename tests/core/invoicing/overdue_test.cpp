// Overdue invoices: the interest and the choice of what is overdue as
// tables, the reminder settings in KundVX64.ini, and the list of a company's
// invoice file with damaged dates (the fixture's clock says 2024-04-16).
#include "core/invoicing/overdue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "core/common/date_text.h"
#include "support/data_dir_fixture.h"

namespace kv::invoicing {
namespace {

TEST(OverdueInterest, IsAmountTimesRateTimesDaysOver365InWholeOre) {
  struct Case {
    int64_t amount;
    int rate;
    int64_t days;
    int64_t interest;
  };
  const Case cases[] = {
      {100000, 8, 365, 8000},                                // a whole year: 8 % of 1000 kr
      {100000, 8, 1, 22},                                    // 21.9 öre rounds up
      {100000, 8, 30, 658},                                  // 657.53
      {44400, 16, 10, 195},                                  // 194.63
      {1000, 1, 1, 0},                                       // 0.027 öre rounds to nothing
      {3650000, 1, 1, 100},                                  // exactly 1 kr a day
      {18250, 1, 1, 1},                                      // 0.5 öre: halves up
      {54750, 1, 1, 2},                                      // 1.5 öre
      {3650, 10, 5, 5},                                      // 5.0 exactly
      {1825, 10, 10, 5},                                     // 5.0
      {100000, 0, 400, 0},                                   // rate 0
      {100000, -5, 400, 0},                                  // a damaged negative rate counts as 0
      {100000, 8, 0, 0},                                     // not overdue
      {999999999999LL, 32767, 100000, 89772602739636255LL},  // no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(InterestOre(c.amount, c.rate, c.days), c.interest)
        << c.amount << " öre " << c.rate << " % " << c.days << " days";
  EXPECT_EQ(OreText(123450), "1234.50");
  EXPECT_EQ(OreText(5), "0.05");
  EXPECT_EQ(OreText(-5), "-0.05");
}

TEST(OverdueDates, DayNumbersCountWholeDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    const char* from;
    const char* to;
    int32_t days;
  };
  const Case cases[] = {
      {"2024-04-15", "2024-04-16", 1},   {"2024-02-28", "2024-03-01", 2},  // leap year
      {"2023-02-28", "2023-03-01", 1},   {"2023-12-31", "2024-01-01", 1},
      {"2023-01-01", "2024-01-01", 365}, {"2024-01-01", "2025-01-01", 366},
      {"2000-02-28", "2000-03-01", 2},   {"1999-12-01", "2024-04-16", 8903},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(common::DayNumber(c.from) && common::DayNumber(c.to)) << c.from << " " << c.to;
    EXPECT_EQ(*common::DayNumber(c.to) - *common::DayNumber(c.from), c.days)
        << c.from << " -> " << c.to;
  }
  for (const char* bad : {"2026-13-45", "", "2023-02-29", "2024-04-31", "2024-4-16", "24-04-16",
                          "2024-04-16x", "2024/04/16", "idag", "1899-12-31", "2024-00-10"})
    EXPECT_FALSE(common::DayNumber(bad)) << bad;
}

TEST(OverdueEntry, ListsUnpaidInvoicesPastTheirDueDateOnly) {
  data::InfoRec info = data::InfoRec::New();
  info.set_betvillkor(30);
  info.set_frnta(8);
  struct Case {
    const char* tDatum;
    double totals;
    bool paid;
    bool listed;
    bool damaged;
    const char* due;
    int32_t days;
    int64_t interest;
  };
  const Case cases[] = {
      {"2024-03-17", 1000.0, false, false, false, "", 0, 0},  // due today: not yet
      {"2024-03-16", 1000.0, false, true, false, "2024-04-15", 1, 22},
      {"2024-03-15", 1000.0, false, true, false, "2024-04-14", 2, 44},
      {"2024-01-30", 1000.0, false, true, false, "2024-02-29", 47, 1030},   // leap day
      {"2023-11-20", 1000.0, false, true, false, "2023-12-20", 118, 2586},  // due last year
      {"2023-12-15", 250.50, false, true, false, "2024-01-14", 93, 511},
      {"2024-01-01", 1000.0, true, false, false, "", 0, 0},   // paid: never listed
      {"2024-01-01", -500.0, false, false, false, "", 0, 0},  // credit: never overdue
      {"2024-01-01", 0.0, false, false, false, "", 0, 0},     // nothing to pay
      {"2026-13-45", 1000.0, false, true, true, "", 0, 0},    // damaged dates
      {"", 1000.0, false, true, true, "", 0, 0},
      {"2023-02-29", 1000.0, false, true, true, "", 0, 0},
      {"2026-13-45", 1000.0, true, false, false, "", 0, 0},  // paid with a damaged date
      {"2026-13-45", -10.0, false, false, false, "", 0, 0},  // credit with a damaged date
  };
  for (const Case& c : cases) {
    data::FakturaRec f;
    f.set_fnr("1001");
    f.set_tDatum(c.tDatum);
    f.set_totals(c.totals);
    f.set_betald(c.paid);
    const auto entry = OverdueEntry(info, f, "2024-04-16");
    ASSERT_EQ(entry.has_value(), c.listed) << c.tDatum << " " << c.totals;
    if (!entry) continue;
    EXPECT_EQ(entry->damaged, c.damaged) << c.tDatum;
    EXPECT_EQ(entry->due, c.due) << c.tDatum;
    EXPECT_EQ(entry->days, c.days) << c.tDatum;
    EXPECT_EQ(entry->interest, c.interest) << c.tDatum;
    EXPECT_EQ(entry->amount, int64_t(std::llround(c.totals * 100))) << c.tDatum;
  }
  // An amount no invoice can hold is damaged, not summed.
  {
    data::FakturaRec f;
    f.set_tDatum("2024-03-16");
    f.set_totals(1e20);
    const auto entry = OverdueEntry(info, f, "2024-04-16");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->damaged);
    EXPECT_EQ(entry->amount, 0);
  }

  // Rate 0: overdue, without interest; no payment terms: due on the invoice
  // date itself.
  info.set_frnta(0);
  info.set_betvillkor(0);
  data::FakturaRec f;
  f.set_tDatum("2024-04-06");
  f.set_totals(1000.0);
  const auto entry = OverdueEntry(info, f, "2024-04-16");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->due, "2024-04-06");
  EXPECT_EQ(entry->days, 10);
  EXPECT_EQ(entry->interest, 0);
}

TEST(ReminderSettings, FeeIsCappedAndDamageReadsAsNothing) {
  data::ProgramIni ini;
  EXPECT_EQ(ReminderFeeOre(ini, 1), 0);  // default
  struct Case {
    const char* text;
    int64_t ore;
  };
  const Case cases[] = {{"60", 6000},    {"45.5", 4550}, {"45,50", 4550}, {"0", 0},
                        {"60.01", 6000}, {"500", 6000},  {"-10", 0},      {"tio", 0},
                        {"12.345", 0},   {"12.", 0},     {"", 0}};
  for (const Case& c : cases) {
    ini.Set(1, kReminderFeeKey, c.text);
    EXPECT_EQ(ReminderFeeOre(ini, 1), c.ore) << c.text;
  }
  EXPECT_EQ(ReminderFeeOre(ini, 2), 0);  // another company's

  // Counts per year and invoice number; a number with characters the file
  // would read otherwise is written %XX.
  EXPECT_EQ(ReminderCountKey(3, "F-1001"), "reminders.3.F-1001");
  EXPECT_EQ(ReminderCountKey(1, "A=1 ;\xC5"), "reminders.1.A%3D1%20%3B%C5");
  SetReminderCount(ini, 1, 3, "A=1 ;\xC5", 2);
  EXPECT_EQ(ReminderCount(ini, 1, 3, "A=1 ;\xC5"), 2);
  EXPECT_EQ(ReminderCount(ini, 1, 2, "A=1 ;\xC5"), 0);
  ini.Set(1, ReminderCountKey(1, "7"), "tv\xE5");
  EXPECT_EQ(ReminderCount(ini, 1, 1, "7"), 0);  // damaged: ignored
  ini.Set(1, ReminderCountKey(1, "7"), "-3");
  EXPECT_EQ(ReminderCount(ini, 1, 1, "7"), 0);
}

// ---------------------------------------------------------------------------
// A company's invoice file.

using OverdueListTest = data::test::DataDirTest;

TEST_F(OverdueListTest, SortsByDueDateTotalsOnlyTheDatedAndPutsDamagedDatesApart) {
  StartWithCompany("Firma AB", 2);
  s().info().set_betvillkor(30);
  s().info().set_frnta(10);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t ek = AddCustomer("Ek HB");
  AddDatedInvoice(berg, "2024-02-01", 100.0, false, "1001");                   // due 03-02, 45 days
  const int32_t r2 = AddDatedInvoice(ek, "2024-01-10", 200.0, false, "1002");  // due 02-09, 67 days
  AddDatedInvoice(berg, "2024-04-01", 300.0, false, "1003");                   // not yet due
  AddDatedInvoice(berg, "2023-12-01", 400.0, true, "1004");                    // paid
  AddDatedInvoice(ek, "2024-01-01", -50.0, false, "1005");                     // credit
  const int32_t r6 = AddDatedInvoice(ek, "2026-13-45", 60.0, false, "1006");
  AddDatedInvoice(0, "", 70.0, false, "1007");            // no customer, no date
  AddDatedInvoice(0, "2024-03-01", 80.0, false, "1008");  // no customer: due 03-31

  data::ProgramIni ini;
  SetReminderCount(ini, company_, 2, "1002", 2);
  SetReminderCount(ini, company_, 1, "1001", 5);  // another year's
  const OverdueList list = CollectOverdue(s(), ini);

  ASSERT_EQ(list.overdue.size(), 3u);
  EXPECT_EQ(list.overdue[0].fnr, "1002");
  EXPECT_EQ(list.overdue[0].rec, r2);
  EXPECT_EQ(list.overdue[0].customer, "Ek HB");
  EXPECT_EQ(list.overdue[0].due, "2024-02-09");
  EXPECT_EQ(list.overdue[0].days, 67);
  EXPECT_EQ(list.overdue[0].interest, 367);  // 200 kr x 10 % x 67 / 365 = 3.67
  EXPECT_EQ(list.overdue[0].reminders, 2);
  EXPECT_EQ(list.overdue[1].fnr, "1001");
  EXPECT_EQ(list.overdue[1].reminders, 0);
  EXPECT_EQ(list.overdue[2].fnr, "1008");
  EXPECT_EQ(list.overdue[2].customer, "");
  EXPECT_EQ(list.total_amount, 38000);
  EXPECT_EQ(list.total_interest, 367 + 123 + 35);

  ASSERT_EQ(list.damaged.size(), 2u);
  EXPECT_EQ(list.damaged[0].fnr, "1006");
  EXPECT_EQ(list.damaged[0].rec, r6);
  EXPECT_TRUE(list.damaged[0].damaged);
  EXPECT_EQ(list.damaged[1].fnr, "1007");

  // No year open: nothing.
  s().CloseFaktFile();
  EXPECT_TRUE(CollectOverdue(s(), ini).overdue.empty());
}

}  // namespace
}  // namespace kv::invoicing
