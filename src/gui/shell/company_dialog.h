// The company dialog `TInfoDlgForm` ("klubb/förening"): edits the working
// company information record and its invoicing defaults; the main window's
// "&ny" and "&ändra" open it through `RunInfoDialog`. The six numeric fields
// are read when they are left or Enter is pressed (and again at OK): a text
// that cannot be stored is refused with a message naming the field and what
// it takes, and keeps the text and the focus.
// "betalning..." opens the payment dialog (payment_dialog.h); what it chose
// is stored in KundVX64.ini under the company's number when the company
// dialog ends with OK, and forgotten when it is cancelled.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <optional>
#include <string>

#include "core/data/payment_options.h"
#include "core/data/records.h"
#include "gui/shell/data_session.h"

namespace kv::shell {

class TInfoDlgForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`: stores `add`, saves a copy of the working record, creates the
  // form (closing an open company when adding) and scales it.
  TInfoDlgForm(QWidget* owner, bool add, DataSession& data);
  // The fields' signals are cut first: QDialog's destructor hides the window,
  // and the focus leaving a field would reach a form already half destroyed.
  ~TInfoDlgForm() override;

  void okButtonClick();
  void cancelButtonClick();
  void adressButtonClick();
  void betalningButtonClick();

  bool adding() const { return adding_; }

  QLineEdit* edklubb;
  QLineEdit* edAdress1;
  QLineEdit* edAdress2;
  QLineEdit* edAdress3;
  QPushButton* adressButton;
  QLineEdit* edPostgiro;
  QLineEdit* edBankgiro;
  QLineEdit* edSwish;
  QLineEdit* edPaypal;
  QPushButton* betalningButton;
  QLineEdit* edFrakt;
  QLineEdit* edMoms;
  QLineEdit* edFdagar;
  QLineEdit* edFranta;
  QLineEdit* edKopior;
  QLineEdit* edFnummer;
  QLineEdit* edFakturamask;
  QCheckBox* cbFskatt;
  QLineEdit* edMomsreg;
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;  // object name StatusBar1

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void reject() override;
  bool event(QEvent* e) override;

 private:
  void FillControls();
  // Leaving a numeric field: false, with the refusal shown, when its text
  // cannot be stored.
  bool CheckNumber(QLineEdit* field);
  std::string NumberRefusal(QLineEdit* field) const;

  DataSession& data_;
  bool adding_;
  data::InfoRec tmpInfo_;
  // The payment options chosen in this dialog, not yet stored.
  std::optional<data::PaymentOptions> payment_;
  QCursor savecursor_;
  // A refusal is being shown; the field last refused and what was said.
  bool refusing_ = false;
  QLineEdit* refused_field_ = nullptr;
  std::string refused_text_;
  bool cursor_set_ = false;
};

// The main window's runner: false without a company database, false with a
// message when a ninth company is to be added; otherwise prepares a new
// record when adding, shows the dialog and answers whether it ended with OK.
bool RunInfoDialog(QWidget* owner, bool add, DataSession& data);

}  // namespace kv::shell
