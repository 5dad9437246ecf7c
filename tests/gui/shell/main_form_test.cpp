// The main window: the start-up and shutdown order, the layout at scale 100
// on a 1920 x 1080 screen, RefreshState in the four data states, company and
// year commands, the message history, the data directory and editor buttons.
#include "gui/shell/main_form.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/program_commands.h"
#include "core/settings/settings_store.h"
#include "gui/registers/progress_window.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/company_session.h"
#include "gui/shell/editor_launcher.h"
#include "gui/shell/store_settings.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"
#include "support/modal_window.h"
#include "support/offscreen_main.h"
#include "support/scripted_user_interaction.h"
#include "support/shell_fakes.h"

using namespace kv;
using namespace kv::shell;
using kv::testing::CallLog;
using kv::testing::FakeDataSession;
using kv::testing::FakeDirectory;
using kv::testing::WhenModal;

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class ScriptedStarter : public ProgramStarter {
 public:
  std::vector<int> results;
  std::vector<std::string> started;
  int Start(const std::string& program, const std::string&) override {
    started.push_back(program);
    int r = results.empty() ? kStartOk : results.front();
    if (!results.empty()) results.erase(results.begin());
    return r;
  }
};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT
 private:
  CallLog log_;
  std::unique_ptr<kv::testing::FakeSettings> settings_;
  std::unique_ptr<FakeDataSession> data_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  ShellCommands commands_;
  std::unique_ptr<TMainForm> form_;
  int dialogs_ = 0;
  ScriptedStarter starter_;

  FakeDirectory& DirA() { return data_->dirs["/data/a"]; }

  TMainForm& Start() {
    commands_.starter = &starter_;
    form_ = std::make_unique<TMainForm>(*data_, *settings_, commands_);
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) qWarning("window not exposed");
    return *form_;
  }
  QString DataStatus() { return form_->datastatusbar->panelText(1); }

 private slots:
  void init() {
    log_.clear();
    common::MyMsg().Assign("");
    common::LastMsg().Assign("");
    settings_ = std::make_unique<kv::testing::FakeSettings>(log_);
    data_ = std::make_unique<FakeDataSession>(log_, *settings_);
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    commands_ = ShellCommands{};
    dialogs_ = 0;
    commands_.company_dialog = [this](QWidget*, bool) {
      ++dialogs_;
      return true;
    };
    commands_.about_box = [this](QWidget*) { ++dialogs_; };
    data_->PlugMaintenance(commands_);
    starter_ = ScriptedStarter{};
  }
  void cleanup() {
    form_.reset();
    ui_.reset();
  }

  void startsInOrderWithEmptySettings() {
    DirA();  // an information file without companies
    TMainForm& f = Start();
    QCOMPARE(log_, (CallLog{"ProgramInit(22)", "DataInit", "OpenInfoBase", "SelectSavedCompany"}));
    QCOMPARE(f.windowTitle(), QString("KundVX64.2024 240416"));
    QCOMPARE(int(FormScale), 100);
    QCOMPARE(f.client()->size(), QSize(545, 312));
    QCOMPARE(f.quitbutton->x(), 450);
    QCOMPARE(f.buttonDataLib->pos(), QPoint(16, 312 - (28 + 28)));
    QCOMPARE(f.buttonKonfig->x(), 16 + 81 + 16);
    QCOMPARE(f.formScaleEdit->text(), QString("100"));
    QCOMPARE(f.datastatusbar->pos(), QPoint(0, 160));
    QCOMPARE(f.datadirstatusbar->panelText(1), QString("/data/a"));
    QCOMPARE(f.PrEnvStatusbar->panelText(1), U("arial.stående"));
    QCOMPARE(f.etikettenvstatusbar->panelText(1), QString("Laser 3x8"));
    // The build text, then the information file's message.
    QCOMPARE(f.emainstatusbar1->panelText(0), QString("Filerna öppna...."));
    QCOMPARE(f.emainstatusbar1->panelText(1), QString(kBuildIdText));
    auto visible_backgrounds = [&f] {
      QList<int> shown;
      for (int i = 0; i < int(f.bg_mainframe.size()); ++i)
        if (f.bg_mainframe[size_t(i)]->isVisible()) shown << i + 1;
      return shown;
    };
    QCOMPARE(visible_backgrounds(), QList<int>{f.background()});
    // A chosen background takes the place of the one shown.
    const int other = f.background() % 12 + 1;
    f.ShowBackground(other);
    QCOMPARE(f.background(), other);
    QCOMPARE(visible_backgrounds(), QList<int>{other});
    QVERIFY(!f.bg_mainframe[size_t(other - 1)]->pixmap().isNull());
    QCOMPARE(MainWindow(), static_cast<QWidget*>(&f));
    QStringList menus;
    for (QAction* a : f.mainwmenu->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{U("företag"), "register", "rapporter", "xregister"}));

    log_.clear();
    form_.reset();
    QCOMPARE(log_, (CallLog{"CloseCompany", "CloseInfoBase", "DataExit", "ProgramExit"}));
    QVERIFY(settings_->written);
    QCOMPARE(int(settings_->stored_scale), 100);
    QVERIFY(!MainWindow());
  }

  // The client area (545 x 312 at 100 %) and the button row: its top is the
  // client height less one and a half 19-pixel rows and a 28-pixel button,
  // each scaled and halves rounded to the even neighbour.
  // The first steps shown while the directory has no data files leave the
  // status bar once the files are there: the message line, and the history
  // panel that a later message ("skapa nya" saying what it made) moved them to.
  void firstStepsGoOnceTheFilesExist() {
    DirA().info_file = false;
    TMainForm& f = Start();
    const QString first_steps = FromCp1252(TMainForm::kFirstStepsText);
    QCOMPARE(f.emainstatusbar1->panelText(0), first_steps);
    f.doStatusBar("datafiler skapade");
    QCOMPARE(f.emainstatusbar1->panelText(1).left(20), first_steps.left(20));
    DirA().info_file = true;
    data_->OpenInfoBase();
    common::MyMsg().Assign(TMainForm::kFirstStepsText);  // the opening said nothing new
    f.RefreshState();
    QCOMPARE(f.emainstatusbar1->panelText(0), QString("datafiler skapade"));
    for (int i = 1; i < f.emainstatusbar1->panelCount(); ++i) {
      QVERIFY2(!f.emainstatusbar1->panelText(i).startsWith(first_steps.left(20)),
               qPrintable(QString::number(i)));
    }
  }

  void storedScaleDecidesWhenInRange_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("quit");
    QTest::newRow("99 ignored") << 99 << 100 << QSize(545, 312) << QPoint(450, 256);
    QTest::newRow("150 used") << 150 << 150 << QSize(818, 468) << QPoint(675, 384);
    QTest::newRow("310 ignored") << 310 << 100 << QSize(545, 312) << QPoint(450, 256);
  }
  void storedScaleDecidesWhenInRange() {
    QFETCH(int, stored);
    QFETCH(int, scale);
    QFETCH(QSize, client);
    QFETCH(QPoint, quit);
    settings_->stored_scale = int16_t(stored);
    TMainForm& f = Start();
    QCOMPARE(int(FormScale), scale);
    QCOMPARE(f.client()->size(), client);
    QCOMPARE(f.quitbutton->pos(), quit);
    QCOMPARE(f.formScaleEdit->text(), QString::number(scale));
  }

  void anchorsFollowTheClientArea() {
    TMainForm& f = Start();
    f.resize(f.width() + 100, f.height() + 50);
    QTRY_COMPARE(f.client()->width(), 645);
    QCOMPARE(f.quitbutton->pos(), QPoint(550, 256 + 50));
    QCOMPARE(f.buttonDataLib->pos(), QPoint(16, 256 + 50));
    QCOMPARE(f.datastatusbar->width(), 645);
    QCOMPARE(f.emainstatusbar1->geometry().bottom(), f.client()->height() - 1);
  }

  void refreshStateInTheFourDataStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::newRow("no information file")
        << 0 << U("<datafiler saknas: välj \"företag\" > \"filvård\" > \"skapa nya\">");
    QTest::newRow("no company") << 1 << U("<företag ej vald/inmatad>");
    QTest::newRow("company, no year, no customers")
        << 2 << U("Företag: Berg AB År: <ej vald/använt> <inga kunder inmatade>");
    QTest::newRow("company and year 3") << 3 << U("Företag: Berg AB År:  3");
  }
  void refreshStateInTheFourDataStates() {
    QFETCH(int, state);
    QFETCH(QString, status);
    auto any = [](QWidget*) {};
    commands_.customer_register = any;
    commands_.invoice_register = any;
    commands_.invoice_printout = any;
    commands_.giro_register = [](QWidget*, GiroKind) {};
    FakeDirectory& d = DirA();
    d.info_file = state >= 1;
    FakeDataSession::AddCompany(d, "Berg AB", state == 3 ? 3 : 0, state == 3 ? 5 : 0, 2);
    settings_->saved_company = state >= 2 ? 1 : 0;
    TMainForm& f = Start();
    QCOMPARE(DataStatus(), status);

    const bool M = state >= 1, C = state >= 2, Y = state == 3;
    const std::vector<std::pair<QAction*, bool>> expected = {
        {f.select->menuAction(), M},
        {f.new_, M},
        {f.xregister->menuAction(), M},
        {f.plusgiroMenu, M},
        {f.yearMenu->menuAction(), C},
        {f.change, C},
        {f.backupAction, C},
        {f.rebuildIndexesAction, C},
        {f.delete_->menuAction(), C},
        {f.registerMenu->menuAction(), C},
        {f.mnuRegKunder, C},
        {f.mnuRegFakturor, Y},
        {f.reportsMenu->menuAction(), Y},  // customers only in state 3
        {f.etikettMenu, false},            // no label register plugged in
    };
    for (const auto& [action, enabled] : expected) {
      if (action->isEnabled() != enabled) {
        QFAIL(
            qPrintable(action->objectName() + " enabled " + QString::number(action->isEnabled())));
      }
    }
    QCOMPARE(f.tbKopiera->isEnabled(), M);
    QCOMPARE(f.tbKund->isEnabled(), C);
    QCOMPARE(f.tbFakturor->isEnabled(), Y);
    QCOMPARE(f.tbFakturaUtskrift->isEnabled(), Y);
    QCOMPARE(f.selectCompanyActions[0]->text(), M ? QString("Berg AB") : QString("vakant"));
    QCOMPARE(f.selectCompanyActions[0]->isEnabled(), M);
    QCOMPARE(f.selectCompanyActions[0]->isChecked(), C);
    QCOMPARE(f.deleteCompanyActions[1]->text(), QString("vakant"));
    QVERIFY(!f.deleteCompanyActions[1]->isEnabled());
    if (Y) {
      QVERIFY(f.yearActions[2]->isChecked());
      QVERIFY(!f.yearActions[0]->isChecked());
    }
    for (QAction* y : f.yearActions) QVERIFY(y->isEnabled());
  }

  void selectsAndDeletesCompanies() {
    FakeDirectory& d = DirA();
    FakeDataSession::AddCompany(d, "Alfa", 1, 3, 1);
    FakeDataSession::AddCompany(d, "Beta & Co", 2, 3, 1);
    FakeDataSession::AddCompany(d, "Gamma", 0, 0, 0);
    settings_->saved_company = 2;
    TMainForm& f = Start();
    QCOMPARE(data_->curCompany(), 2);
    QVERIFY(f.selectCompanyActions[1]->isChecked() && f.deleteCompanyActions[1]->isChecked());
    // "&" is shown, not an accelerator.
    QCOMPARE(f.selectCompanyActions[1]->iconText(), QString("Beta & Co"));

    f.selectCompanyActions[0]->trigger();
    QCOMPARE(data_->curCompany(), 1);
    QCOMPARE(settings_->current_company(), 1);
    // Stored as chosen, before any end of the program.
    QCOMPARE(settings_->saved_company, 1);
    QVERIFY(!settings_->written);
    QVERIFY(f.selectCompanyActions[0]->isChecked() && !f.selectCompanyActions[1]->isChecked());
    QCOMPARE(DataStatus(), U("Företag: Alfa År:  1"));

    // Deleting another company asks, then reopens the current one.
    ui_->AnswerBoxes({common::IDYES});
    log_.clear();
    f.deleteCompanyActions[1]->trigger();
    QVERIFY(std::find(log_.begin(), log_.end(), "EraseCompany(2)") != log_.end());
    QVERIFY(std::find(log_.begin(), log_.end(), "ReopenCompany(1)") != log_.end());
    QCOMPARE(data_->curCompany(), 1);
    QCOMPARE(f.selectCompanyActions[1]->text(), QString("raderad"));
    QCOMPARE(f.deleteCompanyActions[1]->text(), QString("raderad"));
    QVERIFY(!f.selectCompanyActions[1]->isEnabled() && !f.deleteCompanyActions[1]->isEnabled());

    // Answering no keeps the company.
    ui_->AnswerBoxes({common::IDNO});
    f.deleteCompanyActions[2]->trigger();
    QCOMPARE(f.selectCompanyActions[2]->text(), QString("Gamma"));
    QCOMPARE(data_->curCompany(), 1);

    // Deleting the current company leaves none open.
    ui_->AnswerBoxes({common::IDYES});
    f.deleteCompanyActions[0]->trigger();
    QCOMPARE(data_->curCompany(), 0);
    QCOMPARE(settings_->current_company(), 0);
    QCOMPARE(settings_->saved_company, 0);
    QVERIFY(!data_->kundOpen());
    QCOMPARE(DataStatus(), U("<företag ej vald/inmatad>"));
  }

  void selectsYears() {
    FakeDataSession::AddCompany(DirA(), "Alfa", 1, 3, 4);
    settings_->saved_company = 1;
    TMainForm& f = Start();
    QVERIFY(f.tbFakturaUtskrift->isEnabled() == false);  // no printout plugged in
    log_.clear();
    f.yearActions[9]->trigger();  // "0" selects year 10, whose file is created
    // The year is written with the company at once, not only at the end.
    QCOMPARE(log_, (CallLog{"CloseFaktFile", "OpenFaktFile(create)", "InfoAddPut(change)"}));
    QCOMPARE(DataStatus(), U("Företag: Alfa År: 10"));
    QVERIFY(f.yearActions[9]->isChecked() && !f.yearActions[0]->isChecked());
    log_.clear();
    f.yearActions[9]->trigger();  // already selected: nothing is closed or opened
    QCOMPARE(log_, CallLog{});
    QVERIFY(f.yearActions[9]->isChecked());  // and it stays ticked

    // A year whose file cannot be opened: the year before stays open, the
    // only one ticked.
    DirA().companies[0].broken_years.insert(5);
    f.yearActions[4]->trigger();
    QCOMPARE(DataStatus(), U("Företag: Alfa År: 10"));
    int ticked = 0;
    for (QAction* y : f.yearActions) ticked += y->isChecked() ? 1 : 0;
    QCOMPARE(ticked, 1);
    QVERIFY(f.yearActions[9]->isChecked());
  }

  void ninthCompanyIsRefused() {
    for (int i = 1; i <= 8; ++i) {
      FakeDataSession::AddCompany(DirA(), "F" + std::to_string(i), 0, 0, 0);
    }
    TMainForm& f = Start();
    f.new_->trigger();
    QCOMPARE(dialogs_, 0);
    QCOMPARE(f.emainstatusbar1->panelText(0), U("Max antal företag uppnått!"));
    QCOMPARE(ui_->beeps, (std::vector<std::pair<int, int>>{{440, 100}}));
    f.selectCompanyActions[3]->trigger();
    f.change->trigger();  // changing still works
    QCOMPARE(dialogs_, 1);
  }

  void messageHistoryShiftsRight() {
    TMainForm& f = Start();
    PanelStatusBar* bar = f.emainstatusbar1;
    f.doStatusBar("ett");
    f.doStatusBar("");
    f.doStatusBar("tv\xe5");
    f.doStatusBar("tre");
    QCOMPARE(bar->panelText(0), QString("tre"));
    QCOMPARE(bar->panelText(1), U("två"));
    QCOMPARE(bar->panelText(2), QString("ett"));
    const int w = bar->width() / 4;
    QCOMPARE(bar->panelWidth(0), 2 * w);
    QCOMPARE(bar->panelWidth(1), w);
    QCOMPARE(bar->toolTip(), QString("tre"));
    // The message line shows only when it changed.
    common::MyMsg().Assign("fyra");
    f.xMyMsgUpdate();
    f.xMyMsgUpdate();
    QCOMPARE(bar->panelText(0), QString("fyra"));
    QCOMPARE(bar->panelText(1), QString("tre"));
  }

  void dataDirectoryChangeClosesTheCompany() {
    FakeDataSession::AddCompany(DirA(), "Alfa", 0, 0, 0);
    FakeDataSession::AddCompany(data_->dirs["/data/b"], "Beta", 0, 0, 0);
    settings_->saved_company = 1;
    std::string asked_caption, asked_dir;
    std::string answer = "/data/b/";
    commands_.choose_directory = [&](QWidget*, const std::string& caption, const std::string& dir) {
      asked_caption = caption;
      asked_dir = dir;
      return answer;
    };
    TMainForm& f = Start();
    QVERIFY(data_->kundOpen());
    f.buttonDataLib->click();
    QCOMPARE(asked_caption, std::string("V\xe4lj bibliotek"));
    QCOMPARE(asked_dir, std::string("/data/a"));
    QCOMPARE(settings_->data_dir(), std::string("/data/b"));
    QCOMPARE(f.datadirstatusbar->panelText(1), QString("/data/b"));
    QVERIFY(data_->infoBaseOk());
    QVERIFY(!data_->kundOpen());  // even though /data/b holds company 1
    QCOMPARE(DataStatus(), U("<företag ej vald/inmatad>"));

    answer = "";  // cancelled: the directory stays
    f.buttonDataLib->click();
    QCOMPARE(settings_->data_dir(), std::string("/data/b"));
    answer = "/";  // the root keeps its slash
    f.buttonDataLib->click();
    QCOMPARE(settings_->data_dir(), std::string("/"));
  }

  void editorFailureShowsStatusAndBeeps() {
    TMainForm& f = Start();
    starter_.results = {kStartNotFound, kStartNotFound};
    f.editbutton->click();
    QCOMPARE(starter_.started, (std::vector<std::string>{"deriduvi", "notepad"}));
    QCOMPARE(f.emainstatusbar1->panelText(0),
             QString("winexecfel: The specified file was not found.\"notepad\""));
    QCOMPARE(ui_->beeps.size(), size_t(1));
    starter_.results = {kStartOk};
    f.editbutton->click();
    QCOMPARE(ui_->beeps.size(), size_t(1));
  }

  void infoButtonShowsAboutBoxAndRecordSizes() {
    TMainForm& f = Start();
    f.infobutton->click();
    QCOMPARE(dialogs_, 1);
    QCOMPARE(f.emainstatusbar1->panelText(0), QString("1=1516 2=480 3=1227 1a=533 2a=457"));
  }

  // The program's own company file set, file maintenance and settings store,
  // on files in a private home folder: a first start finds no data files;
  // "skapa nya" makes them; a company made through the company dialog gets
  // its files; the backup copies them through the directory dialog and the
  // progress window; the next start reopens the company; deleting it leaves
  // its slot "raderad".
  void withTheRealFileSetAndSettings() {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const QString backup = home.path() + "/backup";
    QDir().mkpath(backup);
    {
      framework::SettingsStore store;
      StoreSettings settings(store);
      CompanySession data(store);
      auto form = std::make_unique<TMainForm>(data, settings, ProgramCommands(data));
      QCOMPARE(form->datastatusbar->panelText(1),
               U("<datafiler saknas: välj \"företag\" > \"filvård\" > \"skapa nya\">"));
      // The first start says on the message line how to begin.
      QCOMPARE(form->emainstatusbar1->panelText(0), FromCp1252(TMainForm::kFirstStepsText));
      QVERIFY(!form->new_->isEnabled());
      const QString dir = FromCp1252(settings.data_dir());
      QVERIFY(dir.endsWith("/KundVX64/data"));

      form->createNewFilesAction->trigger();  // no company yet: nothing is asked
      QVERIFY(ui_->boxes.empty());
      // The files exist: the first steps leave the message line.
      QVERIFY(form->emainstatusbar1->panelText(0) != FromCp1252(TMainForm::kFirstStepsText));
      QCOMPARE(form->datastatusbar->panelText(1), U("<företag ej vald/inmatad>"));
      WhenModal<TInfoDlgForm>([&](TInfoDlgForm* dlg) {
        dlg->edklubb->setText("Berg AB");
        dlg->okButton->click();
      });
      form->new_->trigger();
      QCOMPARE(form->datastatusbar->panelText(1),
               U("Företag: Berg AB År: <ej vald/använt> <inga kunder inmatade>"));
      QCOMPARE(form->selectCompanyActions[0]->text(), QString("Berg AB"));
      form->yearActions[1]->trigger();  // year 2: its invoice file is made
      QCOMPARE(form->datastatusbar->panelText(1),
               U("Företag: Berg AB År:  2 <inga kunder inmatade>"));
      QVERIFY(QFile::exists(dir + "/DidaZezo.DAT"));
      QVERIFY(QFile::exists(dir + "/Kund01.DAT"));
      QVERIFY(QFile::exists(dir + "/Fakt0201.DAT"));
      // The opened invoice file starts with a new invoice from the mask.
      QCOMPARE(data.files().faktura().fnr(), std::string("FKT93-0001"));

      // The backup proposes a folder of the company's own beside the data
      // directory, and refuses the data directory itself.
      const QString own = QDir(dir + "/../backup/Berg AB").absolutePath();
      WhenModal<Tedatadir>([&](Tedatadir* d) {
        QCOMPARE(Tedatadir::ListDirectory(), own);
        QVERIFY(d->MoveList(dir));
        d->okButton->click();
      });
      form->backupAction->trigger();
      QVERIFY(QString::fromStdString(ui_->boxes.back().text).contains("datamappen"));
      QVERIFY(!QFile::exists(dir + "/Kund01.Dat.kopieras"));

      bool counter_seen = false;
      WhenModal<Tedatadir>([&](Tedatadir* d) {
        QCOMPARE(d->windowTitle(), QString("kopiera till.."));
        QCOMPARE(Tedatadir::ListDirectory(), own);
        QVERIFY(d->MoveList(backup));
        d->okButton->click();
      });
      // A copy this short ends before the progress window is painted; that
      // it was shown is seen by its show event.
      struct ShowProbe : QObject {
        bool* seen;
        explicit ShowProbe(bool* s) : seen(s) {}
        bool eventFilter(QObject* o, QEvent* e) override {
          if (e->type() == QEvent::Show && qobject_cast<registers::TCountForm*>(o)) {
            *seen = true;
          }
          return false;
        }
      } probe(&counter_seen);
      qApp->installEventFilter(&probe);
      form->backupAction->trigger();
      qApp->removeEventFilter(&probe);
      QVERIFY(QFile::exists(backup + "/DidaZezo.Dat"));
      QVERIFY(QFile::exists(backup + "/Kund01.Dat"));
      QVERIFY(QFile::exists(backup + "/Fakt0201.Ix"));
      QCOMPARE(ui_->boxes.back().code, 201);
      QCOMPARE(ui_->boxes.back().icon, common::BoxIcon::kInformation);
      QVERIFY(QString::fromStdString(ui_->boxes.back().text).endsWith("..lyckad kopiering!!"));
      QVERIFY(counter_seen);
      QCOMPARE(registers::CounterLevel(), 0);
      QVERIFY(form->isEnabled());
      QVERIFY(data.kundOpen());  // the company is open again after the copy
      form.reset();
    }
    {
      framework::SettingsStore store;
      StoreSettings settings(store);
      CompanySession data(store);
      auto form = std::make_unique<TMainForm>(data, settings, ProgramCommands(data));
      QCOMPARE(form->datastatusbar->panelText(1),
               U("Företag: Berg AB År:  2 <inga kunder inmatade>"));
      QVERIFY(form->selectCompanyActions[0]->isChecked());
      ui_->AnswerBoxes({common::IDYES});
      form->deleteCompanyActions[0]->trigger();
      QCOMPARE(form->selectCompanyActions[0]->text(), QString("raderad"));
      QCOMPARE(form->datastatusbar->panelText(1), U("<företag ej vald/inmatad>"));
      form.reset();
    }
  }

  void settingsFileWrittenAtExit() {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    framework::SettingsStore store;
    StoreSettings settings(store);
    FakeDataSession data(log_, settings);
    auto form = std::make_unique<TMainForm>(data, settings, commands_);
    QCOMPARE(int(FormScale), 100);
    QVERIFY(!settings.data_dir().empty());
    form->formScaleEdit->setText("120");
    form.reset();
    QFile file(home.path() + "/config/KundVX64/KundVX64.P64");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), qsizetype(318272));
    QCOMPARE(int(uint8_t(bytes[60224])) | (int(uint8_t(bytes[60225])) << 8), 120);
  }
};

KV_OFFSCREEN_TEST_MAIN(MainFormTest)
#include "main_form_test.moc"
