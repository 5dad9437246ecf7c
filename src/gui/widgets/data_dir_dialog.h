// The data directory dialog `Tedatadir`: a drive box (the file system root,
// the home folder and mounted media) and a directory list that works through
// the process's working directory: moving the list changes the working
// directory, and a new list starts there. "Ny mapp..." makes a folder in the
// list's directory and moves the list into it. OK returns the directory the
// list shows; Cancel and Esc return the empty text. A directory whose path the
// settings file cannot hold (a character outside Windows-1252, or longer than
// the stored text) is refused on the status bar, and the dialog stays open.
#pragma once

#include <string>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace kv::shell {

class Tedatadir : public QDialog {
  Q_OBJECT
 public:
  explicit Tedatadir(QWidget* owner);

  // The directory the window stands for.
  QString egetdir() const { return sdir_; }
  // The list's directory: the process's working directory.
  static QString ListDirectory();

  // Steps of ChooseDirectory and the handlers, open for tests.
  void Start(const QString& caption, const QString& dir);
  void ShowDir();
  void DriveComboBox1Change();
  void DirectoryListBox1Enter();
  void BitBtn1Click();
  void BitBtn2Click();
  // Moves the list to a directory (what a double-click on an entry does).
  bool MoveList(const QString& dir);
  // Makes folder `name` in the list's directory and moves the list into it.
  // A name that is not one folder's name (empty, "." or "..", with a "/" or
  // a control character) or a folder that cannot be made is refused with a
  // message in the status bar; false then.
  bool MakeFolder(const QString& name);
  // "Ny mapp...": asks for the name, then MakeFolder.
  void NewFolderClick();

  // Why `dir` cannot be stored as a path in the settings file, or the empty
  // text when it can.
  static QString UnstorableReason(const QString& dir);

  // The roots a user can reach: "/", the home folder, mounted media.
  static QStringList Drives();

  QPushButton* okButton;         // object name BitBtn1
  QPushButton* cancelButton;     // object name BitBtn2
  QPushButton* newFolderButton;  // object name NewFolder
  QStatusBar* statusBar;         // object name StatusBar1
  QLabel* backgroundPicture;     // object name Image1
  QListWidget* directoryList;    // object name DirectoryListBox1
  QComboBox* driveBox;           // object name DriveComboBox1

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FillList();
  void FillDrives();

  QString sdir_;
  QString tmpdir_;
};

// Shows the dialog with `caption` (Windows-1252) starting at `dir`
// (Windows-1252) and returns the chosen directory, or "" when cancelled.
std::string ChooseDirectory(QWidget* owner, const std::string& caption, const std::string& dir);

}  // namespace kv::shell
