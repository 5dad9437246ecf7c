// The register window: the one modal window through which every register
// (customers, invoices, giro forms, labels) is browsed and kept. It shows the
// lines of its `TERegList` in a list of several selectable lines and runs the
// list's flows from its buttons; a concrete register derives from it,
// overrides the register's virtual operations and calls `FormCreate` at the
// end of its constructor, when its overrides are in place. Its DoTheDialog
// reads:
//   void DoTheDialog(data::RecordEdit edit, int ix, int32_t rec) override {
//     TKundDlgForm dlg(this, add);
//     DoTheDialogJob1(edit, rec);
//     int ret = dlg.exec();  // QDialog::Accepted is IDOK
//     DoTheDialogJob2(edit, ix, ret, rec);
//   }
//
// Controls, by object name (design size; the window scales itself by
// `FormScale` at creation):
//   Image1       background picture stretched over the client area 483 x 438
//   Bevel1       raised frame at 8,16, 485 x 361
//   ERegListBox  the list at 24,24, 457 x 345, "Courier New" bold 13 pixels
//   newbtn "&Ny", changebtn "&Ändra", deletebtn "&Radera", printbtn "S&kriv",
//   closebtn "&Stäng" (default and cancel button): a row at y 382
//   StatusBar1   one text panel: hints, the message line, the list counts
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "core/registers/register_list.h"

namespace kv::registers {

class TERegFormDlg : public QDialog, public TERegList {
  Q_OBJECT
 public:
  // Creates the controls; the list stays empty until FormCreate.
  TERegFormDlg(QWidget* owner, const QString& caption);
  // `FormDestroy`: the lines and their records are freed.
  ~TERegFormDlg() override;

  // `FormCreate`: multi := true, loads the list, scales the window by
  // `FormScale` and centres it on the main window.
  void FormCreate();

  QLabel* backgroundPicture() const { return background_picture_; }  // object name Image1
  QFrame* listFrame() const { return list_frame_; }                  // object name Bevel1
  QPushButton* closebtn() const { return closebtn_; }
  QPushButton* changebtn() const { return changebtn_; }
  QPushButton* deletebtn() const { return deletebtn_; }
  QPushButton* newbtn() const { return newbtn_; }
  QStatusBar* statusBar() const { return status_bar_; }  // object name StatusBar1
  QListWidget* ERegListBox() const { return ereglistbox_; }
  QPushButton* printbtn() const { return printbtn_; }

  // The window's side of the list.
  void ShowStatusText(const std::string& text) override;
  void Repaint() override;
  void BeginWait() override;
  void EndWait() override;
  std::string PrintTitle() override;
  void* PrintOwner() override { return static_cast<QWidget*>(this); }

  // Escape and the window's close box end the window with the result OK,
  // as the close button does: every change was stored when it was made.
  void reject() override;

 protected:
  // Shows the hint of the control under the mouse in the status bar.
  bool event(QEvent* e) override;

 private:
  void ERegListBoxSelectionChanged();
  void ERegListBoxClick();
  void ERegListBoxDblClick();
  void newbtnClick();
  void changebtnClick();
  void deletebtnClick();
  void printbtnClick();
  void closebtnClick();

  bool waiting_ = false;
  bool syncing_ = false;
  QLabel* background_picture_;
  QFrame* list_frame_;
  QPushButton* closebtn_;
  QPushButton* changebtn_;
  QPushButton* deletebtn_;
  QPushButton* newbtn_;
  QStatusBar* status_bar_;
  QListWidget* ereglistbox_;
  QPushButton* printbtn_;
};

}  // namespace kv::registers
