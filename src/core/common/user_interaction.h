// The user interaction of the common facilities: message boxes, yes/no
// questions, the number-entry dialog and beeps reach the user through this
// small interface. The windows put a Qt implementation in place at start;
// without one, boxes are written to standard error and answered with their
// cautious button (OK, No, Abort), the number dialog is cancelled and beeps
// are silent. Tests put a scripted double in place.
#pragma once

#include <optional>
#include <string>

namespace kv::common {

// Dialog results, numbered as the Windows message-box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum class BoxButtons { kOk, kYesNo, kAbortRetryIgnore };
enum class BoxIcon { kNone, kExclamation, kInformation };

// A message box. Every box stays on top of the program's windows and is owned
// by the application window. Texts are Windows-1252.
struct MessageBox {
  int code = 0;  // the message code the box was asked for with
  std::string caption;
  std::string text;
  BoxButtons buttons = BoxButtons::kOk;
  BoxIcon icon = BoxIcon::kNone;
  // A yes/no box whose default button (Enter) is No: the questions before a
  // step that cannot be undone.
  bool default_no = false;
};

// The number-entry dialog: a prompt, one edit field of `max_length`
// characters holding `initial`; Enter accepts, Escape or closing cancels.
struct NumberRequest {
  void* owner = nullptr;  // the owning window, opaque here
  std::string prompt;
  std::string initial;
  int max_length = 5;
};

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;
  // Shows the box modally and returns the button pressed (IDOK, IDYES, ...).
  virtual int ShowMessageBox(const MessageBox& box) = 0;
  // Shows the number dialog; the text in the field when Enter was pressed, or
  // nothing when it was cancelled.
  virtual std::optional<std::string> EnterNumber(const NumberRequest& request) = 0;
  // A beep of the given pitch and length; frequency 0 asks for the system's
  // own beep.
  virtual void Beep(int frequency_hz, int duration_ms) = 0;
};

// The interaction in use (never null). Setting null restores the default.
UserInteraction& CurrentUserInteraction();
void SetUserInteraction(UserInteraction* ui);

}  // namespace kv::common
