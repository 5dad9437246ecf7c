// kvx credit: a whole credit (amounts negated to the öre, booked, linked,
// both invoices paid), a credit of chosen lines, and the refusals, which
// change nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/data/own_store.h"
#include "kvx/credit_commands.h"
#include "kvx_data_fixture.h"

namespace kv::kvx::test {
namespace {

// Each test stops the session before it runs the command and reopens it before reading records, so
// the command works on closed files and the checks see what it left on disk.
class KvxCreditTest : public KvxDataTest {
 protected:
  // The data folder, company 1 and year 1 are always passed, so a test gives only what varies.
  // Both output strings are overwritten by each call, so they can be reused between calls.
  int Credit(const std::vector<std::string>& extra, std::string* out, std::string* err) {
    std::vector<std::string> args = {dir_, "--company", "1", "--year", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream o, e;
    const int status = RunCredit(args, o, e);
    *out = o.str();
    *err = e.str();
    return status;
  }
  // Returns a copy of the session's current invoice, which stays valid after Stop and after the
  // next select. A missing record is only noted as a failure here, since gtest's fatal assertions
  // need a void function; the caller then goes on with whatever the session holds.
  data::FakturaRec Invoice(int32_t rec) {
    int32_t rc = rec;
    bool exists = false, end = false;
    data::FaktSelect(s(), data::RcRtn, "", rc, exists, end);
    EXPECT_TRUE(exists) << rec;
    return s().faktura();
  }
  // A file that cannot be opened gives an empty string, not a failure.
  std::string FileBytes(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(KvxCreditTest, WholeCreditNegatesBooksLinksAndMarksBothPaid) {
  MakeFixture();
  Reopen(1);
  const data::FakturaRec orig = Invoice(1);
  // The invoice must start unpaid, or the later check that it is paid would prove nothing about
  // the command.
  ASSERT_FALSE(orig.betald());
  Stop();
  std::string out, err;
  ASSERT_EQ(Credit({"--number", orig.fnr()}, &out, &err), kExitOk) << err;
  Reopen(1);
  // Record numbers end one below the file length, and the credit just added is expected in the
  // last record.
  const int32_t credit_rec = engine::FileLen(s().fakt_file()) - 1;
  const data::FakturaRec credit = Invoice(credit_rec);
  EXPECT_NE(out.find("Kreditfaktura " + credit.fnr() + " krediterar faktura " + orig.fnr()),
            std::string::npos)
      << out;
  EXPECT_EQ(credit.fsum(1).txt(), "Kreditering av faktura " + orig.fnr());
  EXPECT_DOUBLE_EQ(credit.totals(), -orig.totals());
  EXPECT_DOUBLE_EQ(credit.totalx(), -orig.totalx());
  EXPECT_DOUBLE_EQ(credit.momsk(), -orig.momsk());
  EXPECT_EQ(credit.kundrec(), orig.kundrec());
  EXPECT_TRUE(credit.betald());
  EXPECT_TRUE(Invoice(1).betald());
  data::CreditLink link;
  ASSERT_TRUE(data::GetCreditLink(s().own_store(), 1, credit.fnr(), link));
  EXPECT_EQ(link.credited, orig.fnr());
  EXPECT_TRUE(link.whole);
  // Berg AB owes nothing now; its sums agree with its invoices (checked at
  // the end of every test).
  int32_t rc = berg_;
  bool exists = false, end = false;
  data::KundSelect(s(), data::RcRtn, "", rc, exists, end);
  EXPECT_DOUBLE_EQ(s().kund().debet(), 0.0);
  Stop();

  // A second whole credit is refused and changes nothing.
  const std::string before = FileBytes("Fakt0101.DAT") + FileBytes("Egna01.DAT");
  EXPECT_EQ(Credit({"--number", orig.fnr()}, &out, &err), kExitFailed);
  EXPECT_NE(err.find("redan krediterad"), std::string::npos) << err;
  // Compared inside EXPECT_TRUE so that a mismatch does not print the binary file contents.
  EXPECT_TRUE(FileBytes("Fakt0101.DAT") + FileBytes("Egna01.DAT") == before);
}

TEST_F(KvxCreditTest, ChosenLinesAreNegatedUnderTheFirstLine) {
  MakeFixture();
  Reopen(1);
  const data::FakturaRec orig = Invoice(2);  // lines 1 and 13, paid
  Stop();
  std::string out, err;
  ASSERT_EQ(Credit({"--number", orig.fnr(), "--line", "1"}, &out, &err), kExitOk) << err;
  Reopen(1);
  const data::FakturaRec credit = Invoice(engine::FileLen(s().fakt_file()) - 1);
  EXPECT_EQ(credit.fsum(1).txt(), "Kreditering av faktura " + orig.fnr());
  EXPECT_EQ(credit.fsum(2).txt(), orig.fsum(1).txt());
  EXPECT_EQ(credit.fsum(2).nn(), -2);
  EXPECT_DOUBLE_EQ(credit.fsum(2).totprice(), -250.0);
  EXPECT_TRUE(credit.fsum(3).txt().empty());
  EXPECT_DOUBLE_EQ(credit.totalx(), -250.0);
  EXPECT_DOUBLE_EQ(credit.faktavg(), 0.0);
  EXPECT_LT(credit.totals(), -250.0);  // with the VAT
  // Invoice 2 was already paid, and this partial credit stays unpaid, unlike the whole credit of
  // the unpaid invoice 1.
  EXPECT_FALSE(credit.betald());
  data::CreditLink link;
  ASSERT_TRUE(data::GetCreditLink(s().own_store(), 1, credit.fnr(), link));
  EXPECT_FALSE(link.whole);
  Stop();
}

TEST_F(KvxCreditTest, RefusalsChangeNothing) {
  MakeFixture();
  Reopen(1);
  const std::string lined = Invoice(2).fnr();
  Stop();
  std::string out, err;
  // This partial credit sets up two refusals below: crediting the rest as a whole, and crediting a
  // credit invoice.
  ASSERT_EQ(Credit({"--number", lined, "--line", "13"}, &out, &err), kExitOk) << err;
  Reopen(1);
  const std::string credit = Invoice(engine::FileLen(s().fakt_file()) - 1).fnr();
  Stop();
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--number", "9999"}, "finns inte"},
      {{"--number", lined, "--line", "5"}, "har ingen rad 5"},
      {{"--number", lined, "--line", "14"}, "inget radnummer"},
      {{"--number", lined}, "redan krediterad i delar"},
      {{"--number", credit}, "är en kreditfaktura"},
      {{}, "ange DATAMAPP"},
  };
  // Taken after the setup credit, so that only what the refused commands write could make a
  // difference.
  const std::string before = FileBytes("Fakt0101.DAT") + FileBytes("Egna01.DAT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    EXPECT_EQ(Credit(c.args, &out, &err), kExitFailed);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_TRUE(FileBytes("Fakt0101.DAT") + FileBytes("Egna01.DAT") == before);
  }
}

}  // namespace
}  // namespace kv::kvx::test
