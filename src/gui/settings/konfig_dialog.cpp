#include "gui/settings/konfig_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusTipEvent>
#include <cmath>
#include <filesystem>

#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "gui/print/qt_canvas.h"
#include "gui/settings/printer_setup_dialog.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/font_rec.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/qt_translations.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::framework {

namespace {

using shell::FromCp1252;
using shell::ToCp1252;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A picture that answers a click.
class PictureLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && clicked) clicked();
  }
};

QSpinBox* Spin(QWidget* parent, const char* object, int min, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(object);
  s->setRange(min, max);
  return s;
}

constexpr const char* kFontNames[3] = {"Stor", "Mellan", "Liten"};
constexpr const char* kFontCaptions[3] = {"stor", "mellan", "liten"};

}  // namespace

FontRec FontRecFromFont(const QFont& font, const FontRec& base) {
  FontRec f = base;
  int points = font.pointSize() > 0 ? font.pointSize()
                                    : std::max(1, int(std::lround(font.pixelSize() * 72.0 / 96)));
  f.set_size(points);
  f.set_height(-int32_t(std::lround(points * 96.0 / 72)));
  f.set_name(CutText(ToCp1252(font.family()), kFontTextLength));
  f.set_pitch(font.fixedPitch() ? FontRec::kPitchFixed : FontRec::kPitchDefault);
  uint8_t style = 0;
  if (font.bold()) style |= FontRec::kBold;
  if (font.italic()) style |= FontRec::kItalic;
  if (font.underline()) style |= FontRec::kUnderline;
  if (font.strikeOut()) style |= FontRec::kStrikeOut;
  f.set_style(style);
  return f;
}

QFont FontDialogStart(const QFont& font) {
  QFont start = font;
  start.setFamily(QFontInfo(font).family());
  if (font.pointSize() <= 0 && font.pixelSize() > 0) {
    start.setPointSize(std::max(1, int(std::lround(font.pixelSize() * 72.0 / 96))));
  }
  return start;
}

KonfigDialogServices QtKonfigServices() {
  KonfigDialogServices s;
  s.choose_font = [](QWidget* owner, QFont* font) {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, FontDialogStart(*font), owner, U("teckensnitt"));
    if (ok) *font = chosen;
    return ok;
  };
  s.choose_picture = [](QWidget* owner, const QString& current) -> std::optional<QString> {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
      patterns << "*." + QString::fromLatin1(format);
    QFileDialog dlg(owner, U("bild"));
    dlg.setNameFilter(U("Alla bilder (") + patterns.join(' ') + ")");
    dlg.setDefaultSuffix("jpg");
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty()) dlg.selectFile(current);
    shell::MakeSwedish(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
  };
  s.printer_setup = RunPrinterSetupDialog;
  return s;
}

TEKonfigDlg::TEKonfigDlg(SettingsStore& store, QWidget* owner, KonfigDialogServices services,
                         int scale)
    : QDialog(owner), editor_(store), services_(std::move(services)), scale_(scale) {
  setObjectName("TEKonfigDlg");
  setWindowTitle(U("inställningar"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  QFont f("Arial");
  f.setBold(true);
  setFont(f);
  shell::SetDialogBackground(this);
  Build();

  KonfigRec& k = store.konfig();
  datornamn_->setText(FromCp1252(k.datornamn()));
  shown_print_ = std::clamp<int>(k.current_print(), 1, kSettingSlots);
  shown_label_ = std::clamp<int>(k.current_label(), 1, kSettingSlots);
  {
    QSignalBlocker b1(print_.tabs), b2(label_.tabs), b3(pages_);
    print_.tabs->setCurrentIndex(shown_print_ - 1);
    label_.tabs->setCurrentIndex(shown_label_ - 1);
    pages_->setCurrentIndex(k.dialog_page() == 2 ? 1 : 0);
  }
  shell::ScaleWindow(this, scale_);
  // A slot that cannot be read keeps the setting in memory on screen.
  editor_.LoadPrint(shown_print_);
  editor_.LoadLabel(shown_label_);
  RefreshTabs();
  RefreshPrint();
  RefreshLabel();
  findChild<QPushButton*>("RapportDlgButton1")->setEnabled(false);
  findChild<QPushButton*>("etikettDlgBtn1")->setEnabled(false);
  shell::CentreOn(this, owner ? owner : shell::MainWindow());
}

QLineEdit* TEKonfigDlg::LabelledEdit(QWidget* parent, const char* object, const QString& label,
                                     int x, int y, int w, int max_length) {
  auto* l = new QLabel(label, parent);
  l->setGeometry(x, y - 17, w, 16);
  auto* e = new QLineEdit(parent);
  e->setObjectName(object);
  e->setMaxLength(max_length);
  e->setGeometry(x, y, w, 22);
  l->setBuddy(e);
  return e;
}

QSpinBox* TEKonfigDlg::LabelledSpin(QWidget* parent, const char* object, const QString& label,
                                    int x, int y, int min, int max) {
  auto* l = new QLabel(label, parent);
  l->setGeometry(x, y - 17, 100, 16);
  QSpinBox* s = Spin(parent, object, min, max);
  s->setGeometry(x, y, 90, 22);
  l->setBuddy(s);
  return s;
}

void TEKonfigDlg::BuildFonts(QWidget* parent, Kind kind, const char* prefix, int x, int y) {
  auto* group = new QGroupBox(U("utskriftsfonter"), parent);
  group->setGeometry(x, y, 380, 118);
  SlotWidgets& w = kind == Kind::kPrint ? print_ : label_;
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(U(kFontCaptions[i]), group);
    b->setObjectName(QString(prefix) + "BitBtn" + kFontNames[i] + "Font");
    b->setGeometry(8, 20 + 32 * i, 70, 26);
    auto* e = new QLineEdit(group);
    e->setObjectName(QString(prefix) + "Edit" + kFontNames[i] + "Font");
    e->setMaxLength(int(kFontTextLength));
    e->setReadOnly(true);
    e->setGeometry(84, 20 + 32 * i, 288, 26);
    w.fonts[size_t(i)] = e;
    connect(b, &QPushButton::clicked, this, [this, kind, i] { FontClicked(kind, i); });
  }
}

void TEKonfigDlg::Build() {
  setFixedSize(618, 512);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("KonfigPageControl");
  pages_->setGeometry(4, 4, 610, 438);
  auto* rapporter = new QWidget;
  auto* etiketter = new QWidget;
  pages_->addTab(rapporter, U("rapporter"));
  pages_->addTab(etiketter, U("etiketter"));

  // Print settings.
  print_.tabs = new QTabBar(rapporter);
  print_.tabs->setObjectName("RapportTabControl");
  print_.tabs->setGeometry(4, 4, 596, 30);
  print_.tabs->setUsesScrollButtons(true);
  print_.tabs->setExpanding(false);
  for (int i = 0; i < kSettingSlots; ++i) print_.tabs->addTab(QString());
  print_.name = LabelledEdit(rapporter, "rapportnamn", U("namn"), 8, 60, 250, int(kSlotNameLength));
  fottext_ = LabelledEdit(rapporter, "fottext", U("fottext"), 270, 60, 326, int(kFottextLength));
  auto* format = new QPushButton(U("utskriftsformat"), rapporter);
  format->setObjectName("RapportDlgButton1");
  format->setGeometry(8, 100, 110, 26);
  auto* skrivare = new QPushButton(U("skrivare"), rapporter);
  skrivare->setObjectName("RapportDlgButton2");
  skrivare->setGeometry(124, 100, 90, 26);
  connect(skrivare, &QPushButton::clicked, this, [this] { PrinterClicked(Kind::kPrint); });
  print_.printer = LabelledEdit(rapporter, "RaSkrivarval", U("skrivarval"), 224, 102, 372,
                                int(kDeviceNameLength));
  print_.printer->setReadOnly(true);
  BuildFonts(rapporter, Kind::kPrint, "Ra", 8, 134);
  auto* kolumner = new QGroupBox(U("kolumner"), rapporter);
  kolumner->setGeometry(396, 134, 100, 56);
  columns_ = Spin(kolumner, "RaKolumnEdit", 1, 9);
  columns_->setGeometry(8, 22, 84, 24);
  columns_->setToolTip(U("antal kolumner för uppdelning av rapportens sida"));
  columns_->setStatusTip(columns_->toolTip());

  picture_pages_ = new QTabWidget(rapporter);
  picture_pages_->setObjectName("PrBildPageControl");
  picture_pages_->setGeometry(8, 258, 592, 148);
  for (int i = 0; i < UtskriftInstRec::kPictures; ++i) {
    auto* page = new QWidget;
    picture_pages_->addTab(page, "bild" + QString::number(i));
    auto* picture = new PictureLabel(page);
    picture->setObjectName("PrBild" + QString::number(i));
    picture->setGeometry(8, 6, 150, 104);
    picture->setScaledContents(true);
    picture->setFrameShape(QFrame::Box);
    pictures_[size_t(i)] = picture;
    if (i == 0) continue;  // picture 0 is only shown
    picture->clicked = [this, i] { PictureClicked(i); };
    active_[size_t(i)] = new QCheckBox(U("aktiv"), page);
    active_[size_t(i)]->setObjectName("cbAktiv" + QString::number(i));
    active_[size_t(i)]->setGeometry(176, 10, 100, 22);
    per_row_[size_t(i)] = LabelledSpin(page, nullptr, U("storlek"), 176, 62, 1, 9);
    per_row_[size_t(i)]->setObjectName("PrBildSize" + QString::number(i));
    per_row_[size_t(i)]->setToolTip(
        U("del av rapportens bredd som tilldelas bilden vid utskriften (1/n)"));
    per_row_[size_t(i)]->setStatusTip(per_row_[size_t(i)]->toolTip());
  }

  // Label settings.
  label_.tabs = new QTabBar(etiketter);
  label_.tabs->setObjectName("EtikettTabControl");
  label_.tabs->setGeometry(4, 4, 596, 30);
  label_.tabs->setUsesScrollButtons(true);
  label_.tabs->setExpanding(false);
  for (int i = 0; i < kSettingSlots; ++i) label_.tabs->addTab(QString());
  label_.name = LabelledEdit(etiketter, "etikettnamn", U("namn"), 8, 60, 250, int(kSlotNameLength));
  auto* et_format = new QPushButton(U("utskriftformat"), etiketter);
  et_format->setObjectName("etikettDlgBtn1");
  et_format->setGeometry(8, 100, 110, 26);
  auto* et_skrivare = new QPushButton(U("skrivare"), etiketter);
  et_skrivare->setObjectName("etikettDlgBtn2");
  et_skrivare->setGeometry(124, 100, 90, 26);
  connect(et_skrivare, &QPushButton::clicked, this, [this] { PrinterClicked(Kind::kLabel); });
  label_.printer = LabelledEdit(etiketter, "EtSkrivarval", U("skrivarval"), 224, 102, 372,
                                int(kDeviceNameLength));
  label_.printer->setReadOnly(true);
  BuildFonts(etiketter, Kind::kLabel, "Et", 8, 134);
  // The record holds height, width and the two pitches unsigned: their edits
  // refuse negative entries.
  et_ymarg_ = LabelledSpin(etiketter, "EtYmarg", U("topmarginal"), 8, 290, -999, 9999);
  et_xmarg_ = LabelledSpin(etiketter, "EtXmarg", U("vänstermarg"), 108, 290, -999, 9999);
  et_xw_ = LabelledSpin(etiketter, "EtXw", U("etikettbredd"), 208, 290, 0, 9999);
  et_yh_ = LabelledSpin(etiketter, "EtYh", U("etiketthöjd"), 308, 290, 0, 9999);
  et_xdeln_ = LabelledSpin(etiketter, "EtXdeln", U("kolumndeln"), 408, 290, 0, 9999);
  et_ydeln_ = LabelledSpin(etiketter, "EtYdeln", U("raddelning"), 508, 290, 0, 9999);
  et_xn_ = LabelledSpin(etiketter, "EtXn", U("antal kolumn"), 8, 350, 1, 9);
  et_yn_ = LabelledSpin(etiketter, "EtYn", U("antal rader"), 108, 350, 1, 99);
  et_copies_ = LabelledSpin(etiketter, "Etcopies", U("antal kopior"), 208, 350, 1, 99);
  for (QSpinBox* s : {et_ymarg_, et_xmarg_, et_xw_, et_yh_, et_xdeln_, et_ydeln_})
    s->setGeometry(s->x(), s->y(), 90, 22);

  datornamn_ = LabelledEdit(this, "datornamn", U("datornnamn"), 8, 464, 250, int(kDatornamnLength));
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  ok->setGeometry(520, 450, 90, 30);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  status_ = shell::AddStatusBar(this, "StatusBarEKonfig");
  status_->setGeometry(0, 490, 618, 22);

  connect(print_.tabs, &QTabBar::currentChanged, this,
          [this](int index) { TabChanged(Kind::kPrint, index); });
  connect(label_.tabs, &QTabBar::currentChanged, this,
          [this](int index) { TabChanged(Kind::kLabel, index); });
  connect(pages_, &QTabWidget::currentChanged, this, [this] { ColourTabs(pages_->tabBar()); });
}

PrintSlotFields TEKonfigDlg::PrintFieldsShown() const {
  // Picture 0 keeps what memory holds.
  PrintSlotFields f = const_cast<KonfigEditor&>(editor_).PrintFields();
  f.name = ToCp1252(print_.name->text());
  f.fottext = ToCp1252(fottext_->text());
  f.columns = columns_->value();
  for (int i = 1; i < UtskriftInstRec::kPictures; ++i) {
    f.active[size_t(i)] = active_[size_t(i)]->isChecked();
    f.per_row[size_t(i)] = per_row_[size_t(i)]->value();
  }
  return f;
}

LabelSlotFields TEKonfigDlg::LabelFieldsShown() const {
  LabelSlotFields f;
  f.name = ToCp1252(label_.name->text());
  f.columns = et_xn_->value();
  f.copies = et_copies_->value();
  f.rows = et_yn_->value();
  f.top_margin = et_ymarg_->value();
  f.left_margin = et_xmarg_->value();
  f.label_height = et_yh_->value();
  f.label_width = et_xw_->value();
  f.row_pitch = et_ydeln_->value();
  f.column_pitch = et_xdeln_->value();
  return f;
}

void TEKonfigDlg::SavePrint() {
  editor_.SavePrint(shown_print_, PrintFieldsShown());
  RefreshTabs();
}

void TEKonfigDlg::SaveLabel() {
  editor_.SaveLabel(shown_label_, LabelFieldsShown());
  RefreshTabs();
}

void TEKonfigDlg::TabChanged(Kind kind, int index) {
  const int n = index + 1;
  int& shown = kind == Kind::kPrint ? shown_print_ : shown_label_;
  if (n == shown) return;
  bool loaded;
  if (kind == Kind::kPrint) {
    SavePrint();
    loaded = editor_.LoadPrint(n);
  } else {
    SaveLabel();
    loaded = editor_.LoadLabel(n);
  }
  if (loaded) {
    shown = n;
  } else {
    // The values on screen stay those of the slot left: so does its tab, or
    // the next change would write them over the chosen slot.
    QTabBar* tabs = kind == Kind::kPrint ? print_.tabs : label_.tabs;
    QSignalBlocker block(tabs);
    tabs->setCurrentIndex(shown - 1);
    common::MyMsg().Assign(ToCp1252(U("Kan ej läsa inställningsfilen \"")) +
                           editor_.store().settings_path() + "\"");
  }
  RefreshTabs();
  if (kind == Kind::kPrint)
    RefreshPrint();
  else
    RefreshLabel();
}

void TEKonfigDlg::RefreshTabs() {
  const KonfigRec& k = editor_.store().konfig();
  for (QTabBar* tabs : {print_.tabs, label_.tabs}) {
    const bool print = tabs == print_.tabs;
    for (int i = 0; i < tabs->count(); ++i)
      tabs->setTabText(i, FromCp1252(print ? k.print_name(i + 1) : k.label_name(i + 1)));
  }
  for (QTabBar* tabs : {print_.tabs, label_.tabs, pages_->tabBar()}) ColourTabs(tabs);
}

// The selected tab in red, the others in the normal text colour.
void TEKonfigDlg::ColourTabs(QTabBar* tabs) {
  for (int i = 0; i < tabs->count(); ++i)
    tabs->setTabTextColor(
        i, i == tabs->currentIndex() ? QColor(Qt::red) : palette().color(QPalette::WindowText));
}

void TEKonfigDlg::ShowFont(QLineEdit* edit, const FontRec& f) {
  edit->setText(FromCp1252(FontCaption(f)));
  QFont font(FromCp1252(f.name()));
  font.setBold(f.style() & FontRec::kBold);
  font.setItalic(f.style() & FontRec::kItalic);
  font.setUnderline(f.style() & FontRec::kUnderline);
  font.setStrikeOut(f.style() & FontRec::kStrikeOut);
  font.setPointSize(std::max(1, 12 * scale_ / 100));
  edit->setFont(font);
}

void TEKonfigDlg::RefreshPrint() {
  const UtskriftInstRec& u = editor_.store().utskrift();
  const PrintSlotFields f = editor_.PrintFields();
  const SkrivarProfil p = u.profil();
  fottext_->setText(FromCp1252(f.fottext));
  print_.name->setText(FromCp1252(f.name));
  print_.printer->setText(FromCp1252(DeviceNameText(p)));
  for (int i = 0; i < 3; ++i) ShowFont(print_.fonts[size_t(i)], p.font(SkrivarProfil::FontSlot(i)));
  columns_->setValue(f.columns);
  for (int i = 0; i < UtskriftInstRec::kPictures; ++i) {
    if (i > 0) {
      active_[size_t(i)]->setChecked(f.active[size_t(i)]);
      per_row_[size_t(i)]->setValue(f.per_row[size_t(i)]);
    }
    QLabel* picture = pictures_[size_t(i)];
    const std::string file = u.picture_file(i);
    std::error_code ec;
    bool shown = false;
    if (!file.empty() && std::filesystem::exists(platform::Cp1252ToUtf8(file), ec)) {
      QPixmap pm;
      if (pm.load(FromCp1252(file))) {
        picture->setPixmap(pm);
        picture->setProperty("source", FromCp1252(file));
        shown = true;
      } else {
        common::MyMsg().Assign("kan ej ladda filen \"" + file + "\"");
      }
    }
    if (!shown) {
      picture->setPixmap(QPixmap::fromImage(printing::BuiltinPicture(i)));
      picture->setProperty("source", QString::fromStdString(printing::BuiltinPictureName(i)));
    }
  }
  ShowMessageLine();
}

void TEKonfigDlg::RefreshLabel() {
  const EtikettInstRec& e = editor_.store().etikett();
  const LabelSlotFields f = editor_.LabelFields();
  const SkrivarProfil p = e.profil();
  label_.name->setText(FromCp1252(f.name));
  label_.printer->setText(FromCp1252(DeviceNameText(p)));
  for (int i = 0; i < 3; ++i) ShowFont(label_.fonts[size_t(i)], p.font(SkrivarProfil::FontSlot(i)));
  et_xn_->setValue(f.columns);
  et_copies_->setValue(f.copies);
  et_yn_->setValue(f.rows);
  et_ymarg_->setValue(f.top_margin);
  et_xmarg_->setValue(f.left_margin);
  et_yh_->setValue(f.label_height);
  et_xw_->setValue(f.label_width);
  et_ydeln_->setValue(f.row_pitch);
  et_xdeln_->setValue(f.column_pitch);
  ShowMessageLine();
}

void TEKonfigDlg::ShowMessageLine() {
  const std::string m = common::MyMsg().str();
  if (m == last_shown_) return;
  last_shown_ = m;
  status_->showMessage(FromCp1252(m));
}

void TEKonfigDlg::FontClicked(Kind kind, int slot) {
  SettingsStore& store = editor_.store();
  const auto which = SkrivarProfil::FontSlot(slot);
  const FontRec rec =
      (kind == Kind::kPrint ? store.utskrift().profil() : store.etikett().profil()).font(which);
  QFont font;
  shell::ApplyFontRec(rec, &font);
  if (kind == Kind::kPrint)
    SavePrint();
  else
    SaveLabel();
  if (services_.choose_font && services_.choose_font(this, &font)) {
    if (kind == Kind::kPrint) {
      SkrivarProfil p = store.utskrift().profil();
      p.set_font(which, FontRecFromFont(font, rec));
      store.utskrift().set_profil(p);
    } else {
      SkrivarProfil p = store.etikett().profil();
      p.set_font(which, FontRecFromFont(font, rec));
      store.etikett().set_profil(p);
    }
  }
  if (kind == Kind::kPrint)
    RefreshPrint();
  else
    RefreshLabel();
}

void TEKonfigDlg::PictureClicked(int i) {
  SavePrint();
  UtskriftInstRec& u = editor_.store().utskrift();
  std::optional<QString> chosen;
  if (services_.choose_picture)
    chosen = services_.choose_picture(this, FromCp1252(u.picture_file(i)));
  // Cancelling goes back to the built-in picture.
  u.set_picture_file(i, chosen ? CutText(ToCp1252(*chosen), kMaxPathLength) : std::string());
  RefreshPrint();
}

void TEKonfigDlg::PrinterClicked(Kind kind) {
  SettingsStore& store = editor_.store();
  if (kind == Kind::kPrint) {
    SavePrint();
    SkrivarProfil p = store.utskrift().profil();
    if (eprintersetupdialog(store.printer_platform(), &p, services_.printer_setup))
      store.utskrift().set_profil(p);
    RefreshPrint();
  } else {
    SaveLabel();
    SkrivarProfil p = store.etikett().profil();
    if (eprintersetupdialog(store.printer_platform(), &p, services_.printer_setup))
      store.etikett().set_profil(p);
    RefreshLabel();
  }
}

bool TEKonfigDlg::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    status_->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QDialog::event(e);
}

void TEKonfigDlg::done(int result) {
  SavePrint();
  SaveLabel();
  editor_.Close(pages_->currentIndex() + 1, ToCp1252(datornamn_->text()));
  QDialog::done(result);
}

void ShowKonfigDialog(QWidget* owner) {
  TEKonfigDlg dlg(Settings(), owner, QtKonfigServices(), shell::FormScale);
  dlg.exec();
}

}  // namespace kv::framework
