// The address dialog `TadressDlg`: edits the five address lines of a
// customer or company record in one memo, in the dialog's font. Loading
// joins the lines up to the last non-empty one (an empty address is an empty
// memo); typing stops at 22 characters a line and at five lines; storing
// splits the memo's text into at most five lines of at most 22 characters,
// as typed.
#pragma once

#include <string>
#include <string_view>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/data/records.h"

namespace kv::shell {

// The memo's text for an address: the lines joined by CR LF, without the
// trailing empty lines (Windows-1252).
std::string AddressMemoText(const data::TAdress& address);
// The address for a memo text (Windows-1252, lines separated by CR LF).
data::TAdress AddressFromMemoText(std::string_view text);

class TadressDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kLineChars = int(data::TAdress::kLineCapacity);

  // The dialog's own copy of the address is in place before the creation
  // handler fills the memo.
  TadressDlg(QWidget* owner, const data::TAdress& address);

  const data::TAdress& address() const { return address_; }
  void BitBtn1Click();

  QLabel* backgroundPicture;  // object name Image1
  QGroupBox* adressGroupBox;
  QPlainTextEdit* adressMemo;
  QPushButton* okButton;      // object name BitBtn1
  QPushButton* cancelButton;  // object name BitBtn2
  QStatusBar* statusBar;      // object name StatusBar1

 private:
  void FormCreate();
  void LimitMemo();

  data::TAdress address_;
  // The memo's last text within the limits.
  QString accepted_text_;
};

// Shows the dialog modally on a copy of `address` and copies the dialog's
// address back whatever the result (after Cancel it is unchanged).
void EditAddress(QWidget* owner, data::TAdress& address);

}  // namespace kv::shell
