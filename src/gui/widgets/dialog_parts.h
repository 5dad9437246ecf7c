// The parts the program's dialogs are built of: the background picture, the
// status bar of hints, one-line text fields, the OK and Avbryt buttons and the
// address group of the edit dialogs, the refusal of a number field, and the showing of a control's
// hint in the status bar.
#pragma once

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QStatusBar>
#include <string>

namespace kv::shell {

// The label "Image1" that shows `DialogPicture` stretched over `area` of
// `parent`.
QLabel* AddDialogPicture(QWidget* parent, const QRect& area);

// A status bar `name` of `parent`, without a size grip.
QStatusBar* AddStatusBar(QWidget* parent, const char* name = "StatusBar1");

// A one-line field `name` of at most `max_length` characters. A read-only
// field takes no focus.
QLineEdit* AddField(QWidget* parent, const char* name, int max_length, bool read_only = false);

// The "OK" button "okButton", the dialog's default button, and the "Avbryt"
// button "cancelButton" of an edit dialog.
struct OkCancelButtons {
  QPushButton* ok;
  QPushButton* cancel;
};
OkCancelButtons AddOkCancelButtons(QWidget* parent);
// The row of the two buttons, at its left end, for the dialog's layout.
QHBoxLayout* OkCancelRow(const OkCancelButtons& buttons);

// The group "adress" of an edit dialog: the first three address lines (the
// street, a second line, the postcode and town), one under the other, with
// the button that opens the address dialog beside the first.
QGroupBox* AddAddressGroup(QWidget* parent, QLineEdit* line1, QPushButton* button, QLineEdit* line2,
                           QLineEdit* line3);

// A number field's text as the number reading takes it (Windows-1252, the
// narrow spaces between thousands as no-break spaces).
std::string NumberFieldText(const QLineEdit* field);
// A number field's text refused when the field is left or Enter is pressed:
// `text` (Windows-1252) in an information box and in `bar`; the field keeps
// its text, selected, and the focus.
void RefuseNumberField(QLineEdit* field, QStatusBar* bar, const std::string& text);

// For a dialog's event(): a status-tip event shows its tip in `bar` when the
// tip is not empty. True when `e` was one (the event is then handled).
bool ShowStatusTip(QEvent* e, QStatusBar* bar);

}  // namespace kv::shell
