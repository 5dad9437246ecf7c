// The SIE export as the main window runs it, on one company with two
// invoices: the progress window counts the invoices and is gone afterwards,
// the dialog is offered "<company> <year>.se", the file is written and the
// summary is on the message line; Cancel and a refusal write nothing, and a
// refusal is shown in an information box.
#include "gui/registers/sie_export_command.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "gui/registers/progress_window.h"
#include "gui/widgets/form_scale.h"
#include "support/no_flush_env.h"
#include "support/offscreen_main.h"
#include "support/one_company.h"
#include "support/scripted_user_interaction.h"

using namespace kv;
using namespace kv::registers;

class SieExportCommandTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  data::PlainCompanySettings settings_;
  std::unique_ptr<data::DataSession> session_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  kv::test::NoFlushEnv no_flush_;
  QWidget owner_;
  QString proposed_;
  QStringList counter_lines_;

  data::DataSession& s() { return *session_; }

  void AddInvoice(double totalx, double momsk, double totals, bool paid) {
    data::PrepareNewFaktura(s());
    s().faktura().set_frakt(0.0);  // the company's default freight is not wanted here
    s().faktura().set_totalx(totalx);
    s().faktura().set_momsk(momsk);
    s().faktura().set_totals(totals);
    s().faktura().set_betald(paid);
    int32_t rec = 0;
    data::FaktAdd(s(), data::RecordEdit::kNew, rec);
  }

  // The dialog's answer; it also notes what the progress window showed.
  void Choose(const QString& answer) {
    SetSieFileChooser([this, answer](QWidget* owner, const QString& proposed) {
      proposed_ = proposed;
      counter_lines_ << QString::number(CounterLevel());
      if (owner != &owner_) counter_lines_ << "another owner";
      return answer;
    });
  }

  static QString MessageLine() {
    return QString::fromStdString(platform::Cp1252ToUtf8(common::MyMsg().str()));
  }

 private slots:
  void init() {
    shell::FormScale = 100;
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = {};
    settings_.saved_dir = dir_->path().toStdString();
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    common::MyMsg().Assign("");
    common::SetClock([] { return common::LocalTime{2024, 4, 16, 10, 0, 0}; });
    common::RefreshNow();
    platform::SetCurrentEnv(&no_flush_);
    session_ = std::make_unique<data::DataSession>(settings_);
    QVERIFY(kv::test::StartOneCompany(s()));
    AddInvoice(1000.00, 250.00, 1250.00, true);
    AddInvoice(100.00, 25.00, 125.00, false);
    proposed_.clear();
    counter_lines_.clear();
  }
  void cleanup() {
    SetSieFileChooser({});
    kv::test::StopOneCompany(s());
    session_.reset();
    ui_.reset();
    platform::SetCurrentEnv(nullptr);
    common::SetClock({});
  }

  void writesTheChosenFileAndSaysSo() {
    const QString path = dir_->path() + "/bokföring.se";
    Choose(path);
    RunSieExport(&owner_, s());
    QVERIFY(proposed_.endsWith("/Firma AB 2024.se"));
    // The file is made before the dialog opens, and its window is gone.
    QCOMPARE(counter_lines_, QStringList{"0"});
    QCOMPARE(CounterLevel(), 0);
    QVERIFY(owner_.isEnabled());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("#FLAGGA 0\r\n#PROGRAM \"KundVX64\" \".2024\"\r\n"));
    QVERIFY(
        bytes.contains("#VER \"\" \"\" 20240416 \"FKT93-0002\"\r\n{\r\n"
                       "#TRANS 1510 {} 125.00\r\n#TRANS 3001 {} -100.00\r\n"
                       "#TRANS 2611 {} -25.00\r\n}\r\n"));
    QCOMPARE(MessageLine(),
             QString("SIE-fil skriven: 2 verifikationer (1 betalda, 1 obetalda fakturor)"));
    QVERIFY(ui_->boxes.empty());
  }

  void cancelWritesNothing() {
    Choose(QString());
    RunSieExport(&owner_, s());
    QVERIFY(!proposed_.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList({"*.se"}, QDir::Files).size(), 0);
    QCOMPARE(MessageLine(), QString("SIE-export avbruten: ingen fil skriven."));
    QVERIFY(ui_->boxes.empty());
  }

  void refusalsAreShownAndWriteNothing_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate") << 18.0 << QString("ut.se")
                          << "Momssatsen 18,00 % kan inte exporteras: SIE-exporten har konton "
                             "för 25, 12, 6 och 0 % moms.";
    QTest::newRow("code page") << 25.0 << QString("ut\u0141.se")
                               << "Filnamnet har tecken som programmet inte kan skriva: ingen "
                                  "SIE-fil skriven.";
    QTest::newRow("missing folder") << 25.0 << QString("saknas/ut.se") << "kan inte skrivas";
  }
  void refusalsAreShownAndWriteNothing() {
    QFETCH(double, rate);
    QFETCH(QString, path);
    QFETCH(QString, message);
    s().info().set_momsp(rate);
    Choose(dir_->path() + "/" + path);
    RunSieExport(&owner_, s());
    QCOMPARE(CounterLevel(), 0);
    QVERIFY2(MessageLine().contains(message), qPrintable(MessageLine()));
    QCOMPARE(int(ui_->boxes.size()), 1);
    QCOMPARE(QString::fromStdString(ui_->boxes[0].caption), QString("info"));
    QCOMPARE(QDir(dir_->path()).entryList({"*.se", "*.tmp"}, QDir::Files).size(), 0);
    // A refused rate never asks for a file.
    QCOMPARE(proposed_.isEmpty(), rate != 25.0);
  }
};

KV_OFFSCREEN_TEST_MAIN(SieExportCommandTest)
#include "sie_export_command_test.moc"
