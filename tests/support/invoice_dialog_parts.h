// The invoice dialog's controls found by their object names, for the window
// tests that drive it: the fields, the customer box, the paid box, the item
// table with its model, the buttons and the status bar, and the dialog's
// own calls the tests make.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include "gui/invoicing/invoice_dialog.h"
#include "gui/invoicing/invoice_lines_model.h"

namespace kv::test {

struct InvoiceDialogParts {
  explicit InvoiceDialogParts(invoicing::TFakturaDlgForm& f)
      : form(f),
        edNummer(Field("edNummer")),
        edDatum(Field("edDatum")),
        edFdatum(Field("edFdatum")),
        edFrakt(Field("edFrakt")),
        edForsakr(Field("edForsakr")),
        edFaktavg(Field("edFaktavg")),
        edSumma(Field("edSumma")),
        edMomspr(Field("edMomspr")),
        edMomskr(Field("edMomskr")),
        edOren(Field("edOren")),
        edAttbetala(Field("edAttbetala")),
        cbKunder(f.findChild<QComboBox*>("cbKunder")),
        cbBetald(f.findChild<QCheckBox*>("cbBetald")),
        itemGrid(f.findChild<QTableView*>("StringGrid1")),
        lines(f.findChild<invoicing::InvoiceLinesModel*>("lines")),
        okButton(f.findChild<QPushButton*>("okButton")),
        cancelButton(f.findChild<QPushButton*>("cancelButton")),
        statusBar(f.findChild<QStatusBar*>("StatusBar1")) {}

  invoicing::TFakturaDlgForm& form;
  QLineEdit *edNummer, *edDatum, *edFdatum, *edFrakt, *edForsakr, *edFaktavg, *edSumma, *edMomspr,
      *edMomskr, *edOren, *edAttbetala;
  QComboBox* cbKunder;
  QCheckBox* cbBetald;
  QTableView* itemGrid;
  invoicing::InvoiceLinesModel* lines;
  QPushButton *okButton, *cancelButton;
  QStatusBar* statusBar;

  // The model index of the editor's cell (row 1..13, column 1..4).
  QModelIndex Index(int row, int col) const { return lines->index(row - 1, col - 1); }
  // The text cell (row, col) shows, with row 0 the header and column 0 the
  // row numbers, as the editor numbers them.
  QString Cell(int row, int col) const {
    if (row == 0) return lines->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    if (col == 0) return lines->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString();
    return Index(row, col).data().toString();
  }
  // A cell's text committed as its editor commits it.
  bool SetCell(int row, int col, const QString& text) {
    return lines->setData(Index(row, col), text, Qt::EditRole);
  }

  void show() { form.show(); }
  int result() const { return form.result(); }
  bool isVisible() const { return form.isVisible(); }
  bool isHidden() const { return form.isHidden(); }
  QWidget* focusWidget() const { return form.focusWidget(); }
  QString windowTitle() const { return form.windowTitle(); }
  QStringList CustomerNames() const { return form.CustomerNames(); }
  void okButtonClick() { okButton->click(); }

 private:
  QLineEdit* Field(const char* name) const { return form.findChild<QLineEdit*>(name); }
};

}  // namespace kv::test
