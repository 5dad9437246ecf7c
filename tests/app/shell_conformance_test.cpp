// The shell's windows over the real company file set and settings store, in
// the situations where a slip would lose or hide the user's data: deleting
// companies (and refusing to), adding one and cancelling, and the company
// dialog's reading of its numbers whatever the numeric locale.
#include <clocale>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app/program_commands.h"
#include "core/common/date_text.h"
#include "core/settings/settings_store.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/company_session.h"
#include "gui/shell/main_form.h"
#include "gui/shell/store_settings.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/qt_user_interaction.h"
#include "support/modal_window.h"
#include "support/offscreen_main.h"
#include "support/scripted_user_interaction.h"
#include "support/shell_fakes.h"

using namespace kv;
using namespace kv::shell;
using kv::testing::WhenModal;

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The program over a settings store and the company file set in a home
// folder of its own.
struct Program {
  framework::SettingsStore store;
  StoreSettings settings{store};
  CompanySession data{store};
  std::unique_ptr<TMainForm> form;

  Program() { form = std::make_unique<TMainForm>(data, settings, ProgramCommands(data)); }
  QString Status() const { return form->datastatusbar->panelText(1); }

  // Adds a company through "&ny" and the company dialog.
  void AddCompany(const char* name) {
    WhenModal<TInfoDlgForm>([name](TInfoDlgForm* dlg) {
      dlg->edklubb->setText(name);
      dlg->okButton->click();
    });
    form->new_->trigger();
  }
};

// Sets LC_NUMERIC to a locale whose decimal separator is a comma, as a
// Swedish desktop has it; restores the previous one when it goes.
class CommaLocale {
 public:
  CommaLocale() {
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"sv_SE.UTF-8", "sv_SE.utf8", "sv_SE", "de_DE.UTF-8", "de_DE.utf8",
                             "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

// Skips the test when no locale with a decimal comma is installed; under
// scripts/test, whose setup installs one, that fails the test instead.
#define REQUIRE_COMMA_LOCALE(comma)                                                     \
  do {                                                                                  \
    if (!(comma).active()) {                                                            \
      if (qEnvironmentVariableIsSet("KV_REQUIRE_TEST_LOCALES"))                         \
        QFAIL("no locale with a decimal comma is installed (scripts/setup makes one)"); \
      QSKIP("no locale with a decimal comma is installed");                             \
    }                                                                                   \
  } while (0)

}  // namespace

class ShellConformanceTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;

 private slots:
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_->path() + "/config").toUtf8());
    common::MyMsg().Assign("");
    common::LastMsg().Assign("");
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
  }
  void cleanup() {
    ui_.reset();
    home_.reset();
  }

  // Answering no to "raderas" for the open company deletes nothing and leaves
  // that company open with its year; deleting another company reopens the
  // current one with its year.
  void deletingCompaniesKeepsTheCurrentOneUnlessItGoes() {
    Program p;
    p.form->createNewFilesAction->trigger();
    p.AddCompany("Alfa");
    p.AddCompany("Beta");
    p.form->yearActions[2]->trigger();           // Beta, year 3
    p.form->selectCompanyActions[0]->trigger();  // Alfa
    p.form->yearActions[0]->trigger();           // Alfa, year 1
    const QString alfa_open = U("Företag: Alfa År:  1 <inga kunder inmatade>");
    QCOMPARE(p.Status(), alfa_open);

    ui_->AnswerBoxes({common::IDNO});
    p.form->deleteCompanyActions[0]->trigger();
    QCOMPARE(ui_->boxes.back().text, std::string("QvDataBas: Alfa raderas "));
    QVERIFY(p.data.kundOpen() && p.data.faktOpen());
    QCOMPARE(p.data.curCompany(), 1);
    QCOMPARE(p.settings.current_company(), 1);
    QCOMPARE(p.Status(), alfa_open);
    QVERIFY(p.form->selectCompanyActions[0]->isChecked());

    ui_->AnswerBoxes({common::IDYES});
    p.form->deleteCompanyActions[1]->trigger();
    QCOMPARE(p.form->selectCompanyActions[1]->text(), QString("raderad"));
    QCOMPARE(p.Status(), alfa_open);
    QCOMPARE(p.settings.current_company(), 1);

    ui_->AnswerBoxes({common::IDYES});
    p.form->deleteCompanyActions[0]->trigger();
    QVERIFY(!p.data.kundOpen());
    QCOMPARE(p.settings.current_company(), 0);
    QCOMPARE(p.Status(), U("<företag ej vald/inmatad>"));
  }

  // With eight slots used, a company added after one was deleted takes the
  // deleted one's slot and number (its files among the eight companies'),
  // and a ninth is refused again.
  void newCompanyTakesADeletedSlot() {
    Program p;
    p.form->createNewFilesAction->trigger();
    const char* names[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"};
    for (const char* name : names) p.AddCompany(name);
    QCOMPARE(p.data.infoUsedRecs(), 8);
    ui_->AnswerBoxes({common::IDYES});
    p.form->deleteCompanyActions[2]->trigger();
    QCOMPARE(p.form->selectCompanyActions[2]->text(), QString("raderad"));
    p.AddCompany("Ny");
    QCOMPARE(p.form->selectCompanyActions[2]->text(), QString("Ny"));
    QCOMPARE(p.data.curCompany(), 3);
    QVERIFY(p.form->selectCompanyActions[2]->isChecked());
    const QString dir = FromCp1252(p.settings.data_dir());
    QVERIFY(QFile::exists(dir + "/Kund03.DAT"));
    QVERIFY(!QFile::exists(dir + "/Kund09.DAT"));
    p.form->new_->trigger();
    QCOMPARE(p.form->emainstatusbar1->panelText(0), U("Max antal företag uppnått!"));
  }

  // Cancelling "&ny" puts the company that was open back, with its year.
  void cancelledNewCompanyReopensTheOpenOne() {
    Program p;
    p.form->createNewFilesAction->trigger();
    p.AddCompany("Alfa");
    p.form->yearActions[1]->trigger();
    const QString open = U("Företag: Alfa År:  2 <inga kunder inmatade>");
    QCOMPARE(p.Status(), open);
    WhenModal<TInfoDlgForm>([](TInfoDlgForm* dlg) {
      QCOMPARE(dlg->edklubb->text(), QString());
      dlg->edklubb->setText("Beta");
      dlg->cancelButton->click();
    });
    p.form->new_->trigger();
    QCOMPARE(p.Status(), open);
    QCOMPARE(p.form->selectCompanyActions[1]->text(), QString("vakant"));
    QCOMPARE(p.settings.current_company(), 1);
  }

  // The hint of the control under the mouse shows in the newest message's
  // panel for as long as the mouse is there, but the history keeps the
  // messages: a message given by a button click (the mouse on the button)
  // pushes the previous message, not the button's hint, to the right.
  void messageHistoryKeepsMessagesNotHints() {
    kv::testing::CallLog log;
    kv::testing::FakeSettings settings(log);
    kv::testing::FakeDataSession data(log, settings);
    TMainForm f(data, settings, ShellCommands{});
    PanelStatusBar* bar = f.emainstatusbar1;
    f.doStatusBar("ett");
    f.doStatusBar("tv\xe5");
    QStatusTipEvent hover(f.infobutton->statusTip());
    QApplication::sendEvent(&f, &hover);
    QCOMPARE(bar->panelText(0), QString("lite information "));
    f.doStatusBar("tre");
    QCOMPARE(bar->panelText(0), QString("tre"));
    QCOMPARE(bar->panelText(1), U("två"));
    QCOMPARE(bar->panelText(2), QString("ett"));
    QStatusTipEvent hover2(f.editbutton->statusTip());
    QApplication::sendEvent(&f, &hover2);
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(&f, &leave);
    QCOMPARE(bar->panelText(0), QString("tre"));
  }

  // A box shows its text as written: a company name such as "<b>Alfa</b>"
  // in the delete question is not taken for markup.
  void messageBoxShowsTextAsWritten() {
    QtUserInteraction ui;
    common::SetUserInteraction(&ui);
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      format = box->textFormat();
      text = box->text();
      box->button(QMessageBox::No)->click();
    });
    common::MsgBox(101, "QvDataBas: <b>Alfa</b> raderas ");
    common::SetUserInteraction(nullptr);
    QCOMPARE(text, QString("QvDataBas: <b>Alfa</b> raderas "));
    QCOMPARE(format, Qt::PlainText);
  }

  // Double-clicking an entry of the directory list enters that directory
  // (the list is rebuilt under the click), and OK returns it.
  void directoryListEntersOnDoubleClick() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("sub/inner");
    const QString root = QDir(tmp.path()).canonicalPath();
    QString chosen;
    WhenModal<Tedatadir>([&](Tedatadir* d) {
      for (const char* name : {"sub", "inner"}) {
        QList<QListWidgetItem*> hits =
            d->directoryList->findItems(name, Qt::MatchEndsWith | Qt::MatchExactly);
        QListWidgetItem* item = nullptr;
        for (QListWidgetItem* h : hits)
          if (h->text().trimmed() == name) item = h;
        QVERIFY(item);
        QRect r = d->directoryList->visualItemRect(item);
        QTest::mouseClick(d->directoryList->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d->directoryList->viewport(), Qt::LeftButton, {}, r.center());
      }
      d->okButton->click();
    });
    chosen = FromCp1252(ChooseDirectory(nullptr, "V\xe4lj bibliotek", ToCp1252(root)));
    QCOMPARE(chosen, root + "/sub/inner");
  }

  // Amounts are formatted with a decimal point once the program has started,
  // also on a desktop whose numeric locale writes a decimal comma.
  void amountsAfterStartWhateverTheLocale() {
    CommaLocale comma;
    REQUIRE_COMMA_LOCALE(comma);
    Program p;
    QCOMPARE(common::FormatAmount(1234.5, 10), std::string("   1234.50"));
    QCOMPARE(common::ZeroPadReal(12.5, 0), std::string("13"));
  }

  // The VAT rate is read with a point as the decimal separator, as typed
  // with a comma or a point, also on a desktop whose numeric locale writes
  // decimals with a comma.
  void companyDialogReadsTheRateWhateverTheLocale_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("comma") << "12,5" << 12.5;
    QTest::newRow("point") << "6.25" << 6.25;
    QTest::newRow("whole") << "25" << 25.0;
  }
  void companyDialogReadsTheRateWhateverTheLocale() {
    QFETCH(QString, typed);
    QFETCH(double, stored);
    kv::testing::CallLog log;
    kv::testing::FakeSettings settings(log);
    settings.saved_data_dir = "/d";
    settings.ProgramInit(22, 0, 0);
    kv::testing::FakeDataSession data(log, settings);
    kv::testing::FakeDataSession::AddCompany(data.dirs["/d"], "Berg AB", 1, 0, 0);
    data.OpenInfoBase();
    data.ReopenCompany(1);
    CommaLocale comma;
    REQUIRE_COMMA_LOCALE(comma);
    TInfoDlgForm dlg(nullptr, false, data);
    dlg.edMoms->setText(typed);
    dlg.okButton->click();
    QCOMPARE(data.Slot(1).rec.momsp(), stored);
  }
};

KV_OFFSCREEN_TEST_MAIN(ShellConformanceTest)
#include "shell_conformance_test.moc"
