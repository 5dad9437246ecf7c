#include "gui/registers/pick_form.h"

#include <QApplication>
#include <QEvent>
#include <QStatusTipEvent>

#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::registers {

namespace {

constexpr int kClientWidth = 401;
constexpr int kClientHeight = 429;
constexpr int kButtonY = 384;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 25;
constexpr int kStatusHeight = 19;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, int x) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, kButtonY, kButtonWidth, kButtonHeight);
  if (!hint.isEmpty()) {
    b->setToolTip(hint);
    b->setStatusTip(hint);
  }
  // A focused button answers Enter itself; elsewhere the default button does.
  b->setAutoDefault(true);
  return b;
}

}  // namespace

void UseQtPickWindow() {
  static QtPickWindow window;
  SetProgramPickWindow(&window);
}

TEPickForm::TEPickForm(QWidget* owner, const QString& name, bool multi, bool sorted)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      multi_(multi),
      sort_(sorted),
      xname_(name) {
  setObjectName("EPickForm");
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  shell::SetDialogBackground(this);

  background_picture_ = shell::AddDialogPicture(this, QRect(0, 0, kClientWidth, kClientHeight));

  list_frame_ = new QFrame(this);
  list_frame_->setObjectName("Bevel1");
  list_frame_->setGeometry(16, 16, 417, 353);
  list_frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);

  epicklistbox_ = new QListWidget(this);
  epicklistbox_->setObjectName("EPickListBox");
  epicklistbox_->setGeometry(32, 32, 385, 337);
  // The lines keep the order they are given in, also when marked sorted.
  epicklistbox_->setSortingEnabled(false);
  shell::SetRegisterListLook(epicklistbox_);

  okbtn_ = MakeButton(this, "okBtn", "OK", QString(), 16);
  okbtn_->setDefault(true);
  allbtn_ = MakeButton(this, "allbtn", shell::FromCp1252(kPickAllText),
                       shell::FromCp1252(kPickAllHint), 136);
  cancelbtn_ = MakeButton(this, "cancelBtn", shell::FromCp1252(kPickCancelText),
                          shell::FromCp1252(kPickCancelHint), 296);

  status_bar_ = shell::AddStatusBar(this);
  status_bar_->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);

  connect(epicklistbox_, &QListWidget::itemDoubleClicked, this, &TEPickForm::EPickListBoxDblClick);
  connect(okbtn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(allbtn_, &QPushButton::clicked, this, &TEPickForm::allbtnClick);
  connect(cancelbtn_, &QPushButton::clicked, this, &QDialog::reject);

  FormCreate();
}

TEPickForm::~TEPickForm() {
  epicklistbox_->clear();
}

void TEPickForm::FormCreate() {
  setWindowTitle(xname_);
  epicklistbox_->setSelectionMode(multi_ ? QAbstractItemView::MultiSelection
                                         : QAbstractItemView::SingleSelection);
  allbtn_->setEnabled(multi_);
  allSw_ = true;
  allbtn_->setText(shell::FromCp1252(kPickAllText));
  SetStatus();
  shell::ScaleWindow(this);
  shell::CentreOn(this, parentWidget());
}

void TEPickForm::AddLine(const QString& text, bool preselected) {
  auto* item = new QListWidgetItem(text);
  epicklistbox_->insertItem(epicklistbox_->count(), item);
  if (preselected) {
    item->setSelected(true);
    epicklistbox_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
  }
}

void TEPickForm::SetStatus() {
  // Counted from the selection's ranges: asking each line whether it is
  // selected searches them all, line by line.
  int selected = 0;
  for (const QItemSelectionRange& range : epicklistbox_->selectionModel()->selection())
    selected += range.height();
  status_ = shell::FromCp1252(PickStatusText(selected, epicklistbox_->count()));
  status_bar_->showMessage(status_);
}

bool TEPickForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    // Away from the controls the status bar shows the counts again.
    status_bar_->showMessage(tip.isEmpty() ? status_ : tip);
    return true;
  }
  return QDialog::event(e);
}

void TEPickForm::EPickListBoxDblClick() {
  if (!multi_) {
    accept();
    return;
  }
  SetStatus();
}

void TEPickForm::allbtnClick() {
  if (epicklistbox_->count() > 0) {
    // One range for the whole list, not one per line.
    if (allSw_) {
      epicklistbox_->selectAll();
    } else {
      epicklistbox_->clearSelection();
    }
    allSw_ = !allSw_;
    allbtn_->setText(shell::FromCp1252(allSw_ ? kPickAllText : kPickNoneText));
  }
  SetStatus();
}

bool QtPickWindow::Run(const PickWindowRequest& request, std::vector<bool>& selected) {
  TEPickForm form(request.owner, shell::FromCp1252(request.caption), request.multi, request.sort);
  for (size_t i = 0; i < request.lines.size(); ++i) {
    form.AddLine(shell::FromCp1252(request.lines[i]),
                 i < request.preselected.size() && request.preselected[i]);
  }
  form.SetStatus();
  const bool ok = form.exec() == QDialog::Accepted;
  selected.assign(request.lines.size(), false);
  for (const QModelIndex& index : form.EPickListBox()->selectionModel()->selectedIndexes()) {
    if (size_t(index.row()) < selected.size()) selected[size_t(index.row())] = true;
  }
  return ok;
}

void QtPickWindow::BeginWait() {
  if (waiting_) return;
  waiting_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPickWindow::EndWait() {
  if (!waiting_) return;
  waiting_ = false;
  QApplication::restoreOverrideCursor();
}

}  // namespace kv::registers
