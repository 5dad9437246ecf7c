#include "gui/widgets/data_dir_dialog.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStorageInfo>

#include <unistd.h>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/settings/settings_file_layout.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

// The settings file holds a path of at most this many characters.
constexpr size_t kLongestPath = framework::kMaxPathLength;
constexpr int kWidth = 334;
constexpr int kHeight = 372;
const char* const kFormHint = "väljer biblioteket som  är öppnat";

// The drive that holds a path: the longest root that is a prefix of it.
QString DriveOf(const QString& path, const QStringList& drives) {
  QString best = "/";
  for (const QString& d : drives) {
    QString prefix = d.endsWith('/') ? d : d + "/";
    if ((path == d || path.startsWith(prefix)) && d.size() > best.size()) best = d;
  }
  return best;
}

}  // namespace

Tedatadir::Tedatadir(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("edatadir");
  SetDialogBackground(this);
  resize(kWidth, kHeight);
  setToolTip(kFormHint);

  backgroundPicture = AddDialogPicture(this, QRect(0, 0, kWidth, kHeight - 19));
  driveBox = new QComboBox(this);
  driveBox->setObjectName("DriveComboBox1");
  driveBox->setGeometry(32, 8, 283, 24);
  directoryList = new QListWidget(this);
  directoryList->setObjectName("DirectoryListBox1");
  directoryList->setGeometry(32, 36, 283, 261);
  okButton = new QPushButton("OK", this);
  okButton->setObjectName("BitBtn1");
  okButton->setGeometry(32, 312, 75, 25);
  okButton->setDefault(true);
  cancelButton = new QPushButton("Avbryt", this);
  cancelButton->setObjectName("BitBtn2");
  cancelButton->setGeometry(120, 312, 75, 25);
  newFolderButton = new QPushButton("Ny mapp...", this);
  newFolderButton->setObjectName("NewFolder");
  newFolderButton->setGeometry(208, 312, 107, 25);
  newFolderButton->setAutoDefault(false);
  newFolderButton->setStatusTip(QString::fromUtf8("skapar en ny mapp i den öppnade mappen"));
  statusBar = AddStatusBar(this);
  statusBar->setGeometry(0, kHeight - 19, kWidth, 19);
  statusBar->showMessage(kFormHint);

  setTabOrder(okButton, cancelButton);
  setTabOrder(cancelButton, newFolderButton);
  setTabOrder(newFolderButton, directoryList);
  setTabOrder(directoryList, driveBox);

  FillDrives();
  FillList();
  connect(driveBox, &QComboBox::activated, this, [this](int index) {
    MoveList(driveBox->itemData(index).toString());
    DriveComboBox1Change();
  });
  connect(directoryList, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { MoveList(item->data(Qt::UserRole).toString()); });
  connect(okButton, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(newFolderButton, &QPushButton::clicked, this, [this] { NewFolderClick(); });
  directoryList->installEventFilter(this);

  // FormCreate.
  ScaleWindow(this);
  CentreOn(this, MainWindow() ? MainWindow() : owner);
  okButton->setFocus();
}

QString Tedatadir::ListDirectory() {
  return QDir::currentPath();
}

QStringList Tedatadir::Drives() {
  QStringList drives{"/"};
  QString home = QDir::homePath();
  if (!home.isEmpty() && home != "/") drives << home;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    QString root = v.rootPath();
    if (!v.isValid() || !v.isReady()) continue;
    if (root.startsWith("/media/") || root.startsWith("/mnt/") || root.startsWith("/run/media/")) {
      if (!drives.contains(root)) drives << root;
    }
  }
  return drives;
}

void Tedatadir::FillDrives() {
  driveBox->clear();
  QStringList drives = Drives();
  for (const QString& d : drives) driveBox->addItem(d, d);
  driveBox->setCurrentIndex(int(drives.indexOf(DriveOf(ListDirectory(), drives))));
}

void Tedatadir::FillList() {
  directoryList->clear();
  const QString current = ListDirectory();
  const QString drive = DriveOf(current, Drives());
  // The path from the drive's root down to the current directory, then its
  // subdirectories, each one step further in.
  QStringList chain;
  for (QString p = current;; p = QFileInfo(p).path()) {
    chain.prepend(p);
    if (p == drive || p == "/" || chain.size() > 256) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    QString name = p == drive ? drive : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, directoryList);
    item->setData(Qt::UserRole, p);
    ++depth;
  }
  directoryList->setCurrentRow(int(chain.size()) - 1);
  QDir dir(current);
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub, directoryList);
    item->setData(Qt::UserRole, dir.filePath(sub));
  }
}

bool Tedatadir::MoveList(const QString& target) {
  if (chdir(QFile::encodeName(target).constData()) != 0) return false;
  FillList();
  QStringList drives = Drives();
  driveBox->setCurrentIndex(int(drives.indexOf(DriveOf(ListDirectory(), drives))));
  return true;
}

bool Tedatadir::MakeFolder(const QString& typed) {
  const QString name = typed.trimmed();
  bool valid = !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
  for (QChar c : name) valid = valid && !c.isNull() && c.unicode() >= 0x20;
  const QString path = QDir(ListDirectory()).filePath(name);
  if (!valid || !QDir().mkdir(path) || !MoveList(path)) {
    statusBar->showMessage(QString::fromUtf8("Kan inte skapa mappen \"") + name + "\"");
    return false;
  }
  statusBar->showMessage(QString::fromUtf8("Mappen \"") + name + QString::fromUtf8("\" skapad"));
  return true;
}

void Tedatadir::NewFolderClick() {
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, "Ny mapp", QString::fromUtf8("Den nya mappens namn:"),
                            QLineEdit::Normal, QString(), &ok);
  if (ok) MakeFolder(name);
}

void Tedatadir::Start(const QString& caption, const QString& dir) {
  sdir_ = tmpdir_ = dir;
  setWindowTitle(caption);
  ShowDir();
}

void Tedatadir::ShowDir() {
  if (!QFileInfo(sdir_).isDir()) sdir_.clear();
  if (sdir_.isEmpty()) return;
  if (sdir_.endsWith(':')) sdir_ += '/';
  if (chdir(QFile::encodeName(sdir_).constData()) != 0) {
    int err = errno;
    std::string text = std::string(std::strerror(err)) + " \"" + ToCp1252(sdir_) + "\"";
    if (text.size() > 160) text.resize(160);
    common::MyMsg().Assign(text);
    return;
  }
  FillList();
  QStringList drives = Drives();
  driveBox->setCurrentIndex(int(drives.indexOf(DriveOf(ListDirectory(), drives))));
}

void Tedatadir::DriveComboBox1Change() {
  sdir_ = ListDirectory();
  ShowDir();
}

void Tedatadir::DirectoryListBox1Enter() {
  sdir_ = ListDirectory();
  ShowDir();
}

QString Tedatadir::UnstorableReason(const QString& dir) {
  if (dir.size() > int(kLongestPath)) {
    return QString("Sökvägen är för lång för inställningsfilen (högst %1 tecken).")
        .arg(kLongestPath);
  }
  for (QChar c : dir) {
    QString one(c);
    if (FromCp1252(ToCp1252(one)) != one || c.isSurrogate()) {
      return QString(
                 "Sökvägen kan inte sparas i inställningsfilen: tecknet \"%1\" finns inte i "
                 "Windows-1252. Välj en annan mapp eller byt namn på den.")
          .arg(c.isSurrogate() ? QString("?") : one);
    }
  }
  return {};
}

void Tedatadir::BitBtn1Click() {
  const QString chosen = ListDirectory();
  const QString reason = UnstorableReason(chosen);
  if (!reason.isEmpty()) {
    common::CurrentUserInteraction().Beep(440, 100);
    statusBar->showMessage(reason);
    statusBar->setToolTip(reason);
    return;
  }
  sdir_ = chosen;
  accept();
}

void Tedatadir::BitBtn2Click() {
  reject();
}

void Tedatadir::reject() {
  sdir_ = tmpdir_;
  QDialog::reject();
}

bool Tedatadir::eventFilter(QObject* watched, QEvent* e) {
  if (watched == directoryList && e->type() == QEvent::FocusIn) DirectoryListBox1Enter();
  return QDialog::eventFilter(watched, e);
}

std::string ChooseDirectory(QWidget* owner, const std::string& caption, const std::string& dir) {
  QPointer<Tedatadir> dlg = new Tedatadir(owner);
  dlg->Start(FromCp1252(caption), FromCp1252(dir));
  int result = dlg->exec();
  std::string chosen;
  if (dlg && result == QDialog::Accepted) chosen = ToCp1252(dlg->egetdir());
  delete dlg.data();
  return chosen;
}

}  // namespace kv::shell
