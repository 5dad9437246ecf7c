#include "gui/shell/company_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/real6.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

QLineEdit* Field(QWidget* parent, const char* name, int max_length) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(max_length);
  return e;
}

// Whole numbers: reading stops at the first character that is not a digit.
int32_t ReadWhole(std::string_view text) {
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 2147483647) v = 2147483647;
  }
  return int32_t(v);
}

// A decimal number with the first comma read as the point. The point is the
// separator whatever the desktop's numeric locale says.
double ReadDecimal(std::string text) {
  size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  return invoicing::ReadAmount(text);
}

}  // namespace

size_t DecimalReadStop(std::string_view t) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    digits();
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t mark = i;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) i = mark;
  }
  return i;
}

TInfoDlgForm::TInfoDlgForm(QWidget* owner, bool add, DataSession& data)
    : QDialog(owner), data_(data), adding_(add), tmpInfo_(data.info()) {
  setObjectName("InfoDlgForm");
  setWindowTitle("klubb/förening");
  SetDialogBackground(this);

  edklubb = Field(this, "edklubb", 31);
  edklubb->setToolTip("fakturerande klubb, namn, företag");
  edklubb->setStatusTip(edklubb->toolTip());
  edAdress1 = Field(this, "edAdress1", 23);
  edAdress2 = Field(this, "edAdress2", 23);
  edAdress1->setReadOnly(true);
  edAdress2->setReadOnly(true);
  edAdress1->setFocusPolicy(Qt::NoFocus);
  edAdress2->setFocusPolicy(Qt::NoFocus);
  adressButton = new QPushButton("adress", this);
  adressButton->setObjectName("adressButton");
  edPostgiro = Field(this, "edPostgiro", 15);
  edBankgiro = Field(this, "edBankgiro", 15);
  edSwish = Field(this, "edSwish", 19);
  edPaypal = Field(this, "edPaypal", 65);
  edFrakt = Field(this, "edFrakt", 4);
  // Four characters, so that a rate with a decimal ("12,5", "25,0") can be typed.
  edMoms = Field(this, "edMoms", 4);
  edFdagar = Field(this, "edFdagar", 4);
  edFranta = Field(this, "edFranta", 4);
  edKopior = Field(this, "edKopior", 2);
  edFnummer = Field(this, "edFnummer", 4);
  edFnummer->setToolTip("starta med faktura nummer ...");
  edFnummer->setStatusTip(edFnummer->toolTip());
  edFakturamask = Field(this, "edFakturamask", 17);
  edFakturamask->setToolTip(
      "fakturamask för löpande nummer, ex (FKT2004-XXX.namn) där XXXX ersätts av fakturanumret");
  edFakturamask->setStatusTip(edFakturamask->toolTip());
  cbFskatt = new QCheckBox("innehar f-skattesedel", this);
  cbFskatt->setObjectName("cbFskatt");
  edMomsreg = Field(this, "edMomsreg", 19);
  okButton = new QPushButton("OK", this);
  okButton->setObjectName("okButton");
  okButton->setDefault(true);
  cancelButton = new QPushButton("Avbryt", this);
  cancelButton->setObjectName("cancelButton");
  statusBar = new QStatusBar(this);
  statusBar->setObjectName("StatusBar1");
  statusBar->setSizeGripEnabled(false);

  auto* top = new QFormLayout;
  top->addRow("klubb/förening/företag/namn", edklubb);

  auto* address = new QGroupBox("adress", this);
  address->setObjectName("adressGroup");
  auto* al = new QGridLayout(address);
  al->addWidget(edAdress1, 0, 0);
  al->addWidget(adressButton, 0, 1);
  al->addWidget(edAdress2, 1, 0);

  auto* pay = new QGroupBox("betalningsmöjligheter", this);
  auto* pl = new QFormLayout(pay);
  pl->addRow("postgironummer", edPostgiro);
  pl->addRow("bankgironummer", edBankgiro);
  pl->addRow("swishnummer", edSwish);
  pl->addRow("paypal mail", edPaypal);

  auto* inv = new QGroupBox("fakturauppgifter", this);
  auto* il = new QGridLayout(inv);
  QLineEdit* numeric[] = {edFrakt, edMoms, edFdagar, edFranta, edKopior, edFnummer};
  const char* labels[] = {"frakt sek",       "moms %", "förfallodagar",
                          "förfalloränta %", "kopior", "fakturanr"};
  for (int i = 0; i < 6; ++i) {
    il->addWidget(new QLabel(labels[i], inv), (i / 3) * 2, i % 3);
    il->addWidget(numeric[i], (i / 3) * 2 + 1, i % 3);
    numeric[i]->setMaximumWidth(70);
  }
  il->addWidget(new QLabel("fakturanummer mask", inv), 4, 0);
  il->addWidget(edFakturamask, 4, 1, 1, 2);
  il->addWidget(cbFskatt, 5, 0, 1, 3);
  il->addWidget(new QLabel("momsregistreringsnummer", inv), 6, 0);
  il->addWidget(edMomsreg, 6, 1, 1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  buttons->addStretch();

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(address);
  main->addWidget(pay);
  main->addWidget(inv);
  main->addLayout(buttons);
  main->addWidget(statusBar);

  setTabOrder(edklubb, adressButton);

  // Creation.
  if (data_.kundOpen() && adding_) data_.CloseCompany();
  FillControls();
  for (QLineEdit* f : numeric) {
    connect(f, &QLineEdit::textChanged, this, [this, f] { CheckNumber(f); });
  }
  connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(adressButton, &QPushButton::clicked, this, [this] { adressButtonClick(); });
  ScaleWindow(this);
  edklubb->setFocus();
}

void TInfoDlgForm::FillControls() {
  const data::InfoRec& info = data_.info();
  edklubb->setText(FromCp1252(info.Company()));
  data::TAdress a = info.adress();
  edAdress1->setText(FromCp1252(a.line(1)));
  edAdress2->setText(FromCp1252(a.line(2)));
  edPostgiro->setText(FromCp1252(info.EgetPG()));
  edBankgiro->setText(FromCp1252(info.EgetBG()));
  edSwish->setText(FromCp1252(info.swish()));
  edPaypal->setText(FromCp1252(info.paypal()));
  edFrakt->setText(QString::fromStdString(common::RightInt(info.frakt(), 0)));
  edMoms->setText(QString::fromStdString(common::ZeroPadReal(info.momsp(), 0)));
  edFdagar->setText(QString::fromStdString(common::RightInt(info.betvillkor(), 0)));
  edFranta->setText(QString::fromStdString(common::RightInt(info.frnta(), 0)));
  edKopior->setText(QString::fromStdString(common::RightInt(info.fcopies(), 0)));
  edFnummer->setText(QString::fromStdString(common::RightInt(info.fnr(), 0)));
  edFakturamask->setText(FromCp1252(info.fmask()));
  cbFskatt->setChecked(info.fskatt());
  edMomsreg->setText(FromCp1252(info.momsreg()));
}

void TInfoDlgForm::CheckNumber(QLineEdit* field) {
  std::string copy = ToCp1252(field->text());
  size_t comma = copy.find(',');
  if (comma != std::string::npos) copy[comma] = '.';
  size_t k = DecimalReadStop(copy);
  if (k >= copy.size()) return;
  copy[k] = '0';
  field->setText(FromCp1252(copy));
  statusBar->showMessage(FromCp1252(kInputErrorText));
  common::CurrentUserInteraction().Beep(440, 200);
  if (field->isEnabled() && field->isVisible()) field->setFocus();
}

void TInfoDlgForm::adressButtonClick() {
  data::TAdress a = data_.info().adress();
  EditAddress(this, a);
  data_.info().set_adress(a);
  edAdress1->setText(FromCp1252(a.line(1)));
  edAdress2->setText(FromCp1252(a.line(2)));
}

void TInfoDlgForm::okButtonClick() {
  data::InfoRec& info = data_.info();
  info.set_Company(ToCp1252(edklubb->text()));
  info.set_EgetPG(ToCp1252(edPostgiro->text()));
  info.set_EgetBG(ToCp1252(edBankgiro->text()));
  info.set_swish(ToCp1252(edSwish->text()));
  info.set_paypal(ToCp1252(edPaypal->text()));
  info.set_fskatt(cbFskatt->isChecked());
  info.set_momsreg(ToCp1252(edMomsreg->text()));
  info.set_frakt(int16_t(ReadWhole(ToCp1252(edFrakt->text()))));
  try {
    info.set_momsp(ReadDecimal(ToCp1252(edMoms->text())));
  } catch (const std::exception&) {
    // A rate the six-byte real cannot hold leaves the stored rate.
  }
  info.set_frnta(int16_t(ReadWhole(ToCp1252(edFranta->text()))));
  info.set_betvillkor(int16_t(ReadWhole(ToCp1252(edFdagar->text()))));
  info.set_fcopies(uint8_t(ReadWhole(ToCp1252(edKopior->text()))));
  info.set_fnr(int16_t(ReadWhole(ToCp1252(edFnummer->text()))));
  info.set_fmask(ToCp1252(edFakturamask->text()));

  int32_t nr = data_.curCompany();
  data_.InfoAddPut(adding_, nr);
  data_.set_curCompany(nr);
  if (adding_) {
    data_.CreateKundFile();
  } else if (!data_.kundOpen()) {
    data_.OpenKundFile();
  }
  accept();
}

void TInfoDlgForm::cancelButtonClick() {
  reject();
}

void TInfoDlgForm::reject() {
  data_.info() = tmpInfo_;
  if (!data_.kundOpen()) data_.SelectSavedCompany();
  QDialog::reject();
}

void TInfoDlgForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!cursor_set_) {
    savecursor_ = cursor();
    setCursor(ProgramCursor());
    cursor_set_ = true;
  }
}

void TInfoDlgForm::hideEvent(QHideEvent* e) {
  if (cursor_set_) {
    setCursor(savecursor_);
    cursor_set_ = false;
  }
  QDialog::hideEvent(e);
}

bool TInfoDlgForm::event(QEvent* e) {
  // Hints show in the status bar.
  if (e->type() == QEvent::StatusTip) {
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    if (!tip.isEmpty()) statusBar->showMessage(tip);
    return true;
  }
  return QDialog::event(e);
}

bool RunInfoDialog(QWidget* owner, bool add, DataSession& data) {
  if (!data.infoBaseOk()) {
    data.set_curCompany(0);
    return false;
  }
  if (add && data.infoUsedRecs() > 7) {
    // The letters of this text are kept in the DOS code page; the message
    // service converts them for display.
    common::MsgBox(1, "Max antal f\x94retag/f\x94reningar/namn uppn\x86tt kan ej addera flera!");
    return false;
  }
  if (add) {
    // The open company is closed before its working record is replaced:
    // closing writes the working record back under the current company's
    // number, which a new record has set to 0.
    if (data.kundOpen()) data.CloseCompany();
    data.NewInfoRec();
  }
  TInfoDlgForm* dlg = new TInfoDlgForm(owner, add, data);
  int result = dlg->exec();
  delete dlg;
  return result == QDialog::Accepted;
}

}  // namespace kv::shell
