// The main window over the program's own commands, on a company made in a
// private home folder: every plugged-in command is enabled with a company
// open, the window commands open their windows, and the printouts ask the
// pick list with their caption and print nothing when it is cancelled.
#include <QDialog>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/program_commands.h"
#include "core/common/messages.h"
#include "core/data/register_ops.h"
#include "core/registers/pick_list.h"
#include "core/settings/settings_store.h"
#include "gui/giro/giro_register_form.h"
#include "gui/registers/sie_export_command.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/main_form.h"
#include "gui/shell/store_settings.h"
#include "support/modal_window.h"
#include "support/offscreen_main.h"
#include "support/scripted_user_interaction.h"
#include "support/shell_fakes.h"

using namespace kv;
using namespace kv::shell;
using kv::testing::WhenModal;

namespace {

// A pick window that records what it was asked and answers Cancel.
class CancellingPickWindow : public registers::PickWindow {
 public:
  bool Run(const registers::PickWindowRequest& request, std::vector<bool>&) override {
    requests.push_back(request);
    return false;
  }
  std::vector<registers::PickWindowRequest> requests;
};

}  // namespace

class ProgramCommandsTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<kv::test::ScriptedUserInteraction> ui_;
  std::unique_ptr<StoreSettings> settings_;
  std::unique_ptr<CompanySession> data_;
  std::unique_ptr<TMainForm> form_;

  QAction* Action(const QString& name) {
    if (name == "plusgiroMenu") return form_->plusgiroMenu;
    if (name == "postgiroMenu") return form_->postgiroMenu;
    if (name == "bankgiroMenu") return form_->bankgiroMenu;
    if (name == "etikettMenu") return form_->etikettMenu;
    if (name == "mnuRegKunder") return form_->mnuRegKunder;
    if (name == "mnuRegFakturor") return form_->mnuRegFakturor;
    if (name == "etiketter1") return form_->customerLabelsAction;
    if (name == "lista") return form_->customerListAction;
    if (name == "fakturor1") return form_->customerInvoicesAction;
    if (name == "fakturor") return form_->fakturor;
    if (name == "sieExport") return form_->sieExport;
    if (name == "forfallna") return form_->overdueListAction;
    if (name == "paminnelser") return form_->remindersAction;
    if (name == "epostaFaktura") return form_->emailInvoices;
    if (name == "peppolFaktura") return form_->peppolInvoices;
    if (name == "forhandsFakturor") return form_->previewInvoices;
    if (name == "forhandsKundlista") return form_->previewCustomers;
    if (name == "senastePdf") return form_->openLastPdf;
    return nullptr;
  }

 private slots:
  // A data directory with one company, its year 1, two customers and one
  // invoice.
  void init() {
    cleanup();  // after a failed start the last one was not cleaned up
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_->path() + "/config").toUtf8());
    ui_ = std::make_unique<kv::test::ScriptedUserInteraction>();
    // The program's own settings store, which its windows read.
    framework::SettingsStore& store = framework::Settings();
    settings_ = std::make_unique<StoreSettings>(store);
    data_ = std::make_unique<CompanySession>(store);
    form_ = std::make_unique<TMainForm>(*data_, *settings_, ProgramCommands(*data_));
    form_->createNewFilesAction->trigger();
    WhenModal<TInfoDlgForm>([](TInfoDlgForm* dlg) {
      dlg->edklubb->setText("Berg AB");
      dlg->okButton->click();
    });
    form_->new_->trigger();
    form_->yearActions[0]->trigger();
    data::DataSession& s = data_->files();
    int32_t first = 0;
    for (const char* name : {"Alm AB", "Ek HB"}) {
      QVERIFY(!data::PrepareNewKund(s));
      s.kund().set_Company(name);
      int32_t rec = 0;
      data::KundAdd(s, data::RecordEdit::kNew, rec);
      if (!first) first = rec;
    }
    QVERIFY(!data::PrepareNewFaktura(s));
    s.faktura().set_kundrec(first);
    int32_t rec = 0;
    data::FaktAdd(s, data::RecordEdit::kNew, rec);
    form_->RefreshState();
    QVERIFY(data_->faktOpen());
  }
  void cleanup() {
    form_.reset();
    data_.reset();
    settings_.reset();
    ui_.reset();
    home_.reset();
  }

  void everyCommandIsEnabledWithACompanyOpen() {
    QVERIFY(form_->buttonKonfig->isEnabled());
    for (const char* name :
         {"plusgiroMenu", "postgiroMenu", "bankgiroMenu", "etikettMenu", "mnuRegKunder",
          "mnuRegFakturor", "etiketter1", "lista", "fakturor1", "fakturor", "sieExport",
          "epostaFaktura", "peppolFaktura", "forhandsFakturor", "forhandsKundlista", "senastePdf",
          "forfallna", "paminnelser"})
      QVERIFY2(Action(name)->isEnabled(), name);
    QVERIFY(form_->reportsMenu->menuAction()->isEnabled());
    QVERIFY(form_->tbKund->isEnabled());
    QVERIFY(form_->tbFakturor->isEnabled());
    QVERIFY(form_->tbFakturaUtskrift->isEnabled());
  }

  void windowCommandsOpenTheirWindows_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("konfig") << "buttonKonfig"
                            << "kv::framework::TEKonfigDlg";
    QTest::newRow("plusgiro") << "plusgiroMenu"
                              << "kv::framework::giro::TEGiroRegForm";
    QTest::newRow("postgiro") << "postgiroMenu"
                              << "kv::framework::giro::TEGiroRegForm";
    QTest::newRow("bankgiro") << "bankgiroMenu"
                              << "kv::framework::giro::TEGiroRegForm";
    QTest::newRow("etiketter") << "etikettMenu"
                               << "kv::framework::TEEtikettRegForm";
    QTest::newRow("kunder") << "mnuRegKunder"
                            << "kv::registers::TKundRegForm";
    QTest::newRow("fakturor") << "mnuRegFakturor"
                              << "kv::registers::TFakturaRegForm";
  }
  void windowCommandsOpenTheirWindows() {
    QFETCH(QString, command);
    QFETCH(QString, window);
    QString seen;
    WhenModal<QWidget>([&seen](QWidget* w) {
      seen = w->metaObject()->className();
      kv::testing::DismissModal(w);
    });
    if (command == "buttonKonfig")
      form_->buttonKonfig->click();
    else
      Action(command)->trigger();
    QCOMPARE(seen, window);
    QVERIFY(form_->isEnabled());
    QVERIFY(data_->kundOpen());
  }

  void giroRegistersUseTheirKindsFiles() {
    const QString dir = QString::fromStdString(settings_->data_dir());
    WhenModal<framework::giro::TEGiroRegForm>(
        [](framework::giro::TEGiroRegForm* w) { w->reject(); });
    form_->bankgiroMenu->trigger();
    QVERIFY(QFile::exists(dir + "/giroB.DAT") || QFile::exists(dir + "/giroB.Dat"));
  }

  void printoutsAskThePickListAndStopOnCancel_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("lines");
    QTest::newRow("fakturor") << "fakturor"
                              << "V\u00e4lj faktur(a)(or)" << 1;
    QTest::newRow("kunder fakturor") << "fakturor1"
                                     << "V\u00e4lj kund(er)" << 2;
    QTest::newRow("lista") << "lista"
                           << "V\u00e4lj kund(er)" << 2;
    QTest::newRow("etiketter") << "etiketter1"
                               << "V\u00e4lj kund(er)" << 2;
  }
  void printoutsAskThePickListAndStopOnCancel() {
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(int, lines);
    CancellingPickWindow pick;
    registers::SetPickWindow(&pick);
    Action(command)->trigger();
    registers::SetPickWindow(nullptr);
    QCOMPARE(int(pick.requests.size()), 1);
    const registers::PickWindowRequest& r = pick.requests[0];
    QCOMPARE(QString::fromLatin1(r.caption.c_str()), caption);
    QVERIFY(r.multi);
    QCOMPARE(int(r.lines.size()), lines);
    QCOMPARE(r.owner, static_cast<QWidget*>(form_.get()));
    QVERIFY(ui_->boxes.empty());
  }

  // Before any PDF was written there is nothing to open: a beep, and the
  // message line says so.
  void openLastPdfWithoutOneSaysSo() {
    kv::common::MyMsg().Assign("");
    form_->openLastPdf->trigger();
    QCOMPARE(QString::fromLatin1(kv::common::MyMsg().str().c_str()),
             QString::fromUtf8("Ingen PDF har skrivits \u00e4nnu"));
    QCOMPARE(int(ui_->beeps.size()), 1);
  }

  void sieExportWritesTheOpenCompanysYear() {
    const QString path = home_->path() + "/Berg AB.se";
    registers::SetSieFileChooser([path](QWidget*, const QString&) { return path; });
    form_->sieExport->trigger();
    registers::SetSieFileChooser({});
    QVERIFY(QFile::exists(path));
    QCOMPARE(form_->emainstatusbar1->panelText(0).left(29),
             QString("SIE-fil skriven: 1 verifikati"));
  }

  // Only the overdue invoices, every one preselected; the one of today is
  // not due.
  void remindersPickTheOverdueInvoicesPreselected() {
    // None overdue: no pick list, a message line.
    CancellingPickWindow none;
    registers::SetPickWindow(&none);
    form_->remindersAction->trigger();
    registers::SetPickWindow(nullptr);
    QVERIFY(none.requests.empty());
    QCOMPARE(form_->emainstatusbar1->panelText(0),
             QString("Inga f\u00f6rfallna fakturor att p\u00e5minna om"));

    data::DataSession& s = data_->files();
    QVERIFY(!data::PrepareNewFaktura(s));
    s.faktura().set_tDatum("2020-01-01");
    s.faktura().set_totals(100.0);
    int32_t rec = 0;
    data::FaktAdd(s, data::RecordEdit::kNew, rec);
    CancellingPickWindow pick;
    registers::SetPickWindow(&pick);
    form_->remindersAction->trigger();
    registers::SetPickWindow(nullptr);
    QCOMPARE(int(pick.requests.size()), 1);
    const registers::PickWindowRequest& r = pick.requests[0];
    QCOMPARE(QString::fromLatin1(r.caption.c_str()),
             QString("P\u00e5minnelser: v\u00e4lj faktur(a)(or)"));
    QVERIFY(r.multi);
    QCOMPARE(int(r.lines.size()), 1);
    QVERIFY(r.preselected[0]);
    QVERIFY(QString::fromLatin1(r.lines[0].c_str()).contains(" 2020-01-31 "));
  }

  void toolbarPrintRunsTheInvoicePick() {
    CancellingPickWindow pick;
    registers::SetPickWindow(&pick);
    form_->tbFakturaUtskrift->click();
    registers::SetPickWindow(nullptr);
    QCOMPARE(int(pick.requests.size()), 1);
    QCOMPARE(QString::fromLatin1(pick.requests[0].caption.c_str()),
             QString("V\u00e4lj faktur(a)(or)"));
  }
};

KV_OFFSCREEN_TEST_MAIN(ProgramCommandsTest)
#include "program_commands_test.moc"
