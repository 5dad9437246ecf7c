// Tests of the company opening that kvx's data commands share: the refusal
// while another program holds the files, bad arguments and missing files
// that change nothing, and a data directory whose path the code page cannot
// hold.
#include "kvx/company_opening.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "core/data/operation_log.h"
#include "kvx_data_fixture.h"

namespace kv::kvx {
namespace {

// A program killed in the middle of a change through the customer register
// (the key removed, the dialog open) left its operation log: the next kvx
// command undoes it before it reads, as the program's start would.
TEST_F(KvxDataTest, UndoesAnOperationLeftByAKillBeforeReading) {
  MakeFixture();
  const std::string before = ExportCustomersOf(1);
  Reopen(1);
  data::KundDelete(s(), data::RcRtn, "", berg_, data::Removal::kKeysOnly);
  ASSERT_TRUE(engine::IsamSucceeded());
  data::AbandonOperation();  // killed: no close, the log left behind
  session_.reset();
  ASSERT_TRUE(std::filesystem::exists(Path(data::kOperationLogName)));
  EXPECT_EQ(ExportCustomersOf(1), before);
  EXPECT_FALSE(std::filesystem::exists(Path(data::kOperationLogName)));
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
      {{}, "ange customers, invoices, overdue, payments, sie eller peppol"},
      {{"kunder", dir_, "--company", "1"},
       "ange customers, invoices, overdue, payments, sie eller peppol"},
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
      {"Company,Fax\nA,1\n", "okänd kolumn \"Fax\""},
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

}  // namespace
}  // namespace kv::kvx
