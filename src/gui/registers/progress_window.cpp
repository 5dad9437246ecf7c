#include "gui/registers/progress_window.h"

#include <algorithm>
#include <new>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>

#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::registers {

namespace {

constexpr int kMaxLevel = 4;
constexpr int kDesignWidth = 509;
constexpr int kDesignHeight = 300;

struct CounterState {
  int level = 0;
  std::array<QPointer<TCountForm>, kMaxLevel> windows{};
  bool abort = false;
  // Since the events were last let through.
  QElapsedTimer since_events;
};

// The events (the window's painting, its cancel button) are let through at
// most this often: a counter line set per record would otherwise paint the
// window thousands of times a second, which takes far longer than the work
// it counts.
constexpr qint64 kEventIntervalMs = 40;

CounterState& State() {
  static CounterState state;
  return state;
}

}  // namespace

TCountForm::TCountForm(QWidget* owner, bool cancellable, int lines_shown, int level,
                       const std::string& caption)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      canc_(cancellable),
      hg_(std::clamp(lines_shown, 0, kMaxLines)),
      count_(level),
      name_(caption.substr(0, 255)),
      p_owner_(owner) {
  setObjectName("CountForm");
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle("counterform");
  shell::SetDialogBackground(this);
  resize(kDesignWidth, kDesignHeight);

  background_picture_ = shell::AddDialogPicture(this, QRect(0, 0, kDesignWidth, kDesignHeight));

  cancelbtn_ = new QPushButton("avbryt", this);
  cancelbtn_->setObjectName("cancelbtn");
  cancelbtn_->setGeometry(64, 8, 89, 25);
  cancelbtn_->hide();
  connect(cancelbtn_, &QPushButton::clicked, this, &TCountForm::cancelbtnClick);

  QFont line_font("Segoe UI");
  line_font.setPointSize(9);
  for (int k = 1; k <= kMaxLines; ++k) {
    auto* line = new QStatusBar(this);
    line->setObjectName(QString("countW%1").arg(k));
    line->setSizeGripEnabled(false);
    line->setFont(line_font);
    line->setGeometry(8, 48 + (k - 1) * kLineDistance, 497, 23);
    line->showMessage(QString::number(k));
    count_w_[k - 1] = line;
  }

  // FormCreate.
  abbad_ = false;
  State().abort = false;
  shell::CentreOn(this, shell::MainWindow() ? shell::MainWindow() : owner);
  const int d = kLineDistance;
  move(pos() + QPoint(d, d));
  resize(width(), height() - (kMaxLines - hg_) * d);
  if (count_ == 1 && p_owner_) p_owner_->setEnabled(false);
  if (!canc_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    wait_cursor_ = true;
  } else {
    cancelbtn_->setVisible(true);
    cancelbtn_->setEnabled(true);
  }
  setWindowTitle(shell::FromCp1252(name_));
  shell::ScaleWindow(this);
  show();
  if (canc_) cancelbtn_->setFocus();
}

TCountForm::~TCountForm() {
  if (count_ == 1 && p_owner_) p_owner_->setEnabled(true);
  if (wait_cursor_) QApplication::restoreOverrideCursor();
}

bool TCountForm::AbortedCounter() const {
  return abbad_ || State().abort;
}

void TCountForm::cancelbtnClick() {
  abbad_ = true;
  State().abort = true;
}

void OpenCounter(QWidget* owner, bool cancellable, int lines, std::string_view caption) {
  CounterState& s = State();
  ++s.level;
  // The events are first let through once the work has run for the
  // interval: shorter work ends before its window could be seen, and
  // painting it again took most of the time of a short backup.
  s.since_events.start();
  int shown = std::min(lines - 2, TCountForm::kMaxLines);
  if (s.level > kMaxLevel) return;
  s.windows[s.level - 1] = nullptr;
  if (!owner) return;
  TCountForm* form = nullptr;
  try {
    form = new TCountForm(owner, cancellable, shown, s.level, std::string(caption));
  } catch (const std::bad_alloc&) {
    form = nullptr;
  }
  if (!form) {
    common::MsgBox(common::kCodeMessageLine, "Kan ej skapa dialog");
    return;
  }
  s.windows[s.level - 1] = form;
  form->repaint();
}

void OpenCounterNoCancel(QWidget* owner, int lines, std::string_view caption) {
  OpenCounter(owner, false, lines, caption);
}

void SetCounterLine(int line, std::string_view text) {
  CounterState& s = State();
  if (s.abort || s.level > kMaxLevel) return;
  if (s.level >= 1) {
    if (TCountForm* form = s.windows[s.level - 1]) {
      std::string shown(text.substr(0, 255));
      if (platform::HasOemSwedishLetter(shown)) shown = platform::OemToAnsi(shown);
      int k = (line - 2) % TCountForm::kMaxLines;
      if (k < 0) k = 0;
      form->countW(k + 1)->showMessage(shell::FromCp1252(shown));
    }
  }
  if (!s.since_events.isValid() || s.since_events.elapsed() >= kEventIntervalMs) {
    QCoreApplication::processEvents();
    s.since_events.start();
  }
}

void CloseCounter() {
  CounterState& s = State();
  if (s.level >= 1 && s.level <= kMaxLevel) {
    delete s.windows[s.level - 1].data();
    s.windows[s.level - 1] = nullptr;
  }
  if (s.level > 0) --s.level;
}

int CounterLevel() {
  return State().level;
}

TCountForm* CounterWindow(int level) {
  if (level < 1 || level > kMaxLevel) return nullptr;
  return State().windows[level - 1].data();
}

bool CounterAbortFlag() {
  return State().abort;
}

}  // namespace kv::registers
