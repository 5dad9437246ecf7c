// The user interaction on screen: message boxes, yes/no questions, beeps and
// the number-entry dialog `GetNumber` shows, as Qt windows. The program puts
// one `QtUserInteraction` in place at start; boxes are owned by the main
// window and stay on top.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "core/common/user_interaction.h"

namespace kv::shell {

// Windows-1252 text for the screen, and back.
QString FromCp1252(std::string_view text);
std::string ToCp1252(const QString& text);

// The number-entry dialog: a prompt and one edit field, no buttons. Enter
// accepts with the field's text, Escape or closing the window cancels.
class TGetNumberDlg : public QDialog {
  Q_OBJECT
 public:
  TGetNumberDlg(QWidget* owner, const common::NumberRequest& request);
  QLabel* prompt() const { return prompt_; }
  QLineEdit* number() const { return number_; }

 private:
  QLabel* prompt_;
  QLineEdit* number_;
};

class QtUserInteraction : public common::UserInteraction {
 public:
  int ShowMessageBox(const common::MessageBox& box) override;
  std::optional<std::string> EnterNumber(const common::NumberRequest& request) override;
  // Qt can sound only the system's own beep; frequency and duration are not
  // the screen's to choose.
  void Beep(int frequency_hz, int duration_ms) override;
};

}  // namespace kv::shell
