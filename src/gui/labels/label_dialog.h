// The label dialog `TEtikettDlg`: the memo of the current label's text in the
// normal font of the current label setting, a preview of a picture label's
// picture (a click on it chooses a picture file), and OK, Cancel and "S&kriv"
// with the number of labels to print. A thin window over EtikettEditor
// (label_editor.h). Controls, by object name (design size 376 x 469, scaled
// by `FormScale`):
//   etikettMemo  the text, at most 240 characters, no word wrap
//   Bevel1       the frame round Image1, the picture preview
//   Edit1        the number of labels "S&kriv" prints (0..999, from 1)
//   BitBtn1 "OK", BitBtn2 "Avbryt", printbtn "S&kriv", StatusBar1
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <functional>
#include <string>

#include "core/labels/label_editor.h"

namespace kv::printing {
class LabelSheet;
}

namespace kv::framework {

class TEtikettDlg : public QDialog {
  Q_OBJECT
 public:
  // Chooses a picture file: the dialog, the current file name (Windows-1252);
  // returns the chosen file, or "" when none was chosen. The default shows
  // the toolkit's file dialog with every picture format it reads.
  using PictureChooser = std::function<std::string(QWidget*, const std::string&)>;
  static void SetPictureChooser(PictureChooser chooser);

  // Takes the copy of the store's current label and shows its text. Prints
  // on `sheet`, or on the program's label job when none is given.
  TEtikettDlg(QWidget* owner, EtikettStore& store, printing::LabelSheet* sheet = nullptr);

  EtikettEditor& editor() { return editor_; }
  // The memo's text with CR LF line ends (Windows-1252).
  std::string MemoText() const;

  QPlainTextEdit* etikettMemo() const { return memo_; }
  QLabel* picture() const { return image_; }             // object name Image1
  QFrame* pictureFrame() const { return bevel_; }        // object name Bevel1
  QSpinBox* printCount() const { return count_; }        // object name Edit1
  QPushButton* okButton() const { return ok_; }          // object name BitBtn1
  QPushButton* cancelButton() const { return cancel_; }  // object name BitBtn2
  QPushButton* printbtn() const { return print_; }
  QStatusBar* statusBar() const { return status_; }  // object name StatusBar1

  // Loads the preview of the memo's picture label; the status line says when
  // the file cannot be loaded.
  void LoadPicture();
  // The click on the picture area.
  void Image1Click();

  // Cancel and Escape: the current label put back.
  void reject() override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BitBtn1Click();
  void printbtnClick();

  EtikettEditor editor_;
  printing::LabelSheet* sheet_;
  QPlainTextEdit* memo_;
  QFrame* bevel_;
  QLabel* image_;
  QSpinBox* count_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* print_;
  QStatusBar* status_;
};

}  // namespace kv::framework
