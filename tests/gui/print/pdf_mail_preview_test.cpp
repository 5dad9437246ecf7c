// "e-posta faktura..." with a stand-in xdg-email on the PATH that records
// its arguments (the attached PDF, subject, body, the recipient from an
// address line or none), also when xdg-email is missing; and the print
// preview of a two-page customer list, offscreen.
#include <gtest/gtest.h>

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "core/printing/customer_lists.h"
#include "core/settings/printer_platform.h"
#include "core/settings/settings_store.h"
#include "gui/print/invoice_email.h"
#include "gui/print/print_preview.h"
#include "gui/print/program_canvas.h"
#include "support/data_dir_fixture.h"

namespace kv::printing {
namespace {

namespace fs = std::filesystem;
using data::test::W;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments of each run of the stand-in: the files of `record`, one a
// run, of NUL-separated arguments.
std::vector<std::vector<std::string>> Runs(const std::string& record) {
  std::vector<std::vector<std::string>> runs;
  for (int n = 0; fs::exists(record + "/" + std::to_string(n)); ++n) {
    const std::string text = FileText(record + "/" + std::to_string(n));
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
      args.push_back(text.substr(start, nul - start));
    runs.push_back(args);
  }
  return runs;
}

class PdfMailTest : public data::test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    home_ = dir_ + "-home";
    fs::create_directories(home_ + "/bin");
    ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    framework::Settings().set_printer_platform(&framework::PdfOnlyPrinters());
    framework::Settings().set_documents_folder(home_ + "/Dokument");
    framework::Settings().Start(framework::kKundApp, true);
    UseQtCanvas();
    StartWithCompany("Firma AB", 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    framework::Settings().Exit();
    DataDirTest::TearDown();
    fs::remove_all(home_);
  }
  // A stand-in xdg-email that writes its arguments to `record`, runs `then`
  // and answers `status`.
  void StandIn(int status, const std::string& then = "") {
    const std::string script = home_ + "/bin/xdg-email";
    fs::create_directories(Record());
    std::ofstream(script) << "#!/bin/sh\nf='" << Record() << "'/$(ls '" << Record()
                          << "' | wc -l)\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$f\"\n"
                          << then << "\nexit " << status << "\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (home_ + "/bin:/usr/bin:/bin").c_str(), 1);
  }
  std::string Record() const { return home_ + "/record"; }
  int32_t Customer(const char* name, const char* line2) {
    const int32_t rec = AddCustomer(W(name));
    data::TAdress a;
    a.set_line(1, "Storgatan 1");
    a.set_line(2, line2);
    s().kund().set_adress(a);
    data::KundPut(s(), rec);
    return rec;
  }

  std::string home_, old_path_;
};

TEST_F(PdfMailTest, EachInvoiceGoesToTheComposerWithItsPdf) {
  StandIn(0);
  const int32_t berg = Customer("Berg AB", "  faktura@berg.se ");
  // Address lines that are not addresses, and a name a shell would act on.
  const int32_t ek = Customer("\"; touch kv_owned #", "x@y.se; touch kv_owned");
  s().info().set_fcopies(2);
  const int32_t f1 = AddInvoice(berg, 1250.00);
  const std::string fnr1 = s().faktura().fnr();
  const int32_t f2 = AddInvoice(ek, 80.00);
  const std::string fnr2 = s().faktura().fnr();

  EXPECT_EQ(EmailInvoices(s(), {f1, f2}, nullptr), 2);
  const auto runs = Runs(Record());
  ASSERT_EQ(runs.size(), 2u);
  const std::vector<std::string>& a = runs[0];
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[0], "--utf8");
  EXPECT_EQ(a[1], "--subject");
  EXPECT_EQ(a[2], "Faktura " + fnr1 + " fr\u00e5n Firma AB");
  EXPECT_EQ(a[3], "--body");
  EXPECT_NE(a[4].find("Att betala: 1250.00 kr"), std::string::npos) << a[4];
  EXPECT_NE(a[4].find("F\u00f6rfallodag: 2024-"), std::string::npos) << a[4];
  EXPECT_EQ(a[5], "--attach");
  EXPECT_EQ(fs::path(a[6]).filename(), "Faktura_" + fnr1 + ".pdf");
  EXPECT_EQ(fs::path(a[6]).parent_path(), HandOffFolder());
  EXPECT_EQ(FileText(a[6]).substr(0, 4), "%PDF");
  EXPECT_EQ(a[7], "faktura@berg.se");
  const fs::path text_folder =
      fs::path(platform::Cp1252ToUtf8(QtCanvas().last_pdf_path())).parent_path();
  EXPECT_EQ(FileText((text_folder / ("Faktura " + fnr1 + " Berg AB.pdf")).string()),
            FileText(a[6]));

  // No address: the recipient is left to the user; the name is only a file
  // name, made safe.
  const std::vector<std::string>& b = runs[1];
  ASSERT_EQ(b.size(), 7u);
  EXPECT_EQ(b[5], "--attach");
  EXPECT_EQ(fs::path(b[6]).filename(), "Faktura_" + fnr2 + ".pdf");
  EXPECT_TRUE(fs::exists(text_folder / ("Faktura " + fnr2 + " _; touch kv_owned #.pdf")));
  EXPECT_TRUE(fs::exists(b[6]));
  EXPECT_FALSE(fs::exists("kv_owned"));
  // One PDF per invoice: the original alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(text_folder), fs::directory_iterator()), 2);
}

// The compose string a mail program is given (to='...',subject='...',
// body='...',attachment='file://...'), as its fields are read back: split at
// the commas outside quotes, each "key=value" with its quotes taken off.
std::multimap<std::string, std::string> ComposeFields(const std::vector<std::string>& args) {
  std::string compose;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto field = [&](const char* key, const std::string& value) {
      compose += std::string(compose.empty() ? "" : ",") + key + "='" + value + "'";
    };
    if (a == "--subject" || a == "--body" || a == "--attach") {
      const std::string& value = args[++i];
      if (a == "--subject") field("subject", value);
      if (a == "--body") field("body", value);
      if (a == "--attach") field("attachment", "file://" + value);
    } else if (a.rfind("--", 0) != 0) {
      field("to", a);
    }
  }
  std::multimap<std::string, std::string> fields;
  std::string part;
  bool quoted = false;
  auto take = [&] {
    const size_t eq = part.find('=');
    std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
    std::erase(value, '\'');
    fields.emplace(part.substr(0, eq), value);
    part.clear();
  };
  for (char c : compose) {
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) {
      take();
    } else {
      part += c;
    }
  }
  take();
  return fields;
}

// Names a compose string would misread: no recipient is added, and the
// attachment is the PDF, under a plain name.
TEST_F(PdfMailTest, HostileNamesAddNoRecipientAndKeepTheAttachment) {
  StandIn(0);
  s().info().set_Company(W("O'Brien, Söner & Co"));
  const int32_t evil = Customer("x',to='evil@example',body='", "kund@firma.se");
  const int32_t obrien = Customer("O'Brien", "");
  const int32_t f1 = AddInvoice(evil, 10.00);
  const int32_t f2 = AddInvoice(obrien, 20.00);
  ASSERT_EQ(EmailInvoices(s(), {f1, f2}, nullptr), 2);
  const auto runs = Runs(Record());
  ASSERT_EQ(runs.size(), 2u);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto fields = ComposeFields(runs[i]);
    EXPECT_EQ(fields.count("to"), i == 0 ? 1u : 0u);
    if (i == 0) {
      EXPECT_EQ(fields.find("to")->second, "kund@firma.se");
    }
    ASSERT_EQ(fields.count("attachment"), 1u);
    const std::string file = fields.find("attachment")->second.substr(7);
    EXPECT_EQ(FileText(file).substr(0, 4), "%PDF") << file;
    EXPECT_EQ(fields.count("subject"), 1u);
    const std::string subject = fields.find("subject")->second;
    EXPECT_NE(subject.find("O\u2019Brien, S\u00f6ner & Co"), std::string::npos) << subject;
    EXPECT_EQ(fields.size(), i == 0 ? 4u : 3u);
  }
  // The readable name itself, handed over as it is, would have added one.
  const std::string readable = "/tmp/Faktura 1 x',to='evil@example',body='.pdf";
  EXPECT_EQ(ComposeFields({"--attach", readable}).count("to"), 1u);
}

TEST(HandOffTest, PlainNamesAndSafeFields) {
  EXPECT_EQ(HandOffName("Faktura 123 O'Brien.pdf"), "Faktura_123.pdf");
  EXPECT_EQ(HandOffName("Kvitto 2024-7 x',to='evil@example',body='.pdf"), "Kvitto_2024-7.pdf");
  EXPECT_EQ(HandOffName("Faktura A/1,2 B.pdf"), "Faktura_A_1_2.pdf");
  EXPECT_EQ(HandOffName("Lista.pdf"), "Faktura.pdf");
  EXPECT_EQ(ComposeSafeText("a'b\\c\td\ne", false), "a\u2019b/c d e");
  EXPECT_EQ(ComposeSafeText("a\ne\r", true), "a\ne ");
  // A folder whose path a compose string could misread is refused.
  InvoiceMail mail;
  mail.attachment = "/tmp/x.pdf";
  std::string why;
  EXPECT_FALSE(PrepareHandOff(mail, &why, "/tmp/a,b"));
  EXPECT_NE(why.find("/tmp/a,b"), std::string::npos) << why;
  EXPECT_EQ(mail.attachment, "/tmp/x.pdf");
}

TEST_F(PdfMailTest, WithoutXdgEmailTheMessageLineNamesThePdf) {
  ::setenv("PATH", (home_ + "/bin").c_str(), 1);  // nothing there
  const int32_t berg = Customer("Berg AB", "faktura@berg.se");
  const int32_t f1 = AddInvoice(berg, 100.00);
  EXPECT_EQ(EmailInvoices(s(), {f1}, nullptr), 0);
  const std::string msg = common::MyMsg().str();
  EXPECT_NE(msg.find("xdg-email saknas"), std::string::npos) << msg;
  const std::string pdf = QtCanvas().last_pdf_path();
  EXPECT_NE(msg.find(pdf), std::string::npos) << msg;
  EXPECT_TRUE(fs::exists(platform::Cp1252ToUtf8(pdf)));
  // A composer that fails.
  StandIn(3);
  EXPECT_EQ(EmailInvoices(s(), {f1}, nullptr), 0);
  EXPECT_NE(common::MyMsg().str().find("xdg-email misslyckades (3)"), std::string::npos);
}

// xdg-email that had to start the mail program waits until the program ends:
// the composer is open, so the invoice counts as handed over at once (it
// used to block for a minute and then report a failure).
TEST_F(PdfMailTest, AComposerThatStaysOpenHasTheMail) {
  StandIn(0, "exec sleep 120");
  const int32_t berg = Customer("Berg AB", "faktura@berg.se");
  const int32_t f1 = AddInvoice(berg, 100.00);
  EXPECT_EQ(EmailInvoices(s(), {f1}, nullptr), 1);
  EXPECT_EQ(Runs(Record()).size(), 1u);
  EXPECT_NE(common::MyMsg().str().find("till e-postprogrammet"), std::string::npos)
      << common::MyMsg().str();
}

TEST(CustomerEmailAddressTest, FirstAddressLineThatIsOne) {
  const struct {
    std::vector<const char*> lines;
    const char* address;
  } cases[] = {
      {{"Box 12", "info@firma.se", "kalle@firma.se"}, "info@firma.se"},
      {{"Box 12", " a.b+c@sub.firma.se "}, "a.b+c@sub.firma.se"},
      {{"-x@firma.se", "@firma.se", "a@b", "a@@b.se", "a b@c.se", "a@b..se"}, ""},
      {{"a@b.se -f", "a@b.se;x"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    data::KundRec k;
    data::TAdress a;
    int line = 1;
    for (const char* l : c.lines) a.set_line(line++, l);
    k.set_adress(a);
    EXPECT_EQ(CustomerEmailAddress(k), c.address) << (c.lines.empty() ? "" : c.lines[0]);
  }
  // The contact field comes first; one that is no address leaves the lines.
  data::KundRec k;
  data::TAdress a;
  a.set_line(2, "info@firma.se");
  k.set_adress(a);
  EXPECT_EQ(CustomerEmailAddress(k, " kalle@firma.se "), "kalle@firma.se");
  EXPECT_EQ(CustomerEmailAddress(k, "x',to='evil@example'"), "info@firma.se");
}

TEST_F(PdfMailTest, PreviewShowsATwoPageCustomerList) {
  std::vector<int32_t> recs;
  for (int i = 0; i < 40; ++i) recs.push_back(Customer(("Kund " + std::to_string(i)).c_str(), "x"));
  // The pages of the preview, and those the engine counted drawing them.
  auto preview_of = [&](std::vector<int32_t> picked, int* engine_pages) {
    std::unique_ptr<QPrintPreviewDialog> dialog =
        MakePrintPreview(nullptr, framework::Settings().utskrift(),
                         [&, picked](PrintEngine& e, const framework::SkrivarProfil& profile) {
                           PrintCustomerList(s(), e, profile, picked, nullptr);
                           *engine_pages = e.job_page();
                         });
    auto* widget = dialog->findChild<QPrintPreviewWidget*>();
    widget->updatePreview();
    return widget->pageCount();
  };
  int pages = 0;
  EXPECT_EQ(preview_of({recs[0]}, &pages), 1);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(preview_of(recs, &pages), 2);
  EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace kv::printing
