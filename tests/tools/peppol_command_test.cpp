// kvx export peppol, run as kvx itself on a company of three invoices: the
// files written (an invoice and a credit invoice, with the customer's Peppol
// id and the credit's link from the program's own store) and the one
// refused, named on standard error with no file; the numbered invoices alone; and the
// errors that write nothing.
#include "kvx/peppol_command.h"

#include <filesystem>

#include "core/common/date_text.h"
#include "core/data/own_store.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"
#include "kvx_data_fixture.h"

namespace kv::kvx {
namespace {

namespace fs = std::filesystem;

class KvxPeppolTest : public KvxDataTest {
 protected:
  void SetUp() override {
    KvxDataTest::SetUp();
    StartWithCompany("Firma AB", 1);
    s().info().set_momsreg("SE556677889901");
    s().info().set_EgetBG("5050-1055");
    berg_ = AddFullCustomer();
    agren_ = AddCustomer(W("Ågren"));  // no VAT number, no reference
    invoice_ = AddLines(berg_, {{"Arbete", 2, 450.0}, {"Material", 3, 19.9}});
    credit_ = AddLines(berg_, {{"Kreditering", -1, 450.0}});
    refused_ = AddLines(agren_, {{"Arbete", 1, 100.0}});
    // The program's own data: Berg AB's Peppol id, and the invoice the
    // credit invoice credits.
    data::CustomerContact contact;
    contact.peppol = "0088:7300010000001";
    EXPECT_TRUE(data::PutCustomerContact(s().own_store(), berg_, contact));
    EXPECT_TRUE(data::PutCreditLink(s().own_store(), 1, credit_, {invoice_, true}));
    Stop();
    out_ = dir_ + "-peppol";
    fs::create_directories(out_);
  }
  void TearDown() override {
    fs::remove_all(out_);
    KvxDataTest::TearDown();
  }

  struct Line {
    const char* text;
    int nn;
    double price;
  };
  std::string AddLines(int32_t kundrec, std::vector<Line> lines) {
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    invoicing::InvoiceFields fields;
    fields.frakt = fields.faktavg = fields.forsakr = "0";
    for (size_t i = 0; i < lines.size(); ++i) {
      data::FakturaSumRec l;
      l.set_txt(lines[i].text);
      l.set_nn(int16_t(lines[i].nn));
      l.set_aprice(lines[i].price);
      f.set_fsum(int(i + 1), l);
      invoicing::RecalcInvoice(f, s().info(), int(i + 1), fields);
    }
    invoicing::RecalcInvoice(f, s().info(), 0, fields);
    f.set_kundrec(kundrec);
    const std::string fnr = f.fnr();
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    EXPECT_TRUE(engine::IsamSucceeded());
    return fnr;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Run(const std::string& more, int* status) {
    std::string output;
    *status = RunKvx(
        "export peppol '" + dir_ + "' --company 1 --year 1 --out '" + out_ + "'" + more, &output);
    return output;
  }

  std::string out_, invoice_, credit_, refused_;
};

TEST_F(KvxPeppolTest, WritesTheInvoicesAndNamesTheRefusedOnes) {
  int status = 0;
  const std::string output = Run("", &status);
  EXPECT_EQ(status, kExitRowsRefused) << output;
  const std::vector<std::string> expected = {"Faktura " + invoice_ + " Berg AB.xml",
                                             "Kreditfaktura " + credit_ + " Berg AB.xml"};
  EXPECT_EQ(Files(), expected) << output;
  EXPECT_NE(output.find("kvx export peppol: Faktura " + refused_ +
                        ": kunden \"Ågren\" saknar elektronisk adress"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("saknar köparens referens"), std::string::npos) << output;
  EXPECT_NE(output.find(out_ + "/" + expected[0] + "\n"), std::string::npos) << output;
  std::ifstream in(out_ + "/" + expected[1]);
  const std::string credit((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(credit.find("<CreditNote "), std::string::npos);
  EXPECT_NE(credit.find("<cbc:PayableAmount currencyID=\"SEK\">562.00<"), std::string::npos)
      << credit;
  EXPECT_NE(credit.find("<cbc:EndpointID schemeID=\"0088\">7300010000001<"), std::string::npos)
      << credit;
  EXPECT_NE(credit.find("<cac:InvoiceDocumentReference>\n      <cbc:ID>" + invoice_ +
                        "</cbc:ID>\n      <cbc:IssueDate>" + common::NowText(common::kNowDate)),
            std::string::npos)
      << credit;
}

TEST_F(KvxPeppolTest, TheNumberedInvoicesAlone) {
  int status = 0;
  std::string output = Run(" --number '" + invoice_ + "'", &status);
  EXPECT_EQ(status, kExitOk) << output;
  EXPECT_EQ(Files(), std::vector<std::string>{"Faktura " + invoice_ + " Berg AB.xml"});
  // Written again, the file is replaced whole.
  output = Run(" --number '" + invoice_ + "'", &status);
  EXPECT_EQ(status, kExitOk) << output;
  EXPECT_EQ(Files().size(), 1u);
}

TEST_F(KvxPeppolTest, ErrorsWriteNothing) {
  int status = 0;
  std::string output = Run(" --number NOSUCH", &status);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_NE(output.find("faktura \"NOSUCH\" finns inte"), std::string::npos) << output;
  output.clear();
  status = RunKvx("export peppol '" + dir_ + "' --company 1 --year 1 --out '" + out_ + "/none'",
                  &output);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_NE(output.find("finns inte"), std::string::npos) << output;
  status = RunKvx("export peppol '" + dir_ + "' --company 1 --out '" + out_ + "'", &output);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace kv::kvx
