// The fixture of the tests of kvx's data commands: a fresh data directory
// per test (support/data_dir_fixture.h, which checks every file of the
// folder after each test and that every customer's sums are those of its
// invoices), a company of customers and invoices made as the program makes
// them, and the export and import commands run in the test's process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/csv.h"
#include "kvx/export_commands.h"
#include "kvx/import_commands.h"
#include "support/data_dir_fixture.h"

namespace kv::kvx {

using data::test::W;

// A CSV text as rows of fields keyed by column name.
struct Table {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
};

inline Table Parse(const std::string& csv) {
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

  // `kvx ARGS` run as kvx itself, a process of its own (KVX_PATH): its exit
  // status (-1 when it did not exit), its standard output and error in
  // `output`.
  int RunKvx(const std::string& args, std::string* output) {
    const std::string file = dir_ + "-kvx-output.txt";
    const std::string cmd = std::string(KVX_PATH) + " " + args + " > " + file + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(file);
    output->assign(std::istreambuf_iterator<char>(in), {});
    std::remove(file.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace kv::kvx
