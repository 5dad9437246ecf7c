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
  ToolBar1->adjustSize();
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

  arkiv = NamedMenu(this, "arkiv", "företag");
  select = NamedMenu(this, "select", "välj");
  for (int i = 0; i < 8; ++i) {
    v[size_t(i)] =
        NamedAction(select, QString("v%1").arg(i, 2, 10, QChar('0')).toLatin1(), "vakant");
    v[size_t(i)]->setCheckable(true);
    connect(v[size_t(i)], &QAction::triggered, this, [this, i] { SelectCompany(i + 1); });
  }
  arkiv->addMenu(select);
  ssong1 = NamedMenu(this, "ssong1", "år");
  for (int k = 0; k < 10; ++k) {
    QString name = k < 9 ? QString("s%1").arg(k + 1, 2, 10, QChar('0')) : QString("s0");
    s[size_t(k)] = NamedAction(ssong1, name.toLatin1(), QString::number((k + 1) % 10));
    s[size_t(k)]->setCheckable(true);
    connect(s[size_t(k)], &QAction::triggered, this, [this, k] {
      SelectYear(k + 1);
      xMyMsgUpdate();
    });
  }
  arkiv->addMenu(ssong1);
  N5 = NamedSeparator(arkiv, "N5");
  new_ = NamedAction(arkiv, "new", "&ny");
  change = NamedAction(arkiv, "change", "&ändra");
  N6 = NamedSeparator(arkiv, "N6");
  filvrd1 = NamedMenu(this, "filvrd1", "filvård");
  kopiera1 = NamedAction(filvrd1, "kopiera1", "säkerhetskopiera");
  indexbygg1 = NamedAction(filvrd1, "indexbygg1", "indexbygg");
  N17 = NamedSeparator(filvrd1, "N17");
  skapanya1 = NamedAction(filvrd1, "skapanya1", "skapa nya");
  arkiv->addMenu(filvrd1);
  delete_ = NamedMenu(this, "delete", "&radera");
  for (int i = 0; i < 8; ++i) {
    r[size_t(i)] =
        NamedAction(delete_, QString("r%1").arg(i, 2, 10, QChar('0')).toLatin1(), "vakant");
    r[size_t(i)]->setCheckable(true);
    connect(r[size_t(i)], &QAction::triggered, this, [this, i] { DeleteCompany(i + 1); });
  }
  arkiv->addMenu(delete_);
  N8 = NamedSeparator(arkiv, "N8");
  avsluta = NamedAction(arkiv, "avsluta", "avsluta");

  register1 = NamedMenu(this, "register1", "register");
  mnuRegKunder = NamedAction(register1, "mnuRegKunder", "kunder");
  mnuRegFakturor = NamedAction(register1, "mnuRegFakturor", "fakturor");

  rapporter1 = NamedMenu(this, "rapporter1", "rapporter");
  kunder = NamedMenu(this, "kunder", "kunder");
  etiketter1 = NamedAction(kunder, "etiketter1", "etiketter");
  lista = NamedAction(kunder, "lista", "lista");
  fakturor1 = NamedAction(kunder, "fakturor1", "fakturor");
  rapporter1->addMenu(kunder);
  fakturor = NamedAction(rapporter1, "fakturor", "fakturor");
  sieExport = NamedAction(rapporter1, "sieExport", "SIE-export...");

  mainwmenu->addMenu(arkiv);
  mainwmenu->addMenu(register1);
  mainwmenu->addMenu(rapporter1);
  MergeFrameworkMenu();

  connect(new_, &QAction::triggered, this, [this] { InputInfo(true); });
  connect(change, &QAction::triggered, this, [this] { InputInfo(false); });
  connect(kopiera1, &QAction::triggered, this,
          [this] { RunWindow(commands_.backup_files, false); });
  connect(indexbygg1, &QAction::triggered, this,
          [this] { RunWindow(commands_.rebuild_indexes, false); });
  connect(skapanya1, &QAction::triggered, this, [this] { skapanyaClick(); });
  auto customers = [this] {
    if (data_.kundOpen()) RunWindow(commands_.customer_register, true);
  };
  auto invoices = [this] {
    if (data_.kundOpen()) RunWindow(commands_.invoice_register, true);
  };
  connect(mnuRegKunder, &QAction::triggered, this, customers);
  connect(mnuRegFakturor, &QAction::triggered, this, invoices);
  connect(etiketter1, &QAction::triggered, this,
          [this] { RunWindow(commands_.customer_labels, false); });
  connect(lista, &QAction::triggered, this, [this] { RunWindow(commands_.customer_list, false); });
  connect(fakturor1, &QAction::triggered, this,
          [this] { RunWindow(commands_.customer_invoices, false); });
  connect(fakturor, &QAction::triggered, this,
          [this] { RunWindow(commands_.invoice_printout, false); });
  connect(sieExport, &QAction::triggered, this, [this] { RunWindow(commands_.sie_export, false); });
}

void TMainForm::BuildToolBar() {
  ToolBar1 = new QToolBar(client());
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setMovable(false);
  ToolBar1->setAutoFillBackground(true);
  ToolBar1->addSeparator()->setObjectName("ToolButton1");
  tbKund = ToolButton(ToolBar1, "tbKund", "kundregister");
  tbFakturor = ToolButton(ToolBar1, "tbFakturor", "fakturaregister");
  ToolBar1->addSeparator()->setObjectName("ToolButton4");
  tbFakturaUtskrift = ToolButton(ToolBar1, "tbFakturaUtskrift", "anmälningsbrev/rapport");
  ToolBar1->addSeparator()->setObjectName("ToolButton2");
  tbKopiera = ToolButton(ToolBar1, "tbKopiera", "säkerhetskopia");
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
  if (ToolBar1) {
    // The toolbar ends above the links at the top of the client area.
    ToolBar1->setGeometry(0, 0, client()->width(), std::min(ToolBar1->sizeHint().height(), S(30)));
    ToolBar1->raise();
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
    t = "<datafiler saknas>";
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
    for (QAction* a : {v[i], r[i]}) {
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

  for (size_t k = 0; k < s.size(); ++k) {
    s[k]->setEnabled(true);
    if (Y) s[k]->setChecked(int(k) + 1 == year);
  }

  select->menuAction()->setEnabled(M);
  new_->setEnabled(M);
  tbKopiera->setEnabled(M && bool(commands_.backup_files));
  xregister->menuAction()->setEnabled(M);
  plusgiroMenu->setEnabled(M && bool(commands_.giro_register));
  postgiroMenu->setEnabled(M && bool(commands_.giro_register));
  bankgiroMenu->setEnabled(M && bool(commands_.giro_register));
  etikettMenu->setEnabled(M && bool(commands_.label_register));

  ssong1->menuAction()->setEnabled(C);
  change->setEnabled(C);
  kopiera1->setEnabled(C && bool(commands_.backup_files));
  indexbygg1->setEnabled(C && bool(commands_.rebuild_indexes));
  skapanya1->setEnabled(bool(commands_.create_new_files));
  delete_->menuAction()->setEnabled(C && bool(commands_.erase_company));
  register1->menuAction()->setEnabled(C);
  mnuRegKunder->setEnabled(C && bool(commands_.customer_register));
  tbKund->setEnabled(C && bool(commands_.customer_register));

  mnuRegFakturor->setEnabled(Y && bool(commands_.invoice_register));
  tbFakturor->setEnabled(Y && bool(commands_.invoice_register));

  rapporter1->menuAction()->setEnabled(C && K >= 1);
  etiketter1->setEnabled(bool(commands_.customer_labels));
  lista->setEnabled(bool(commands_.customer_list));
  fakturor1->setEnabled(bool(commands_.customer_invoices));
  fakturor->setEnabled(bool(commands_.invoice_printout));
  sieExport->setEnabled(Y && bool(commands_.sie_export));
  tbFakturaUtskrift->setEnabled(Y && F >= 1 && bool(commands_.invoice_printout));

  datastatusbar->setPanelText(1,
                              FromCp1252(DataStatusText(M, C, Y, data_.info().Company(), year, K)));
  xMyMsgUpdate();
}

void TMainForm::SelectCompany(int n) {
  data_.CloseCompany();
  settings_.set_current_company(n);
  data_.SelectSavedCompany();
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
  RefreshState();
}

void TMainForm::SelectYear(int n) {
  if (n == data_.info().bokfval()) return;
  data_.CloseFaktFile();
  data_.info().set_bokfval(int16_t(n));
  data_.OpenFaktFile(true);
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
