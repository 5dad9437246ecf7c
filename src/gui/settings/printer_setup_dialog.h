// The printer-setup window that the settings dialog's "skrivare" buttons
// open through `eprintersetupdialog`: the printers of the printer platform,
// and the orientation, paper and resolution of the chosen one. Confirming
// hands the selection back; the helper stores it in the printer profile.
#pragma once

#include <QComboBox>
#include <QDialog>

#include "core/settings/printer_platform.h"

namespace kv::framework {

class TPrinterSetupDlg : public QDialog {
  Q_OBJECT
 public:
  // Shows the printers of `printers` with `s` chosen.
  TPrinterSetupDlg(PrinterPlatform& printers, const PrinterSelection& s, QWidget* owner);

  // The selection as the window shows it.
  PrinterSelection Selection() const;

  QComboBox* printer() const { return printer_; }
  QComboBox* orientation() const { return orientation_; }
  QComboBox* paper() const { return paper_; }
  QComboBox* resolution() const { return resolution_; }

 private:
  // Fills paper and resolution from the printer at `index`, choosing the
  // given ones when the printer has them and its own defaults otherwise.
  void ShowPrinter(int index, int16_t paper, int dpi);

  std::vector<PrinterInfo> list_;
  PrinterSelection start_;
  QComboBox* printer_;
  QComboBox* orientation_;
  QComboBox* paper_;
  QComboBox* resolution_;
};

// Runs the window modally over the active window; the `PrinterSetupDialog`
// of the program.
bool RunPrinterSetupDialog(PrinterPlatform& printers, PrinterSelection* s);

}  // namespace kv::framework
