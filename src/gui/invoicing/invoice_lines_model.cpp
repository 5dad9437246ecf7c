#include "gui/invoicing/invoice_lines_model.h"

#include "core/common/number_text.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::invoicing {

using shell::FromCp1252;

namespace {

// The text a cell stores: a number cell reads the narrow spaces a desktop
// types between thousands as no-break spaces.
std::string StoredText(int col, const QString& text) {
  if (col == kColText) return shell::ToCp1252(text);
  return common::NumberTextFromUtf8(text.toStdString());
}

}  // namespace

InvoiceLinesModel::InvoiceLinesModel(InvoiceEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor) {}

int InvoiceLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kItemLines;
}

int InvoiceLinesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant InvoiceLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int line = LineOf(index), col = ColumnOf(index);
  switch (role) {
    case Qt::DisplayRole:
      return FromCp1252(editor_.CellText(line, col));
    case Qt::EditRole:
      return FromCp1252(editor_.EditText(line, col));
    case Qt::TextAlignmentRole:
      if (col == kColText) return int(Qt::AlignLeft | Qt::AlignVCenter);
      return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant InvoiceLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) return FromCp1252(editor_.CellText(0, section + 1));
  return FromCp1252(editor_.CellText(section + 1, 0));
}

Qt::ItemFlags InvoiceLinesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QString InvoiceLinesModel::Refusal(const QModelIndex& index, const QString& text) const {
  const int col = ColumnOf(index);
  return FromCp1252(editor_.CellRefusal(LineOf(index), col, StoredText(col, text)));
}

bool InvoiceLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int line = LineOf(index), col = ColumnOf(index);
  refusal_.clear();
  switch (editor_.SetCell(line, col, StoredText(col, value.toString()))) {
    case InvoiceEditor::Edit::kNotANumber:
    case InvoiceEditor::Edit::kTooLarge:
      refusal_ = FromCp1252(editor_.refusal());
      return false;
    case InvoiceEditor::Edit::kRecalculated:
    case InvoiceEditor::Edit::kStored:
      // The line's total follows; a line text decides the colour of its total.
      emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
      return true;
  }
  return false;
}

}  // namespace kv::invoicing
