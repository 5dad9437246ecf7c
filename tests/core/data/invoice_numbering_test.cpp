// Tests of the numbers that must never stand twice: a new invoice's number
// moves past numbers already in the file, a mask whose numbers are all used
// is refused in words, and the index rebuild names two invoices (or two
// customers) that share a key instead of indexing both in silence.
#include <gtest/gtest.h>

#include "core/data/index_rebuild.h"
#include "core/data/maintenance_fixture.h"
#include "core/data/register_ops.h"

namespace kv::data::test {
namespace {

class InvoiceNumberingTest : public MaintenanceTest {};

TEST_F(InvoiceNumberingTest, NewNumberMovesPastNumbersThatStand) {
  StartWithCompany();
  s().info().set_fmask("F-XXXX");
  // Numbers given by hand ahead of the counter.
  AddDatedInvoice(0, "2024-01-02", 10.0, false, "F-0002");
  AddDatedInvoice(0, "2024-01-02", 10.0, false, "F-0003");
  ASSERT_EQ(s().info().fnr(), 3);  // the second was offered F-0003, not F-0002
  s().info().set_fnr(1);           // a counter behind, as after a kill
  // The counter's next numbers 2 and 3 stand: 4, and the counter follows.
  EXPECT_FALSE(PrepareNewFaktura(s()));
  EXPECT_EQ(s().faktura().fnr(), "F-0004");
  AddInvoice(0, 10.0);
  EXPECT_EQ(s().info().fnr(), 4);
  EXPECT_FALSE(PrepareNewFaktura(s()));
  EXPECT_EQ(s().faktura().fnr(), "F-0005");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(InvoiceNumberingTest, MaskWhoseNumbersAreAllUsedIsRefusedInWords) {
  StartWithCompany();
  // One X: the numbers 1..9, and from 10 on the leading digit again.
  s().info().set_fmask("F-X");
  for (int i = 1; i <= 9; ++i) AddInvoice(0, 1.0);
  ASSERT_EQ(InvoiceOnDisk(9).fnr(), "F-9");
  EXPECT_TRUE(PrepareNewFaktura(s()));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(platform::Cp1252ToUtf8(ui_.boxes[0].text), NoFreeInvoiceNumberText("F-X"));
  EXPECT_NE(NoFreeInvoiceNumberText("F-X").find("Inget ledigt fakturanummer"), std::string::npos);
  // The counter did not move.
  EXPECT_EQ(s().info().fnr(), 9);
}

TEST_F(InvoiceNumberingTest, RebuildNamesNumbersAndNamesThatStandTwice) {
  StartWithCompany();
  s().info().set_fmask("XXXX");
  int32_t berg = AddCustomer("Berg AB");
  AddInvoice(berg, 100.0);                                  // 0001, record 1
  AddDatedInvoice(berg, "2024-02-01", 5.0, false, "0001");  // record 2
  AddInvoice(berg, 7.0);                                    // record 3
  AddDatedInvoice(0, "2024-02-01", 5.0, false, "0001");     // record 4
  // A second "Berg AB" in other letters, as an old program could store it.
  KundRec twin = CustomerOnDisk(berg);
  twin.set_Company("BERG ab");
  twin.set_kredit(0);
  twin.set_debet(0);
  twin.set_nfakturoro(0);
  int32_t rec = 0;
  AddRec(s().kund_file(), rec, twin);
  AddKey(s().kund_file(), 1, rec, twin.Company());
  ASSERT_TRUE(engine::IsamSucceeded());

  RebuildIndexes(s(), mui_);
  ASSERT_EQ(mui_.reports.size(), 1u);
  EXPECT_EQ(platform::Cp1252ToUtf8(mui_.reports[0]),
            "Indexbygget klart: Kund01, Fakt0101.\n"
            "Kund01: kundnamnet \"BERG AB\" finns två gånger: post 1 och post 2.\n"
            "Fakt0101: fakturanumret \"0001\" finns två gånger: post 1 och post 2.\n"
            "Fakt0101: fakturanumret \"0001\" finns två gånger: post 1 och post 4.");
  // The rebuild completed: every invoice is indexed.
  EXPECT_EQ(s().fakt_file()->header.record_count, 4);
}

}  // namespace
}  // namespace kv::data::test
