#include "gui/labels/label_dialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QTextCursor>

#include "core/printing/labels.h"
#include "core/settings/settings_store.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/font_rec.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_translations.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::framework {

namespace {

using shell::FromCp1252;
using shell::ToCp1252;

std::string DefaultChooser(QWidget* parent, const std::string& current) {
  QStringList patterns;
  for (const QByteArray& f : QImageReader::supportedImageFormats())
    patterns << "*." + QString::fromLatin1(f);
  const QString filter = FromCp1252("Alla bilder (") + patterns.join(' ') + ")";
  const QString chosen = shell::OpenFileName(parent, QString(), FromCp1252(current), filter);
  return chosen.isEmpty() ? std::string() : ToCp1252(chosen);
}

TEtikettDlg::PictureChooser& Chooser() {
  static TEtikettDlg::PictureChooser chooser = DefaultChooser;
  return chooser;
}

}  // namespace

void TEtikettDlg::SetPictureChooser(PictureChooser chooser) {
  Chooser() = chooser ? std::move(chooser) : PictureChooser(DefaultChooser);
}

TEtikettDlg::TEtikettDlg(QWidget* owner, EtikettStore& store, printing::LabelSheet* sheet)
    : QDialog(owner), editor_(store), sheet_(sheet) {
  setWindowTitle("etikett");
  shell::SetDialogBackground(this);
  resize(376, 469);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("etikettMemo");
  memo_->setGeometry(8, 8, 360, 180);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setStatusTip(FromCp1252("etikettens text, h\xF6gst 240 tecken"));

  bevel_ = new QFrame(this);
  bevel_->setObjectName("Bevel1");
  bevel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bevel_->setGeometry(8, 196, 360, 180);
  image_ = new QLabel(this);
  image_->setObjectName("Image1");
  image_->setGeometry(12, 200, 352, 172);
  image_->setScaledContents(true);
  image_->setStatusTip(FromCp1252("klicka f\xF6r att v\xE4lja en bild till etiketten"));
  image_->installEventFilter(this);

  count_ = new QSpinBox(this);
  count_->setObjectName("Edit1");
  count_->setGeometry(8, 388, 60, 26);
  count_->setRange(0, 999);
  count_->setValue(1);
  count_->setStatusTip(FromCp1252("antal etiketter att skriva ut"));

  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BitBtn1");
  ok_->setGeometry(80, 388, 90, 28);
  ok_->setDefault(true);
  cancel_ = new QPushButton("Avbryt", this);
  cancel_->setObjectName("BitBtn2");
  cancel_->setGeometry(178, 388, 90, 28);
  print_ = new QPushButton("S&kriv", this);
  print_->setObjectName("printbtn");
  print_->setGeometry(276, 388, 90, 28);
  print_->setStatusTip(FromCp1252("skriv ut etiketten enligt antal"));

  status_ = shell::AddStatusBar(this);
  status_->setGeometry(0, 441, 376, 28);

  // The memo holds at most 240 characters, a line break counting as the two
  // it is stored as; what is typed or pasted beyond them is cut off.
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = memo_->toPlainText();
    qsizetype stored = 0, keep = 0;
    for (; keep < t.size(); ++keep) {
      stored += t[keep] == QChar('\n') ? 2 : 1;
      if (stored > qsizetype(kEtikettTextLimit)) break;
    }
    if (keep == t.size()) return;
    memo_->setPlainText(t.left(keep));
    memo_->moveCursor(QTextCursor::End);
  });
  connect(ok_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(print_, &QPushButton::clicked, this, [this] { printbtnClick(); });

  if (Settings().started()) {
    QFont normal = memo_->font();
    shell::ApplyFontRec(Settings().etikett().profil().font(SkrivarProfil::kMellan), &normal);
    memo_->setFont(normal);
  }
  QString text = FromCp1252(editor_.Initial());
  text.replace("\r\n", "\n");
  memo_->setPlainText(text);
  LoadPicture();
  shell::ScaleWindow(this);
}

std::string TEtikettDlg::MemoText() const {
  QString t = memo_->toPlainText();
  t.replace("\r\n", "\n");
  t.replace("\n", "\r\n");
  return ToCp1252(t);
}

void TEtikettDlg::LoadPicture() {
  image_->clear();
  const std::optional<std::string> file = EtikettEditor::PreviewFile(MemoText());
  if (!file) return;
  QPixmap picture;
  const QString path = FromCp1252(*file);
  if (!QFileInfo::exists(path) || !picture.load(path)) {
    status_->showMessage(FromCp1252(CannotLoadPictureText(*file)));
    return;
  }
  image_->setPixmap(picture);
}

void TEtikettDlg::Image1Click() {
  const std::string current = EtikettEditor::PreviewFile(MemoText()).value_or(std::string());
  const std::string chosen = Chooser()(this, current);
  if (!chosen.empty()) {
    QString text = FromCp1252(editor_.ChoosePicture(chosen));
    text.replace("\r\n", "\n");
    memo_->setPlainText(text);
  }
  LoadPicture();
}

void TEtikettDlg::BitBtn1Click() {
  editor_.Ok(MemoText());
  accept();
}

void TEtikettDlg::reject() {
  editor_.Cancel();
  QDialog::reject();
}

void TEtikettDlg::printbtnClick() {
  printing::LabelSheet& sheet = sheet_ != nullptr ? *sheet_ : printing::Labels();
  editor_.Print(MemoText(), count_->value(), sheet, static_cast<QWidget*>(this));
}

bool TEtikettDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == image_ && e->type() == QEvent::MouseButtonRelease) {
    Image1Click();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

bool TEtikettDlg::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    status_->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QDialog::event(e);
}

}  // namespace kv::framework
