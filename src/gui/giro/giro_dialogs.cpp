#include "gui/giro/giro_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "core/common/number_text.h"
#include "core/common/user_interaction.h"
#include "core/printing/labels.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_store.h"
#include "gui/giro/giro_form_picture.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/font_rec.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::framework::giro {

namespace {

using shell::FromCp1252;
using shell::ToCp1252;

// Stored lines end in CR LF; the memos hold LF.
QString MemoText(const std::string& stored) {
  QString t = FromCp1252(stored);
  t.replace("\r\n", "\n");
  return t;
}
std::string StoredText(const QString& memo) {
  QString t = memo;
  // Folding to LF first keeps an existing CR LF from turning into CR CR LF: "a\r\nb" becomes
  // "a\nb" and then "a\r\nb" again.
  t.replace("\r\n", "\n");
  t.replace("\n", "\r\n");
  return ToCp1252(t);
}

// The window title, then the object names of the controls. NamesOf fills these by position, so a
// change of order here must be made in both of its lists.
struct Names {
  const char *caption, *gtxt, *gadrtxt, *till, *name, *lnr, *own, *amount;
};
// A kind other than bankgiro and postgiro gets the plusgiro title. Postgiro and plusgiro share
// their control names.
Names NamesOf(Tgirotyp kind) {
  if (kind == Tgirotyp::bankgiro)
    return {"bankgiro",  "girotext",  "giroadress",   "tillgiro",
            "tillnamn1", "tillnamn2", "frombankgiro", "attbetala"};
  return {kind == Tgirotyp::postgiro ? "postgiroblankett" : "plusgiroblankett",
          "Memo2",
          "Memo1",
          "Edit2",
          "Edit3",
          "Edit5",
          "Edit4",
          "SpinEdit2"};
}

}  // namespace

// The amount: a spin box in whole kronor (up and down by 5) into which any
// text may be typed; it is read when the box is left or Enter is pressed,
// as every number field is read, and a text that is not a whole amount of
// the form's range is refused there, keeping the text and the focus,
// instead of being put back silently.
class GiroAmountSpin : public QSpinBox {
 public:
  GiroAmountSpin(QWidget* parent, QStatusBar* const* bar, const QPushButton* const* cancel)
      : QSpinBox(parent), bar_(bar), cancel_(cancel) {}

  // Why the typed text cannot be stored; empty when it can.
  std::string Refusal(const QString& text) const {
    const common::TypedNumber n = Read(text);
    if (n.ok && n.whole && n.value >= minimum() && n.value <= maximum()) return {};
    return "Att betala: \"" + ToCp1252(text.trimmed()) +
           "\" g\xe5r inte att lagra. Skriv hela kronor fr\xe5n 0 till " +
           std::to_string(maximum()) +
           ", t.ex. 3\xa0"
           "450.";
  }
  // The text checked: false, with the refusal shown, when it cannot be stored.
  bool Check() {
    const std::string refusal = Refusal(text());
    if (refusal.empty()) return true;
    refusing_ = true;
    shell::RefuseNumberField(lineEdit(), *bar_, refusal);
    refusing_ = false;
    return false;
  }

 protected:
  QValidator::State validate(QString& text, int&) const override {
    return Refusal(text).empty() ? QValidator::Acceptable : QValidator::Intermediate;
  }
  int valueFromText(const QString& text) const override { return int(Read(text).value); }
  void focusOutEvent(QFocusEvent* e) override {
    if (Refusal(text()).empty()) return QSpinBox::focusOutEvent(e);
    // Kept as typed while another window is up or the form is cancelled.
    const bool away = e->reason() == Qt::ActiveWindowFocusReason ||
                      e->reason() == Qt::PopupFocusReason ||
                      QApplication::focusWidget() == *cancel_;
    if (!away && !refusing_) Check();
    QWidget::focusOutEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !Check()) return;
    QSpinBox::keyPressEvent(e);
  }

 private:
  static common::TypedNumber Read(const QString& text) {
    return common::ReadTypedNumber(common::NumberTextFromUtf8(text.toStdString()));
  }

  QStatusBar* const* bar_;
  const QPushButton* const* cancel_;
  bool refusing_ = false;
};

QSpinBox* TGiroDlg::amount_spin() const {
  return amount_;
}

TGiroDlg::TGiroDlg(QWidget* owner, Tgirotyp kind, GiroStore& store)
    : QDialog(owner), editor_(store, kind) {
  const Names n = NamesOf(kind);
  setWindowTitle(n.caption);
  // The bankgiro dialog's hint stands in the status bar when no control's
  // hint does.
  if (kind == Tgirotyp::bankgiro)
    hint_ = FromCp1252("fyll i en bankgirotalong och skriv ut enligt etikettinst\xE4llningarna");
  shell::SetDialogBackground(this);
  resize(640, 420);

  // The picture of the paper form behind the controls.
  form_picture_ = new QLabel(this);
  form_picture_->setObjectName("Image1");
  form_picture_->setGeometry(0, 0, 640, 392);
  form_picture_->setPixmap(GiroFormPicture(kind, QSize(640, 392)));
  form_picture_->setScaledContents(true);
  form_picture_->lower();

  auto label = [this](const char* text, int x, int y) {
    auto* l = new QLabel(FromCp1252(text), this);
    l->move(x, y);
    return l;
  };
  auto edit = [this](const char* name, int x, int y, int w, int max) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 24);
    e->setMaxLength(max);
    return e;
  };
  auto memo = [this](const char* name, int x, int y, int w, int h) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(name);
    m->setGeometry(x, y, w, h);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
  };

  label("meddelande", 8, 8);
  gtxt_ = memo(n.gtxt, 8, 26, 300, 150);
  label("adress", 8, 184);
  gadrtxt_ = memo(n.gadrtxt, 8, 202, 300, 100);
  label("mottagare", 324, 8);
  name_ = edit(n.name, 324, 26, 200, int(kFieldLimit));
  label("littera", 532, 8);
  lnr_ = edit(n.lnr, 532, 26, 50, int(kLnrLimit));
  lnr_->setStatusTip(FromCp1252(
      "ange ev. littera f\xF6r att skilja p\xE5 flera blanketter med samma betalningsmottagare"));
  label("till gironummer", 324, 58);
  till_ = edit(n.till, 324, 76, 200, int(kFieldLimit));
  label("eget konto", 324, 108);
  own_ = edit(n.own, 324, 126, 200, int(kFieldLimit));
  label("att betala", 324, 158);
  amount_ = new GiroAmountSpin(this, &status_, &cancel_);
  amount_->setObjectName(n.amount);
  amount_->setGeometry(324, 176, 120, 24);
  amount_->setRange(0, GiroAmountMax(kind));
  amount_->setSingleStep(5);
  amount_->setStatusTip(FromCp1252("ange eventuell summa att betala i hela kronor"));
  if (kind == Tgirotyp::postgiro) {
    label("referens", 324, 208);
    ref_ = edit("Edit1", 324, 226, 200, int(kFieldLimit));
  }

  label("kopior", 324, 268);
  copies_ = new QSpinBox(this);
  copies_->setObjectName("kopior");
  copies_->setGeometry(324, 286, 60, 24);
  copies_->setRange(1, 99);
  copies_->setValue(1);

  ok_ = new QPushButton("ok", this);
  ok_->setObjectName("okbtn");
  ok_->setGeometry(324, 340, 90, 28);
  ok_->setDefault(true);
  ok_->setStatusTip(FromCp1252("spara aktuell blankett i  registret och \xE5terv\xE4nd"));
  cancel_ = new QPushButton("avbryt", this);
  cancel_->setObjectName("cancelbtn");
  cancel_->setGeometry(422, 340, 90, 28);
  print_ = new QPushButton("utskrift", this);
  print_->setObjectName("printbtn");
  print_->setGeometry(520, 340, 90, 28);
  print_->setStatusTip(
      FromCp1252("utskrift av akutell postgiroblankett till vald skrivare enligt antal kopior"));
  status_ = shell::AddStatusBar(this);
  status_->setGeometry(0, 392, 640, 28);
  status_->showMessage(hint_);

  connect(ok_, &QPushButton::clicked, this, [this] { okbtnClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(print_, &QPushButton::clicked, this, [this] { printbtnClick(); });

  // The fields printed large show in the big font of the label setting's
  // printer; the memos, the own account and the plusgiro number keep the
  // dialog's font (the printer's normal font can be too small to read).
  if (Settings().started()) {
    const SkrivarProfil& p = Settings().etikett().profil();
    QFont big = font();
    shell::ApplyFontRec(p.font(SkrivarProfil::kStor), &big);
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(lnr_),
                       static_cast<QWidget*>(amount_)})
      w->setFont(big);
    if (kind != Tgirotyp::plusgiro) till_->setFont(big);
    if (ref_) ref_->setFont(big);
  }

  // `FormCreate`: the controls from the buffer, then the scale.
  const GiroFormFields f = editor_.Initial();
  gtxt_->setPlainText(MemoText(f.gtxt));
  gadrtxt_->setPlainText(MemoText(f.gadrtxt));
  {
    QTextCursor c(gadrtxt_->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centred);
  }
  till_->setText(FromCp1252(f.TillG));
  name_->setText(FromCp1252(f.Mottagare));
  lnr_->setText(FromCp1252(f.Lnr));
  own_->setText(FromCp1252(f.EgetKonto));
  if (ref_) ref_->setText(FromCp1252(f.Referens));
  amount_->setValue(f.amount);
  shell::ScaleWindow(this);
}

// The reverse of the filling in the constructor. The number of copies is not a field of the form
// and goes to Print separately.
GiroFormFields TGiroDlg::Fields() const {
  GiroFormFields f;
  f.gtxt = StoredText(gtxt_->toPlainText());
  f.gadrtxt = StoredText(gadrtxt_->toPlainText());
  f.TillG = ToCp1252(till_->text());
  f.Mottagare = ToCp1252(name_->text());
  f.Lnr = ToCp1252(lnr_->text());
  f.EgetKonto = ToCp1252(own_->text());
  if (ref_) f.Referens = ToCp1252(ref_->text());
  f.amount = amount_->value();
  return f;
}

void TGiroDlg::okbtnClick() {
  if (!amount_->Check()) return;
  if (editor_.Ok(Fields())) {
    accept();
    return;
  }
  // The editor beeped at 440 Hz; the refusal ends with the system's beep.
  common::CurrentUserInteraction().Beep(0, 0);
  status_->showMessage(FromCp1252(editor_.status_text()));
  QLineEdit* wrong = editor_.bad_field() == GiroNumberField::kTillG       ? till_
                     : editor_.bad_field() == GiroNumberField::kEgetKonto ? own_
                                                                          : nullptr;
  if (wrong) {
    wrong->setFocus();
    wrong->selectAll();
  }
}

// QDialog also comes here when the window is closed from its title bar, so that way out cancels
// the editor too.
void TGiroDlg::reject() {
  editor_.Cancel();
  QDialog::reject();
}

void TGiroDlg::printbtnClick() {
  if (!amount_->Check()) return;
  printing::LabelSheet sheet(printing::Printer(), nullptr);
  editor_.Print(Fields(), copies_->value(), sheet, static_cast<QWidget*>(this));
}

// Qt passes a control's status tip up through its parents, so the tips arrive here. An empty tip
// comes when the pointer leaves a control, and the dialog's own hint then returns.
bool TGiroDlg::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    status_->showMessage(tip.isEmpty() ? hint_ : tip);
    return true;
  }
  return QDialog::event(e);
}

}  // namespace kv::framework::giro
