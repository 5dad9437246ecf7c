#include "gui/shell/ulvo_main_form.h"

#include <algorithm>
#include <clocale>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusTipEvent>
#include <QValidator>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/platform/codepage.h"
#include "gui/shell/about_boxes.h"
#include "gui/shell/editor_launcher.h"
#include "gui/widgets/data_dir_dialog.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::shell {

namespace {

constexpr int kStatusBarHeight = 22;
constexpr int kMainStatusBarHeight = 19;
constexpr int kInfoPanelWidth = 200;

void SetHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setStatusTip(hint);
}

// A short and a long hint separated by "|": the short one shows at the mouse,
// the long one in the status bar.
void SetHint(QAction* a, const QString& hint) {
  QString shortHint = hint.section('|', 0, 0);
  QString longHint = hint.contains('|') ? hint.section('|', 1) : hint;
  a->setToolTip(shortHint);
  a->setStatusTip(longHint);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, int w, int h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  b->resize(w, h);
  b->setFocusPolicy(Qt::TabFocus);
  SetHint(b, hint);
  return b;
}

PanelStatusBar* MakeInfoBar(QWidget* parent, const char* name, const QString& title,
                            const QString& hint) {
  auto* bar = new PanelStatusBar(2, parent);
  bar->setObjectName(name);
  bar->setPanelText(0, title);
  bar->resize(kMainClientWidth, kStatusBarHeight);
  bar->setPanelWidth(0, kInfoPanelWidth);
  SetHint(bar, hint);
  return bar;
}

// Digits only.
class DigitsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (QChar c : input) {
      if (!c.isDigit()) return Invalid;
    }
    return Acceptable;
  }
};

}  // namespace

UpDown::UpDown(QLineEdit* buddy, int min, int max, int step, QWidget* parent)
    : QWidget(parent), buddy_(buddy), min_(min), max_(max), step_(step) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::Step(int direction) {
  bool ok = false;
  int v = buddy_->text().toInt(&ok);
  if (!ok) v = min_;
  v = std::clamp(v + direction * step_, min_, max_);
  buddy_->setText(QString::number(v));
}

void UpDown::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  int h = height() / 2;
  up_->setGeometry(0, 0, width(), h);
  down_->setGeometry(0, h, width(), height() - h);
}

TUlvoMainForm::TUlvoMainForm(ShellSettings& settings, ShellCommands commands)
    : QMainWindow(nullptr), settings_(settings), commands_(std::move(commands)) {
  setObjectName("UlvoMainForm");
  client_ = new QWidget(this);
  client_->setObjectName("client");
  setCentralWidget(client_);
  client_->installEventFilter(this);
  client_->resize(kMainClientWidth, kMainClientHeight);

  for (int i = 0; i < kBackgroundCount; ++i) {
    auto* bg = new QLabel(client_);
    bg->setObjectName(QString("bg_mainframe%1").arg(i + 1));
    bg->setScaledContents(true);
    bg->setAttribute(Qt::WA_TransparentForMouseEvents);
    bg->setGeometry(0, 0, kMainClientWidth, kMainClientHeight);
    bg->hide();
    bg_mainframe[size_t(i)] = bg;
  }

  emainstatusbar1 = new PanelStatusBar(3, client_);
  emainstatusbar1->setObjectName("emainstatusbar1");
  emainstatusbar1->resize(kMainClientWidth, kMainStatusBarHeight);
  {
    int w = kMainClientWidth / 4;
    emainstatusbar1->setPanelWidth(0, 2 * w);
    emainstatusbar1->setPanelWidth(1, w);
    emainstatusbar1->setPanelWidth(2, w);
  }
  datadirstatusbar = MakeInfoBar(client_, "datadirstatusbar", "databibliotek",
                                 "databiblioteket för programmets filer och inställningar");
  etikettenvstatusbar =
      MakeInfoBar(client_, "etikettenvstatusbar", "etikettinställningar",
                  "aktuella inställningar för utskrifter av etiketter och giroblanketter");
  PrEnvStatusbar = MakeInfoBar(client_, "PrEnvStatusbar", "rapportinställningar",
                               "aktuell inställning för rapporter till skrivaren mm");
  datastatusbar = MakeInfoBar(client_, "datastatusbar", "aktuella data", "aktuell datainformation");

  buttonDataLib = MakeButton(client_, "buttonDataLib", "datadir",
                             "byt till mappen där datafilerna ska skapas eller finns", 81, 28);
  buttonKonfig = MakeButton(client_, "buttonKonfig", "konfig",
                            "konfigurera skrivare, fonter, etiketter mm", 73, 28);
  editbutton = MakeButton(client_, "editbutton", "editor",
                          "starta en enkel texteditor för export och importfiler", 65, 28);
  infobutton = MakeButton(client_, "infobutton", "info", "lite information ", 57, 28);
  quitbutton = MakeButton(client_, "quitbutton", "avsluta", "avluta programmet", 75, 28);

  formScaleEdit = new QLineEdit("100", client_);
  formScaleEdit->setObjectName("EditFormScale");
  formScaleEdit->setMaxLength(3);
  formScaleEdit->setValidator(new DigitsValidator(formScaleEdit));
  formScaleEdit->resize(41, 21);
  SetHint(formScaleEdit,
          "skala för fönsterstorlek 100 är normalskalan, omstart krävs för ändringen att utföras");
  formScaleUpDown = new UpDown(formScaleEdit, kMinFormScale, kMaxFormScale, 10, client_);
  formScaleUpDown->setObjectName("UpDown1");
  formScaleUpDown->resize(16, 21);

  webLink = new LinkLabel(Links().web_site, client_);
  webLink->setObjectName("Label1");
  SetHint(webLink, "gå till webbplatsen...");
  mailLink = new LinkLabel(Links().support_mail, client_);
  mailLink->setObjectName("Label2");
  SetHint(mailLink, "skicka email till...");
  manualLink = new LinkLabel("manual och info", client_);
  manualLink->setObjectName("Label5");
  SetHint(manualLink, "gå till manual eller mer information");
  for (QLabel* l : {static_cast<QLabel*>(webLink), static_cast<QLabel*>(mailLink),
                    static_cast<QLabel*>(manualLink)}) {
    l->adjustSize();
  }

  connect(buttonDataLib, &QPushButton::clicked, this, [this] { buttonDataLibClick(); });
  connect(buttonKonfig, &QPushButton::clicked, this, [this] { buttonKonfigClick(); });
  connect(editbutton, &QPushButton::clicked, this, [this] { editbuttonClick(); });
  connect(infobutton, &QPushButton::clicked, this, [this] { infobuttonClick(); });
  connect(quitbutton, &QPushButton::clicked, this, [this] { closeExecute(); });
  connect(webLink, &LinkLabel::clicked, this, [this] { doTheClick(WebLink(webLink->text())); });
  connect(mailLink, &LinkLabel::clicked, this, [this] { doTheClick(MailLink(mailLink->text())); });
  connect(manualLink, &LinkLabel::clicked, this, [] { doTheClick(ManualLink()); });
  buttonKonfig->setEnabled(bool(commands_.settings_dialog));

  emainformmenu = menuBar();
  emainformmenu->setObjectName("emainformmenu");
  xregister = new QMenu("xregister", this);
  xregister->setObjectName("xregister");
  xregister->setToolTipsVisible(true);
  SetHint(xregister->menuAction(), "register för etikett- och giro- utskrifter");
  plusgiroMenu = xregister->addAction(GiroMiniature(0, QSize(48, 20)), "plusgiro");
  plusgiroMenu->setObjectName("plusgiroMenu");
  SetHint(plusgiroMenu, "blankett 2021.02|blankett 2021.2");
  postgiroMenu = xregister->addAction(GiroMiniature(1, QSize(48, 20)), "postgiro");
  postgiroMenu->setObjectName("postgiroMenu");
  SetHint(postgiroMenu, "blankett 2021.01");
  bankgiroMenu = xregister->addAction(GiroMiniature(2, QSize(48, 20)), "bankgiro");
  bankgiroMenu->setObjectName("bankgiroMenu");
  beforeLabelRegisterSeparator = xregister->addSeparator();
  beforeLabelRegisterSeparator->setObjectName("N9main");
  etikettMenu = xregister->addAction("etikettregister");
  etikettMenu->setObjectName("etikettMenu");
  SetHint(etikettMenu, "adress- och bildregister");
  connect(plusgiroMenu, &QAction::triggered, this, [this] { plusgiroMenuClick(); });
  connect(postgiroMenu, &QAction::triggered, this, [this] { postgiroMenuClick(); });
  connect(bankgiroMenu, &QAction::triggered, this, [this] { bankgiroMenuClick(); });
  connect(etikettMenu, &QAction::triggered, this, [this] { etikettMenuClick(); });
  emainformmenu->addMenu(xregister);

  setWindowIcon(ProgramIcon());
}

TUlvoMainForm::~TUlvoMainForm() = default;

void TUlvoMainForm::ProgramInit(uint8_t app) {
  // Amounts are written and read with a decimal point in files, on screen
  // and on paper; the toolkit's start put the desktop's numeric locale (a
  // decimal comma on a Swedish desktop) into the C library, which would
  // garble every amount formatted there.
  if (std::string_view(std::localeconv()->decimal_point) != ".") std::setlocale(LC_NUMERIC, "C");
  app_ = app;
  common::MyMsg().Assign(kBuildIdText);
  settings_.ProgramInit(app, x(), y());
  xMyMsgUpdate();
  ShowSettingsStatus();
}

void TUlvoMainForm::ProgramExit() {
  bool ok = false;
  int scale = formScaleEdit->text().toInt(&ok);
  QRect frame = frameGeometry();
  settings_.ProgramExit(int16_t(ok ? scale : 0), frame.x(), frame.y(), frame.width(),
                        frame.height());
}

void TUlvoMainForm::UlvoFormCreate() {
  move(settings_.window_left(), settings_.window_top());
  resize(std::max(1, int(settings_.window_width())), std::max(1, int(settings_.window_height())));
  LayoutControls();
  formScaleEdit->setText(QString::number(FormScale));
  ShowBackground(int(QRandomGenerator::global()->bounded(1, kBackgroundCount + 1)));
  setCursor(ProgramCursor());
  SetMainWindow(this);
}

void TUlvoMainForm::ShowBackground(int n) {
  n = std::clamp(n, 1, kBackgroundCount);
  bg_mainframe[size_t(background_ - 1)]->hide();
  background_ = n;
  QLabel* bg = bg_mainframe[size_t(n - 1)];
  // The picture is soft: drawn at a third of the size and stretched. It is
  // stretched here, once, by the painter: the label's own smooth scaling of
  // it took longer than the rest of the window's first paint.
  const QSize size = client_->size();
  const QPixmap small = BackgroundPicture(n, size / 3);
  QPixmap stretched(size);
  {
    QPainter g(&stretched);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawPixmap(stretched.rect(), small);
  }
  bg->setPixmap(stretched);
  bg->show();
  bg->lower();
}

void TUlvoMainForm::UlvoFormDestroy() {
  if (MainWindow() == this) SetMainWindow(nullptr);
}

void TUlvoMainForm::LayoutControls() {
  FormScale = 100;
  SetBackground(client_, MainBackground());
  client_->resize(kMainClientWidth, kMainClientHeight);
  client_->setMinimumSize(kMainClientWidth, kMainClientHeight);

  QSize screen(kMainClientWidth, kMainClientHeight);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  FormScale = int16_t(ChooseFormScale(settings_.form_scale(), screen));

  // The controls scale with the window; the places below are the program's.
  ScaleWindow(client_, FormScale);
  client_->setMinimumSize(kMainClientWidth, kMainClientHeight);
  const int client_w = S(kMainClientWidth);
  const int client_h = S(kMainClientHeight);
  client_->resize(client_w, client_h);
  resize(client_w, client_h + emainformmenu->sizeHint().height());
  if (layout()) layout()->activate();

  emainstatusbar1->setGeometry(0, client_h - emainstatusbar1->height(), client_w,
                               emainstatusbar1->height());
  const int row_top = client_h - (3 * emainstatusbar1->height() / 2 + buttonDataLib->height());
  const int g = S(16);
  webLink->move(S(368), S(32));
  mailLink->move(S(364), S(48));
  manualLink->move(S(20), S(32));
  buttonDataLib->move(g, row_top);
  buttonKonfig->move(buttonDataLib->geometry().right() + 1 + g, row_top);
  editbutton->move(buttonKonfig->geometry().right() + 1 + g, row_top);
  infobutton->move(editbutton->geometry().right() + 1 + g, row_top);
  formScaleEdit->move(infobutton->geometry().right() + 1 + g, row_top);
  formScaleUpDown->move(formScaleEdit->geometry().right() + 1, row_top);
  quitbutton->move(S(450), row_top);
  const int info_tops[] = {64, 96, 128, 160};
  PanelStatusBar* bars[] = {datadirstatusbar, PrEnvStatusbar, etikettenvstatusbar, datastatusbar};
  for (int i = 0; i < 4; ++i) {
    bars[i]->setGeometry(0, S(info_tops[i]), S(kMainClientWidth), bars[i]->height());
    bars[i]->setPanelWidth(0, S(kInfoPanelWidth));
  }

  anchored_.clear();
  for (QWidget* w : {static_cast<QWidget*>(webLink), static_cast<QWidget*>(mailLink),
                     static_cast<QWidget*>(manualLink)}) {
    SetAnchors(w, kTop | kRight);
  }
  for (QWidget* w :
       {static_cast<QWidget*>(buttonDataLib), static_cast<QWidget*>(buttonKonfig),
        static_cast<QWidget*>(editbutton), static_cast<QWidget*>(infobutton),
        static_cast<QWidget*>(formScaleEdit), static_cast<QWidget*>(formScaleUpDown)}) {
    SetAnchors(w, kLeft | kBottom);
  }
  SetAnchors(quitbutton, kRight | kBottom);
  for (PanelStatusBar* bar : bars) SetAnchors(bar, kLeft | kTop | kRight);
  RecordAnchors();
}

void TUlvoMainForm::SetAnchors(QWidget* w, unsigned anchors) {
  anchored_.push_back({w, anchors, w->geometry()});
}

void TUlvoMainForm::RecordAnchors() {
  for (Anchored& a : anchored_) a.start = a.widget->geometry();
  anchor_client_size_ = QSize(S(kMainClientWidth), S(kMainClientHeight));
}

void TUlvoMainForm::ArrangeClient() {
  const QSize size = client_->size();
  emainstatusbar1->setGeometry(0, size.height() - emainstatusbar1->height(), size.width(),
                               emainstatusbar1->height());
  for (QLabel* bg : bg_mainframe) bg->setGeometry(0, 0, size.width(), size.height());
  if (!anchor_client_size_.isValid()) return;
  const int dw = size.width() - anchor_client_size_.width();
  const int dh = size.height() - anchor_client_size_.height();
  for (const Anchored& a : anchored_) {
    QRect r = a.start;
    if ((a.anchors & kRight) && (a.anchors & kLeft)) {
      r.setWidth(r.width() + dw);
    } else if (a.anchors & kRight) {
      r.translate(dw, 0);
    }
    if ((a.anchors & kBottom) && (a.anchors & kTop)) {
      r.setHeight(r.height() + dh);
    } else if (a.anchors & kBottom) {
      r.translate(0, dh);
    }
    a.widget->setGeometry(r);
  }
}

bool TUlvoMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client_ && e->type() == QEvent::Resize) ArrangeClient();
  return QMainWindow::eventFilter(watched, e);
}

bool TUlvoMainForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    // The hint of the control under the mouse shows in the first panel of
    // the main status bar; without one the newest message shows again.
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    emainstatusbar1->setPanelText(0, tip.isEmpty() ? last_message_ : tip);
    return true;
  }
  return QMainWindow::event(e);
}

void TUlvoMainForm::ShowSettingsStatus() {
  datadirstatusbar->setPanelText(1, FromCp1252(settings_.data_dir()));
  PrEnvStatusbar->setPanelText(1, FromCp1252(settings_.print_setting_name()));
  etikettenvstatusbar->setPanelText(1, FromCp1252(settings_.label_setting_name()));
}

void TUlvoMainForm::ClearMessage(std::string_view text) {
  const QString shown = FromCp1252(text);
  if (last_message_ == shown) last_message_.clear();
  // Later messages may have moved it to the right: it goes from every panel.
  for (int i = 0; i < emainstatusbar1->panelCount(); ++i) {
    if (emainstatusbar1->panelText(i) == shown.left(160) || emainstatusbar1->panelText(i) == shown)
      emainstatusbar1->setPanelText(i, QString());
  }
}

void TUlvoMainForm::doStatusBar(std::string_view text) {
  if (text.empty()) return;
  const int p = emainstatusbar1->panelCount();
  const int w = emainstatusbar1->width() / (p + 1);
  for (int i = p - 1; i >= 1; --i) {
    // Panel 0 may be showing the hint of the control under the mouse; the
    // message it stands for is the last one shown.
    const QString moved = i == 1 ? last_message_ : emainstatusbar1->panelText(i - 1);
    emainstatusbar1->setPanelText(i, moved.left(160));
    emainstatusbar1->setPanelWidth(i, w);
  }
  QString shown = FromCp1252(text);
  emainstatusbar1->setPanelWidth(0, 2 * w);
  emainstatusbar1->setPanelText(0, shown);
  emainstatusbar1->setToolTip(shown);
  last_message_ = shown;
}

void TUlvoMainForm::xMyMsgUpdate() {
  if (!(common::MyMsg() == common::LastMsg())) {
    common::LastMsg() = common::MyMsg();
    doStatusBar(common::LastMsg().view());
  }
  MergeFrameworkMenu();
}

void TUlvoMainForm::MergeFrameworkMenu() {
  QAction* x = xregister->menuAction();
  QList<QAction*> actions = emainformmenu->actions();
  if (!actions.isEmpty() && actions.last() == x) return;
  emainformmenu->removeAction(x);
  emainformmenu->addAction(x);
}

void TUlvoMainForm::closeExecute() {
  close();
}

void TUlvoMainForm::infoExecute() {
  if (commands_.about_box) {
    commands_.about_box(this);
  } else {
    ShowRandomAboutBox(this);
  }
}

void TUlvoMainForm::plusgiroMenuClick() {
  if (commands_.giro_register) commands_.giro_register(this, GiroKind::kPlusgiro);
  xMyMsgUpdate();
}

void TUlvoMainForm::postgiroMenuClick() {
  if (commands_.giro_register) commands_.giro_register(this, GiroKind::kPostgiro);
  xMyMsgUpdate();
}

void TUlvoMainForm::bankgiroMenuClick() {
  if (commands_.giro_register) commands_.giro_register(this, GiroKind::kBankgiro);
  xMyMsgUpdate();
}

void TUlvoMainForm::etikettMenuClick() {
  if (commands_.label_register) commands_.label_register(this);
  xMyMsgUpdate();
}

void TUlvoMainForm::infobuttonClick() {
  infoExecute();
}

void TUlvoMainForm::buttonKonfigClick() {
  if (commands_.settings_dialog) commands_.settings_dialog(this);
  ShowSettingsStatus();
  xMyMsgUpdate();
}

void TUlvoMainForm::editbuttonClick() {
  ProgramStarter& starter = commands_.starter ? *commands_.starter : SystemStarter();
  if (std::optional<std::string> failed = StartEditor(starter, settings_.text_dir())) {
    common::CurrentUserInteraction().Beep(440, 100);
    doStatusBar(platform::Utf8ToCp1252(*failed));
  }
  xMyMsgUpdate();
}

void TUlvoMainForm::buttonDataLibClick() {
  const std::string caption = "V\xe4lj bibliotek";
  std::string dir = commands_.choose_directory
                        ? commands_.choose_directory(this, caption, settings_.data_dir())
                        : ChooseDirectory(this, caption, settings_.data_dir());
  if (!dir.empty()) {
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.size() > 1024) dir.resize(1024);
    settings_.set_data_dir(dir);
  }
  ShowSettingsStatus();
}

}  // namespace kv::shell
