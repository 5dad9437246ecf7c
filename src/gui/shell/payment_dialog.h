// The payment dialog `TBetalningDlg` ("betalning"), opened by the company
// dialog's button "betalning...": the company's OCR reference (none, with
// check digit, with length and check digit), its QR code (none, bank QR,
// Swish QR) and the account the bank QR names (bankgiro or plusgiro). It only
// edits a `data::PaymentOptions`; the company dialog stores them in
// KundVX64.ini when it is closed with OK (core/data/payment_options.h).
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <optional>

#include "core/data/payment_options.h"
#include "core/data/records.h"

namespace kv::shell {

class TBetalningDlg : public QDialog {
  Q_OBJECT
 public:
  // `info` holds the company's numbers as the company dialog has them, for
  // the note on a code that cannot be printed.
  TBetalningDlg(QWidget* owner, const data::PaymentOptions& options, const data::InfoRec& info);

  // The options as the buttons show them.
  data::PaymentOptions options() const;

  QButtonGroup* ocrGroup;    // ids: data::OcrMode
  QButtonGroup* qrGroup;     // ids: data::QrMode
  QButtonGroup* kontoGroup;  // ids: data::QrAccount
  QPushButton* okButton;
  QPushButton* cancelButton;
  QStatusBar* StatusBar1;

 protected:
  bool event(QEvent* e) override;

 private:
  void ShowNote();

  data::InfoRec info_;
};

// Shows the dialog; the options chosen, or nothing when it was cancelled.
std::optional<data::PaymentOptions> RunBetalningDialog(QWidget* owner,
                                                       const data::PaymentOptions& options,
                                                       const data::InfoRec& info);

}  // namespace kv::shell
