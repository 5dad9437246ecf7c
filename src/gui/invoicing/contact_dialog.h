// The customer dialog's "mer..." page: the customer's contact fields
// (e-mail, telephone, organisation number, Peppol id), each checked on
// leaving it and all of them on OK (core/invoicing/contact_check.h), with
// the problem on the dialog's status line. The fields are kept in the
// company's own store when the customer is stored.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/data/own_store.h"

namespace kv::invoicing {

class TKontaktDlg : public QDialog {
  Q_OBJECT
 public:
  TKontaktDlg(QWidget* owner, const data::CustomerContact& contact);
  // The fields' signals are cut first: QDialog's destructor hides the window,
  // and the focus leaving a field would reach a dialog already half
  // destroyed.
  ~TKontaktDlg() override;

  // OK: every field checked; a field with a problem is refused (its message
  // on the status line, the field focused) and the dialog stays open.
  void okButtonClick();
  // The fields as accepted (after OK).
  const data::CustomerContact& contact() const { return contact_; }

  QLineEdit* edEpost;
  QLineEdit* edTelefon;
  QLineEdit* edOrgnr;
  QLineEdit* edPeppol;
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;

 private:
  data::CustomerContact Typed() const;
  // Checks field `i` on leaving it; true when it is sound.
  bool CheckField(int i);

  data::CustomerContact contact_;
  int shown_field_ = -1;  // the field whose problem the status line shows
};

}  // namespace kv::invoicing
