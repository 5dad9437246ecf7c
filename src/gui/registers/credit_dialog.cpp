#include "gui/registers/credit_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/data/register_ops.h"
#include "core/invoicing/credit_invoice.h"
#include "core/platform/codepage.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::registers {

using shell::FromCp1252;

TKrediteraDlg::TKrediteraDlg(QWidget* owner, const data::FakturaRec& faktura) : QDialog(owner) {
  setObjectName("KrediteraDlg");
  setWindowTitle("kreditera faktura " + FromCp1252(faktura.fnr()));
  shell::SetDialogBackground(this);
  cbHela = new QCheckBox("hela fakturan (med frakt, avgift och försäkring)", this);
  cbHela->setObjectName("cbHela");
  cbHela->setChecked(true);
  lwRader = new QListWidget(this);
  lwRader->setObjectName("lwRader");
  for (int k : invoicing::ItemLinesOf(faktura)) {
    const data::FakturaSumRec line = faktura.fsum(k);
    auto* item = new QListWidgetItem(QString("%1: %2  %3")
                                         .arg(k)
                                         .arg(FromCp1252(line.txt()))
                                         .arg(FromCp1252(common::FormatAmount(line.totprice(), 1))),
                                     lwRader);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    numbers_.push_back(k);
  }
  lwRader->setEnabled(false);
  const shell::OkCancelButtons buttons = shell::AddOkCancelButtons(this);
  okButton = buttons.ok;
  cancelButton = buttons.cancel;
  auto* main = new QVBoxLayout(this);
  main->addWidget(new QLabel("Kreditfakturan krediterar:", this));
  main->addWidget(cbHela);
  main->addWidget(lwRader);
  main->addLayout(shell::OkCancelRow(buttons));
  connect(cbHela, &QCheckBox::toggled, this, [this](bool on) { lwRader->setEnabled(!on); });
  connect(okButton, &QPushButton::clicked, this, [this] {
    if (!cbHela->isChecked() && lines().empty()) return;  // nothing chosen
    accept();
  });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  shell::ScaleWindow(this);
}

std::vector<int> TKrediteraDlg::lines() const {
  std::vector<int> chosen;
  if (cbHela->isChecked()) return chosen;
  for (int i = 0; i < lwRader->count(); ++i) {
    if (lwRader->item(i)->checkState() == Qt::Checked) chosen.push_back(numbers_[size_t(i)]);
  }
  return chosen;
}

bool CreditInvoiceCommand(QWidget* owner, data::DataSession& s, int32_t rec) {
  int32_t rc = rec;
  bool exists = false, file_end = false;
  data::FaktSelect(s, data::RcRtn, "", rc, exists, file_end);
  if (!exists) return false;
  TKrediteraDlg dlg(owner, s.faktura());
  if (dlg.exec() != QDialog::Accepted) return false;
  const invoicing::CreditOutcome made = invoicing::CreditInvoice(s, rec, dlg.lines());
  if (!made.ok) {
    common::MsgBox(common::kCodeInfoBox, made.message);
    return false;
  }
  common::MsgBox(common::kCodeInfoBox, platform::Utf8ToCp1252("Kreditfaktura ") + made.fnr +
                                           platform::Utf8ToCp1252(" är gjord."));
  return true;
}

}  // namespace kv::registers
