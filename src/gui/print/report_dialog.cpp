#include "gui/print/report_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "core/printing/print_engine.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::printing {

namespace {

constexpr int kLineHeight = 19;

using shell::FromCp1252;

QFont StatusFont() {
  QFont f("Segoe UI");
  f.setPointSize(9);
  return f;
}

QLabel* StatusLine(QWidget* parent, const char* name, int y, bool info) {
  auto* line = new QLabel(parent);
  line->setObjectName(name);
  line->setGeometry(0, y, TrapportDlg::kClientWidth, kLineHeight);
  line->setFrameShape(QFrame::Panel);
  line->setFrameShadow(QFrame::Sunken);
  line->setTextFormat(Qt::PlainText);
  line->setIndent(2);
  line->setFont(StatusFont());
  if (info) shell::SetBackground(line, shell::InfoBackground());
  return line;
}

shell::PanelStatusBar* Panels(QWidget* parent, const char* name, int y, bool info,
                              const char* label) {
  auto* bar = new shell::PanelStatusBar(6, parent);
  bar->setObjectName(name);
  bar->setGeometry(0, y, TrapportDlg::kClientWidth, kLineHeight);
  bar->setFont(StatusFont());
  // The panels keep their widths themselves: scaled here, not by the window.
  bar->setPanelWidth(0, shell::S(50));
  for (int i = 1; i < 6; ++i) bar->setPanelWidth(i, shell::S(75));
  bar->setPanelText(0, label);
  if (info) shell::SetBackground(bar, shell::InfoBackground());
  return bar;
}

QProgressBar* Progress(QWidget* parent, const char* name, int y) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(0, y, TrapportDlg::kClientWidth, 17);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

TrapportDlg::TrapportDlg(QWidget* owner, PrintEngine& engine)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("rapportDlg");
  setWindowTitle("rapport");
  setModal(false);
  shell::SetDialogBackground(this);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(167, 4, 75, 25);
  connect(CancelBtn, &QPushButton::clicked, this, [&engine] { engine.Cancel(); });

  sbSkrivarDevice = StatusLine(this, "sbSkrivarDevice", 36, false);
  sbSkrivarJobb = StatusLine(this, "sbSkrivarJobb", 55, true);
  jobProgress = Progress(this, "ProgressBar1", 74);
  spareProgress = Progress(this, "ProgressBar2", 91);
  sbRapportSidor = Panels(this, "sbRapportSidor", 108, false, "  sida:");
  sbAntal = Panels(this, "sbAntal", 127, true, "  antal:");
  sbAntal->panel(1)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sbAntal->panel(2)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  static constexpr const char* kNames[5] = {"StatusBar1", "StatusBar2", "StatusBar3", "StatusBar4",
                                            "StatusBar5"};
  for (int i = 0; i < 5; ++i)
    statusLines[size_t(i)] = StatusLine(this, kNames[i], 146 + i * kLineHeight, i % 2 == 1);

  shell::ScaleWindow(this);
  shell::CentreOn(this, owner);
}

void TrapportDlg::reject() {
  CancelBtn->click();
}

void ReportDialogView::Open(void* owner, std::string_view device_text) {
  delete dialog_.data();
  owner_ = static_cast<QWidget*>(owner);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (owner_ != nullptr) owner_->setEnabled(false);
  dialog_ = new TrapportDlg(owner_, engine_);
  dialog_->sbSkrivarDevice->setText(FromCp1252(device_text));
  dialog_->show();
  dialog_->CancelBtn->setFocus();
}

void ReportDialogView::Close(void*) {
  delete dialog_.data();
  if (owner_ != nullptr) {
    owner_->setEnabled(true);
    owner_->raise();
    owner_->activateWindow();
  }
  owner_ = nullptr;
}

void ReportDialogView::SetJobTitle(std::string_view title) {
  if (dialog_) dialog_->sbSkrivarJobb->setText(FromCp1252(title));
}

void ReportDialogView::SetPageNumber(std::string_view text) {
  if (dialog_) dialog_->sbRapportSidor->setPanelText(1, FromCp1252(text));
}

void ReportDialogView::SetCounts(std::string_view i_text, std::string_view n_text) {
  if (!dialog_) return;
  dialog_->sbAntal->setPanelText(1, FromCp1252(i_text));
  dialog_->sbAntal->setPanelText(2, FromCp1252(n_text));
}

void ReportDialogView::SetProgress(int percent) {
  if (dialog_) dialog_->jobProgress->setValue(std::clamp(percent, 0, 100));
}

void ReportDialogView::SetStatus(int line, std::string_view text) {
  if (dialog_ && line >= 1 && line <= 5)
    dialog_->statusLines[size_t(line - 1)]->setText(FromCp1252(text));
}

void ReportDialogView::ProcessEvents() {
  if (dialog_) QCoreApplication::processEvents();
}

ReportDialogView& ProgramReportDialog() {
  static ReportDialogView view(Printer());
  return view;
}

}  // namespace kv::printing
