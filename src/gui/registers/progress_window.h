// The progress window: long operations (backup copy, index rebuild, removal
// of a customer's invoices, the invoice dialog's scan) show what they are
// doing in a small always-on-top window with up to eight counter lines.
// Progress windows nest up to four deep, each shifted down and to the right;
// deeper levels, and levels opened without an owner, are counted but show no
// window. While the outermost window exists its owner is disabled.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

namespace kv::registers {

class TCountForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 8;
  static constexpr int kLineDistance = 32;

  // `Init`: stores the fields and creates the window, visible.
  TCountForm(QWidget* owner, bool cancellable, int lines_shown, int level,
             const std::string& caption);
  ~TCountForm() override;

  // This window's cancel button was pressed, or the shared abort flag is set.
  bool AbortedCounter() const;

  // Counter line k (1..8).
  QStatusBar* countW(int k) const { return count_w_[k - 1]; }
  QPushButton* cancelbtn() const { return cancelbtn_; }
  int hg() const { return hg_; }
  int count() const { return count_; }

 private:
  void cancelbtnClick();

  bool canc_;
  bool abbad_ = false;
  int hg_;
  int count_;
  std::string name_;
  QPointer<QWidget> p_owner_;
  bool wait_cursor_ = false;
  QLabel* background_picture_;
  QPushButton* cancelbtn_;
  std::array<QStatusBar*, kMaxLines> count_w_{};
};

// Opens a progress window one level deeper. `lines` counts two lines more
// than are shown (lines = 3 shows one counter line). No owner: the level is
// counted, no window shown.
void OpenCounter(QWidget* owner, bool cancellable, int lines, std::string_view caption);
// As OpenCounter without a cancel button; the program's operations use this
// with lines = 3.
void OpenCounterNoCancel(QWidget* owner, int lines, std::string_view caption);
// Writes a Windows-1252 text (at most 255 characters; old code page 850
// letters are converted) into counter line (line - 2) mod 8 of the innermost
// window, then lets pending events run so that the window repaints.
void SetCounterLine(int line, std::string_view text);
// Closes the innermost window.
void CloseCounter();

// The module state, for the operations' callers and tests.
int CounterLevel();
TCountForm* CounterWindow(int level);  // level 1..4; none when not shown
bool CounterAbortFlag();

}  // namespace kv::registers
