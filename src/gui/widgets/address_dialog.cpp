#include "gui/widgets/address_dialog.h"

#include <algorithm>

#include <QPointer>
#include <QTextBlock>

#include "core/common/user_interaction.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

// Every trailing line break goes: an empty address is an empty memo, with
// the cursor on line 1.
void DropTrailingLineBreaks(std::string& text) {
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
    text.resize(text.size() - 2);
  }
}

// The memo holds what the address stores: five lines of 22 characters.
bool FitsTheAddress(const QString& text) {
  const QStringList lines = text.split('\n');
  if (lines.size() > data::TAdress::kLines) return false;
  for (const QString& line : lines) {
    if (line.size() > TadressDlg::kLineChars) return false;
  }
  return true;
}

}  // namespace

std::string AddressMemoText(const data::TAdress& address) {
  std::string text;
  for (int k = 1; k <= data::TAdress::kLines; ++k) text += address.line(k) + "\r\n";
  DropTrailingLineBreaks(text);
  return text;
}

data::TAdress AddressFromMemoText(std::string_view memo) {
  data::TAdress address;  // every byte zero
  std::string text(memo);
  DropTrailingLineBreaks(text);
  size_t start = 0;
  int k = 1;
  while (k <= data::TAdress::kLines) {
    size_t brk = text.find("\r\n", start);
    if (brk == std::string::npos) {
      if (start < text.size())
        address.set_line(k, text.substr(start, data::TAdress::kLineCapacity));
      break;
    }
    address.set_line(k, text.substr(start, std::min(brk - start, data::TAdress::kLineCapacity)));
    start = brk + 2;
    ++k;
  }
  return address;
}

TadressDlg::TadressDlg(QWidget* owner, const data::TAdress& address)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      address_(address) {
  setObjectName("adressDlg");
  setWindowTitle("adress");
  SetDialogBackground(this);
  resize(376, 216);

  backgroundPicture = AddDialogPicture(this, QRect(0, 0, 376, 216 - 19));
  adressGroupBox = new QGroupBox("adress", this);
  adressGroupBox->setObjectName("adressGroupBox");
  adressGroupBox->setGeometry(8, 16, 353, 129);
  adressMemo = new QPlainTextEdit(adressGroupBox);
  adressMemo->setObjectName("adressMemo");
  adressMemo->setGeometry(8, 16, 329, 97);
  adressMemo->setTabChangesFocus(true);
  adressMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  okButton = new QPushButton("OK", this);
  okButton->setObjectName("BitBtn1");
  okButton->setGeometry(16, 160, 75, 25);
  okButton->setAutoDefault(false);
  cancelButton = new QPushButton("Avbryt", this);
  cancelButton->setObjectName("BitBtn2");
  cancelButton->setGeometry(120, 160, 75, 25);
  cancelButton->setAutoDefault(false);
  statusBar = AddStatusBar(this);
  statusBar->setGeometry(0, 216 - 19, 376, 19);
  connect(okButton, &QPushButton::clicked, this, [this] {
    BitBtn1Click();
    accept();
  });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  if (owner) CentreOn(this, owner);
}

void TadressDlg::FormCreate() {
  // The memo keeps the dialog's own font, readable on the screen (the label
  // printer's font is sized for paper).
  adressMemo->setPlainText(FromCp1252(AddressMemoText(address_)).replace("\r\n", "\n"));
  accepted_text_ = adressMemo->toPlainText();
  connect(adressMemo, &QPlainTextEdit::textChanged, this, [this] { LimitMemo(); });
  ScaleWindow(this);
  adressMemo->setFocus();
  adressMemo->moveCursor(QTextCursor::End);
}

void TadressDlg::LimitMemo() {
  const QString text = adressMemo->toPlainText();
  if (FitsTheAddress(text)) {
    accepted_text_ = text;
    return;
  }
  // Typing stops at the edge: the change that went beyond it is undone, the
  // cursor where the change began.
  const int added = int(text.size() - accepted_text_.size());
  const int pos = adressMemo->textCursor().position() - std::max(added, 0);
  QSignalBlocker block(adressMemo);
  adressMemo->setPlainText(accepted_text_);
  QTextCursor c = adressMemo->textCursor();
  c.setPosition(std::clamp(pos, 0, int(accepted_text_.size())));
  adressMemo->setTextCursor(c);
  statusBar->showMessage(QString("h\u00f6gst %1 tecken p\u00e5 en rad och %2 rader")
                             .arg(kLineChars)
                             .arg(data::TAdress::kLines));
  common::CurrentUserInteraction().Beep(440, 100);
}

void TadressDlg::BitBtn1Click() {
  // Every line followed by CR LF, as the memo gives its text.
  QString text;
  for (QTextBlock b = adressMemo->document()->begin(); b.isValid(); b = b.next()) {
    text += b.text() + "\r\n";
  }
  address_ = AddressFromMemoText(ToCp1252(text));
}

void EditAddress(QWidget* owner, data::TAdress& address) {
  QPointer<TadressDlg> dlg = new TadressDlg(owner, address);
  dlg->exec();
  if (dlg) address = dlg->address();
  delete dlg.data();
}

}  // namespace kv::shell
