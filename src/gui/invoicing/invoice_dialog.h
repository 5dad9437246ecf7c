// The invoice dialog `TFakturaDlgForm` ("faktura"): enters or changes one
// invoice of the current company and year for the invoice register: its
// number, dates, customer, paid state, 13 item lines in a table
// (`InvoiceLinesModel`), freight, fee and insurance. A number cell or field
// is read when it is left or Enter is pressed: what cannot be read is
// refused with a message, keeps its text and the focus and stores nothing;
// what can recalculates the line and the sums. OK refuses a number that is
// taken and looks the customer up by name, offering to add a missing one;
// Cancel puts the working invoice back and undoes a paid box booked on disk.
// The logic is in `InvoiceEditor`; this window shows it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include "core/data/company_files.h"
#include "core/invoicing/invoice_editing.h"
#include "gui/invoicing/invoice_lines_model.h"

namespace kv::invoicing {

class TFakturaDlgForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`: stores `add`, saves a copy of the working invoice, creates the
  // form filled from the working records (the customer list walked from the
  // customer file) and scales it by the form scale.
  TFakturaDlgForm(QWidget* owner, bool add, data::DataSession& data);
  // Hidden first (a field left on the way stores nothing); the customer
  // list is cleared.
  ~TFakturaDlgForm() override;

  bool adding() const { return editor_.adding(); }
  // The items of the customer list, as shown.
  QStringList CustomerNames() const;

 protected:
  void showEvent(QShowEvent* e) override;
  // Escape, Avbryt or closing: asks first when anything was changed.
  void reject() override;
  bool event(QEvent* e) override;

 private:
  friend class GridDelegate;

  void okButtonClick();
  void edDatumExit();
  // Leaving freight, insurance or fee.
  void edAmountExit(QLineEdit* field);
  void cbBetaldClick();
  // A cell's text refused: the message, and its editor keeps the text and
  // the focus.
  void RefuseCell(const QString& text, QLineEdit* editor);
  // A cell stored: the line and the sums shown anew, a refusal cleared.
  void CellStored();
  // The form is closing through Avbryt: a field left on the way is not
  // refused.
  bool LeavingForCancel() const;

  void SetUpGrid(const QFont& design_font);
  void FillCustomers();
  void ShowFields();
  void ShowSums();
  // The typed texts into the editor's fields.
  void TakeFields();
  void Beep();
  void TooLarge();
  // A refusal: the text in the status bar, a beep, and `field` (if any)
  // selected and focused.
  void Refuse(const std::string& text, QLineEdit* field);
  QLineEdit* FieldOf(InvoiceEditor::Field field) const;
  InvoiceEditor::Field AmountFieldOf(const QLineEdit* field) const;

  QLineEdit* edNummer;
  QLineEdit* edDatum;
  QLineEdit* edFdatum;
  QCheckBox* cbBetald;
  QComboBox* cbKunder;
  QLineEdit* edFrakt;
  QLineEdit* edForsakr;
  QLineEdit* edFaktavg;
  QLineEdit* edSumma;
  QLineEdit* edMomspr;
  QLineEdit* edMomskr;
  QLineEdit* edOren;
  QLineEdit* edAttbetala;
  QTableView* itemGrid;  // object name StringGrid1, the item lines
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;  // object name StatusBar1
  QLabel* lbPayments;     // the payments received and what remains

  InvoiceEditor editor_;
  InvoiceLinesModel* lines_;
  std::vector<InvoicePayment> payments_;
  // A refusal is being shown: the focus leaving for its box is no commit.
  bool refusing_ = false;
  // Set once OK or Cancel has ended the dialog: a field left while the
  // window closes must not change the record stored or put back.
  bool closing_ = false;
};

// The invoice register's `DoTheDialog`: shows the dialog modally on the
// working invoice (prepared by PrepareNewFaktura for a new one, or loaded
// and its key taken away for a change) and answers whether it ended with OK.
bool RunFakturaDialog(QWidget* owner, bool add, data::DataSession& data);

}  // namespace kv::invoicing
