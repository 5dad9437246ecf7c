// Tests of "kvx export sie" on a fresh data directory per test: the file it
// writes and the summary it prints, and the refusals (bad arguments, a year
// without an invoice file, an output path that cannot be written, a damaged
// invoice file), after which nothing is written and no data file has
// changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kvx/export_commands.h"
#include "support/data_dir_fixture.h"

namespace kv::kvx {
namespace {

using data::test::W;
namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KvxSieTest : public data::test::DataDirTest {
 protected:
  // Company 1 with a paid invoice and an unpaid credit invoice in year 1;
  // the program has ended.
  void MakeFixture() {
    StartWithCompany("Firma AB", 1);
    int32_t berg = AddCustomer(W("Berg & Söner AB"));
    Invoice(berg, 1000.00, 250.00, 1250.00, true);
    Invoice(berg, -200.00, -50.00, -250.00, false);
    Stop();
    before_ = Files();
  }

  void Invoice(int32_t kundrec, double totalx, double momsk, double totals, bool paid) {
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    f.set_frakt(0.0);  // the company's default freight is not wanted here
    f.set_totalx(totalx);
    f.set_momsk(momsk);
    f.set_totals(totals);
    f.set_kundrec(kundrec);
    f.set_betald(paid);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    ASSERT_TRUE(engine::IsamSucceeded());
  }

  // Every file of the data directory but the exports.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() != ".se")
        files[entry.path().filename()] = FileText(entry.path());
    }
    return files;
  }

  int Run(const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::ostringstream o, e;
    int status = RunExport(args, o, e);
    *out = o.str();
    *err = e.str();
    return status;
  }

  std::map<std::string, std::string> before_;
};

TEST_F(KvxSieTest, WritesTheYearsVerificationsAndASummary) {
  MakeFixture();
  std::string path = dir_ + "/Firma AB 2024.se", out, err;
  ASSERT_EQ(Run({"sie", dir_, "--company", "1", "--year", "1", path}, &out, &err), kExitOk) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "SIE-fil skriven: 2 verifikationer (1 betalda, 1 obetalda fakturor)\n");
  std::string file = FileText(path);
  EXPECT_EQ(file.rfind("#FLAGGA 0\r\n#PROGRAM \"KundVX64\" \"kvx\"\r\n#FORMAT PC8\r\n"
                       "#GEN 20240416\r\n#SIETYP 4\r\n",
                       0),
            0u)
      << file;
  EXPECT_NE(file.find("#FNAMN \"Firma AB\"\r\n#ADRESS \"\" \"\" \"\" \"\"\r\n"
                      "#RAR 0 20240101 20241231\r\n#KPTYP EUBAS97\r\n#VALUTA SEK\r\n"
                      "#KONTO 1510 \"Kundfordringar\"\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("#VER \"\" \"\" 20240416 \"FKT93-0002 Berg & S\x94ner AB\"\r\n{\r\n"
                      "#TRANS 1510 {} -250.00\r\n#TRANS 3001 {} 200.00\r\n"
                      "#TRANS 2611 {} 50.00\r\n}\r\n"),
            std::string::npos)
      << file;
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(Files(), before_);
}

TEST_F(KvxSieTest, RefusalsWriteNothingAndChangeNothing) {
  MakeFixture();
  const std::string path = dir_ + "/ut.se";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"sie", dir_, "--company", "1", "--year", "5", path},
       "kvx: företag 1 har inga fakturor för år 5 (Fakt0501 finns inte)\n"},
      {{"sie", dir_, "--company", "1", "--year", "1"},
       "kvx export sie: ange en datamapp och en SIE-fil att skriva (se kvx --help)\n"},
      {{"sie", dir_, "--company", "9", "--year", "1", path},
       "kvx export sie: --company ska vara ett tal 1 till 8, inte \"9\"\n"},
      {{"sie", dir_, "--company", "2", "--year", "1", path},
       "kvx: företag 2 finns inte i datamappen \"" + dir_ + "\"\n"},
      {{"sie", dir_, "--company", "1", "--year", "1", dir_ + "/saknas/ut.se"},
       "kvx export sie: \"" + dir_ +
           "/saknas/ut.se\" kan inte skrivas (systemfel 3): ingen "
           "SIE-fil skriven.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out, err;
    EXPECT_EQ(Run(c.args, &out, &err), kExitSieRefused);
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Files(), before_);
  }
}

TEST_F(KvxSieTest, ADamagedInvoiceFileIsReportedAndTheOldFileKept) {
  MakeFixture();
  std::string dat = engine::NamesOf(Path(data::FaktFileName(1, 1))).data;
  fs::resize_file(dat, fs::file_size(dat) - 100);
  const std::string path = dir_ + "/ut.se";
  std::ofstream(path, std::ios::binary) << "gammal";
  std::string out, err;
  EXPECT_EQ(Run({"sie", dir_, "--company", "1", "--year", "1", path}, &out, &err), kExitSieRefused);
  EXPECT_EQ(err,
            "kvx: fakturafilen Fakt0101 kan inte öppnas: Btree: Läsning av fel antal bytes "
            "(fel 10070)\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(FileText(path), "gammal");
  // The damaged file fails the folder's check; the test ends here.
  session_.reset();
}

}  // namespace
}  // namespace kv::kvx
