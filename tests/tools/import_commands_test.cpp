// Tests of kvx's import: the round trip through an import into an empty
// company, the rows an import refuses (all or nothing, or --partial), the
// customer limit, and an import whose writes fail one by one.
#include "kvx/import_commands.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "kvx_data_fixture.h"

#include "support/dying_env.h"
#include "support/fault_env.h"

namespace kv::kvx {
namespace {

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
      "berg ab,,,\n"                                        // 4: Berg AB is, in other capitals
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
      "rad 4: avvisad: kunden finns redan registrerad. \"BERG AB\" Måste vara unik.",
      "rad 5: avvisad: 5 fält, rubrikraden har 4",
      "rad 6: avvisad: kolumnen Company: 34 tecken, högst 30 får plats",
      "rad 7: avvisad: kolumnen Company: tecknet \"Ł\" finns inte i Windows-1252",
      "rad 8: avvisad: kolumnen Company: tecknet \"’\" kan inte lagras",
      "rad 9: tillagd som kund nr 6: Bo",
      "rad 10: tillagd som kund nr 7: DUBBEL",
      "rad 11: avvisad: kunden finns redan registrerad. \"DUBBEL\"",
      "rad 12-13: avvisad: felaktig rad: ett citattecken avslutas aldrig (raderna 12-13 läses "
      "inte som data)",
      "3 kunder tillagda, 9 rader avvisade",
  };
  for (const char* line : lines)
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("Obs:"), std::string::npos);

  Reopen(1);
  EXPECT_EQ(s().CustomerCount(), 7);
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

// The limit is counted before the first write: without --partial rows past
// it add nothing at all, with --partial the rows that fit are added.
TEST_F(KvxDataTest, ImportIsAllOrNothingAtTheCustomerLimit) {
  MakeFixture();
  std::string csv = "Company\n";
  for (int i = 1; i <= 1400; ++i) csv += "K" + std::to_string(i) + "\n";
  std::string report, err;
  EXPECT_EQ(Import(csv, 2, &report, &err), kExitRowsRefused) << err;
  EXPECT_NE(report.find("rad 2: avvisad: kundregistret rymmer 1399 kunder till (högst 1399), "
                        "filen har 1400 godkända rader"),
            std::string::npos)
      << report.substr(0, 300);
  EXPECT_NE(report.find("0 kunder tillagda, 1400 rader avvisade\nInget lades till: raderna ryms "
                        "inte i kundregistret. Lägg till högst 1399 kunder"),
            std::string::npos)
      << report.substr(report.size() - 300);
  Reopen(2);
  EXPECT_EQ(s().CustomerCount(), 0);
  Stop();

  EXPECT_EQ(Import(csv, 2, &report, &err, true), kExitRowsRefused) << err;
  EXPECT_NE(report.find("rad 1400: tillagd som kund nr 1399: K1399"), std::string::npos);
  EXPECT_NE(report.find("rad 1401: avvisad: Maxantalet [1400] uppnått. Kan ej addera!"),
            std::string::npos);
  EXPECT_NE(report.find("1399 kunder tillagda, 1 rad avvisad"), std::string::npos);
  Reopen(2);
  EXPECT_EQ(s().CustomerCount(), 1399);
  EXPECT_FALSE(CustomerFound("K1400"));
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

// An import killed at every call that changes the disk leaves nothing or
// everything (the next open undoes a half-done one), and running it again
// then adds each row once.
TEST_F(KvxDataTest, AKilledImportLeavesNothingAndRunsAgainOnce) {
  StartWithCompany("Firma AB", 1);
  Stop();
  const std::string csv = "Company\nAlfa\nBeta\nGamma\nDelta\n";
  int kills = 0, before = 0;
  for (int n = 1; n < 2000; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      kv::test::DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      dying.die_at = n;
      std::string report;
      _exit(Import(csv, 1, &report) == kExitOk ? 3 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Reopen(1);
    const int32_t count = s().CustomerCount();
    Stop();
    if (!WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << n;
      EXPECT_EQ(count, 4);
      break;
    }
    ++kills;
    EXPECT_TRUE(count == 0 || count == 4) << "kill at call " << n << ": " << count;
    before += count == 0 ? 1 : 0;
    std::string report;
    const int again = Import(csv, 1, &report);
    EXPECT_EQ(again, count == 0 ? kExitOk : kExitRowsRefused) << n << "\n" << report;
    Reopen(1);
    EXPECT_EQ(s().CustomerCount(), 4) << n;
    for (const char* name : {"Alfa", "Beta", "Gamma", "Delta"}) EXPECT_TRUE(CustomerFound(name));
    Stop();
    // Back to no customers for the next kill.
    Reopen(1);
    s().CreateKundFile();
    Stop();
  }
  EXPECT_GT(kills, 10);
  EXPECT_GT(before, 0);
}

int ImportInvoicesInto(int year, const std::string& csv, std::string* report, bool partial,
                       const std::string& dir) {
  std::ostringstream o, e;
  int status = ImportInvoices(csv, dir, 1, year, o, e, partial);
  *report = o.str() + e.str();
  return status;
}

// Invoices made by the import as the dialog makes them (numbers from the
// mask, the arithmetic, the booking), exported, imported into an empty year
// and exported again: the same invoices.
TEST_F(KvxDataTest, InvoicesRoundTripThroughAnEmptyYear) {
  MakeFixture();
  const std::string csv =
      "Company,fnr,tDatum,txt1,nn1,aprice1,txt2,nn2,aprice2,frakt,betald\n"
      "Berg AB,,2024-03-01,Medlemsavgift,2,\"125,50\",Rabatt,-1,10.00,,0\n"
      "östra if,,2024-03-02,Kurs,1,1000,,,,\"49,00\",1\n"
      "Berg AB,X-17,2024-03-03,,,,,,,,\n";
  std::string report;
  ASSERT_EQ(ImportInvoicesInto(3, csv, &report, false, dir_), kExitOk) << report;
  EXPECT_NE(report.find("3 fakturor tillagda, 0 rader avvisade"), std::string::npos) << report;
  std::string year3;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "3"}, &year3), kExitOk);
  Table t = Parse(year3);
  ASSERT_EQ(t.rows.size(), 3u);
  // The numbers from the mask and counter, then one given.
  EXPECT_EQ(t.rows[0]["totprice1"], "251.00");
  EXPECT_EQ(t.rows[0]["totalx"], "241.00");
  EXPECT_EQ(t.rows[1]["betald"], "1");
  EXPECT_EQ(t.rows[2]["fnr"], "X-17");

  std::string header = year3.substr(0, year3.find('\n'));
  ASSERT_EQ(ImportInvoicesInto(4, year3, &report, false, dir_), kExitOk) << report;
  std::string year4;
  ASSERT_EQ(Export({"invoices", dir_, "--company", "1", "--year", "4"}, &year4), kExitOk);
  EXPECT_EQ(year4, year3);
}

// A given value the dialog computes otherwise refuses its row, naming row,
// column, given and computed value; without --partial nothing is added.
TEST_F(KvxDataTest, InvoiceImportRefusesWhatDiffersFromTheDialog) {
  MakeFixture();
  const std::string csv =
      "KundNr,tDatum,txt1,nn1,aprice1,totprice1,frakt,totals,betald\n"
      "K-17,2024-03-01,Kurs,2,100,200.00,0,250.00,0\n"  // 2: right (25 % VAT)
      "K-17,2024-03-01,Kurs,2,100,210.00,0,,0\n"        // 3: line total
      "K-17,2024-03-01,Kurs,2,100,,0,240.00,0\n"        // 4: the sum to pay
      "K-99,2024-03-01,Kurs,1,1,,0,,0\n"                // 5: no such customer
      "K-17,2024-02-30,Kurs,1,1,,0,,0\n"                // 6: no date
      "K-17,2024-03-01,Kurs,1,1,,0,,2\n";               // 7
  std::string report;
  EXPECT_EQ(ImportInvoicesInto(3, csv, &report, false, dir_), kExitRowsRefused);
  for (const char* line : {
           "rad 3: avvisad: kolumnen totprice1: angivet 210.00, beräknat 200.00",
           "rad 4: avvisad: kolumnen totals: angivet 240.00, beräknat 250.00",
           "rad 5: avvisad: ingen kund har kundnumret \"K-99\"",
           "rad 6: avvisad: kolumnen tDatum:",
           "rad 7: avvisad: kolumnen betald: \"2\" är varken 0 eller 1",
           "0 fakturor tillagda, 5 rader avvisade",
           "Inget lades till (de rader som lagts till togs bort igen)",
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  Reopen(1);
  SelectYear(3);
  EXPECT_EQ(s().InvoiceCount(), 0);
  EXPECT_EQ(SumsOf(berg_).debet, 1250.0);  // the booking taken back with it
  Stop();
  // With --partial the right row is added alone.
  EXPECT_EQ(ImportInvoicesInto(3, csv, &report, true, dir_), kExitRowsRefused);
  EXPECT_NE(report.find("rad 2: tillagd som faktura"), std::string::npos) << report;
  Reopen(1);
  SelectYear(3);
  EXPECT_EQ(s().InvoiceCount(), 1);
}

}  // namespace
}  // namespace kv::kvx
