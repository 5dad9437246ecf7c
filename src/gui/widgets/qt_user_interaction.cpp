#include "gui/widgets/qt_user_interaction.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "core/platform/codepage.h"
#include "gui/widgets/form_scale.h"

namespace kv::shell {

QString FromCp1252(std::string_view text) {
  return QString::fromStdU16String(platform::Cp1252ToUtf16(text));
}

std::string ToCp1252(const QString& text) {
  return platform::Utf8ToCp1252(text.toUtf8().toStdString());
}

namespace {

// Dialog units of the window's font: a quarter of the average character width
// across, an eighth of the character height down.
int DluX(const QFontMetrics& fm, int dlu) {
  int avg = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return (dlu * avg / 52 + 2) / 4;
}
int DluY(const QFontMetrics& fm, int dlu) {
  return (dlu * fm.height() + 4) / 8;
}

}  // namespace

TGetNumberDlg::TGetNumberDlg(QWidget* owner, const common::NumberRequest& request)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("DLG_GETLONG");
  setModal(true);
  QFontMetrics fm(font());
  prompt_ = new QLabel(FromCp1252(request.prompt), this);
  prompt_->setObjectName("prompt");
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  prompt_->setGeometry(DluX(fm, 5), DluY(fm, 7), DluX(fm, 129), DluY(fm, 8));
  number_ = new QLineEdit(this);
  number_->setObjectName("number");
  number_->setMaxLength(request.max_length);
  number_->setText(FromCp1252(request.initial));
  number_->setGeometry(DluX(fm, 138), DluY(fm, 5), DluX(fm, 49), DluY(fm, 12));
  number_->selectAll();
  setFixedSize(DluX(fm, 190), DluY(fm, 21));
  if (owner) move(owner->window()->pos() + QPoint(DluX(fm, 18), DluY(fm, 18)));
  connect(number_, &QLineEdit::returnPressed, this, &QDialog::accept);
  number_->setFocus();
}

int QtUserInteraction::ShowMessageBox(const common::MessageBox& box) {
  // Owned by the topmost modal window (a progress or register window), so
  // that the box never opens behind it.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner || !owner->isVisible()) owner = MainWindow();
  QMessageBox mb(owner);
  mb.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  mb.setWindowTitle(FromCp1252(box.caption));
  // Texts carry user data (company names, folders): never markup.
  mb.setTextFormat(Qt::PlainText);
  mb.setText(FromCp1252(box.text));
  switch (box.icon) {
    case common::BoxIcon::kExclamation:
      mb.setIcon(QMessageBox::Warning);
      break;
    case common::BoxIcon::kInformation:
      mb.setIcon(QMessageBox::Information);
      break;
    case common::BoxIcon::kNone:
      mb.setIcon(QMessageBox::NoIcon);
      break;
  }
  switch (box.buttons) {
    case common::BoxButtons::kOk:
      mb.setStandardButtons(QMessageBox::Ok);
      break;
    case common::BoxButtons::kYesNo:
      mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      mb.button(QMessageBox::Yes)->setText("&Ja");
      mb.button(QMessageBox::No)->setText("&Nej");
      if (box.default_no) mb.setDefaultButton(QMessageBox::No);
      break;
    case common::BoxButtons::kAbortRetryIgnore:
      mb.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
      mb.button(QMessageBox::Abort)->setText("&Avbryt");
      mb.button(QMessageBox::Retry)->setText("&Försök igen");
      mb.button(QMessageBox::Ignore)->setText("&Ignorera");
      break;
  }
  switch (mb.exec()) {
    case QMessageBox::Yes:
      return common::IDYES;
    case QMessageBox::No:
      return common::IDNO;
    case QMessageBox::Abort:
      return common::IDABORT;
    case QMessageBox::Retry:
      return common::IDRETRY;
    case QMessageBox::Ignore:
      return common::IDIGNORE;
    case QMessageBox::Ok:
      return common::IDOK;
    default:
      // Closed without a button: the box's cautious answer.
      if (box.buttons == common::BoxButtons::kYesNo) return common::IDNO;
      if (box.buttons == common::BoxButtons::kAbortRetryIgnore) return common::IDABORT;
      return common::IDOK;
  }
}

std::optional<std::string> QtUserInteraction::EnterNumber(const common::NumberRequest& request) {
  QWidget* owner = static_cast<QWidget*>(request.owner);
  if (!owner) owner = MainWindow();
  QPointer<TGetNumberDlg> dlg = new TGetNumberDlg(owner, request);
  int result = dlg->exec();
  std::optional<std::string> typed;
  if (dlg && result == QDialog::Accepted) typed = ToCp1252(dlg->number()->text());
  delete dlg.data();
  return typed;
}

void QtUserInteraction::Beep(int, int) {
  QApplication::beep();
}

}  // namespace kv::shell
