#include "gui/shell/company_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/program_ini.h"
#include "core/data/real6.h"
#include "core/invoicing/invoice_arithmetic.h"
#include "gui/shell/payment_dialog.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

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
  // A number has a digit before or after its point ("." and "e5" are none).
  bool mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    const size_t point = i;
    ++i;
    if (digits()) {
      mantissa = true;
    } else if (!mantissa) {
      i = point;
    }
  }
  if (mantissa && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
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

  // Each text field takes at most what the record stores.
  edklubb = AddField(this, "edklubb", 30);
  edklubb->setToolTip("fakturerande klubb, namn, företag");
  edklubb->setStatusTip(edklubb->toolTip());
  edAdress1 = AddField(this, "edAdress1", 22, true);
  edAdress2 = AddField(this, "edAdress2", 22, true);
  adressButton = new QPushButton("adress", this);
  adressButton->setObjectName("adressButton");
  edPostgiro = AddField(this, "edPostgiro", 14);
  edBankgiro = AddField(this, "edBankgiro", 14);
  edSwish = AddField(this, "edSwish", 18);
  edPaypal = AddField(this, "edPaypal", 64);
  betalningButton = new QPushButton("betalning...", this);
  betalningButton->setObjectName("betalningButton");
  betalningButton->setToolTip("OCR-referens och QR-kod på fakturorna");
  betalningButton->setStatusTip(betalningButton->toolTip());
  edFrakt = AddField(this, "edFrakt", 4);
  // Four characters, so that a rate with a decimal ("12,5", "25,0") can be typed.
  edMoms = AddField(this, "edMoms", 4);
  edFdagar = AddField(this, "edFdagar", 4);
  edFranta = AddField(this, "edFranta", 4);
  edKopior = AddField(this, "edKopior", 2);
  edFnummer = AddField(this, "edFnummer", 4);
  edFnummer->setToolTip("starta med faktura nummer ...");
  edFnummer->setStatusTip(edFnummer->toolTip());
  edFakturamask = AddField(this, "edFakturamask", 16);
  edFakturamask->setToolTip(
      "fakturamask för löpande nummer, ex (FKT2004-XXX.namn) där XXXX ersätts av fakturanumret");
  edFakturamask->setStatusTip(edFakturamask->toolTip());
  cbFskatt = new QCheckBox("innehar f-skattesedel", this);
  cbFskatt->setObjectName("cbFskatt");
  edMomsreg = AddField(this, "edMomsreg", 18);
  const OkCancelButtons buttons = AddOkCancelButtons(this);
  okButton = buttons.ok;
  cancelButton = buttons.cancel;
  statusBar = AddStatusBar(this);

  auto* top = new QFormLayout;
  top->addRow("klubb/förening/företag/namn", edklubb);

  QGroupBox* address = AddAddressGroup(this, edAdress1, adressButton, edAdress2);

  auto* pay = new QGroupBox("betalningsmöjligheter", this);
  auto* pl = new QFormLayout(pay);
  pl->addRow("postgironummer", edPostgiro);
  pl->addRow("bankgironummer", edBankgiro);
  pl->addRow("swishnummer", edSwish);
  pl->addRow("paypal mail", edPaypal);
  pl->addRow("", betalningButton);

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

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(address);
  main->addWidget(pay);
  main->addWidget(inv);
  main->addLayout(OkCancelRow(buttons));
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
  connect(betalningButton, &QPushButton::clicked, this, [this] { betalningButtonClick(); });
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
  if (copy[k] == '.') {
    copy.insert(copy.begin() + std::ptrdiff_t(k), '0');  // a point with no digit before it: "0."
  } else {
    copy[k] = '0';
  }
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

void TInfoDlgForm::betalningButtonClick() {
  // The company's numbers as typed so far decide the defaults and the note.
  data::InfoRec typed = data_.info();
  typed.set_EgetPG(ToCp1252(edPostgiro->text()));
  typed.set_EgetBG(ToCp1252(edBankgiro->text()));
  typed.set_swish(ToCp1252(edSwish->text()));
  const data::PaymentOptions shown =
      payment_ ? *payment_
               : data::LoadPaymentOptions(data_.ProgramIniPath(), adding_ ? 0 : data_.curCompany(),
                                          typed);
  if (auto chosen = RunBetalningDialog(this, shown, typed)) payment_ = *chosen;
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
  // A failed save has said so on the message line.
  if (payment_ && nr > 0) (void)data::SavePaymentOptions(data_.ProgramIniPath(), nr, *payment_);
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
  return ShowStatusTip(e, statusBar) || QDialog::event(e);
}

bool RunInfoDialog(QWidget* owner, bool add, DataSession& data) {
  if (!data.infoBaseOk()) {
    data.set_curCompany(0);
    return false;
  }
  if (add && data.infoUsedRecs() > 7) {
    // The letters of this text are kept in the DOS code page; the message
    // service converts them for display.
    common::MsgBox(common::kCodeMessageLine,
                   "Max antal f\x94retag/f\x94reningar/namn uppn\x86tt kan ej addera flera!");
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
