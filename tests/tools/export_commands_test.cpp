// Tests of kvx's exports: the customers, a year's invoices with their lines,
// amounts and OCR references, and the overdue invoices of a fixture company.
#include "kvx/export_commands.h"

#include <gtest/gtest.h>

#include "core/data/program_ini.h"
#include "kvx_data_fixture.h"

namespace kv::kvx {
namespace {

// Runs the customers, invoices and overdue exports inside the test process on a freshly built data
// directory and compares the CSV, error text and exit status with figures worked out by hand.
// MakeFixture fills the directory and ends its session, so a test that needs more data must reopen
// the company, add it and stop again before exporting. Payment settings reach an export through
// the ini file written just before it. The customers are compared as raw text, the invoices as
// parsed rows keyed by column name.
TEST_F(KvxDataTest, ExportsCustomersInKeyOrderWithEveryField) {
  MakeFixture();
  std::string csv = ExportCustomersOf(1);
  // Key order differs from record order: the post numbers run 1, 4, 2, 3. Berg AB's kredit is its
  // paid invoice of 443.75 and its debet the unpaid 1250.00. Ågren's name holds a comma and
  // quotes, so it is quoted with the inner quotes doubled.
  EXPECT_EQ(csv,
            "post,KundNr,Company,adress1,adress2,adress3,adress4,adress5,egetPg,egetBG,momsreg,"
            "kredit,debet,nfakturorb,nfakturoro,referens,epost,telefon,orgnr,peppol\n"
            "1,K-17,Berg AB,Storgatan 1,123 45 Ödeshög,,,SVERIGE,12345-6,5050-1055,"
            "SE556036079301,443.75,1250.00,1,1,Åsa Öberg,,,,\n"
            "4,00000004,Föreningen,,,,,,,,,0.00,0.00,0,0,,,,,\n"
            "2,00000002,\"Ågren, \"\"Kalle\"\"\",,,,,,,,,0.00,123.45,0,1,,,,,\n"
            "3,00000003,ÖSTRA IF,,,,,,,,,0.00,0.00,0,0,,,,,\n");

  // --out writes the same text to a file and nothing to standard output.
  std::string out, err;
  std::string path = dir_ + "/kunder.csv";
  EXPECT_EQ(Export({"customers", dir_, "--out", path, "--company", "1"}, &out, &err), kExitOk);
  EXPECT_EQ(out, "");
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), csv);
}

TEST_F(KvxDataTest, ExportsInvoicesOfTheYearWithLinesAndAmounts) {
  MakeFixture();
  std::string csv, err;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk)
      << err;
  Table t = Parse(csv);
  // Four leading columns, thirteen item lines of txt, nn, aprice and totprice, and ten closing
  // columns make 66, so txt1 stands at index 4.
  EXPECT_EQ(t.header.size(), 4u + 13u * 4u + 10u);
  EXPECT_EQ(t.header[4], "txt1");
  EXPECT_EQ(t.header[t.header.size() - 2], "betald");
  EXPECT_EQ(t.header.back(), "ocr");
  ASSERT_EQ(t.rows.size(), 3u);
  // Key order is the invoice number: FKT93-0001, -0002, -0003.
  std::map<std::string, std::string>& lined = t.rows[1];
  std::map<std::string, std::string> want = {{"post", "2"},
                                             {"fnr", "FKT93-0002"},
                                             {"tDatum", "2024-04-16"},
                                             {"fDatum", "2024-05-16"},
                                             {"txt1", "Medlemsavgift, år 2024"},
                                             {"nn1", "2"},
                                             {"aprice1", "125.00"},
                                             {"totprice1", "250.00"},
                                             {"txt2", ""},
                                             {"nn2", "0"},
                                             {"aprice2", "0.00"},
                                             {"txt13", "Rabatt"},
                                             {"nn13", "-1"},
                                             {"aprice13", "0.10"},
                                             {"totprice13", "-0.10"},
                                             {"frakt", "80.00"},
                                             {"faktavg", "25.00"},
                                             {"cents", "-0.25"},
                                             {"insurance", "0.00"},
                                             {"momsk", "88.75"},
                                             {"totalx", "249.90"},
                                             {"totals", "443.75"},
                                             {"kundrec", std::to_string(berg_)},
                                             {"betald", "1"}};
  for (const auto& [column, value] : want) EXPECT_EQ(lined[column], value) << column;
  // 123.45 is stored as 123.44999999995343 and written as it was typed.
  EXPECT_EQ(t.rows[2]["totals"], "123.45");
  EXPECT_EQ(t.rows[2]["betald"], "0");
  EXPECT_EQ(t.rows[0]["kundrec"], std::to_string(berg_));
  // A company without bankgiro or plusgiro prints no OCR reference.
  for (auto& row : t.rows) EXPECT_EQ(row["ocr"], "");
}

TEST_F(KvxDataTest, TheOcrColumnFollowsTheCompanysPaymentOptions) {
  MakeFixture();
  // Length and check digit: FKT93-0001 gives 930001, length digit 8, check 0.
  std::ofstream(Path(data::kProgramIniName), std::ios::binary) << "[company1]\nocr=2\n";
  // The stream above is a temporary that closes at the end of its statement, so the settings are
  // on disk before the export reads them.
  std::string csv, err;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk);
  Table t = Parse(csv);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0]["ocr"], "93000180");
  // The 8 counts the whole reference, itself and the check digit included. For 9300028, doubling
  // every second digit from the right and adding digit sums gives 7+2+3+9 = 21, so the check digit
  // is 9.
  EXPECT_EQ(t.rows[1]["ocr"], "93000289");  // paid invoices keep theirs
  EXPECT_EQ(t.rows[2]["ocr"], "93000388");
  EXPECT_EQ(err, "");
  // A damaged file: its defaults (none for this company), and a warning.
  std::ofstream(Path(data::kProgramIniName), std::ios::binary) << "[company1]\nocr=7\n";
  // Damaged settings do not fail the export: the status stays kExitOk and the warning goes to the
  // error stream, which leaves the CSV parseable.
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk);
  EXPECT_EQ(Parse(csv).rows[0]["ocr"], "");
  EXPECT_EQ(err, "kvx: KundVX64.ini är skadad: betalningsval med standardvärden\n");
}

TEST_F(KvxDataTest, ExportsTheOverdueInvoicesByDueDateWithDamagedDatesLast) {
  MakeFixture();  // its invoices are dated today, 2024-04-16: none is due
  Reopen(1);
  s().info().set_frnta(16);
  // Thirty days of credit put the due date of 2024-01-10 at 2024-02-09, which is 67 days before
  // the fixture's today.
  s().info().set_betvillkor(30);
  int32_t nr = 1;
  s().InfoAddPut(false, nr);

  const int32_t damaged = AddDatedInvoice(berg_, "2026-13-45", 70.0, false);  // FKT93-0004
  AddDatedInvoice(agren_, "2024-02-01", 100.0, false);  // FKT93-0005, due 03-02
  // Added after FKT93-0005 but due earlier, so sorting by invoice number instead of due date would
  // show.
  const int32_t late =
      AddDatedInvoice(agren_, "2024-01-10", 200.0, false);  // FKT93-0006, due 02-09
  // The oldest date of all: it would come first if paid invoices were not left out.
  AddDatedInvoice(berg_, "2023-01-10", 300.0, true);        // paid
  Stop();
  std::ofstream(Path(data::kProgramIniName), std::ios::binary)
      << "[company1]\nreminders.1.FKT93-0006=2\n";

  std::string csv, err;
  ASSERT_EQ(Export({"overdue", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk) << err;
  const Table t = Parse(csv);
  EXPECT_EQ(t.header, OverdueColumns());
  // Seven invoices are stored; the three of the fixture and the paid one are absent.
  ASSERT_EQ(t.rows.size(), 3u);
  // 200 kr at 16 % for 67 days: 5.874 kr.
  const std::map<std::string, std::string> first = {{"post", std::to_string(late)},
                                                    {"fnr", "FKT93-0006"},
                                                    {"KundNr", t.rows[0].at("KundNr")},
                                                    {"Company", "Ågren, \"Kalle\""},
                                                    {"tDatum", "2024-01-10"},
                                                    {"fDatum", "2024-02-09"},
                                                    {"days", "67"},
                                                    {"totals", "200.00"},
                                                    {"interest", "5.87"},
                                                    {"reminders", "2"}};
  // Interest is 200 * 0.16 * 67 / 365 = 5.874, with 365 days even in a leap year. KundNr is
  // expected as the row itself gives it, so the comparison fixes the other columns.
  EXPECT_EQ(t.rows[0], first);
  EXPECT_EQ(t.rows[1].at("fnr"), "FKT93-0005");
  EXPECT_EQ(t.rows[1].at("days"), "45");
  EXPECT_EQ(t.rows[2].at("post"), std::to_string(damaged));
  // An unreadable date keeps the unpaid invoice in the list, with its amount, but leaves days and
  // interest empty rather than zero.
  EXPECT_EQ(t.rows[2].at("fDatum"), "ogiltigt datum");
  EXPECT_EQ(t.rows[2].at("days"), "");
  EXPECT_EQ(t.rows[2].at("interest"), "");
  EXPECT_EQ(t.rows[2].at("totals"), "70.00");
  // The year is required.
  EXPECT_EQ(Export({"overdue", dir_, "--company", "1"}, &csv, &err), kExitFailed);
}

}  // namespace
}  // namespace kv::kvx
