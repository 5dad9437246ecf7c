// The restore dialog `TAterstallDlg` behind "företag" > "filvård" >
// "återställ...": the backup folder (proposed: the company's remembered
// backup folder, BackupPath1), what the backup holds (the company, its files
// with their sizes and dates) or why it cannot be restored, and the question
// before anything is replaced, No being the default. The restore itself is
// core/data/restore.h.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdint>
#include <string>

#include "core/data/company_files.h"

namespace kv::shell {

class TAterstallDlg : public QDialog {
  Q_OBJECT
 public:
  // `folder`: the folder proposed (Windows-1252); `current`: the current
  // company (0 for none), preferred when the backup holds several.
  TAterstallDlg(QWidget* owner, const std::string& folder, int32_t current);
  // The folder field's signal is cut first: QDialog's destructor hides the
  // window, and the focus leaving the field would reach a dialog already half
  // destroyed.
  ~TAterstallDlg() override;

  // The folder and company shown, Windows-1252; company 0 when the folder
  // holds no backup that can be restored.
  std::string folder() const;
  int32_t company() const { return company_; }
  // The folder of the replaced files the question named.
  const std::string& replaced_folder() const { return replaced_; }

  // Reads the folder of the edit field again and shows what it holds.
  void ShowBackup();
  // "återställ...": the question, then accept on Yes.
  void restoreButtonClick();
  // "bläddra...": the directory dialog.
  void browseButtonClick();

  QLineEdit* folderEdit;
  QPushButton* browseButton;
  QLabel* companyLabel;
  QTreeWidget* fileList;
  QLabel* faultLabel;
  QPushButton* restoreButton;
  QPushButton* cancelButton;

 private:
  int32_t current_;
  int32_t company_ = 0;
  std::string company_name_;  // Windows-1252
  std::string replaced_;
};

// The command: the dialog, then the restore of the chosen company with its
// result in one box. The session's current company is selected again
// afterwards (core/data/restore.h).
void RunRestoreDialog(QWidget* owner, data::DataSession& s);

}  // namespace kv::shell
