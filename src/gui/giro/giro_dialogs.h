// The giro form dialogs: one window per form kind over the form editor
// (giro_editor.h), showing the fields of the record buffer and running
// "ok", "avbryt" and "utskrift". The controls carry the names of their kind:
//   field      TbankgiroDlg   TpostgiroDlg   TplusgiroDlg
//   gtxt       girotext       Memo2          Memo2
//   gadrtxt    giroadress     Memo1          Memo1
//   TillG      tillgiro       Edit2          Edit2
//   Mottagare  tillnamn1      Edit3          Edit3
//   Lnr        tillnamn2      Edit5          Edit5
//   EgetKonto  frombankgiro   Edit4          Edit4
//   AttBetala  attbetala      SpinEdit2      SpinEdit2
//   Referens   -              Edit1          -
// and okbtn "ok", cancelbtn "avbryt", printbtn "utskrift", kopior (copies
// 1..99), StatusBar1 and Image1 (the picture of the paper form, drawn by
// giro_form_picture.h) in all three. A refused "ok" beeps at 440 Hz, then
// the system's beep, and selects a giro number that is wrong. The amount
// is read when it is left or Enter is pressed (and at "ok" and "utskrift"):
// what is not a whole amount of the form's range is refused with a message
// and keeps its text and the focus.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include "core/giro/giro_editor.h"

namespace kv::framework::giro {

class GiroAmountSpin;

class TGiroDlg : public QDialog {
  Q_OBJECT
 public:
  // `CreateG`: takes the copy of the store's buffer and fills the controls.
  TGiroDlg(QWidget* owner, Tgirotyp kind, GiroStore& store);

  // The fields as the controls hold them (Windows-1252, CR LF lines).
  GiroFormFields Fields() const;
  GiroFormEditor& editor() { return editor_; }

  QPlainTextEdit* text_memo() const { return gtxt_; }
  QPlainTextEdit* address_memo() const { return gadrtxt_; }
  QLineEdit* till_edit() const { return till_; }
  QLineEdit* name_edit() const { return name_; }
  QLineEdit* lnr_edit() const { return lnr_; }
  QLineEdit* own_edit() const { return own_; }
  QLineEdit* ref_edit() const { return ref_; }  // null but for postgiro
  QSpinBox* amount_spin() const;
  QSpinBox* copies_spin() const { return copies_; }
  QPushButton* okbtn() const { return ok_; }
  QPushButton* cancelbtn() const { return cancel_; }
  QPushButton* printbtn() const { return print_; }
  QStatusBar* statusBar() const { return status_; }      // object name StatusBar1
  QLabel* formPicture() const { return form_picture_; }  // object name Image1

  // "avbryt" and Escape: the buffer put back.
  void reject() override;

 protected:
  bool event(QEvent* e) override;

 private:
  void okbtnClick();
  void printbtnClick();

  GiroFormEditor editor_;
  QPlainTextEdit* gtxt_;
  QPlainTextEdit* gadrtxt_;
  QLineEdit* till_;
  QLineEdit* name_;
  QLineEdit* lnr_;
  QLineEdit* own_;
  QLineEdit* ref_ = nullptr;
  GiroAmountSpin* amount_;
  QSpinBox* copies_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* print_;
  QStatusBar* status_;
  QLabel* form_picture_;
  QString hint_;  // the dialog's own hint, shown where no control's is
};

class TbankgiroDlg : public TGiroDlg {
 public:
  TbankgiroDlg(QWidget* owner, Tgirotyp kind, GiroStore& store) : TGiroDlg(owner, kind, store) {}
};
class TpostgiroDlg : public TGiroDlg {
 public:
  TpostgiroDlg(QWidget* owner, Tgirotyp kind, GiroStore& store) : TGiroDlg(owner, kind, store) {}
};
class TplusgiroDlg : public TGiroDlg {
 public:
  TplusgiroDlg(QWidget* owner, Tgirotyp kind, GiroStore& store) : TGiroDlg(owner, kind, store) {}
};

}  // namespace kv::framework::giro
