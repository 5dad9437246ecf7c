#include "gui/shell/company_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/common/number_text.h"
#include "core/common/user_interaction.h"
#include "core/data/program_ini.h"
#include "core/data/real6.h"
#include "gui/shell/payment_dialog.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

// The numeric fields: the label that names a field in its refusal, and the
// numbers it takes.
struct NumericField {
  const char* name;
  int32_t lowest, highest;
  bool whole;
};

const NumericField kFrakt{"Frakt sek", -32767, 32767, true};
const NumericField kMoms{"Moms %", 0, 100, false};
const NumericField kFdagar{"F\xf6rfallodagar", 0, 32767, true};
const NumericField kFranta{"F\xf6rfallor\xe4nta %", 0, 32767, true};
const NumericField kKopior{"Kopior", 0, 99, true};
const NumericField kFnummer{"Fakturanr", 0, 32767, true};

// Why `text` cannot be stored in field `f`; empty when it can.
std::string NumericRefusal(const NumericField& f, const std::string& text) {
  const common::TypedNumber n = common::ReadTypedNumber(text);
  if (n.ok && (n.whole || !f.whole) && n.value >= f.lowest && n.value <= f.highest) return {};
  const std::string range =
      " fr\xe5n " + std::to_string(f.lowest) + " till " + std::to_string(f.highest) + ".";
  if (f.whole) {
    return std::string(f.name) + ": \"" + text + "\" g\xe5r inte att lagra. Skriv ett heltal" +
           range;
  }
  return std::string(f.name) + ": \"" + text +
         "\" g\xe5r inte att lagra. Skriv ett tal med decimalkomma, t.ex. 12,5," + range;
}

double TypedValue(const std::string& text) {
  return common::ReadTypedNumber(text).value;
}

}  // namespace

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
  edAdress3 = AddField(this, "edAdress3", 22, true);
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
  // Room for a freight grouped by thousands ("1 250,00").
  edFrakt = AddField(this, "edFrakt", 9);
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

  QGroupBox* address = AddAddressGroup(this, edAdress1, adressButton, edAdress2, edAdress3);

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
    connect(f, &QLineEdit::editingFinished, this, [this, f] { CheckNumber(f); });
  }
  connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(adressButton, &QPushButton::clicked, this, [this] { adressButtonClick(); });
  connect(betalningButton, &QPushButton::clicked, this, [this] { betalningButtonClick(); });
  ScaleWindow(this);
  edklubb->setFocus();
}

TInfoDlgForm::~TInfoDlgForm() {
  for (QLineEdit* f : findChildren<QLineEdit*>()) disconnect(f, nullptr, this, nullptr);
}

void TInfoDlgForm::FillControls() {
  const data::InfoRec& info = data_.info();
  edklubb->setText(FromCp1252(info.Company()));
  data::TAdress a = info.adress();
  edAdress1->setText(FromCp1252(a.line(1)));
  edAdress2->setText(FromCp1252(a.line(2)));
  edAdress3->setText(FromCp1252(a.line(3)));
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

std::string TInfoDlgForm::NumberRefusal(QLineEdit* field) const {
  const std::pair<QLineEdit*, const NumericField*> fields[] = {
      {edFrakt, &kFrakt},   {edMoms, &kMoms},     {edFdagar, &kFdagar},
      {edFranta, &kFranta}, {edKopior, &kKopior}, {edFnummer, &kFnummer}};
  for (const auto& [edit, f] : fields) {
    if (edit == field) return NumericRefusal(*f, NumberFieldText(field));
  }
  return {};
}

bool TInfoDlgForm::CheckNumber(QLineEdit* field) {
  if (refusing_ || QApplication::focusWidget() == cancelButton) return true;
  const std::string refusal = NumberRefusal(field);
  if (refusal.empty()) {
    if (field == refused_field_) {
      if (statusBar->currentMessage() == FromCp1252(refused_text_)) statusBar->clearMessage();
      refused_field_ = nullptr;
    }
    return true;
  }
  // Enter in a refused field also presses OK: the refusal is not said twice.
  if (field == refused_field_ && refusal == refused_text_ && field->hasFocus()) return false;
  refusing_ = true;
  refused_field_ = field;
  refused_text_ = refusal;
  RefuseNumberField(field, statusBar, refusal);
  refusing_ = false;
  return false;
}

void TInfoDlgForm::adressButtonClick() {
  data::TAdress a = data_.info().adress();
  EditAddress(this, a);
  data_.info().set_adress(a);
  edAdress1->setText(FromCp1252(a.line(1)));
  edAdress2->setText(FromCp1252(a.line(2)));
  edAdress3->setText(FromCp1252(a.line(3)));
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
  // Nothing is stored while a number field holds what cannot be stored.
  for (QLineEdit* f : {edFrakt, edMoms, edFdagar, edFranta, edKopior, edFnummer}) {
    if (!CheckNumber(f)) return;
  }
  data::InfoRec& info = data_.info();
  info.set_Company(ToCp1252(edklubb->text()));
  info.set_EgetPG(ToCp1252(edPostgiro->text()));
  info.set_EgetBG(ToCp1252(edBankgiro->text()));
  info.set_swish(ToCp1252(edSwish->text()));
  info.set_paypal(ToCp1252(edPaypal->text()));
  info.set_fskatt(cbFskatt->isChecked());
  info.set_momsreg(ToCp1252(edMomsreg->text()));
  info.set_frakt(int16_t(TypedValue(NumberFieldText(edFrakt))));
  info.set_momsp(TypedValue(NumberFieldText(edMoms)));
  info.set_frnta(int16_t(TypedValue(NumberFieldText(edFranta))));
  info.set_betvillkor(int16_t(TypedValue(NumberFieldText(edFdagar))));
  info.set_fcopies(uint8_t(TypedValue(NumberFieldText(edKopior))));
  info.set_fnr(int16_t(TypedValue(NumberFieldText(edFnummer))));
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
