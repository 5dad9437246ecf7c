// The company dialog `TInfoDlgForm` ("klubb/förening"): edits the working
// company information record and its invoicing defaults; the main window's
// "&ny" and "&ändra" open it through `RunInfoDialog`. The six numeric fields
// are checked as they are typed: the first character that cannot be read as
// part of a decimal number is replaced by "0" and the error is shown.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "core/data/records.h"
#include "gui/shell/data_session.h"

namespace kv::shell {

class TInfoDlgForm : public QDialog {
  Q_OBJECT
 public:
  // `Init`: stores `add`, saves a copy of the working record, creates the
  // form (closing an open company when adding) and scales it.
  TInfoDlgForm(QWidget* owner, bool add, DataSession& data);

  static constexpr const char* kInputErrorText =
      "fel vid inmatning, endast numerer och punkt till\xe5tna";

  void okButtonClick();
  void cancelButtonClick();
  void adressButtonClick();

  bool adding() const { return adding_; }

  QLineEdit* edklubb;
  QLineEdit* edAdress1;
  QLineEdit* edAdress2;
  QPushButton* adressButton;
  QLineEdit* edPostgiro;
  QLineEdit* edBankgiro;
  QLineEdit* edSwish;
  QLineEdit* edPaypal;
  QLineEdit* edFrakt;
  QLineEdit* edMoms;
  QLineEdit* edFdagar;
  QLineEdit* edFranta;
  QLineEdit* edKopior;
  QLineEdit* edFnummer;
  QLineEdit* edFakturamask;
  QCheckBox* cbFskatt;
  QLineEdit* edMomsreg;
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* statusBar;  // object name StatusBar1

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void reject() override;
  bool event(QEvent* e) override;

 private:
  void FillControls();
  void CheckNumber(QLineEdit* field);

  DataSession& data_;
  bool adding_;
  data::InfoRec tmpInfo_;
  QCursor savecursor_;
  bool cursor_set_ = false;
};

// Where reading a decimal number stops in `text`: blanks, an optional sign,
// digits, an optional point with digits, an optional exponent. Equal to the
// text's length when all of it reads.
size_t DecimalReadStop(std::string_view text);

// The main window's runner: false without a company database, false with a
// message when a ninth company is to be added; otherwise prepares a new
// record when adding, shows the dialog and answers whether it ended with OK.
bool RunInfoDialog(QWidget* owner, bool add, DataSession& data);

}  // namespace kv::shell
