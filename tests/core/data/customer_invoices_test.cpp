#include "core/data/customer_invoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/common/number_text.h"
#include "core/data/engine_calls.h"
#include "core/data/register_ops.h"
#include "support/data_dir_fixture.h"

namespace kv::data {
namespace {

class CustomerInvoicesTest : public test::DataDirTest {};

// Invoices in three years of the company, the open one among them, are all
// counted for their customer: paid and unpaid, a deleted invoice and another
// customer's not; the open year stays open and selected.
TEST_F(CustomerInvoicesTest, CountsEveryYearOfTheCompany) {
  StartWithCompany("Firma AB", 1);
  const int32_t berg = AddCustomer("Berg AB");
  const int32_t lund = AddCustomer("Lund AB");
  AddInvoice(berg, 1250.0, true);
  AddInvoice(lund, 99.0);
  SelectYear(3);
  AddInvoice(berg, 7000.0);
  const int32_t gone = AddInvoice(berg, 500.0);
  FaktDelete(s(), RcRtn, "", gone, Removal::kKeysAndRecord);
  SelectYear(2);
  AddInvoice(berg, 739.0);
  AddInvoice(berg, -100.0, true);

  const CustomerInvoices b = CountCustomerInvoices(s(), berg);
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(b.unpaid, 2);
  EXPECT_EQ(b.unpaid_ore, 773900);
  EXPECT_TRUE(b.unreadable_years.empty());
  EXPECT_EQ(CustomerInvoicesText(b), "Kunden har 4 fakturor, varav 2 obetalda p\xe5 7 739,00 kr");
  EXPECT_EQ(s().info().bokfval(), 2);
  EXPECT_TRUE(s().state().faktOpen);

  const CustomerInvoices l = CountCustomerInvoices(s(), lund);
  EXPECT_EQ(CustomerInvoicesText(l, "Lund AB"),
            "Lund AB har 1 faktura, varav 1 obetald p\xe5 99,00 kr");
  const CustomerInvoices none = CountCustomerInvoices(s(), AddCustomer("Ny AB"));
  EXPECT_FALSE(none.any());
}

// A year's file that cannot be read (here held by another program) may hold
// the customer's invoices: it is named, and the customer counts as having
// invoices.
TEST_F(CustomerInvoicesTest, AYearThatCannotBeReadCounts) {
  StartWithCompany("Firma AB", 1);
  const int32_t berg = AddCustomer("Berg AB");
  AddInvoice(berg, 10.0, true);
  SelectYear(4);
  SelectYear(1);
  const std::string path = s().PathOf(FaktFileName(4, s().state().curCompany));
  std::unique_ptr<platform::File> held;
  ASSERT_EQ(platform::CurrentEnv()->OpenFile(engine::NamesOf(path).data,
                                             platform::OpenMode::kOpenExisting, &held),
            0u);
  const CustomerInvoices b = CountCustomerInvoices(s(), berg);
  held->Close();
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.unreadable_years, std::vector<int>{4});
  EXPECT_TRUE(b.any());
  EXPECT_EQ(CustomerInvoicesText(b),
            "Kunden har 1 faktura, betald, och fakturorna \xe5r 4 gick inte att l\xe4sa");
}

TEST(KronorText, GroupsThousandsAndReadsBack) {
  const struct {
    int64_t ore;
    const char* text;
  } cases[] = {{0, "0,00"},
               {5, "0,05"},
               {773900, "7 739,00"},
               {-1250, "-12,50"},
               {100000000, "1 000 000,00"},
               {99999, "999,99"}};
  for (const auto& c : cases) {
    EXPECT_EQ(common::KronorText(c.ore), c.text);
    EXPECT_EQ(std::llround(common::ReadTypedNumber(c.text).value * 100), c.ore) << c.text;
  }
}

}  // namespace
}  // namespace kv::data
