#include "gui/settings/printer_setup_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::framework {

TPrinterSetupDlg::TPrinterSetupDlg(PrinterPlatform& printers, const PrinterSelection& s,
                                   QWidget* owner)
    : QDialog(owner), list_(printers.Printers()), start_(s) {
  setObjectName("TPrinterSetupDlg");
  setWindowTitle(QString::fromUtf8("skrivarinställning"));
  printer_ = new QComboBox(this);
  printer_->setObjectName("skrivare");
  orientation_ = new QComboBox(this);
  orientation_->setObjectName("orientering");
  orientation_->addItem(QString::fromUtf8("stående"), int(kPortrait));
  orientation_->addItem(QString::fromUtf8("liggande"), int(kLandscape));
  paper_ = new QComboBox(this);
  paper_->setObjectName("papper");
  resolution_ = new QComboBox(this);
  resolution_->setObjectName("upplosning");

  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("skrivare"), printer_);
  form->addRow(QString::fromUtf8("orientering"), orientation_);
  form->addRow(QString::fromUtf8("papper"), paper_);
  form->addRow(QString::fromUtf8("upplösning"), resolution_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText("Avbryt");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  int current = 0;
  for (size_t i = 0; i < list_.size(); ++i) {
    printer_->addItem(QString::fromStdString(list_[i].name));
    if (list_[i].name == s.name) current = int(i);
  }
  printer_->setCurrentIndex(current);
  orientation_->setCurrentIndex(s.orientation == kLandscape ? 1 : 0);
  ShowPrinter(current, s.paper, s.dpi_x);
  connect(printer_, &QComboBox::currentIndexChanged, this,
          [this](int index) { ShowPrinter(index, 0, 0); });
}

void TPrinterSetupDlg::ShowPrinter(int index, int16_t paper, int dpi) {
  paper_->clear();
  resolution_->clear();
  if (index < 0 || size_t(index) >= list_.size()) return;
  const PrinterInfo& info = list_[size_t(index)];
  if (!info.FindPaper(paper)) paper = info.default_paper;
  for (const PaperInfo& p : info.papers) {
    paper_->addItem(QString::fromStdString(p.name), int(p.code));
    if (p.code == paper) paper_->setCurrentIndex(paper_->count() - 1);
  }
  bool known = false;
  for (int r : info.resolutions) known = known || r == dpi;
  if (!known) dpi = info.default_resolution;
  for (int r : info.resolutions) {
    resolution_->addItem(QString::number(r) + " dpi", r);
    if (r == dpi) resolution_->setCurrentIndex(resolution_->count() - 1);
  }
}

PrinterSelection TPrinterSetupDlg::Selection() const {
  PrinterSelection s;
  int index = printer_->currentIndex();
  if (index < 0 || size_t(index) >= list_.size()) return start_;
  s.name = list_[size_t(index)].name;
  s.orientation = int16_t(orientation_->currentData().toInt());
  s.paper = int16_t(paper_->currentData().toInt());
  s.dpi_x = s.dpi_y = int16_t(resolution_->currentData().toInt());
  // The driver's own settings stay with the printer they belong to.
  if (s.name == start_.name) s.driver_extra = start_.driver_extra;
  return s;
}

bool RunPrinterSetupDialog(PrinterPlatform& printers, PrinterSelection* s) {
  TPrinterSetupDlg dlg(printers, *s, QApplication::activeWindow());
  if (dlg.exec() != QDialog::Accepted) return false;
  *s = dlg.Selection();
  return true;
}

}  // namespace kv::framework
