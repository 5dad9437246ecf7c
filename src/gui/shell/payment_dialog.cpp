#include "gui/shell/payment_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

struct Choice {
  int id;
  const char* name;
  const char* text;
  const char* hint;
};

// A group box of radio buttons, one per choice.
QButtonGroup* Choices(QWidget* owner, QVBoxLayout* layout, const char* title,
                      std::initializer_list<Choice> choices) {
  auto* box = new QGroupBox(QString::fromUtf8(title), owner);
  auto* bl = new QVBoxLayout(box);
  auto* group = new QButtonGroup(owner);
  for (const Choice& c : choices) {
    auto* b = new QRadioButton(QString::fromUtf8(c.text), box);
    b->setObjectName(c.name);
    b->setStatusTip(QString::fromUtf8(c.hint));
    b->setToolTip(b->statusTip());
    group->addButton(b, c.id);
    bl->addWidget(b);
  }
  layout->addWidget(box);
  return group;
}

}  // namespace

TBetalningDlg::TBetalningDlg(QWidget* owner, const data::PaymentOptions& options,
                             const data::InfoRec& info)
    : QDialog(owner), info_(info) {
  setObjectName("betalningDlg");
  setWindowTitle("betalning");
  SetDialogBackground(this);
  auto* main = new QVBoxLayout(this);
  ocrGroup = Choices(
      this, main, "OCR-referens",
      {{int(data::OcrMode::kOff), "rbOcrIngen", "ingen", "fakturorna får ingen OCR-referens"},
       {int(data::OcrMode::kCheckDigit), "rbOcrKontroll", "med kontrollsiffra",
        "fakturanumrets siffror och en kontrollsiffra, som bankgirots OCR-referenser"},
       {int(data::OcrMode::kCheckAndLengthDigit), "rbOcrLangd", "med kontroll- och längdsiffra",
        "fakturanumrets siffror, en längdsiffra och en kontrollsiffra"}});
  qrGroup = Choices(
      this, main, "QR-kod",
      {{int(data::QrMode::kOff), "rbQrIngen", "ingen", "fakturorna får ingen QR-kod"},
       {int(data::QrMode::kBank), "rbQrBank", "bank-QR",
        "QR-kod som bankernas appar läser: mottagare, konto, referens, belopp och förfallodag"},
       {int(data::QrMode::kSwish), "rbQrSwish", "Swish-QR",
        "QR-kod som Swish-appen läser: swishnummer, belopp och referens"}});
  kontoGroup = Choices(this, main, "konto i bank-QR",
                       {{int(data::QrAccount::kBankgiro), "rbBankgiro", "bankgiro",
                         "bank-QR-koden anger företagets bankgironummer"},
                        {int(data::QrAccount::kPlusgiro), "rbPlusgiro", "plusgiro",
                         "bank-QR-koden anger företagets plusgironummer"}});
  okButton = new QPushButton("OK", this);
  okButton->setObjectName("okButton");
  okButton->setDefault(true);
  okButton->setStatusTip(QString::fromUtf8("spara betalningsvalen med företaget"));
  cancelButton = new QPushButton("Avbryt", this);
  cancelButton->setObjectName("cancelButton");
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  buttons->addStretch();
  main->addLayout(buttons);
  main->addWidget(StatusBar1);

  ocrGroup->button(int(options.ocr))->setChecked(true);
  qrGroup->button(int(options.qr))->setChecked(true);
  kontoGroup->button(int(options.account))->setChecked(true);
  ShowNote();
  for (QButtonGroup* g : {qrGroup, kontoGroup})
    connect(g, &QButtonGroup::idClicked, this, [this] { ShowNote(); });
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ScaleWindow(this);
}

data::PaymentOptions TBetalningDlg::options() const {
  return {data::OcrMode(ocrGroup->checkedId()), data::QrMode(qrGroup->checkedId()),
          data::QrAccount(kontoGroup->checkedId())};
}

void TBetalningDlg::ShowNote() {
  for (QAbstractButton* b : kontoGroup->buttons())
    b->setEnabled(qrGroup->checkedId() == int(data::QrMode::kBank));
  StatusBar1->showMessage(FromCp1252(data::MissingNumberText(info_, options())));
}

bool TBetalningDlg::event(QEvent* e) {
  // Hints show in the status bar.
  if (e->type() == QEvent::StatusTip) {
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    if (!tip.isEmpty()) StatusBar1->showMessage(tip);
    return true;
  }
  return QDialog::event(e);
}

std::optional<data::PaymentOptions> RunBetalningDialog(QWidget* owner,
                                                       const data::PaymentOptions& options,
                                                       const data::InfoRec& info) {
  TBetalningDlg dlg(owner, options, info);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.options();
}

}  // namespace kv::shell
