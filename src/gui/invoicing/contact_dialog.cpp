/*
 * Edits a copy of a customer's contact fields and hands it back only through OK. Typed gathers the
 * four texts, trimmed and in Windows-1252, for both checks: CheckField when one field is left,
 * okButtonClick for all of them. The two share the status line through shown_field_, which
 * remembers whose problem is on it. Fields are known by index, 0 to 3 for e-mail, telephone,
 * organisation number and Peppol id, and each array here must keep that order.
 */
#include "gui/invoicing/contact_dialog.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "core/common/user_interaction.h"
#include "core/invoicing/contact_check.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::invoicing {

using shell::FromCp1252;
using shell::ToCp1252;

TKontaktDlg::TKontaktDlg(QWidget* owner, const data::CustomerContact& contact)
    : QDialog(owner), contact_(contact) {
  setObjectName("KontaktDlg");
  setWindowTitle("kund - mer");
  shell::SetDialogBackground(this);
  edEpost = shell::AddField(this, "edEpost", 80);
  edTelefon = shell::AddField(this, "edTelefon", 30);
  edOrgnr = shell::AddField(this, "edOrgnr", 11);
  edPeppol = shell::AddField(this, "edPeppol", 60);
  edPeppol->setToolTip("schema:id, till exempel 0007:5567321707");
  edPeppol->setStatusTip(edPeppol->toolTip());
  const shell::OkCancelButtons buttons = shell::AddOkCancelButtons(this);
  okButton = buttons.ok;
  cancelButton = buttons.cancel;
  statusBar = shell::AddStatusBar(this);

  auto* form = new QFormLayout;
  form->addRow("e-post", edEpost);
  form->addRow("telefon", edTelefon);
  form->addRow("organisationsnummer", edOrgnr);
  form->addRow("Peppol-id", edPeppol);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addLayout(shell::OkCancelRow(buttons));
  main->addWidget(statusBar);

  edEpost->setText(FromCp1252(contact.epost));
  edTelefon->setText(FromCp1252(contact.telefon));
  edOrgnr->setText(FromCp1252(contact.orgnr));
  edPeppol->setText(FromCp1252(contact.peppol));
  QLineEdit* fields[] = {edEpost, edTelefon, edOrgnr, edPeppol};
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value, since the loop variable is gone when the signal comes.
    connect(fields[i], &QLineEdit::editingFinished, this, [this, i] { CheckField(i); });
  }
  connect(okButton, &QPushButton::clicked, this, [this] { okButtonClick(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  // Room for the longest message on the status line.
  setMinimumWidth(440);
  shell::ScaleWindow(this);
  edEpost->setFocus();
}

TKontaktDlg::~TKontaktDlg() {
  // Cuts just the connections that have this dialog as receiver; the fields' other connections
  // stay.
  for (QLineEdit* f : findChildren<QLineEdit*>()) disconnect(f, nullptr, this, nullptr);
}

data::CustomerContact TKontaktDlg::Typed() const {
  return TrimmedContact({ToCp1252(edEpost->text()), ToCp1252(edTelefon->text()),
                         ToCp1252(edOrgnr->text()), ToCp1252(edPeppol->text())});
}

bool TKontaktDlg::CheckField(int i) {
  const data::CustomerContact typed = Typed();
  // All four problems are worked out, though only entry i is used. With a telephone problem
  // showing (shown_field_ 1), leaving a sound e-mail field (i = 0) keeps the message; leaving a
  // mended telephone field clears it and sets shown_field_ to -1.
  const std::string problems[] = {EpostProblem(typed.epost), TelefonProblem(typed.telefon),
                                  OrgnrProblem(typed.orgnr), PeppolProblem(typed.peppol)};
  if (problems[i].empty()) {
    // Only this field's own message goes; leaving a sound field keeps
    // another field's.
    if (shown_field_ == i) {
      statusBar->clearMessage();
      shown_field_ = -1;
    }
    return true;
  }
  statusBar->showMessage(FromCp1252(problems[i]));
  shown_field_ = i;
  return false;
}

void TKontaktDlg::okButtonClick() {
  const data::CustomerContact typed = Typed();
  int field = 0;
  const std::string problem = ContactProblem(typed, &field);
  if (!problem.empty()) {
    QLineEdit* fields[] = {edEpost, edTelefon, edOrgnr, edPeppol};
    statusBar->showMessage(FromCp1252(problem));
    // Recorded as in CheckField, so that leaving the field once it is mended clears this message.
    shown_field_ = field;
    fields[field]->selectAll();
    fields[field]->setFocus();
    common::CurrentUserInteraction().Beep(440, 100);
    return;
  }
  // The one place contact_ changes after construction: after Cancel, contact() still gives the
  // values the dialog was opened with.
  contact_ = typed;
  accept();
}

}  // namespace kv::invoicing
