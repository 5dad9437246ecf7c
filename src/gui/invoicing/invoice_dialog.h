// The invoice dialog `TFakturaDlgForm` ("faktura"): enters or changes one
// invoice of the current company and year for the invoice register: its
// number, dates, customer, paid state, 13 item lines in a grid, freight,
// fee and insurance, with the sums recalculated as quantities and prices are
// typed and as the amount fields are left. OK refuses a number that is
// taken and looks the customer up by name, offering to add a missing one;
// Cancel puts the working invoice back and undoes a paid box booked on disk.
// The logic is in `InvoiceEditor`; this window shows it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "core/data/company_files.h"
#include "core/invoicing/invoice_editing.h"

namespace kv::invoicing {

class TFakturaDlgForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`: stores `add`, saves a copy of the working invoice, creates the
  // form filled from the working records (the customer list walked from the
  // customer file) and scales it by the form scale.
  TFakturaDlgForm(QWidget* owner, bool add, data::DataSession& data);
  // The customer list is cleared.
  ~TFakturaDlgForm() override;

  bool adding() const { return editor_.adding(); }

  // Event handlers, public so that the grid's editor reaches them.
  void okButtonClick();
  void edDatumExit();
  // Leaving freight, insurance or fee.
  void edAmountExit();
  // Every change of freight, insurance or fee: a text that can no longer
  // become a number beeps, is selected and is named in the status bar.
  void edAmountChange(QLineEdit* field);
  void cbBetaldClick();
  // The text a cell shows (the stored value).
  QString StringGrid1CellText(int col, int row) const;
  QString StringGrid1GetEditText(int col, int row) const;
  // A cell editor opened.
  void StringGrid1EditStarted(int col, int row);
  void StringGrid1SetEditText(int col, int row, const QString& text);

  // The items of the customer list, as shown.
  QStringList CustomerNames() const;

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
  QTableWidget* itemGrid;  // object name StringGrid1, the item lines
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;  // object name StatusBar1

 protected:
  void showEvent(QShowEvent* e) override;
  // Escape, Avbryt or closing: asks first when anything was changed.
  void reject() override;
  bool event(QEvent* e) override;

 private:
  void SetUpGrid(const QFont& design_font);
  void FillCustomers();
  void ShowFields();
  void ShowSums();
  void ShowCell(int row, int col);
  void ShowGrid();
  // The typed texts into the editor's fields.
  void TakeFields();
  void TooLarge();
  // A refusal: the text in the status bar, a beep, and `field` (if any)
  // selected and focused.
  void Refuse(const std::string& text, QLineEdit* field);
  QLineEdit* FieldOf(InvoiceEditor::Field field) const;

  InvoiceEditor editor_;
  // Set once OK or Cancel has ended the dialog: a field left while the
  // window closes must not change the record stored or put back.
  bool closing_ = false;
};

// The invoice register's `DoTheDialog`: shows the dialog modally on the
// working invoice (prepared by PrepareNewFaktura for a new one, or loaded
// and its key taken away for a change) and answers whether it ended with OK.
bool RunFakturaDialog(QWidget* owner, bool add, data::DataSession& data);

}  // namespace kv::invoicing
