// The invoice dialog's item lines as a table model: the 13 lines of the
// working invoice, each with its text, quantity, unit price and total, over
// `InvoiceEditor`. The view edits through it: a cell's text is stored when
// its editor is committed (left or Enter), and a quantity, price or total
// that cannot be read is refused there, storing nothing.
#pragma once

#include <QAbstractTableModel>

#include "core/invoicing/invoice_editing.h"

namespace kv::invoicing {

class InvoiceLinesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Model row r is item line r + 1; model column c is the editor's column
  // c + 1 (text, quantity, price, total).
  static constexpr int kColumns = kGridColumns - 1;
  static int LineOf(const QModelIndex& index) { return index.row() + 1; }
  static int ColumnOf(const QModelIndex& index) { return index.column() + 1; }

  InvoiceLinesModel(InvoiceEditor& editor, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Stores an edited cell through the editor. False, with `refusal()` set
  // and nothing stored, when its text cannot be read or the amount cannot be
  // stored.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Why the cell at `index` would refuse `text`; empty when it takes it.
  QString Refusal(const QModelIndex& index, const QString& text) const;
  const QString& refusal() const { return refusal_; }

 private:
  InvoiceEditor& editor_;
  QString refusal_;
};

}  // namespace kv::invoicing
