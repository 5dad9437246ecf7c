// kvx import payments and kvx export payments over the payment case files of
// tests/core/payments/cases: invoices 1001, 1002 and 1003 of a company with
// bankgiro 991-2346 (their OCR references 10017, 10025 and 10033).
#include "kvx/payment_commands.h"

#include "core/invoicing/overdue.h"
#include "kvx_data_fixture.h"

namespace kv::kvx {
namespace {

// Runs payment imports in-process against a company folder on disk and checks both the printed
// report and the stored invoices. The fixture writes three unpaid invoices over two years and then
// closes the company, so that each import or export works from the files alone. Checks of an
// invoice reopen the company briefly and close it again, which keeps that pattern between runs.
// The first test is one sequence in which later expectations depend on the payments booked
// earlier; the second expects refused input to leave the data as it was.
class PaymentCommandsTest : public KvxDataTest {
 protected:
  void SetUp() override {
    KvxDataTest::SetUp();
    StartWithCompany("Firma AB", 1);
    s().info().set_EgetBG("991-2346");
    int32_t nr = company_;
    s().InfoAddPut(false, nr);
    berg_ = AddCustomer("Berg AB");
    AddDatedInvoice(berg_, "2024-01-02", 1250.0, false, "1001");
    AddDatedInvoice(berg_, "2024-01-02", 1000.0, false, "1002");
    // Record numbers start again in each year: 1001 and 1002 are records 1 and 2 of year 1, while
    // 1003 is record 1 of year 2.
    SelectYear(2);
    AddDatedInvoice(berg_, "2024-01-02", 300.0, false, "1003");
    Stop();
  }
  int Run(const std::string& file, std::string* out, std::string* err, bool dry = false) {
    std::ostringstream o, e;
    std::vector<std::string> args = {"payments", std::string(KV_PAYMENT_CASES) + "/" + file, dir_,
                                     "--company", "1"};
    if (dry) args.push_back("--dry-run");
    const int status = RunImport(args, o, e);
    *out = o.str();
    *err = e.str();
    return status;
  }
  // Takes the year and the record number within it, not the invoice number. It ends with the
  // company closed, so a call can stand between two imports.
  bool Paid(int year, int32_t rec) {
    Reopen(1);
    SelectYear(year);
    const bool paid = InvoiceOnDisk(rec).betald();
    Stop();
    return paid;
  }
};

TEST_F(PaymentCommandsTest, ImportsOnceReportsEachPaymentAndExports) {
  std::string out, err;
  ASSERT_EQ(Run("bgmax_ocr_lf.txt", &out, &err, true), kExitOk) << err;
  EXPECT_NE(out.find("provk\xC3\xB6rning"), std::string::npos) << out;
  EXPECT_FALSE(Paid(1, 1));

  // The same file must still be accepted after the dry run: had that run registered its payments,
  // this one would fail as already read.
  ASSERT_EQ(Run("bgmax_ocr_lf.txt", &out, &err), kExitOk) << err;
  EXPECT_NE(out.find("2024-01-05 1250.00 SEK ref 10017: betald, faktura 1001 (\xC3\xA5r 1)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("delbetalning av faktura 1002 (\xC3\xA5r 1), kvar 500.00"), std::string::npos);
  EXPECT_TRUE(Paid(1, 1));
  // A part payment leaves the invoice unpaid: 1000.00 less 500.00 leaves 500.00.
  EXPECT_FALSE(Paid(1, 2));

  // The overdue list counts what remains of 1002, and its interest on that
  // (the company's 16 %).
  std::string overdue;
  ASSERT_EQ(Export({"overdue", dir_, "--company", "1", "--year", "1"}, &overdue), kExitOk);
  const Table late = Parse(overdue);
  ASSERT_EQ(late.rows.size(), 1u);
  EXPECT_EQ(late.rows[0].at("fnr"), "1002");
  EXPECT_EQ(late.rows[0].at("totals"), "500.00");
  // The number of days is taken from the export itself, and the expected interest is worked out
  // from it on 50000 öre, that is 500.00.
  const int days = std::stoi(late.rows[0].at("days"));
  EXPECT_EQ(late.rows[0].at("interest"),
            invoicing::OreText(invoicing::InterestOre(50000, 16, days)));

  // The same payments in another file (without line breaks): read before.
  EXPECT_EQ(Run("bgmax_ocr_plain.txt", &out, &err), kExitFailed) << out;
  EXPECT_NE(err.find("redan inl\xC3\xA4sta"), std::string::npos) << err;

  // A file with unmatched payments: the matched one (1003 in year 2) booked.
  EXPECT_EQ(Run("bgmax_multi_refs.txt", &out, &err), kExitRowsRefused) << err;
  EXPECT_NE(out.find("ej matchad: avdrag"), std::string::npos) << out;
  EXPECT_TRUE(Paid(2, 1));

  std::string csv;
  ASSERT_EQ(Export({"payments", dir_, "--company", "1"}, &csv), kExitOk);
  const Table t = Parse(csv);
  // Two payments come from the first file and three from the last; the dry run and the repeated
  // file add no rows.
  ASSERT_EQ(t.rows.size(), 5u);
  EXPECT_EQ(t.rows[0].at("status"), "betald");
  EXPECT_EQ(t.rows[0].at("faktura"), "1001");
  EXPECT_EQ(t.rows[0].at("belopp"), "1250.00");
  EXPECT_EQ(t.rows[0].at("fil"), "bgmax_ocr_lf.txt");
  EXPECT_EQ(t.rows[1].at("status"), "delbetalning");
  EXPECT_EQ(t.rows[2].at("status"), "ej matchad");
  EXPECT_EQ(t.rows[3].at("ar"), "2");
  EXPECT_EQ(t.rows[4].at("orsak"), "avdrag fr\xC3\xA5n ins\xC3\xA4ttningen: betalar ingen faktura");
}

TEST_F(PaymentCommandsTest, RefusedFilesChangeNothing) {
  for (const char* file : {"refuse_bgmax_deposit_total.txt", "refuse_camt_xml_bomb.xml",
                           "refuse_bgmax_test_flag.txt", "no such file"}) {
    SCOPED_TRACE(file);
    std::string out, err;
    EXPECT_EQ(Run(file, &out, &err), kExitFailed);
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(out.empty());
  }
  // Looked at before Paid reopens the company, so the folder is seen as the refused imports left
  // it.
  EXPECT_FALSE(DataFileExists("Egna01"));
  EXPECT_FALSE(Paid(1, 1));
}

}  // namespace
}  // namespace kv::kvx
