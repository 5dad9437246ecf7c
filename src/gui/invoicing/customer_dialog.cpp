/*
 * Shows the working customer record in controls and passes the user's changes to a CustomerEditor,
 * which judges them and can put the record back. FillControls moves the editor's fields to the
 * controls and Typed collects them again, for OK and for the question asked before cancelling. The
 * address and the contact fields take their own paths: the address goes to the editor as soon as
 * its dialog returns, while the contact fields stay in contact_ for the caller to fetch. Controls
 * hold Unicode and the editor Windows-1252, so texts are converted at each crossing.
 */
#include "gui/invoicing/customer_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "gui/invoicing/contact_dialog.h"
#include "gui/widgets/address_dialog.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::invoicing {

using shell::FromCp1252;
using shell::ToCp1252;

namespace {

// The bytes are Windows-1252, \xe4 being "ä". A hex escape takes in every hex digit that follows,
// so such a letter must not be followed directly by 0-9 or a-f; here an "n" ends each one.
const char* const kDiscardCustomerQuestion =
    "Kunden har \xe4ndrats. St\xe4nga utan att spara \xe4ndringarna?";

}  // namespace

TKundDlgForm::TKundDlgForm(QWidget* owner, bool add, data::DataSession& data)
    : QDialog(owner), editor_(data, add) {
  setObjectName("KundDlgForm");
  setWindowTitle("kund");
  shell::SetDialogBackground(this);

  // Each field takes at most what the record stores.
  edNummer = shell::AddField(this, "edNummer", 8);
  edNummer->setToolTip("ev. kundnummer");
  edNummer->setStatusTip(edNummer->toolTip());
  edklubb = shell::AddField(this, "edklubb", 30);
  edKontakt = shell::AddField(this, "edKontakt", 22);
  edAdress1 = shell::AddField(this, "edAdress1", 22, true);
  edAdress2 = shell::AddField(this, "edAdress2", 22, true);
  edAdress3 = shell::AddField(this, "edAdress3", 22, true);
  adressButton = new QPushButton("adress", this);
  adressButton->setObjectName("adressButton");
  edPostgiro = shell::AddField(this, "edPostgiro", 14);
  edBankgiro = shell::AddField(this, "edBankgiro", 14);
  edMomsreg = shell::AddField(this, "edMomsreg", 18);
  edKredit = shell::AddField(this, "edKredit", 4, true);
  edDebet = shell::AddField(this, "edDebet", 4, true);
  edBetalda = shell::AddField(this, "edBetalda", 4, true);
  edObetalda = shell::AddField(this, "edObetalda", 4, true);
  // A sum of more than four digits is shown whole.
  for (QLineEdit* e : {edKredit, edDebet, edBetalda, edObetalda}) e->setMaxLength(32767);
  const shell::OkCancelButtons buttons = shell::AddOkCancelButtons(this);
  okButton = buttons.ok;
  cancelButton = buttons.cancel;
  statusBar = shell::AddStatusBar(this);
  merButton = new QPushButton("mer...", this);
  merButton->setObjectName("merButton");
  merButton->setToolTip("e-post, telefon, organisationsnummer och Peppol-id");
  merButton->setStatusTip(merButton->toolTip());
  // An existing customer's contact fields are looked up by the session's current customer, so
  // curKund must already point at the one being edited. A new customer starts with a
  // default-constructed contact.
  if (!add) contact_ = data::GetCustomerContact(data.own_store(), data.state().curKund);

  auto* top = new QFormLayout;
  top->addRow("kundnummer", edNummer);
  top->addRow("klubb/förening/företag/namn", edklubb);
  top->addRow("kontaktperson", edKontakt);

  QGroupBox* address = shell::AddAddressGroup(this, edAdress1, adressButton, edAdress2, edAdress3);

  auto* giro = new QGroupBox("giroinställningar", this);
  auto* gl = new QFormLayout(giro);
  gl->addRow("postgironummer", edPostgiro);
  gl->addRow("bankgironummer", edBankgiro);

  auto* inv = new QGroupBox("fakturauppgifter", this);
  auto* il = new QGridLayout(inv);
  il->addWidget(new QLabel("momsregistreringsnummer", inv), 0, 0, 1, 2);
  il->addWidget(edMomsreg, 0, 2, 1, 2);
  // Sums and labels are paired by index: column i has its caption in row 1 and its field in row 2,
  // under the VAT number, whose caption and field span two of the four columns each.
  QLineEdit* sums[] = {edKredit, edDebet, edBetalda, edObetalda};
  const char* labels[] = {"kredit", "debet", "betalda", "obetalda"};
  for (int i = 0; i < 4; ++i) {
    il->addWidget(new QLabel(labels[i], inv), 1, i);
    il->addWidget(sums[i], 2, i);
  }

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(address);
  main->addWidget(giro);
  main->addWidget(inv);
  QHBoxLayout* row = shell::OkCancelRow(buttons);
  // Position 0 puts "mer..." ahead of what the row already holds.
  row->insertWidget(0, merButton);
  main->addLayout(row);
  main->addWidget(statusBar);

  FillControls();
  connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(adressButton, &QPushButton::clicked, this, [this] { adressButtonClick(); });
  connect(merButton, &QPushButton::clicked, this, [this] { merButtonClick(); });
  shell::ScaleWindow(this);
  edklubb->setFocus();
}

void TKundDlgForm::FillControls() {
  CustomerFields f = editor_.Fields();
  edNummer->setText(FromCp1252(f.nummer));
  edklubb->setText(FromCp1252(f.klubb));
  edKontakt->setText(FromCp1252(f.kontakt));
  edAdress1->setText(FromCp1252(f.adress1));
  edAdress2->setText(FromCp1252(f.adress2));
  edAdress3->setText(FromCp1252(f.adress3));
  edPostgiro->setText(FromCp1252(f.postgiro));
  edBankgiro->setText(FromCp1252(f.bankgiro));
  edMomsreg->setText(FromCp1252(f.momsreg));
  edKredit->setText(FromCp1252(f.kredit));
  edDebet->setText(FromCp1252(f.debet));
  edBetalda->setText(FromCp1252(f.betalda));
  edObetalda->setText(FromCp1252(f.obetalda));
}

CustomerFields TKundDlgForm::Typed() const {
  // Starts from the editor's fields, so the address lines and the four sums keep the editor's
  // values and are not read from their controls. A new editable field must be added both here and
  // in FillControls, or what is typed in it never reaches Accept or Changed.
  CustomerFields typed = editor_.Fields();
  typed.nummer = ToCp1252(edNummer->text());
  typed.klubb = ToCp1252(edklubb->text());
  typed.kontakt = ToCp1252(edKontakt->text());
  typed.postgiro = ToCp1252(edPostgiro->text());
  typed.bankgiro = ToCp1252(edBankgiro->text());
  typed.momsreg = ToCp1252(edMomsreg->text());
  return typed;
}

void TKundDlgForm::okButtonClick() {
  // A refusal leaves the dialog open with the text as typed. The focus goes to the name field
  // whatever the refusal says.
  if (!editor_.Accept(Typed())) {
    statusBar->showMessage(FromCp1252(editor_.refusal()));
    edklubb->selectAll();
    edklubb->setFocus();
    common::CurrentUserInteraction().Beep(440, 100);
    return;
  }
  accept();
}

void TKundDlgForm::merButtonClick() {
  TKontaktDlg dlg(this, contact_);
  // Cancel, or OK with nothing altered, leaves both contact_ and the flag alone.
  if (dlg.exec() != QDialog::Accepted || dlg.contact() == contact_) return;
  contact_ = dlg.contact();
  // Nothing in the dialog resets this: a telephone number changed on one visit and typed back on
  // the next still counts as changed.
  contact_changed_ = true;
}

void TKundDlgForm::adressButtonClick() {
  data::TAdress a = editor_.Address();
  shell::EditAddress(this, a);
  // The editor gets the address before the controls show it, because Typed takes the address from
  // the editor. This is done however the address dialog ended, as its result is not looked at.
  editor_.SetAddress(a);
  edAdress1->setText(FromCp1252(a.line(1)));
  edAdress2->setText(FromCp1252(a.line(2)));
  edAdress3->setText(FromCp1252(a.line(3)));
}

void TKundDlgForm::reject() {
  // The question comes only when the editor finds a difference; an untouched record closes at
  // once. Answering no returns before Cancel, so the dialog stays open and the typed text is kept.
  if (editor_.Changed(Typed()) && !common::AskDefaultNo(kDiscardCustomerQuestion)) {
    return;
  }
  // The record is put back before the base class ends the modal loop, so the caller finds it
  // restored when exec returns.
  editor_.Cancel();
  QDialog::reject();
}

void TKundDlgForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  setCursor(shell::ProgramCursor());
}

bool TKundDlgForm::event(QEvent* e) {
  // Hints show in the status bar.
  return shell::ShowStatusTip(e, statusBar) || QDialog::event(e);
}

bool RunKundDialog(QWidget* owner, bool add, data::DataSession& data) {
  TKundDlgForm dlg(owner, add, data);
  // Closing by any way other than OK gives false.
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kv::invoicing
