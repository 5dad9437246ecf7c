#include "gui/widgets/dialog_parts.h"

#include <QGridLayout>
#include <QStatusTipEvent>

#include "core/common/messages.h"
#include "core/common/number_text.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

QLabel* AddDialogPicture(QWidget* parent, const QRect& area) {
  auto* picture = new QLabel(parent);
  picture->setObjectName("Image1");
  picture->setGeometry(area);
  picture->setScaledContents(true);
  picture->setPixmap(DialogPicture(area.size()));
  return picture;
}

QStatusBar* AddStatusBar(QWidget* parent, const char* name) {
  auto* bar = new QStatusBar(parent);
  bar->setObjectName(name);
  bar->setSizeGripEnabled(false);
  return bar;
}

QLineEdit* AddField(QWidget* parent, const char* name, int max_length, bool read_only) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(max_length);
  if (read_only) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  return e;
}

OkCancelButtons AddOkCancelButtons(QWidget* parent) {
  OkCancelButtons b;
  b.ok = new QPushButton("OK", parent);
  b.ok->setObjectName("okButton");
  b.ok->setDefault(true);
  b.cancel = new QPushButton("Avbryt", parent);
  b.cancel->setObjectName("cancelButton");
  return b;
}

QHBoxLayout* OkCancelRow(const OkCancelButtons& buttons) {
  auto* row = new QHBoxLayout;
  row->addWidget(buttons.ok);
  row->addWidget(buttons.cancel);
  row->addStretch();
  return row;
}

QGroupBox* AddAddressGroup(QWidget* parent, QLineEdit* line1, QPushButton* button, QLineEdit* line2,
                           QLineEdit* line3) {
  auto* group = new QGroupBox("adress", parent);
  group->setObjectName("adressGroup");
  auto* grid = new QGridLayout(group);
  grid->addWidget(line1, 0, 0);
  grid->addWidget(button, 0, 1);
  grid->addWidget(line2, 1, 0);
  grid->addWidget(line3, 2, 0);
  return group;
}

std::string NumberFieldText(const QLineEdit* field) {
  return common::NumberTextFromUtf8(field->text().toStdString());
}

void RefuseNumberField(QLineEdit* field, QStatusBar* bar, const std::string& text) {
  if (bar) bar->showMessage(FromCp1252(text));
  common::MsgBoxPlain(common::kCodeInfoBox, text);
  // Back to the field's window, which the box took the focus from.
  field->activateWindow();
  field->selectAll();
  field->setFocus();
}

bool ShowStatusTip(QEvent* e, QStatusBar* bar) {
  if (e->type() != QEvent::StatusTip) return false;
  QString tip = static_cast<QStatusTipEvent*>(e)->tip();
  if (!tip.isEmpty()) bar->showMessage(tip);
  return true;
}

}  // namespace kv::shell
