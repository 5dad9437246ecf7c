// "e-faktura (Peppol)..." on one company with an invoice that can be sent and
// one whose customer lacks an electronic address and a reference: the
// refusals are listed before anything is written, No writes nothing, Yes
// writes the other invoice; with nothing refused no question is asked; and
// with every invoice refused nothing is offered.
#include "gui/registers/peppol_export_command.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "core/platform/codepage.h"
#include "gui/widgets/form_scale.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::registers;

// Runs RunPeppolExport against a newly started company in a temporary directory and checks four
// results: the returned count, the boxes shown, the XML files in out_ and the message line. Before
// each test, init() builds the session and stores two invoices, whose record numbers the tests
// pass in good_ and refused_. Answers to a question are scripted on ui_ before the export is
// called, and the boxes are read back from ui_ afterwards. Clock, message line and platform
// environment are process-wide, so init() sets them and cleanup() takes down the session before it
// detaches the environment.
class PeppolExportCommandTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_, out_;
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> session_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  kv::test::NoFlushEnv no_flush_;
  QWidget owner_;
  int32_t good_ = 0, refused_ = 0;

  data::DataSession& s() { return *session_; }

  // Fills the session's own customer record between PrepareNewKund and KundAdd, which hands back
  // the record number through rec. Empty momsreg and referens produce the two refusal reasons the
  // tests look for.
  int32_t AddCustomer(const char* name, const char* momsreg, const char* referens) {
    data::PrepareNewKund(s());
    s().kund().set_Company(name);
    s().kund().set_momsreg(momsreg);
    s().kund().set_referens(referens);
    int32_t rec = 0;
    data::KundAdd(s(), data::RecordEdit::kNew, rec);
    return rec;
  }
  int32_t AddInvoice(int32_t kundrec) {
    data::PrepareNewFaktura(s());
    data::FakturaRec& f = s().faktura();
    data::FakturaSumRec line;
    line.set_txt("Arbete");
    line.set_nn(2);
    line.set_aprice(100.0);
    // The row must be in place before RecalcInvoice, which works on the record as it stands: 2 at
    // 100.0 gives a row of 200.
    f.set_fsum(1, line);
    invoicing::InvoiceFields fields;
    fields.frakt = fields.faktavg = fields.forsakr = "0";
    invoicing::RecalcInvoice(f, s().info(), 1, fields);
    f.set_kundrec(kundrec);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
    return rec;
  }
  QStringList Files() const { return QDir(out_->path()).entryList({"*.xml"}, QDir::Files); }
  static QString MessageLine() {
    // The message is held in Windows-1252 while fromStdString expects UTF-8; unconverted, letters
    // such as ä would not compare equal.
    return QString::fromStdString(platform::Cp1252ToUtf8(common::MyMsg().str()));
  }
  static QString Text(const common::MessageBox& box) {
    return QString::fromStdString(platform::Cp1252ToUtf8(box.text));
  }

 private slots:
  void init() {
    shell::FormScale = 100;
    dir_ = std::make_unique<QTemporaryDir>();
    out_ = std::make_unique<QTemporaryDir>();
    settings_ = {};
    settings_.saved_dir = dir_->path().toStdString();
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    common::MyMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    // Comes after SetClock so that the refreshed time is the fixed one and not the real date.
    common::RefreshNow();
    // Only a pointer to the member is handed over, so cleanup() has to clear it before this object
    // goes away.
    platform::SetCurrentEnv(&no_flush_);
    session_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(kv::test::StartOneCompany(s(), [](data::InfoRec& info) {
      info.set_momsreg("SE556677889901");
      info.set_EgetBG("5050-1055");
    }));
    good_ = AddInvoice(AddCustomer("Berg AB", "SE556036079301", "Eva"));
    refused_ = AddInvoice(AddCustomer("Almqvist", "", ""));
  }
  void cleanup() {
    // Needs the live session, hence before the reset.
    kv::test::StopOneCompany(s());
    session_.reset();
    ui_.reset();
    platform::SetCurrentEnv(nullptr);
    common::SetClock({});
  }

  void refusalsComeFirstAndNoWritesNothing() {
    ui_->AnswerBoxes({common::IDNO});
    QCOMPARE(RunPeppolExport(&owner_, s(), {good_, refused_}, out_->path().toStdString()), 0);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    const common::MessageBox& box = ui_->boxes[0];
    QCOMPARE(box.buttons, common::BoxButtons::kYesNo);
    QVERIFY(box.default_no);
    const QString text = Text(box);
    QVERIFY2(text.startsWith("1 av 2 fakturor kan inte skrivas som e-faktura:\n\nFaktura "),
             qPrintable(text));
    // Both reasons belong to the same invoice, which still counts once in "1 av 2"; the closing
    // question therefore offers 2 - 1 = 1.
    QVERIFY2(text.contains("kunden \"Almqvist\" saknar elektronisk adress"), qPrintable(text));
    QVERIFY2(text.contains("kunden \"Almqvist\" saknar köparens referens"), qPrintable(text));
    QVERIFY2(text.endsWith("\nSkriva de 1 andra?"), qPrintable(text));
    QVERIFY(Files().isEmpty());
    QCOMPARE(MessageLine(), QString("e-faktura: ingen fil skriven"));
  }

  void yesWritesTheOthers() {
    ui_->AnswerBoxes({common::IDYES});
    QCOMPARE(RunPeppolExport(&owner_, s(), {good_, refused_}, out_->path().toStdString()), 1);
    // QCOMPARE leaves the test on a mismatch, so Files()[0] below is not reached with an empty
    // list.
    QCOMPARE(Files().size(), 1);
    QVERIFY(Files()[0].startsWith("Faktura ") && Files()[0].endsWith(" Berg AB.xml"));
    QCOMPARE(MessageLine(), "e-faktura: 1 fil skriven i " + out_->path());
  }

  void nothingRefusedAsksNothing() {
    QCOMPARE(RunPeppolExport(&owner_, s(), {good_}, out_->path().toStdString()), 1);
    QVERIFY(ui_->boxes.empty());
    QCOMPARE(Files().size(), 1);
  }

  // With 1 of 1 refused nothing remains to ask about, so the box has just an OK button and no
  // answer is scripted.
  void everyInvoiceRefusedOffersNothing() {
    QCOMPARE(RunPeppolExport(&owner_, s(), {refused_}, out_->path().toStdString()), 0);
    QCOMPARE(ui_->boxes.size(), size_t(1));
    QCOMPARE(ui_->boxes[0].buttons, common::BoxButtons::kOk);
    QVERIFY(Files().isEmpty());
  }
};

KV_OFFSCREEN_TEST_MAIN(PeppolExportCommandTest)
#include "peppol_export_command_test.moc"
