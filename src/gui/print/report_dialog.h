// The report dialog of a running print job ("rapport"): the printer and the
// job, the page number, the counters and progress bar, five free status
// lines, and the Cancel button that aborts the job. It is the print engine's
// view on the screen: made and shown, centred on the window that started the
// job, when a job opens, with that window disabled meanwhile; freed when the
// job ends, the window enabled again and brought to the top. While lines are
// printed the engine lets pending events run, so Cancel can be pressed.
#pragma once

#include <array>

#include <QDialog>
#include <QPointer>

#include "core/printing/print_canvas.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv::shell {
class PanelStatusBar;
}

namespace kv::printing {

class PrintEngine;

class TrapportDlg : public QDialog {
 public:
  // Client area 426 x 241 before scaling by the form scale.
  static constexpr int kClientWidth = 426;
  static constexpr int kClientHeight = 241;

  TrapportDlg(QWidget* owner, PrintEngine& engine);

  QPushButton* CancelBtn;
  QLabel* sbSkrivarDevice;
  QLabel* sbSkrivarJobb;
  QProgressBar* jobProgress;    // object name ProgressBar1, the job's progress
  QProgressBar* spareProgress;  // object name ProgressBar2, shown, left at 0
  shell::PanelStatusBar* sbRapportSidor;
  shell::PanelStatusBar* sbAntal;
  std::array<QLabel*, 5> statusLines;  // object names StatusBar1 .. StatusBar5

 protected:
  // Escape is the Cancel button; the dialog itself stays until the job ends.
  void reject() override;
};

// The engine's view through the report dialog. Without a widget application
// (a program or test on the plain graphics application) no dialog is shown.
class ReportDialogView : public ReportView {
 public:
  explicit ReportDialogView(PrintEngine& engine) : engine_(engine) {}

  void Open(void* owner, std::string_view device_text) override;
  void Close(void* owner) override;
  void SetJobTitle(std::string_view title) override;
  void SetPageNumber(std::string_view text) override;
  void SetCounts(std::string_view i_text, std::string_view n_text) override;
  void SetProgress(int percent) override;
  void SetStatus(int line, std::string_view text) override;
  void ProcessEvents() override;

  // The dialog of the running job, none between jobs.
  TrapportDlg* dialog() const { return dialog_; }

 private:
  PrintEngine& engine_;
  QPointer<TrapportDlg> dialog_;
  QPointer<QWidget> owner_;
};

// The report dialog of the program's print engine (`Printer()`).
ReportDialogView& ProgramReportDialog();

}  // namespace kv::printing
