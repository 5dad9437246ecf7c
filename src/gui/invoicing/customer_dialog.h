// The customer dialog `TKundDlgForm` ("kund"): edits the working customer
// record for the customer register, a new customer or an existing one. OK
// refuses an empty name and a name that another customer has; Cancel puts
// the record back as it was, the address included, after asking when
// anything was changed. The dialog writes nothing to disk: the
// register stores the record after OK.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/data/company_files.h"
#include "core/invoicing/customer_editing.h"

namespace kv::invoicing {

class TKundDlgForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`: stores `add`, saves a copy of the working record, creates the
  // form filled from the working record and scales it by the form scale.
  TKundDlgForm(QWidget* owner, bool add, data::DataSession& data);

  void okButtonClick();
  void adressButtonClick();
  // "mer...": the contact fields' page (contact_dialog.h).
  void merButtonClick();
  bool adding() const { return editor_.adding(); }
  // The contact fields as shown (the stored ones, or as changed through
  // "mer..."), and whether "mer..." changed them; the register stores them
  // with the customer.
  const data::CustomerContact& contact() const { return contact_; }
  bool contact_changed() const { return contact_changed_; }

  QLineEdit* edNummer;
  QLineEdit* edklubb;
  QLineEdit* edKontakt;
  QLineEdit* edAdress1;
  QLineEdit* edAdress2;
  QLineEdit* edAdress3;
  QPushButton* adressButton;
  QPushButton* merButton;  // "mer..."
  QLineEdit* edPostgiro;
  QLineEdit* edBankgiro;
  QLineEdit* edMomsreg;
  QLineEdit* edKredit;
  QLineEdit* edDebet;
  QLineEdit* edBetalda;
  QLineEdit* edObetalda;
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;  // object name StatusBar1

 protected:
  void showEvent(QShowEvent* e) override;
  // Escape, Avbryt or closing: asks first when anything was changed.
  void reject() override;
  bool event(QEvent* e) override;

 private:
  void FillControls();
  // The fields as typed.
  CustomerFields Typed() const;

  CustomerEditor editor_;
  data::CustomerContact contact_;
  bool contact_changed_ = false;
};

// The customer register's `DoTheDialog`: shows the dialog modally on the
// working customer (prepared by PrepareNewKund for a new one, or loaded and
// its key taken away for a change) and answers whether it ended with OK.
bool RunKundDialog(QWidget* owner, bool add, data::DataSession& data);

}  // namespace kv::invoicing
