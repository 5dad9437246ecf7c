#include "gui/registers/register_form.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusTipEvent>

#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::registers {

namespace {

constexpr int kClientWidth = 483;
constexpr int kClientHeight = 438;
constexpr int kButtonY = 382;
constexpr int kButtonHeight = 25;
constexpr int kStatusHeight = 19;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, int x, int width) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, kButtonY, width, kButtonHeight);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  // A focused button answers Enter itself; elsewhere the default button does.
  b->setAutoDefault(true);
  return b;
}

}  // namespace

TERegFormDlg::TERegFormDlg(QWidget* owner, const QString& caption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("ERegFormDlg");
  setWindowTitle(caption);
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);
  shell::SetDialogBackground(this);

  background_picture_ = shell::AddDialogPicture(this, QRect(0, 0, kClientWidth, kClientHeight));

  list_frame_ = new QFrame(this);
  list_frame_->setObjectName("Bevel1");
  list_frame_->setGeometry(8, 16, 485, 361);
  list_frame_->setFrameStyle(QFrame::Panel | QFrame::Raised);

  closebtn_ = MakeButton(this, "closebtn", QString::fromUtf8("&Stäng"),
                         QString::fromUtf8("stäng och återgå"), 384, 75);
  changebtn_ = MakeButton(this, "changebtn", QString::fromUtf8("&Ändra"),
                          QString::fromUtf8("ändra den valda  registerposten"), 128, 75);
  deletebtn_ = MakeButton(this, "deletebtn", "&Radera", "radera den valda registerposten", 209, 75);
  newbtn_ = MakeButton(this, "newbtn", "&Ny", "lägg in en ny registerpost", 48, 75);
  closebtn_->setDefault(true);

  status_bar_ = shell::AddStatusBar(this);
  status_bar_->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);

  ereglistbox_ = new QListWidget(this);
  ereglistbox_->setObjectName("ERegListBox");
  ereglistbox_->setGeometry(24, 24, 457, 345);
  const QString list_hint = QString::fromUtf8("dubbelklicka för att ändra vald registerpost");
  ereglistbox_->setToolTip(list_hint);
  ereglistbox_->setStatusTip(list_hint);
  ereglistbox_->setSortingEnabled(false);  // the lines come sorted
  shell::SetRegisterListLook(ereglistbox_);

  printbtn_ = MakeButton(this, "printbtn", "S&kriv", "skriv ut valda etiketter", 313, 65);

  connect(ereglistbox_, &QListWidget::itemSelectionChanged, this,
          &TERegFormDlg::ERegListBoxSelectionChanged);
  connect(ereglistbox_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!syncing_) SetCurrentIndex(row);
  });
  connect(ereglistbox_, &QListWidget::clicked, this, &TERegFormDlg::ERegListBoxClick);
  connect(ereglistbox_, &QListWidget::itemDoubleClicked, this, &TERegFormDlg::ERegListBoxDblClick);
  connect(newbtn_, &QPushButton::clicked, this, &TERegFormDlg::newbtnClick);
  connect(changebtn_, &QPushButton::clicked, this, &TERegFormDlg::changebtnClick);
  connect(deletebtn_, &QPushButton::clicked, this, &TERegFormDlg::deletebtnClick);
  connect(printbtn_, &QPushButton::clicked, this, &TERegFormDlg::printbtnClick);
  connect(closebtn_, &QPushButton::clicked, this, &TERegFormDlg::closebtnClick);
}

TERegFormDlg::~TERegFormDlg() {
  if (waiting_) QApplication::restoreOverrideCursor();
  ClearLines();
}

void TERegFormDlg::FormCreate() {
  set_multi(true);
  LoadList();
  shell::ScaleWindow(this);
  ereglistbox_->setSelectionMode(multi() ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
  shell::CentreOn(this, shell::MainWindow());
}

// ---- The window's side of the list ----

void TERegFormDlg::ShowStatusText(const std::string& text) {
  TERegList::ShowStatusText(text);
  status_bar_->showMessage(shell::FromCp1252(text));
}

void TERegFormDlg::Repaint() {
  syncing_ = true;
  {
    QSignalBlocker block(ereglistbox_);
    // The lines are shown afresh where the user had scrolled to; making a
    // line current brings it into view.
    const int scrolled = ereglistbox_->verticalScrollBar()->value();
    ereglistbox_->clear();
    for (const RegLine& line : Lines()) {
      auto* item = new QListWidgetItem(shell::FromCp1252(line.text.view()), ereglistbox_);
      item->setData(Qt::UserRole, line.therec.rec);
      item->setSelected(line.selected);
    }
    ereglistbox_->verticalScrollBar()->setValue(scrolled);
    if (CurrentIndex() >= 0) {
      ereglistbox_->setCurrentRow(CurrentIndex(), QItemSelectionModel::NoUpdate);
    }
  }
  syncing_ = false;
  update();
}

void TERegFormDlg::BeginWait() {
  if (waiting_) return;
  waiting_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TERegFormDlg::EndWait() {
  if (!waiting_) return;
  waiting_ = false;
  QApplication::restoreOverrideCursor();
}

std::string TERegFormDlg::PrintTitle() {
  QWidget* main = shell::MainWindow();
  QString title = (main ? main->windowTitle() : QString()) + ": " + windowTitle();
  return shell::ToCp1252(title);
}

void TERegFormDlg::reject() {
  done(QDialog::Accepted);
}

bool TERegFormDlg::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    // Away from the controls the status bar shows its text again.
    status_bar_->showMessage(tip.isEmpty() ? shell::FromCp1252(StatusText()) : tip);
    return true;
  }
  return QDialog::event(e);
}

// ---- Events ----

void TERegFormDlg::ERegListBoxSelectionChanged() {
  if (syncing_) return;
  for (int i = 0; i < ereglistbox_->count() && i < LineCount(); ++i) {
    SetSelected(i, ereglistbox_->item(i)->isSelected());
  }
  // A selection the user changed with the keys counts as a click in the list.
  ShowCounts();
}

void TERegFormDlg::ERegListBoxClick() {
  ShowCounts();
}

void TERegFormDlg::ERegListBoxDblClick() {
  EditEntry(data::RecordEdit::kExisting);
}

void TERegFormDlg::newbtnClick() {
  EditEntry(data::RecordEdit::kNew);
}

void TERegFormDlg::changebtnClick() {
  EditEntry(data::RecordEdit::kExisting);
}

void TERegFormDlg::deletebtnClick() {
  EraseEntry();
}

void TERegFormDlg::printbtnClick() {
  PrintSelected();
}

void TERegFormDlg::closebtnClick() {
  done(QDialog::Accepted);
}

}  // namespace kv::registers
