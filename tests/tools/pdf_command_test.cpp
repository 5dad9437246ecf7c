// Tests of "kvx pdf": an invoice written by kvx reads as the same lines of
// text as the one the program's own print command writes (pdftotext), under
// the same file name; the customer list; and the refusals, after which no
// PDF file is left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/common/date_text.h"
#include "core/data/real6.h"
#include "core/platform/codepage.h"
#include "core/printing/invoice_printout.h"
#include "core/printing/print_engine.h"
#include "core/settings/printer_platform.h"
#include "core/settings/printer_profile.h"
#include "core/settings/settings_presets.h"
#include "gui/print/qt_canvas.h"
#include "kvx/pdf_commands.h"
#include "support/data_dir_fixture.h"
#include "support/dying_env.h"
#include "support/run_tool.h"

namespace kv::kvx {
namespace {

using data::test::W;
namespace fs = std::filesystem;

// A program's standard output, run with its arguments and no shell; without
// a display when `headless`.
std::string Output(const QString& program, const QStringList& args, bool headless = false) {
  if (!headless) return kv::test::RunTool(program, args).value_or(QByteArray()).toStdString();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return {};
  return p.readAllStandardOutput().toStdString();
}

// The lines of text of a PDF file, blanks trimmed, empty lines left out, and
// the page footers' time stamps as "<tid>".
std::vector<std::string> PdfLines(const std::string& path) {
  std::istringstream in(Output("pdftotext", {"-layout", QString::fromStdString(path), "-"}));
  static const QRegularExpression stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    line = QString::fromStdString(line).replace(stamp, "<tid>").toStdString();
    const size_t first = line.find_first_not_of(" \f");
    if (first == std::string::npos) continue;
    lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
  return lines;
}

// The names in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class KvxPdfTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // No settings file of the user's: kvx uses the presets.
    config_ = dir_ + "-config";
    out_ = dir_ + "-out";
    fs::create_directories(config_);
    fs::create_directories(out_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    DataDirTest::TearDown();
    fs::remove_all(config_);
    fs::remove_all(out_);
  }

  // Company 1 with two customers, an unpaid and a paid invoice in year 1.
  void MakeFixture() {
    StartWithCompany("Firma AB", 1);
    s().info().set_fcopies(2);
    berg_ = AddCustomer(W("Berg & Söner AB"));
    AddCustomer(W("Åsa Öberg"));
    unpaid_ = AddInvoice(berg_, 1250.00);
    unpaid_fnr_ = s().faktura().fnr();
    paid_ = AddInvoice(berg_, 300.00, true);
    paid_fnr_ = s().faktura().fnr();
  }

  int Kvx(const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::ostringstream o, e;
    const int status = RunPdf(args, o, e);
    *out = o.str();
    *err = e.str();
    return status;
  }

  std::string config_, out_;
  int32_t berg_ = 0, unpaid_ = 0, paid_ = 0;
  std::string unpaid_fnr_, paid_fnr_;
};

TEST_F(KvxPdfTest, AnInvoiceReadsAsThePrograms) {
  MakeFixture();
  // The program's print command on the built-in PDF printer, with the
  // presets' print setting.
  framework::SkrivarProfil def;
  framework::getdefdevmode(&framework::PdfOnlyPrinters(), &def, [](int, std::string_view) {});
  auto setting = std::make_unique<framework::UtskriftInstRec>();
  auto konfig = std::make_unique<framework::KonfigRec>();
  framework::PresetUtskrift(1, def, setting.get(), konfig.get());
  const std::string program_dir = dir_ + "-program";
  fs::create_directories(program_dir);
  framework::PdfOnlyPrinters().set_pdf_folder(program_dir);
  printing::QtPrintCanvas canvas(&framework::PdfOnlyPrinters());
  printing::PrintEngine engine;
  engine.set_canvas(&canvas);
  engine.set_print_setting(setting.get());
  s().info().set_fcopies(1);
  ASSERT_EQ(printing::PrintPickedInvoices(s(), engine, setting->profil(), {unpaid_}, nullptr), 1);
  const std::string program_pdf = platform::Cp1252ToUtf8(canvas.last_pdf_path());
  Stop();

  // kvx, as its own process without a display.
  const std::string listed = Output(
      KVX_PATH,
      {"pdf", "invoices", QString::fromStdString(dir_), "--company", "1", "--year", "1", "--number",
       QString::fromStdString(unpaid_fnr_), "--out", QString::fromStdString(out_)},
      true);
  const std::string name =
      "Faktura " + unpaid_fnr_ + " " + platform::Cp1252ToUtf8(W("Berg & Söner AB")) + ".pdf";
  EXPECT_EQ(fs::path(program_pdf).filename(), name);
  EXPECT_EQ(listed, out_ + "/" + name + "\n");

  const std::vector<std::string> program_lines = PdfLines(program_pdf);
  const std::vector<std::string> kvx_lines = PdfLines(out_ + "/" + name);
  EXPECT_TRUE(Contains(program_lines, "Berg & S\u00f6ner AB"));
  EXPECT_TRUE(Contains(program_lines, "1250.00"));
  EXPECT_TRUE(Contains(program_lines, "faktura."));
  EXPECT_EQ(kvx_lines, program_lines);
  fs::remove_all(program_dir);
}

// Each invoice under its own name; printed again, it replaces its own file.
TEST_F(KvxPdfTest, EveryInvoiceOnceUnderItsNameReplacedWhenPrintedAgain) {
  MakeFixture();
  Stop();
  std::string out, err;
  ASSERT_EQ(Kvx({"invoices", dir_, "--company", "1", "--year", "1", "--out", out_}, &out, &err), 0)
      << err;
  ASSERT_EQ(
      Kvx({"invoices", dir_, "--company", "1", "--year", "1", "--number", paid_fnr_, "--out", out_},
          &out, &err),
      0)
      << err;
  const std::string berg = platform::Cp1252ToUtf8(W("Berg & Söner AB"));
  EXPECT_EQ(out, out_ + "/Kvitto " + paid_fnr_ + " " + berg + ".pdf\n");
  // The company prints two copies; kvx writes the original alone.
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"Faktura " + unpaid_fnr_ + " " + berg + ".pdf",
                                                     "Kvitto " + paid_fnr_ + " " + berg + ".pdf"}));
  EXPECT_TRUE(Contains(PdfLines(out_ + "/" + FilesIn(out_)[1]), "kvitto."));
}

// kvx pdf invoices killed at every call that changes the disk: no file under
// an invoice's name is ever a part of a PDF, and the next run leaves no
// temporary file and writes each invoice under its own name again.
TEST_F(KvxPdfTest, AKilledRunLeavesNoPartOfAFile) {
  MakeFixture();
  Stop();
  const std::vector<std::string> args = {"invoices", dir_, "--company", "1",
                                         "--year",   "1",  "--out",     out_};
  int kills = 0;
  for (int n = 1; n < 400; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      kv::test::DyingEnv dying(&no_flush_);
      platform::SetCurrentEnv(&dying);
      dying.die_at = n;
      std::string out, err;
      _exit(Kvx(args, &out, &err) == 0 ? 3 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << n;
      break;
    }
    ++kills;
    for (const std::string& name : FilesIn(out_)) {
      if (name.starts_with(".")) continue;  // a temporary file, removed below
      std::ifstream in(out_ + "/" + name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_TRUE(bytes.starts_with("%PDF") && bytes.find("%%EOF") != std::string::npos)
          << "kill " << n << ": " << name << " holds " << bytes.size() << " bytes";
    }
  }
  EXPECT_GT(kills, 3);
  std::string out, err;
  ASSERT_EQ(Kvx(args, &out, &err), 0) << err;
  const std::string berg = platform::Cp1252ToUtf8(W("Berg & Söner AB"));
  EXPECT_EQ(FilesIn(out_), (std::vector<std::string>{"Faktura " + unpaid_fnr_ + " " + berg + ".pdf",
                                                     "Kvitto " + paid_fnr_ + " " + berg + ".pdf"}));
}

// kvx itself killed at moments spread over its run (while Qt writes a PDF
// among them): no invoice's name ever holds a part of a file.
TEST_F(KvxPdfTest, KvxKilledWhileWritingLeavesNoPartOfAFile) {
  MakeFixture();
  Stop();
  const QStringList args = {"pdf",       "invoices", QString::fromStdString(dir_),
                            "--company", "1",        "--year",
                            "1",         "--out",    QString::fromStdString(out_)};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  int killed = 0;
  for (int delay_ms = 0; delay_ms <= 400; delay_ms += 8) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KVX_PATH, args);
    ASSERT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(delay_ms)) {
      p.kill();
      p.waitForFinished(10000);
      ++killed;
    }
    for (const std::string& name : FilesIn(out_)) {
      if (name.starts_with(".")) continue;  // a temporary file, removed by the next run
      std::ifstream in(out_ + "/" + name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_TRUE(bytes.starts_with("%PDF") && bytes.find("%%EOF") != std::string::npos)
          << "killed after " << delay_ms << " ms: " << name << " holds " << bytes.size()
          << " bytes";
    }
  }
  EXPECT_GT(killed, 0);
  std::string out, err;
  ASSERT_EQ(Kvx({"invoices", dir_, "--company", "1", "--year", "1", "--out", out_}, &out, &err), 0)
      << err;
  EXPECT_EQ(FilesIn(out_).size(), 2u);
}

// kvx as its own process writes a year's invoices side by side in worker
// processes: the same files under the same names (an invoice's own name
// also where a file of that name in other letters' case stands), listed in
// the same order, as written one after the other in one process. A document that cannot be written
// leaves no PDF.
TEST_F(KvxPdfTest, WorkersWriteWhatOneProcessWrites) {
  MakeFixture();
  for (int i = 0; i < 14; ++i) AddInvoice(berg_, 100.0 + i, i % 3 == 0);
  Stop();
  if (PdfWorkers(16) < 2) GTEST_SKIP() << "one core";
  const std::string berg = platform::Cp1252ToUtf8(W("Berg & Söner AB"));
  const std::string taken = "FAKTURA " + unpaid_fnr_ + " " + berg + ".pdf";
  const std::vector<std::string> args = {"invoices", dir_, "--company", "1", "--year", "1"};
  auto run = [&](const std::string& folder, std::string* out, std::string* err) {
    QStringList list = {"pdf"};
    for (const std::string& a : args) list << QString::fromStdString(a);
    list << "--out" << QString::fromStdString(folder);
    QProcess p;
    p.start(KVX_PATH, list);
    p.waitForFinished(60000);
    *out = p.readAllStandardOutput().toStdString();
    *err = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  std::ofstream(out_ + "/" + taken) << "x";
  std::vector<std::string> one_args = args;
  one_args.insert(one_args.end(), {"--out", out_});
  std::string one, workers, err;
  ASSERT_EQ(Kvx(one_args, &one, &err), 0) << err;
  const std::string side = dir_ + "-side";
  fs::create_directories(side);
  std::ofstream(side + "/" + taken) << "x";
  ASSERT_EQ(run(side, &workers, &err), 0) << err;
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 16);
  std::string expected = one;
  for (size_t at = 0; (at = expected.find(out_ + "/", at)) != std::string::npos; at += side.size())
    expected.replace(at, out_.size(), side);
  EXPECT_EQ(workers, expected);
  EXPECT_NE(workers.find("/Faktura " + unpaid_fnr_ + " " + berg + ".pdf\n"), std::string::npos);
  std::istringstream listed(workers);
  for (std::string path; std::getline(listed, path);) {
    const std::string name = fs::path(path).filename();
    EXPECT_EQ(PdfLines(path), PdfLines(out_ + "/" + name)) << name;
  }

  // A folder in the way of the last invoice's document.
  fs::remove_all(side);
  fs::create_directories(side);
  const std::string last = fs::path(one.substr(one.rfind('/', one.size() - 2) + 1)).stem();
  fs::create_directories(side + "/" + last + ".pdf");
  EXPECT_EQ(run(side, &workers, &err), kExitPdfRefused);
  EXPECT_EQ(workers, "");
  EXPECT_NE(err.find("PDF-filen kunde inte skrivas"), std::string::npos) << err;
  EXPECT_EQ(std::distance(fs::directory_iterator(side), fs::directory_iterator()), 1);
  fs::remove_all(side);
}

TEST_F(KvxPdfTest, TheCustomerList) {
  MakeFixture();
  Stop();
  std::string out, err;
  const std::string file = out_ + "/kunder.pdf";
  ASSERT_EQ(Kvx({"customers", dir_, "--company", "1", "--out", file}, &out, &err), 0) << err;
  EXPECT_EQ(out, file + "\n");
  const std::vector<std::string> lines = PdfLines(file);
  EXPECT_TRUE(Contains(lines, "Kundrapport. \"Firma AB\""));
  EXPECT_TRUE(Contains(lines, "\u00c5sa \u00d6berg"));
  EXPECT_TRUE(Contains(lines, "Antal utskrivna kunder: 2")) << ::testing::PrintToString(lines);
  // Only the file itself: nothing temporary left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

// The year's overdue invoices as the program prints the list: the unpaid
// one of 2024 is long past due, the paid one is never listed.
TEST_F(KvxPdfTest, TheOverdueList) {
  StartWithCompany("Firma AB", 1);
  const int32_t berg = AddCustomer(W("Berg & Söner AB"));
  AddDatedInvoice(berg, "2024-03-01", 1250.00, false, "F-101");
  AddDatedInvoice(berg, "2024-03-02", 300.00, true, "F-102");
  Stop();
  std::string out, err;
  const std::string file = out_ + "/forfallna.pdf";
  ASSERT_EQ(Kvx({"overdue", dir_, "--company", "1", "--year", "1", "--out", file}, &out, &err), 0)
      << err;
  EXPECT_EQ(out, file + "\n");
  const std::vector<std::string> lines = PdfLines(file);
  EXPECT_TRUE(Contains(lines, "rfallna fakturor \"Firma AB\"")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Contains(lines, "F-101"));
  EXPECT_TRUE(Contains(lines, "1250.00"));
  EXPECT_FALSE(Contains(lines, "F-102"));
  EXPECT_TRUE(Contains(lines, "Summa, 1 f\u00f6rfallna fakturor"));
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);

  // A year that does not exist, and --number, are refused with nothing written.
  fs::remove(file);
  EXPECT_EQ(Kvx({"overdue", dir_, "--company", "1", "--year", "4", "--out", file}, &out, &err),
            kExitPdfRefused);
  EXPECT_EQ(
      Kvx({"overdue", dir_, "--company", "1", "--year", "1", "--number", "F-101", "--out", file},
          &out, &err),
      kExitPdfRefused);
  EXPECT_NE(err.find("--number"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(out_));
}

// The words of a PDF file's pages with their boxes in points, as
// pdftotext -bbox reads them.
struct Word {
  std::string text;
  double left, top, right, bottom;
};

std::vector<Word> PdfWords(const std::string& path) {
  const std::string html = Output("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = word.globalMatch(QString::fromStdString(html)); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(),
                     m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  return words;
}

// An invoice with the largest amounts and quantities, and a credit invoice,
// as kvx writes them: every number reads as a word of its own, 2 points at
// least from the next word on its line; the credit invoice asks for nothing.
TEST_F(KvxPdfTest, LargestAmountsAndACreditInvoiceReadApart) {
  StartWithCompany("Firma AB", 1);
  s().info().set_momsp(25.0);
  const int32_t berg = AddCustomer("Berg AB");
  data::PrepareNewFaktura(s());
  data::FakturaRec& f = s().faktura();
  const int16_t quantities[] = {32767, -32768, 999};
  for (int k = 1; k <= 3; ++k) {
    data::FakturaSumRec line;
    line.set_txt(std::string("Rad ") + char('A' + k - 1));
    line.set_nn(quantities[k - 1]);
    line.set_aprice(999999.99);
    line.set_totprice(9999999999.99);
    f.set_fsum(k, line);
  }
  for (auto set : {&data::FakturaRec::set_frakt, &data::FakturaRec::set_insurance,
                   &data::FakturaRec::set_faktavg})
    (f.*set)(999999.99);
  f.set_totalx(9999999999999.99);
  f.set_momsk(2500000000000.00);
  f.set_cents(0.99);
  // The amount to pay is booked to the customer, whose sums keep the öre of
  // amounts up to about 2.7e9 kronor only.
  f.set_totals(999999999.99);
  f.set_kundrec(berg);
  int32_t rec = 0;
  data::FaktAdd(s(), data::RecordEdit::kNew, rec);
  const std::string largest_fnr = s().faktura().fnr();
  data::PrepareNewFaktura(s());
  data::FakturaSumRec credit;
  credit.set_txt("Kreditering");
  credit.set_nn(-1);
  credit.set_aprice(1125.00);
  credit.set_totprice(-1125.00);
  s().faktura().set_fsum(1, credit);
  s().faktura().set_frakt(0.0);
  s().faktura().set_totalx(-1125.00);
  s().faktura().set_momsk(-281.25);
  s().faktura().set_cents(-0.25);
  s().faktura().set_totals(-1406.00);
  s().faktura().set_kundrec(berg);
  data::FaktAdd(s(), data::RecordEdit::kNew, rec);
  const std::string credit_fnr = s().faktura().fnr();
  Stop();

  std::string out, err;
  ASSERT_EQ(Kvx({"invoices", dir_, "--company", "1", "--year", "1", "--out", out_}, &out, &err), 0)
      << err;
  const std::string largest = out_ + "/Faktura " + largest_fnr + " Berg AB.pdf";
  const std::string credited = out_ + "/Kreditfaktura " + credit_fnr + " Berg AB.pdf";
  EXPECT_EQ(out, largest + "\n" + credited + "\n");

  // The amounts, and the quantities (the other numbers stand in texts).
  static const QRegularExpression number(R"(^(-?\d+\.\d\d|32767|-32768|999)$)");
  for (const std::string& file : {largest, credited}) {
    SCOPED_TRACE(file);
    const std::vector<Word> words = PdfWords(file);
    ASSERT_FALSE(words.empty());
    for (const Word& n : words) {
      if (!number.match(QString::fromStdString(n.text)).hasMatch()) continue;
      for (const Word& w : words) {
        if (&w == &n || w.bottom <= n.top || w.top >= n.bottom) continue;
        EXPECT_GE(std::max(w.left - n.right, n.left - w.right), 2.0)
            << n.text << " beside " << w.text;
      }
    }
  }
  const std::vector<std::string> lines = PdfLines(largest);
  for (double v :
       {9999999999999.99, 9999999999.99, 999999.99, 2500000000000.00, 999999999.99, 0.99, 25.0}) {
    const std::string whole = common::FormatAmount(data::RoundToReal6(v), 0);
    EXPECT_TRUE(Contains(lines, whole)) << whole;
  }
  for (const char* count : {"32767", "-32768"}) EXPECT_TRUE(Contains(lines, count)) << count;

  const std::vector<std::string> credit_lines = PdfLines(credited);
  for (const char* present : {"KREDITFAKTURA", "ATT KREDITERA", "1406.00", "-1125.00"})
    EXPECT_TRUE(Contains(credit_lines, present)) << present;
  for (const char* absent :
       {"faktura.", "ATT BETALA", "-1406.00", "F\u00f6rfallodag", "OCR", "dagar netto", "Efter f"})
    EXPECT_FALSE(Contains(credit_lines, absent)) << absent;
}

TEST_F(KvxPdfTest, RefusalsLeaveNoPdf) {
  MakeFixture();
  Stop();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"invoices", dir_, "--company", "5", "--year", "1", "--out", out_}, "företag 5 finns inte"},
      {{"invoices", dir_, "--company", "1", "--year", "3", "--out", out_},
       "inga fakturor för år 3"},
      {{"invoices", dir_, "--company", "1", "--year", "1", "--number", unpaid_fnr_, "--number",
        "9999", "--out", out_},
       "faktura \"9999\" finns inte"},
      {{"invoices", dir_, "--company", "1", "--year", "1", "--out", out_ + "/saknas"},
       "finns inte"},
      {{"invoices", dir_ + "/saknas", "--company", "1", "--year", "1", "--out", out_},
       "datamappen"},
      {{"customers", dir_, "--company", "1", "--out", out_ + "/saknas/kunder.pdf"}, "finns inte"},
      {{"customers", dir_, "--company", "9", "--out", out_ + "/k.pdf"}, "--company ska vara"},
      {{"customers", dir_, "--company", "1", "--out", out_ + "/k.pdf", "--settings",
        out_ + "/ingen.P64"},
       "inställningsfilen"},
      {{"invoices", dir_, "--company", "1", "--out", out_}, "--year saknas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out, err;
    EXPECT_EQ(Kvx(c.args, &out, &err), kExitPdfRefused);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::is_empty(out_));
  }
}

}  // namespace
}  // namespace kv::kvx
