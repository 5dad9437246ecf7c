// The pick window: the modal window in which the user chooses the lines of a
// pick list (pick_list.h), one or several, with a button that chooses all or
// none. It is the program's `PickWindow`.
//
// Controls, by object name (design size 401 x 429; the window scales itself
// by `FormScale` at creation):
//   Image1        background picture
//   Bevel1        frame at 16,16, 417 x 353
//   EPickListBox  the list at 32,32, 385 x 337, "Courier New" bold 13 pixels;
//                 several lines selectable when multi; double click closes
//                 with OK when only one line may be chosen
//   okBtn "OK" at 16,384, allbtn "&Alla"/"&Ingen" at 136,384 (only when
//   multi), cancelBtn "Avbryt" at 296,384
//   StatusBar1    one text panel: the counts (PickStatusText) and hints
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "core/registers/pick_list.h"

namespace kv::registers {

class TEPickForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`(owner, name, multi, sorted): creates the controls and runs
  // FormCreate.
  TEPickForm(QWidget* owner, const QString& name, bool multi, bool sorted);
  ~TEPickForm() override;

  // `FormCreate`: caption, the list's selection mode, the all/none button,
  // the status, scaling by `FormScale` and centring on the owner.
  virtual void FormCreate();

  // Line i at position i, selected when `preselected`.
  void AddLine(const QString& text, bool preselected);
  // `SetStatus`: the counts in the status bar.
  void SetStatus();

  bool multi() const { return multi_; }
  bool sort() const { return sort_; }
  const QString& xname() const { return xname_; }
  bool allSw() const { return allSw_; }

  QLabel* backgroundPicture() const { return background_picture_; }  // object name Image1
  QFrame* listFrame() const { return list_frame_; }                  // object name Bevel1
  QListWidget* EPickListBox() const { return epicklistbox_; }
  QPushButton* okBtn() const { return okbtn_; }
  QPushButton* allbtn() const { return allbtn_; }
  QPushButton* cancelBtn() const { return cancelbtn_; }
  QStatusBar* statusBar() const { return status_bar_; }  // object name StatusBar1

 protected:
  // Shows the hint of the control under the mouse in the status bar.
  bool event(QEvent* e) override;

 private:
  void EPickListBoxDblClick();
  void allbtnClick();

  bool multi_;
  bool sort_;
  QString xname_;
  bool allSw_ = true;
  QString status_;
  QLabel* background_picture_;
  QFrame* list_frame_;
  QListWidget* epicklistbox_;
  QPushButton* okbtn_;
  QPushButton* allbtn_;
  QPushButton* cancelbtn_;
  QStatusBar* status_bar_;
};

// The program's pick window: a TEPickForm run modally over the owner.
class QtPickWindow : public PickWindow {
 public:
  bool Run(const PickWindowRequest& request, std::vector<bool>& selected) override;
  void BeginWait() override;
  void EndWait() override;

 private:
  bool waiting_ = false;
};

// Makes the QtPickWindow the program's pick window (SetProgramPickWindow).
void UseQtPickWindow();

}  // namespace kv::registers
