#include "gui/shell/main_form.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/records.h"
#include "gui/shell/company_dialog.h"
#include "gui/shell/startup_times.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

QAction* NamedAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

QAction* NamedSeparator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(name);
  return a;
}

QMenu* NamedMenu(QWidget* parent, const char* name, const QString& caption) {
  auto* m = new QMenu(caption, parent);
  m->setObjectName(name);
  m->setToolTipsVisible(true);
  return m;
}

QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  bar->addWidget(b);
  return b;
}

}  // namespace

TMainForm::TMainForm(DataSession& data, ShellSettings& settings, ShellCommands commands)
    : TUlvoMainForm(settings, std::move(commands)), data_(data) {
  setObjectName("MainForm");
  if (!commands_.company_dialog) {
    commands_.company_dialog = [this](QWidget* owner, bool add) {
      return RunInfoDialog(owner, add, data_);
    };
  }
  StartupMark("main window: controls");
  BuildMenus();
  BuildToolBar();
  StartupMark("main window: menus and toolbar");

  // FormCreate.
  QCoreApplication::setApplicationName(kAppName);
  setWindowTitle(QString(kAppName) + kVersionText + kBuildStamp);
  ProgramInit(kKundApp);
  StartupMark("main window: settings");
  data_.DataInit();
  data_.OpenInfoBase();
  data_.SelectSavedCompany();
  StartupMark("main window: company files");
  tbFakturor->setIcon(ToolbarPicture(4, 16));
  tbFakturor->setText("fakt");
  tbKund->setIcon(ToolbarPicture(8, 16));
  tbKund->setText("kund");
  tbFakturaUtskrift->setIcon(ToolbarPicture(13, 16));
  tbFakturaUtskrift->setText("fskriv");
  tbKopiera->setIcon(ToolbarPicture(11, 16));
  tbKopiera->setText("kopi");
  toolBar->adjustSize();
  RefreshState();
  StartupMark("main window: state");
  UlvoFormCreate();
  ArrangeClient();
}

TMainForm::~TMainForm() {
  data_.CloseCompany();
  data_.CloseInfoBase();
  data_.DataExit();
  ProgramExit();
  UlvoFormDestroy();
}

void TMainForm::BuildMenus() {
  mainwmenu = emainformmenu;
  mainwmenu->setObjectName("mainwmenu");

  companyMenu = NamedMenu(this, "arkiv", "företag");
  select = NamedMenu(this, "select", "välj");
  for (int i = 0; i < 8; ++i) {
    selectCompanyActions[size_t(i)] =
        NamedAction(select, QString("v%1").arg(i, 2, 10, QChar('0')).toLatin1(), "vakant");
    selectCompanyActions[size_t(i)]->setCheckable(true);
    connect(selectCompanyActions[size_t(i)], &QAction::triggered, this,
            [this, i] { SelectCompany(i + 1); });
  }
  companyMenu->addMenu(select);
  yearMenu = NamedMenu(this, "ssong1", "år");
  for (int k = 0; k < 10; ++k) {
    QString name = k < 9 ? QString("s%1").arg(k + 1, 2, 10, QChar('0')) : QString("s0");
    yearActions[size_t(k)] = NamedAction(yearMenu, name.toLatin1(), QString::number((k + 1) % 10));
    yearActions[size_t(k)]->setCheckable(true);
    connect(yearActions[size_t(k)], &QAction::triggered, this, [this, k] {
      SelectYear(k + 1);
      xMyMsgUpdate();
    });
  }
  companyMenu->addMenu(yearMenu);
  afterYearSeparator = NamedSeparator(companyMenu, "N5");
  new_ = NamedAction(companyMenu, "new", "&ny");
  change = NamedAction(companyMenu, "change", "&ändra");
  afterChangeSeparator = NamedSeparator(companyMenu, "N6");
  fileMaintenanceMenu = NamedMenu(this, "filvrd1", "filvård");
  backupAction = NamedAction(fileMaintenanceMenu, "kopiera1", "säkerhetskopiera");
  restoreAction = NamedAction(fileMaintenanceMenu, "aterstall1", "återställ...");
  rebuildIndexesAction = NamedAction(fileMaintenanceMenu, "indexbygg1", "indexbygg");
  beforeCreateNewSeparator = NamedSeparator(fileMaintenanceMenu, "N17");
  createNewFilesAction = NamedAction(fileMaintenanceMenu, "skapanya1", "skapa nya");
  companyMenu->addMenu(fileMaintenanceMenu);
  delete_ = NamedMenu(this, "delete", "&radera");
  for (int i = 0; i < 8; ++i) {
    deleteCompanyActions[size_t(i)] =
        NamedAction(delete_, QString("r%1").arg(i, 2, 10, QChar('0')).toLatin1(), "vakant");
    deleteCompanyActions[size_t(i)]->setCheckable(true);
    connect(deleteCompanyActions[size_t(i)], &QAction::triggered, this,
            [this, i] { DeleteCompany(i + 1); });
  }
  companyMenu->addMenu(delete_);
  beforeQuitSeparator = NamedSeparator(companyMenu, "N8");
  avsluta = NamedAction(companyMenu, "avsluta", "avsluta");

  registerMenu = NamedMenu(this, "register1", "register");
  mnuRegKunder = NamedAction(registerMenu, "mnuRegKunder", "kunder");
  mnuRegFakturor = NamedAction(registerMenu, "mnuRegFakturor", "fakturor");

  reportsMenu = NamedMenu(this, "rapporter1", "rapporter");
  customerReportsMenu = NamedMenu(this, "kunder", "kunder");
  customerLabelsAction = NamedAction(customerReportsMenu, "etiketter1", "etiketter");
  customerListAction = NamedAction(customerReportsMenu, "lista", "lista");
  customerInvoicesAction = NamedAction(customerReportsMenu, "fakturor1", "fakturor");
  reportsMenu->addMenu(customerReportsMenu);
  fakturor = NamedAction(reportsMenu, "fakturor", "fakturor");
  sieExport = NamedAction(reportsMenu, "sieExport", "SIE-export...");
  overdueListAction = NamedAction(reportsMenu, "forfallna", "förfallna fakturor");
  remindersAction = NamedAction(reportsMenu, "paminnelser", "påminnelser...");
  emailInvoices = NamedAction(reportsMenu, "epostaFaktura", "e-posta faktura...");
  previewMenu = NamedMenu(this, "forhandsgranska", "förhandsgranska");
  previewInvoices = NamedAction(previewMenu, "forhandsFakturor", "fakturor");
  previewCustomers = NamedAction(previewMenu, "forhandsKundlista", "kundlista");
  reportsMenu->addMenu(previewMenu);
  openLastPdf = NamedAction(reportsMenu, "senastePdf", "öppna senaste PDF");

  mainwmenu->addMenu(companyMenu);
  mainwmenu->addMenu(registerMenu);
  mainwmenu->addMenu(reportsMenu);
  MergeFrameworkMenu();

  connect(new_, &QAction::triggered, this, [this] { InputInfo(true); });
  connect(change, &QAction::triggered, this, [this] { InputInfo(false); });
  connect(backupAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.backup_files, false); });
  connect(restoreAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.restore_backup, true); });
  connect(rebuildIndexesAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.rebuild_indexes, false); });
  connect(createNewFilesAction, &QAction::triggered, this, [this] { skapanyaClick(); });
  auto customers = [this] {
    if (data_.kundOpen()) RunWindow(commands_.customer_register, true);
  };
  auto invoices = [this] {
    if (data_.kundOpen()) RunWindow(commands_.invoice_register, true);
  };
  connect(mnuRegKunder, &QAction::triggered, this, customers);
  connect(mnuRegFakturor, &QAction::triggered, this, invoices);
  connect(customerLabelsAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.customer_labels, false); });
  connect(customerListAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.customer_list, false); });
  connect(customerInvoicesAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.customer_invoices, false); });
  connect(fakturor, &QAction::triggered, this,
          [this] { RunWindow(commands_.invoice_printout, false); });
  connect(sieExport, &QAction::triggered, this, [this] { RunWindow(commands_.sie_export, false); });
  connect(overdueListAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.overdue_list, false); });
  connect(remindersAction, &QAction::triggered, this,
          [this] { RunWindow(commands_.reminders, false); });
  connect(emailInvoices, &QAction::triggered, this,
          [this] { RunWindow(commands_.email_invoices, false); });
  connect(previewInvoices, &QAction::triggered, this,
          [this] { RunWindow(commands_.preview_invoices, false); });
  connect(previewCustomers, &QAction::triggered, this,
          [this] { RunWindow(commands_.preview_customers, false); });
  connect(openLastPdf, &QAction::triggered, this,
          [this] { RunWindow(commands_.open_last_pdf, false); });
}

void TMainForm::BuildToolBar() {
  toolBar = new QToolBar(client());
  toolBar->setObjectName("ToolBar1");
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setMovable(false);
  toolBar->setAutoFillBackground(true);
  toolBar->addSeparator()->setObjectName("ToolButton1");
  tbKund = ToolButton(toolBar, "tbKund", "kundregister");
  tbFakturor = ToolButton(toolBar, "tbFakturor", "fakturaregister");
  toolBar->addSeparator()->setObjectName("ToolButton4");
  tbFakturaUtskrift = ToolButton(toolBar, "tbFakturaUtskrift", "anmälningsbrev/rapport");
  toolBar->addSeparator()->setObjectName("ToolButton2");
  tbKopiera = ToolButton(toolBar, "tbKopiera", "säkerhetskopia");
  connect(tbKund, &QToolButton::clicked, mnuRegKunder, &QAction::trigger);
  connect(tbFakturor, &QToolButton::clicked, mnuRegFakturor, &QAction::trigger);
  connect(tbFakturaUtskrift, &QToolButton::clicked, fakturor, &QAction::trigger);
  connect(tbKopiera, &QToolButton::clicked, this,
          [this] { RunWindow(commands_.backup_files, false); });
}

void TMainForm::RunWindow(const ShellCommands::WindowFn& fn, bool then_refresh) {
  if (fn) fn(this);
  if (then_refresh) {
    RefreshState();
  } else {
    xMyMsgUpdate();
  }
}

void TMainForm::ArrangeClient() {
  TUlvoMainForm::ArrangeClient();
  if (toolBar) {
    // The toolbar ends above the links at the top of the client area.
    toolBar->setGeometry(0, 0, client()->width(), std::min(toolBar->sizeHint().height(), S(30)));
    toolBar->raise();
  }
}

std::string TMainForm::DataStatusText(bool info_base_ok, bool kund_open, bool fakt_open,
                                      std::string_view company, int year, int customers) {
  std::string t;
  if (kund_open) {
    t = "F\xf6retag: " + std::string(company.substr(0, 39));
  } else if (info_base_ok) {
    t = "<f\xf6retag ej vald/inmatad>";
  } else {
    // The first start: how to begin.
    t = "<datafiler saknas: v\xe4lj \"f\xf6retag\" > \"filv\xe5rd\" > \"skapa nya\">";
  }
  if (fakt_open) {
    t += " \xc5r: " + common::RightInt(year, 2);
  } else if (kund_open) {
    t += " \xc5r: <ej vald/anv\xe4nt>";
  }
  if (kund_open && customers < 1) t += " <inga kunder inmatade>";
  return t;
}

void TMainForm::RefreshState() {
  CompanyMenus menus = data_.FillCompanyMenus();
  for (size_t i = 0; i < 8; ++i) {
    for (QAction* a : {selectCompanyActions[i], deleteCompanyActions[i]}) {
      // A company name is shown as typed: "&" is no accelerator here.
      a->setText(FromCp1252(menus[i].caption).replace('&', "&&"));
      a->setEnabled(menus[i].enabled);
      a->setChecked(menus[i].checked);
    }
  }

  const bool M = data_.infoBaseOk();
  const bool C = data_.kundOpen();
  const bool Y = data_.faktOpen();
  const int K = C ? data_.CustomerCount() : 0;
  const int F = Y ? data_.InvoiceCount() : 0;
  const int year = data_.info().bokfval();

  // The open year is ticked, and no other (a menu action ticks or unticks
  // itself when chosen).
  for (size_t k = 0; k < yearActions.size(); ++k) {
    yearActions[k]->setEnabled(true);
    yearActions[k]->setChecked(Y && int(k) + 1 == year);
  }

  select->menuAction()->setEnabled(M);
  new_->setEnabled(M);
  tbKopiera->setEnabled(M && bool(commands_.backup_files));
  xregister->menuAction()->setEnabled(M);
  plusgiroMenu->setEnabled(M && bool(commands_.giro_register));
  postgiroMenu->setEnabled(M && bool(commands_.giro_register));
  bankgiroMenu->setEnabled(M && bool(commands_.giro_register));
  etikettMenu->setEnabled(M && bool(commands_.label_register));

  yearMenu->menuAction()->setEnabled(C);
  change->setEnabled(C);
  backupAction->setEnabled(C && bool(commands_.backup_files));
  restoreAction->setEnabled(bool(commands_.restore_backup));
  rebuildIndexesAction->setEnabled(C && bool(commands_.rebuild_indexes));
  createNewFilesAction->setEnabled(bool(commands_.create_new_files));
  delete_->menuAction()->setEnabled(C && bool(commands_.erase_company));
  registerMenu->menuAction()->setEnabled(C);
  mnuRegKunder->setEnabled(C && bool(commands_.customer_register));
  tbKund->setEnabled(C && bool(commands_.customer_register));

  mnuRegFakturor->setEnabled(Y && bool(commands_.invoice_register));
  tbFakturor->setEnabled(Y && bool(commands_.invoice_register));

  reportsMenu->menuAction()->setEnabled(C && K >= 1);
  customerLabelsAction->setEnabled(bool(commands_.customer_labels));
  customerListAction->setEnabled(bool(commands_.customer_list));
  customerInvoicesAction->setEnabled(bool(commands_.customer_invoices));
  fakturor->setEnabled(bool(commands_.invoice_printout));
  sieExport->setEnabled(Y && bool(commands_.sie_export));
  overdueListAction->setEnabled(Y && bool(commands_.overdue_list));
  remindersAction->setEnabled(Y && bool(commands_.reminders));
  emailInvoices->setEnabled(Y && bool(commands_.email_invoices));
  previewInvoices->setEnabled(Y && bool(commands_.preview_invoices));
  previewCustomers->setEnabled(bool(commands_.preview_customers));
  openLastPdf->setEnabled(bool(commands_.open_last_pdf));
  tbFakturaUtskrift->setEnabled(Y && F >= 1 && bool(commands_.invoice_printout));

  datastatusbar->setPanelText(1,
                              FromCp1252(DataStatusText(M, C, Y, data_.info().Company(), year, K)));
  if (!M) {
    common::MyMsg().Assign(kFirstStepsText);
  } else if (common::MyMsg().view() == kFirstStepsText) {
    // The data files exist now: the first steps are done.
    common::MyMsg().Assign("");
  }
  xMyMsgUpdate();
  if (M) ClearMessage(kFirstStepsText);
}

void TMainForm::SelectCompany(int n) {
  data_.CloseCompany();
  settings_.set_current_company(n);
  data_.SelectSavedCompany();
  settings_.StoreChosenCompany();
  RefreshState();
}

void TMainForm::DeleteCompany(int n) {
  if (n <= data_.infoFileLen() - 1) {
    const int p = data_.curCompany();
    const int used = data_.infoUsedRecs();
    data_.CloseCompany();
    if (commands_.erase_company) commands_.erase_company(n);
    // The open company is given up only when it was itself deleted: one the
    // user chose to keep is opened again like any other.
    const bool deleted = data_.infoUsedRecs() < used;
    if (p != 0 && (p != n || !deleted)) {
      data_.ReopenCompany(p);
    } else {
      data_.set_curCompany(0);
    }
  }
  settings_.set_current_company(data_.curCompany());
  settings_.StoreChosenCompany();
  RefreshState();
}

void TMainForm::SelectYear(int n) {
  const int old = data_.info().bokfval();
  if (n == old && data_.faktOpen()) {
    yearActions[size_t(n - 1)]->setChecked(true);  // choosing it again unticked it
    return;
  }
  data_.CloseFaktFile();
  data_.info().set_bokfval(int16_t(n));
  data_.OpenFaktFile(true);
  if (!data_.faktOpen() && old >= 1 && old != n) {
    // The year could not be opened: the year that was open stays open.
    data_.info().set_bokfval(int16_t(old));
    data_.OpenFaktFile(false);
  }
  // The year is the company's: its information record is written now, so
  // that the year chosen is kept even if the program is killed.
  if (data_.kundOpen() && data_.faktOpen() && data_.info().bokfval() == n) {
    int32_t nr = data_.curCompany();
    data_.InfoAddPut(false, nr);
  }
  RefreshState();
}

void TMainForm::InputInfo(bool add) {
  if (!data_.infoBaseOk()) {
    data_.set_curCompany(0);
    return;
  }
  if (add && data_.infoUsedRecs() >= 8) {
    doStatusBar("Max antal f\xf6retag uppn\xe5tt!");
    common::CurrentUserInteraction().Beep(440, 100);
    return;
  }
  commands_.company_dialog(this, add);
  RefreshState();
}

void TMainForm::skapanyaClick() {
  if (commands_.create_new_files) commands_.create_new_files(this);
  RefreshState();
}

void TMainForm::infobuttonClick() {
  infoExecute();
  char buf[80];
  std::snprintf(buf, sizeof buf, "1=%3d 2=%3d 3=%3d 1a=%3d 2a=%3d", int(data::InfoRec::kSize),
                int(data::KundRec::kSize), int(data::FakturaRec::kSize), 533, 457);
  common::MyMsg().Assign(buf);
  xMyMsgUpdate();
}

void TMainForm::buttonDataLibClick() {
  data_.CloseCompany();
  data_.CloseInfoBase();
  xMyMsgUpdate();
  TUlvoMainForm::buttonDataLibClick();
  data_.OpenInfoBase();
  RefreshState();
}

}  // namespace kv::shell
