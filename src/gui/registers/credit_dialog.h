// "kreditera..." of the invoice register: the dialog that chooses what a
// credit invoice credits (the whole invoice, or some of its item lines),
// and the command that makes it (core/invoicing/credit_invoice.h) and says
// how it went.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include <vector>

#include "core/data/company_files.h"

namespace kv::registers {

class TKrediteraDlg : public QDialog {
  Q_OBJECT
 public:
  TKrediteraDlg(QWidget* owner, const data::FakturaRec& faktura);

  // The lines chosen; empty for the whole invoice.
  std::vector<int> lines() const;

  QCheckBox* cbHela;     // "hela fakturan", checked at first
  QListWidget* lwRader;  // the item lines, checkable, while cbHela is off
  QPushButton* okButton;
  QPushButton* cancelButton;

 private:
  std::vector<int> numbers_;  // the line number of each list row
};

// Asks what to credit of invoice record `rec` of the open year and makes
// the credit invoice; the outcome is shown in a box. True when it was made.
bool CreditInvoiceCommand(QWidget* owner, data::DataSession& s, int32_t rec);

}  // namespace kv::registers
