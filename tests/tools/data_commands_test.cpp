// Tests of the data commands of kvx on a fresh data directory per test: the
// exports of a fixture company, the round trip through an import into an
// empty company, the rows an import refuses, the refusal while another
// program holds the files, and an import whose writes fail one by one. After
// every test the fixture checks every file of the folder and that every
// customer's sums are those of its invoices.
#include "kvx/data_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/data/file_maintenance.h"
#include "core/data/program_ini.h"
#include "kvx/csv.h"
#include "support/data_dir_fixture.h"
#include "support/dying_env.h"
#include "support/fault_env.h"

namespace kv::kvx {
namespace {

using data::test::W;

// A CSV text as rows of fields keyed by column name.
struct Table {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
};

Table Parse(const std::string& csv) {
  Table t;
  CsvReader reader(csv);
  CsvRecord r;
  EXPECT_TRUE(reader.Next(&r));
  t.header = r.fields;
  while (reader.Next(&r)) {
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.fields.size(), t.header.size());
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < r.fields.size() && i < t.header.size(); ++i) {
      row[t.header[i]] = r.fields[i];
    }
    t.rows.push_back(row);
  }
  return t;
}

class KvxDataTest : public data::test::DataDirTest {
 protected:
  // Company 1 "Firma AB" with four customers and three invoices in year 1,
  // and company 2 "Tomma AB" without customers; the program has ended.
  void MakeFixture() {
    StartWithCompany("Firma AB", 1);
    berg_ = AddFullCustomer();
    agren_ = AddCustomer(W("Ågren, \"Kalle\""));
    AddCustomer(W("ÖSTRA IF"));
    AddCustomer("F\x94reningen");  // old OEM text: reads as Föreningen
    AddInvoice(berg_, 1250.0);
    AddLinedInvoice();
    AddInvoice(agren_, 123.45);
    AddCompany("Tomma AB");
    Stop();
  }

  int32_t AddFullCustomer() {
    data::PrepareNewKund(s());
    data::KundRec& k = s().kund();
    k.set_KundNr("K-17");
    k.set_Company("Berg AB");
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, W("123 45 Ödeshög"));
    a.set_line(5, "SVERIGE");
    k.set_adress(a);
    k.set_egetPg("12345-6");
    k.set_egetBG("5050-1055");
    k.set_momsreg("SE556036079301");
    k.set_referens(W("Åsa Öberg"));
    int32_t rec = 0;
    data::KundAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
    return rec;
  }

  // A paid invoice of Berg AB with two item lines, as the dialog stores it.
  void AddLinedInvoice() {
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    data::FakturaSumRec line;
    line.set_txt(W("Medlemsavgift, år 2024"));
    line.set_nn(2);
    line.set_aprice(125.0);
    line.set_totprice(250.0);
    f.set_fsum(1, line);
    line = data::FakturaSumRec();
    line.set_txt("Rabatt");
    line.set_nn(-1);
    line.set_aprice(0.1);
    line.set_totprice(-0.1);
    f.set_fsum(13, line);
    f.set_faktavg(25.0);
    f.set_cents(-0.25);
    f.set_momsk(88.75);
    f.set_totalx(249.9);
    f.set_totals(443.75);
    f.set_kundrec(berg_);
    f.set_betald(true);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
  }

  int Export(const std::vector<std::string>& args, std::string* out, std::string* err = nullptr) {
    std::ostringstream o, e;
    std::vector<std::string> all = args;
    int status = RunExport(all, o, e);
    *out = o.str();
    if (err) *err = e.str();
    return status;
  }
  std::string ExportCustomersOf(int company) {
    std::string csv;
    EXPECT_EQ(Export({"customers", dir_, "--company", std::to_string(company)}, &csv), kExitOk);
    return csv;
  }

  int Import(const std::string& csv, int company, std::string* report, std::string* err = nullptr,
             bool partial = false) {
    std::string path = dir_ + "/in.csv";
    std::ofstream(path, std::ios::binary) << csv;
    std::ostringstream o, e;
    std::vector<std::string> args = {"customers", path, dir_, "--company", std::to_string(company)};
    if (partial) args.push_back("--partial");
    int status = RunImport(args, o, e);
    *report = o.str();
    if (err) *err = e.str();
    return status;
  }

  // The program started again on company `company`.
  void Reopen(int company) {
    settings_.saved = company;
    NewSession();
    Start();
    ASSERT_TRUE(s().state().kundOpen);
  }
  bool CustomerFound(const std::string& name, data::KundRec* out = nullptr) {
    int32_t rc = 0;
    bool exists = false, end = false;
    data::KundSelect(s(), data::FindRtn, name, rc, exists, end);
    if (exists && out) *out = s().kund();
    return exists;
  }

  int32_t berg_ = 0, agren_ = 0;
};

TEST_F(KvxDataTest, ExportsCustomersInKeyOrderWithEveryField) {
  MakeFixture();
  std::string csv = ExportCustomersOf(1);
  EXPECT_EQ(csv,
            "post,KundNr,Company,adress1,adress2,adress3,adress4,adress5,egetPg,egetBG,momsreg,"
            "kredit,debet,nfakturorb,nfakturoro,referens\n"
            "1,K-17,Berg AB,Storgatan 1,123 45 Ödeshög,,,SVERIGE,12345-6,5050-1055,"
            "SE556036079301,443.75,1250.00,1,1,Åsa Öberg\n"
            "4,00000004,Föreningen,,,,,,,,,0.00,0.00,0,0,\n"
            "2,00000002,\"Ågren, \"\"Kalle\"\"\",,,,,,,,,0.00,123.45,0,1,\n"
            "3,00000003,ÖSTRA IF,,,,,,,,,0.00,0.00,0,0,\n");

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
  std::string csv, err;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk);
  Table t = Parse(csv);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0]["ocr"], "93000180");
  EXPECT_EQ(t.rows[1]["ocr"], "93000289");  // paid invoices keep theirs
  EXPECT_EQ(t.rows[2]["ocr"], "93000388");
  EXPECT_EQ(err, "");
  // A damaged file: its defaults (none for this company), and a warning.
  std::ofstream(Path(data::kProgramIniName), std::ios::binary) << "[company1]\nocr=7\n";
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk);
  EXPECT_EQ(Parse(csv).rows[0]["ocr"], "");
  EXPECT_EQ(err, "kvx: KundVX64.ini är skadad: betalningsval med standardvärden\n");
}

TEST_F(KvxDataTest, ExportsTheOverdueInvoicesByDueDateWithDamagedDatesLast) {
  MakeFixture();  // its invoices are dated today, 2024-04-16: none is due
  Reopen(1);
  s().info().set_frnta(16);
  s().info().set_betvillkor(30);
  int32_t nr = 1;
  s().InfoAddPut(false, nr);

  const int32_t damaged = AddDatedInvoice(berg_, "2026-13-45", 70.0, false);  // FKT93-0004
  AddDatedInvoice(agren_, "2024-02-01", 100.0, false);  // FKT93-0005, due 03-02
  const int32_t late =
      AddDatedInvoice(agren_, "2024-01-10", 200.0, false);  // FKT93-0006, due 02-09
  AddDatedInvoice(berg_, "2023-01-10", 300.0, true);        // paid
  Stop();
  std::ofstream(Path(data::kProgramIniName), std::ios::binary)
      << "[company1]\nreminders.1.FKT93-0006=2\n";

  std::string csv, err;
  ASSERT_EQ(Export({"overdue", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk) << err;
  const Table t = Parse(csv);
  EXPECT_EQ(t.header, OverdueColumns());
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
  EXPECT_EQ(t.rows[0], first);
  EXPECT_EQ(t.rows[1].at("fnr"), "FKT93-0005");
  EXPECT_EQ(t.rows[1].at("days"), "45");
  EXPECT_EQ(t.rows[2].at("post"), std::to_string(damaged));
  EXPECT_EQ(t.rows[2].at("fDatum"), "ogiltigt datum");
  EXPECT_EQ(t.rows[2].at("days"), "");
  EXPECT_EQ(t.rows[2].at("interest"), "");
  EXPECT_EQ(t.rows[2].at("totals"), "70.00");
  // The year is required.
  EXPECT_EQ(Export({"overdue", dir_, "--company", "1"}, &csv, &err), kExitFailed);
}

TEST_F(KvxDataTest, RoundTripIntoAnEmptyCompanyGivesTheSameCustomers) {
  MakeFixture();
  std::string exported = ExportCustomersOf(1);
  std::string report, err;
  ASSERT_EQ(Import(exported, 2, &report, &err), kExitOk) << report << err;
  EXPECT_NE(report.find("Obs: kolumnerna kredit"), std::string::npos);
  EXPECT_NE(report.find("rad 2: tillagd som kund nr 1: Berg AB"), std::string::npos) << report;
  EXPECT_NE(report.find("rad 5: tillagd som kund nr 4: ÖSTRA IF"), std::string::npos) << report;
  EXPECT_NE(report.find("4 kunder tillagda, 0 rader avvisade"), std::string::npos) << report;

  // The same customers in the same order, Swedish letters and all; the record
  // numbers are the new file's and the sums are those of the invoices booked
  // to them in the new company: none.
  Table before = Parse(exported), after = Parse(ExportCustomersOf(2));
  ASSERT_EQ(after.rows.size(), before.rows.size());
  for (size_t i = 0; i < before.rows.size(); ++i) {
    std::map<std::string, std::string> want = before.rows[i];
    want["post"] = std::to_string(i + 1);
    want["kredit"] = want["debet"] = "0.00";
    want["nfakturorb"] = want["nfakturoro"] = "0";
    EXPECT_EQ(after.rows[i], want) << i;
  }
  // Every customer is found by its key, as the registers find it.
  Reopen(2);
  data::KundRec k;
  ASSERT_TRUE(CustomerFound("Berg AB", &k));
  EXPECT_EQ(k.adress().line(2), W("123 45 Ödeshög"));
  EXPECT_TRUE(CustomerFound(W("Föreningen")));
  EXPECT_TRUE(CustomerFound(W("Ågren, \"Kalle\"")));
}

// With --partial the rows accepted are added and the others refused.
TEST_F(KvxDataTest, ImportRefusesDuplicatesAndMalformedRowsWhole) {
  MakeFixture();
  std::string csv =
      "company,KundNr,referens,adress5\n"                   // 1: any order and case
      "Nya Kunden AB,N-1,\"Per \"\"Pelle\"\" Ek\",NORGE\n"  // 2
      "Östra IF,,,\n"                                       // 3: ÖSTRA IF is stored
      "Berg AB,,,\n"                                        // 4: BERG AB is not
      "Trasig,1,2,3,4\n"                                    // 5
      "Ett namn som är alldeles för långt,,,\n"             // 6: 34 characters
      "Łódź AB,,,\n"                                        // 7
      "O’Brien,,,\n"                                        // 8: ’ is an OEM letter
      "Bo,,,Bo’s\n"                                         // 9: not on line 5
      "DUBBEL,,,\n"                                         // 10
      "Dubbel,,,\n"                                         // 11
      "\"Aldrig stängd,,,\n"                                // 12
      "Sist,,,\n";
  std::string report, err;
  EXPECT_EQ(Import(csv, 1, &report, &err, true), kExitRowsRefused) << err;
  const char* lines[] = {
      "rad 2: tillagd som kund nr 5: Nya Kunden AB",
      "rad 3: avvisad: kunden finns redan registrerad. \"ÖSTRA IF\" Måste vara unik.",
      "rad 4: tillagd som kund nr 6: Berg AB",
      "rad 5: avvisad: 5 fält, rubrikraden har 4",
      "rad 6: avvisad: kolumnen Company: 34 tecken, högst 30 får plats",
      "rad 7: avvisad: kolumnen Company: tecknet \"Ł\" finns inte i Windows-1252",
      "rad 8: avvisad: kolumnen Company: tecknet \"’\" kan inte lagras",
      "rad 9: tillagd som kund nr 7: Bo",
      "rad 10: tillagd som kund nr 8: DUBBEL",
      "rad 11: avvisad: kunden finns redan registrerad. \"DUBBEL\"",
      "rad 12-13: avvisad: felaktig rad: ett citattecken avslutas aldrig (raderna 12-13 läses "
      "inte som data)",
      "4 kunder tillagda, 8 rader avvisade",
  };
  for (const char* line : lines)
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("Obs:"), std::string::npos);

  Reopen(1);
  EXPECT_EQ(s().CustomerCount(), 8);
  data::KundRec k;
  ASSERT_TRUE(CustomerFound("Nya Kunden AB", &k));
  EXPECT_EQ(k.KundNr(), "N-1");
  EXPECT_EQ(k.referens(), "Per \"Pelle\" Ek");
  EXPECT_EQ(k.adress().line(5), "NORGE");
  ASSERT_TRUE(CustomerFound("Bo", &k));
  EXPECT_EQ(k.KundNr(), "");  // as given
  EXPECT_EQ(k.adress().line(5), W("Bo’s"));
}

// Without --partial an import is all or nothing: every row is checked first,
// and one refused row adds none. The report names the input lines refused:
// a quote never closed takes every line after it, control characters refuse
// their row, and bytes that are no CSV add nothing.
TEST_F(KvxDataTest, ImportIsAllOrNothingAndRefusesWhatIsNoText) {
  MakeFixture();
  std::string noise = "Company,referens\n";
  uint32_t x = 12345;
  for (int i = 0; i < 400; ++i) {
    x = x * 1103515245u + 12345u;
    noise += char(x >> 24);
  }
  struct Case {
    std::string csv;
    std::vector<std::string> want;
  } cases[] = {
      {"Company\nA1\n\"B2\nC3\nD4\n",
       {"rad 3-5: avvisad: felaktig rad: ett citattecken avslutas aldrig (raderna 3-5 läses inte "
        "som data)",
        "0 kunder tillagda, 3 rader avvisade"}},
      {std::string("Company,referens\nTab\tNamn,\nEsc,\x1b\nNul\0Namn,\n", 43) +
           "\"Två\nrader\",\nBra AB,\n",
       {"rad 2: avvisad: kolumnen Company: styrtecknet 0x09 är inte tillåtet",
        "rad 3: avvisad: kolumnen referens: styrtecknet 0x1B är inte tillåtet",
        "rad 4: avvisad: kolumnen Company: styrtecknet 0x00 är inte tillåtet",
        "rad 5-6: avvisad: kolumnen Company: styrtecknet 0x0A är inte tillåtet",
        "0 kunder tillagda, 5 rader avvisade"}},
      {"Company\nNY AB\nNy AB\n",
       {"rad 3: avvisad: kunden finns redan registrerad. \"NY AB\"", "0 kunder tillagda"}},
      {noise, {"avvisad", "0 kunder tillagda"}},
  };
  for (const Case& c : cases) {
    std::string report, err;
    EXPECT_EQ(Import(c.csv, 2, &report, &err), kExitRowsRefused) << err << report;
    for (const std::string& line : c.want)
      EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_NE(report.find("Inget lades till"), std::string::npos) << report;
    EXPECT_EQ(report.find("tillagd som"), std::string::npos) << report;
  }
  // With --partial the good rows of the first file are added.
  std::string report;
  EXPECT_EQ(Import(cases[0].csv, 2, &report, nullptr, true), kExitRowsRefused);
  EXPECT_NE(report.find("rad 2: tillagd som kund nr 1: A1"), std::string::npos) << report;
  Reopen(2);
  EXPECT_EQ(s().CustomerCount(), 1);
}

TEST_F(KvxDataTest, ImportStopsAddingAtTheCustomerLimit) {
  MakeFixture();
  std::string csv = "Company\n";
  for (int i = 1; i <= 1400; ++i) csv += "K" + std::to_string(i) + "\n";
  std::string report, err;
  EXPECT_EQ(Import(csv, 2, &report, &err), kExitRowsRefused) << err;
  EXPECT_NE(report.find("rad 1400: tillagd som kund nr 1399: K1399"), std::string::npos);
  EXPECT_NE(report.find("rad 1401: avvisad: Maxantalet [1400] uppnått. Kan ej addera!"),
            std::string::npos);
  EXPECT_NE(report.find("1399 kunder tillagda, 1 rad avvisad"), std::string::npos);
  Reopen(2);
  EXPECT_EQ(s().CustomerCount(), 1399);
  EXPECT_FALSE(CustomerFound("K1400"));
}

TEST_F(KvxDataTest, RefusesWhileAnotherProgramHoldsTheFiles) {
  MakeFixture();
  std::string before = ExportCustomersOf(1);
  // The program holds company 1 open: its three files, locked as the
  // engine locks them.
  std::vector<int> held;
  engine::FileBlockNames names = engine::NamesOf(Path("Kund01"));
  for (const std::string& file : {names.journal, names.data, names.index}) {
    int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    held.push_back(fd);
  }
  std::string out, err, report;
  EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &out, &err), kExitFailed);
  EXPECT_NE(err.find("Kund01 i \"" + dir_ + "\" används av ett annat program"), std::string::npos)
      << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitFailed);
  EXPECT_NE(err.find("används av ett annat program"), std::string::npos) << err;
  EXPECT_EQ(Import("Company\nNy\n", 1, &report, &err), kExitFailed);
  EXPECT_NE(err.find("används av ett annat program"), std::string::npos) << err;
  EXPECT_EQ(report, "");
  // Another company is free meanwhile.
  EXPECT_EQ(Import("Company\nNy\n", 2, &report, &err), kExitOk) << err;
  for (int fd : held) ::close(fd);
  EXPECT_EQ(ExportCustomersOf(1), before);
}

TEST_F(KvxDataTest, BadArgumentsAndMissingFilesChangeNothing) {
  MakeFixture();
  std::string missing = dir_ + "/saknas";
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } exports[] = {
      {{}, "ange customers, invoices, overdue eller sie"},
      {{"kunder", dir_, "--company", "1"}, "ange customers, invoices, overdue eller sie"},
      {{"customers", "--company", "1"}, "ange en datamapp"},
      {{"customers", dir_}, "--company saknas"},
      {{"customers", dir_, "--company", "9"}, "--company ska vara ett tal 1 till 8"},
      {{"customers", dir_, "--company", "1", "--year", "1"}, "okänd flagga \"--year\""},
      {{"customers", dir_, "--company"}, "--company saknar värde"},
      {{"invoices", dir_, "--company", "1"}, "--year saknas"},
      {{"invoices", dir_, "--company", "1", "--year", "11"}, "ett tal 1 till 10"},
      {{"customers", missing, "--company", "1"}, "finns inte"},
      {{"customers", dir_, "--company", "3"}, "företag 3 finns inte"},
      {{"invoices", dir_, "--company", "1", "--year", "2"},
       "företag 1 har inga fakturor för år 2 (Fakt0201 finns inte)"},
      {{"invoices", dir_, "--company", "2", "--year", "1"}, "har inga fakturor för år 1"},
  };
  for (const Case& c : exports) {
    std::string out, err;
    EXPECT_EQ(Export(c.args, &out, &err), kExitFailed) << c.err;
    EXPECT_NE(err.find(c.err), std::string::npos) << c.err << ": " << err;
    EXPECT_EQ(out, "");
  }
  struct ImportCase {
    const char* csv;
    const char* err;
  } imports[] = {
      {"", "filen är tom"},
      {"Company,Telefon\nA,1\n", "okänd kolumn \"Telefon\""},
      {"KundNr,referens\n1,A\n", "saknar kolumnen \"Company\""},
      {"Company,company\nA,B\n", "finns två gånger"},
  };
  for (const ImportCase& c : imports) {
    std::string report, err;
    EXPECT_EQ(Import(c.csv, 1, &report, &err), kExitFailed) << c.err;
    EXPECT_NE(err.find(c.err), std::string::npos) << c.err << ": " << err;
  }
  std::ostringstream o, e;
  EXPECT_EQ(RunImport({"customers", missing, dir_, "--company", "1"}, o, e), kExitFailed);
  EXPECT_NE(e.str().find("kan inte läsas"), std::string::npos) << e.str();
  // No file of a missing year was made on the way.
  EXPECT_EQ(FileBlocks(), (std::vector<std::string>{"DidaZezo", "Fakt0101", "Kund01", "Kund02"}));
  Reopen(1);
  EXPECT_EQ(s().CustomerCount(), 4);
}

// A data directory whose path Windows-1252 cannot hold is used as given,
// never as the folder its code page form names ("?ód? data").
TEST_F(KvxDataTest, PathsOutsideTheCodePageAreUsedAsGiven) {
  namespace fs = std::filesystem;
  MakeFixture();
  const std::string polish = dir_ + "/Łódź data";
  const std::string replaced = dir_ + "/?ód? data";
  fs::create_directory(polish);
  fs::create_directory(replaced);
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (fs::is_regular_file(e.path()))
      fs::copy_file(e.path(), fs::path(polish) / e.path().filename());
  }
  std::string path = dir_ + "/in.csv";
  std::ofstream(path, std::ios::binary) << "Company\nNy i Lodz\n";
  std::ostringstream o, e;
  EXPECT_EQ(RunImport({"customers", path, polish, "--company", "1"}, o, e), kExitOk)
      << e.str() << o.str();
  std::string csv, err;
  ASSERT_EQ(Export({"customers", polish, "--company", "1", "--out", "ut.csv"}, &csv, &err), kExitOk)
      << err;
  std::ifstream written("ut.csv");
  std::string text((std::istreambuf_iterator<char>(written)), {});
  EXPECT_NE(text.find("Ny i Lodz"), std::string::npos) << text;
  fs::remove("ut.csv");  // written where the command was started
  EXPECT_TRUE(fs::is_empty(replaced));
  EXPECT_EQ(ExportCustomersOf(1).find("Ny i"), std::string::npos);
  fs::remove_all(polish);
  fs::remove_all(replaced);
}

// Every write of an import fails in turn: the row is then either added
// whole, with its key, or not at all, and the report says which.
TEST_F(KvxDataTest, ImportAddsEachRowWholeOrNotAtAllWhenWritesFail) {
  StartWithCompany("Firma AB", 1);
  Stop();
  kv::test::FaultEnv faults(&no_flush_);
  platform::SetCurrentEnv(&faults);
  std::vector<std::string> added;
  int refused = 0;
  for (int n = 1; n < 100; ++n) {
    std::string name = "K" + std::to_string(n);
    faults.ClearFaults();
    faults.ResetCounts();
    faults.FailNth(kv::test::IoKind::kWrite, n, platform::winerr::kWriteFault);
    std::string report, err;
    int status = Import("Company\n" + name + "\n", 1, &report, &err);
    bool was_added = report.find("tillagd som kund") != std::string::npos;
    if (was_added) added.push_back(name);
    if (faults.injected() == 0) {
      EXPECT_EQ(status, kExitOk) << report << err;
      EXPECT_TRUE(was_added);
      break;
    }
    if (report.find("avvisad") != std::string::npos) ++refused;
    EXPECT_TRUE(was_added || status != kExitOk) << n;
  }
  platform::SetCurrentEnv(&no_flush_);
  EXPECT_GT(refused, 0);  // some faults fell inside the adding itself
  Reopen(1);
  EXPECT_EQ(s().CustomerCount(), int32_t(added.size()));
  data::KundRec k;
  for (const std::string& name : added) {
    EXPECT_TRUE(CustomerFound(name, &k)) << name;
    EXPECT_EQ(k.KundNr().size(), 8u) << name;  // no KundNr column: the proposed number
  }
}

}  // namespace
}  // namespace kv::kvx

namespace kv::kvx {
namespace {

namespace fs = std::filesystem;

class KvxRebuildTest : public KvxDataTest {
 protected:
  // `kvx check ARGS`: its exit status (-1 when it did not exit) and output.
  int Check(const std::string& args) {
    std::string out = Path("check.txt");
    std::string cmd = std::string(KVX_PATH) + " check " + args + " > " + out + " 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(out);
    check_output_.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The customers' names in key order, and each invoice's number with the
  // name of its customer, as the exports give them.
  std::string Contents() {
    std::string csv, err;
    EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &csv, &err), kExitOk) << err;
    std::map<std::string, std::string> names;
    std::string text;
    for (auto& row : Parse(csv).rows) {
      names[row["post"]] = row["Company"];
      text += row["Company"] + "\n";
    }
    EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &csv, &err), kExitOk)
        << err;
    for (auto& row : Parse(csv).rows) text += row["fnr"] + " -> " + names[row["kundrec"]] + "\n";
    return text;
  }

  // A rebuild in a child process killed at its n-th call (0: never):
  // whether it was killed.
  bool RebuildKilledAt(int n) {
    pid_t pid = fork();
    if (pid == 0) {
      test::DyingEnv killing(&no_flush_);
      platform::SetCurrentEnv(&killing);
      settings_.saved = 1;
      NewSession();
      Start();
      data::QuietMaintenanceUi ui;
      killing.calls = 0;
      killing.die_at = n;
      data::RebuildIndexes(s(), ui);
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3))
        << "call " << n;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  bool AnyTempLeft() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind("filetmp", 0) == 0) return true;
    }
    return false;
  }

  std::string check_output_;
};

// The rebuild of company 1 (customers renumbered, so the invoices' links are
// rewritten) is killed at points spread over it; then the first command run,
// in turn each of kvx check --repair, export customers, export invoices and
// import, finds the company as it was or as rebuilt, never half built, and
// the customer an import adds survives the program's next start.
TEST_F(KvxRebuildTest, EveryCommandRestoresAnInterruptedRebuildFirst) {
  StartWithCompany("Firma AB", 1);
  std::vector<int32_t> recs;
  for (int i = 0; i < 14; ++i) recs.push_back(AddCustomer("Kund " + std::to_string(100 + i)));
  for (int i = 0; i < 10; ++i) AddInvoice(recs[size_t(13 - i)], 10.0 + i);
  for (int32_t k : {recs[0], recs[2]})
    data::KundDelete(s(), data::RcRtn, "", k, data::Removal::kKeysAndRecord);
  Stop();
  session_.reset();
  const std::string before = Contents();
  ASSERT_NE(before.find("1 -> Kund 113"), std::string::npos) << before;
  const std::string saved = dir_ + "-saved";
  fs::remove_all(saved);
  fs::copy(dir_, saved);

  // The calls a whole rebuild makes.
  test::DyingEnv counting(&no_flush_);
  {
    platform::SetCurrentEnv(&counting);
    settings_.saved = 1;
    NewSession();
    Start();
    data::QuietMaintenanceUi ui;
    counting.calls = 0;
    data::RebuildIndexes(s(), ui);
    Stop();
    session_.reset();
    platform::SetCurrentEnv(&no_flush_);
  }
  const int total = counting.calls;
  ASSERT_GT(total, 20);
  const std::string rebuilt = Contents();

  const int rounds = 16;
  int killed_with_leftovers = 0;
  for (int round = 0; round < rounds; ++round) {
    const int n = 1 + round * total / rounds;
    fs::remove_all(dir_);
    fs::copy(saved, dir_);
    ASSERT_TRUE(RebuildKilledAt(n)) << "call " << n;
    if (AnyTempLeft()) {
      ++killed_with_leftovers;
      // Read-only, the check reports the rebuild and changes nothing.
      EXPECT_GE(Check(dir_), 1) << check_output_;
      EXPECT_NE(check_output_.find("avbrutet indexbygge"), std::string::npos) << check_output_;
      EXPECT_TRUE(AnyTempLeft());
    }
    std::string out, err, report;
    switch (round % 4) {
      case 0:
        EXPECT_EQ(Check("--repair " + dir_), 0) << "call " << n << ": " << check_output_;
        break;
      case 1:
        EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &out, &err), kExitOk) << err;
        break;
      case 2:
        EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitOk)
            << err;
        break;
      case 3:
        EXPECT_EQ(Import("Company\nNY KUND\n", 1, &report, &err), kExitOk) << err;
        break;
    }
    EXPECT_FALSE(AnyTempLeft()) << "call " << n;
    std::string now = Contents();
    if (round % 4 == 3) {
      size_t at = now.find("NY KUND\n");
      ASSERT_NE(at, std::string::npos) << now;
      now.erase(at, 8);
    }
    EXPECT_TRUE(now == before || now == rebuilt) << "call " << n << ":\n" << now;
    EXPECT_EQ(Check(dir_), 0) << "call " << n << ": " << check_output_;
    if (round % 4 == 3) {
      // The program's next start keeps the imported customer.
      Reopen(1);
      EXPECT_TRUE(CustomerFound("NY KUND"));
      Stop();
      session_.reset();
    }
  }
  EXPECT_GT(killed_with_leftovers, rounds / 2);
  fs::remove_all(saved);
  NewSession();
  Start();
}

// Planted index entries that disagree with the records: Alfa's key pointing
// to Beta's record (the export would list Beta twice and Alfa never), and an
// invoice key pointing past the end of the file. The check names each entry;
// --repair mends both files by the program's index rebuild.
TEST_F(KvxRebuildTest, CheckProvesIndexesAgreeWithRecordsAndRepairRebuilds) {
  StartWithCompany("Firma AB", 1);
  int32_t alfa = AddCustomer("Alfa AB");
  int32_t beta = AddCustomer("Beta AB");
  AddCustomer("Gamma AB");
  AddInvoice(beta, 100.0);
  data::DeleteKey(s().kund_file(), 1, alfa, "Alfa AB");
  data::AddKey(s().kund_file(), 1, beta, "Alfa AB");
  data::AddKey(s().fakt_file(), 1, 999, "X-17");
  ASSERT_TRUE(engine::IsamSucceeded());
  Stop();
  session_.reset();
  std::string csv;
  Export({"customers", dir_, "--company", "1"}, &csv);
  ASSERT_EQ(Parse(csv).rows.size(), 3u);
  EXPECT_EQ(Parse(csv).rows[0]["Company"], "Beta AB");  // the fault as it shows

  EXPECT_EQ(Check(dir_), 1) << check_output_;
  for (const char* problem :
       {"Kund01: index 1: nyckeln \"Alfa AB\" pekar på post 2, vars nyckel är \"Beta AB\"",
        "Kund01: post 1 (nyckel \"Alfa AB\") har 0 poster i index 1",
        "Kund01: post 2 (nyckel \"Beta AB\") har 2 poster i index 1",
        "Fakt0101: index 1: nyckeln \"X-17\" pekar på post 999 utanför datafilen"}) {
    EXPECT_NE(check_output_.find(problem), std::string::npos) << problem << "\n" << check_output_;
  }
  EXPECT_EQ(Check("--repair " + dir_), 0) << check_output_;
  EXPECT_NE(check_output_.find("Kund01: indexen byggdes om av programmets indexbygge"),
            std::string::npos)
      << check_output_;
  EXPECT_NE(check_output_.find("Fakt0101: indexen byggdes om"), std::string::npos) << check_output_;
  EXPECT_EQ(Check(dir_), 0) << check_output_;

  Table customers = Parse(ExportCustomersOf(1));
  std::vector<std::string> names;
  std::map<std::string, std::string> by_post;
  for (auto& row : customers.rows) {
    names.push_back(row["Company"]);
    by_post[row["post"]] = row["Company"];
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alfa AB", "Beta AB", "Gamma AB"}));
  std::string out, err;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitOk)
      << err;
  Table invoices = Parse(out);
  ASSERT_EQ(invoices.rows.size(), 1u);
  EXPECT_EQ(by_post[invoices.rows[0]["kundrec"]], "Beta AB");
  NewSession();
  Start();
}

// While the program holds the customer file open for writing, the check
// reads nothing of it and says why, with or without --repair.
TEST_F(KvxRebuildTest, CheckRefusesFilesThatAWriterHolds) {
  MakeFixture();
  int fd = ::open(Path("Kund01.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const std::string& args : {dir_, "--repair " + dir_}) {
    EXPECT_EQ(Check(args), 2) << check_output_;
    EXPECT_NE(check_output_.find("Kund01: kan inte öppnas: "), std::string::npos) << check_output_;
    EXPECT_NE(check_output_.find("systemfel 32): filen används av ett annat program"),
              std::string::npos)
        << check_output_;
  }
  ::close(fd);
  EXPECT_EQ(Check(dir_), 0) << check_output_;
}

// Files of a rebuild that cannot be restored (the temporary data file
// without the record of which file it was): every command refuses, exit 2,
// and writes nothing.
TEST_F(KvxRebuildTest, LeftoversThatCannotBeRestoredAreRefused) {
  MakeFixture();
  session_.reset();
  fs::copy_file(Path("Kund01.DAT"), Path("filetmp.dat"));
  auto listing = [&] {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "in.csv")
        files[e.path().filename().string()] = fs::file_size(e.path());
    }
    return files;
  };
  const auto files = listing();
  std::string out, err, report;
  EXPECT_EQ(Export({"customers", dir_, "--company", "1"}, &out, &err), kExitFailed);
  EXPECT_NE(err.find("avbrutet indexbygge"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "1"}, &out, &err), kExitFailed);
  EXPECT_EQ(Import("Company\nNy\n", 1, &report, &err), kExitFailed);
  EXPECT_NE(err.find("Inget har skrivits"), std::string::npos) << err;
  EXPECT_EQ(Check("--repair " + dir_), 2) << check_output_;
  EXPECT_GE(Check(dir_), 1) << check_output_;
  EXPECT_NE(check_output_.find("avbrutet indexbygge"), std::string::npos) << check_output_;
  EXPECT_EQ(listing(), files);
  fs::remove(Path("filetmp.dat"));
  NewSession();
  Start();
}

}  // namespace
}  // namespace kv::kvx
