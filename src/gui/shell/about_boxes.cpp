#include "gui/shell/about_boxes.h"

#include <cstdio>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QStatusTipEvent>

#include "core/common/messages.h"
#include "core/common/version.h"
#include "gui/widgets/dialog_parts.h"
#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"

namespace kv::shell {

namespace {

constexpr double kMiB = 1048576.0;

double UsedPercent(uint64_t available, uint64_t total) {
  if (total == 0) return 0.0;
  return (1.0 - double(available) / double(total)) * 100.0;
}

QLabel* Picture(QWidget* parent, const char* name, QRect geometry, const QPixmap& pixmap,
                bool scaled) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(geometry);
  l->setPixmap(pixmap);
  l->setScaledContents(scaled);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

std::string MemoryReportText(const platform::MemoryStatus& s, int64_t physical_mark,
                             int64_t virtual_mark) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "system %d%% av totalt %lldmb\r\n"
                "pagefile %2.0f%% av totalt %lldmb\r\n"
                "virtual %2.0f%% av totalt %lldmb\r\n"
                "systemleft %2.0fmb\r\n"
                "totalleft %2.0fmb",
                int(s.memory_load), (long long)(s.total_physical / 1048576),
                UsedPercent(s.available_page_file, s.total_page_file),
                (long long)(s.total_page_file / 1048576),
                UsedPercent(s.available_virtual, s.total_virtual),
                (long long)(s.total_virtual / 1048576), double(physical_mark) / kMiB,
                double(virtual_mark) / kMiB);
  return buf;
}

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("AboutBox");
  SetDialogBackground(this);
  resize(294, 212);
  infoPanel = new QFrame(this);
  infoPanel->setObjectName("Panel1");
  infoPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  infoPanel->setLineWidth(2);
  infoPanel->setGeometry(8, 8, 281, 169);
  ProgramIcon =
      Picture(infoPanel, "ProgramIcon", QRect(8, 8, 33, 33), LogoPicture(QSize(33, 33)), true);
  ProductName = new QLabel(infoPanel);
  ProductName->setObjectName("ProductName");
  ProductName->move(88, 8);
  Version = new QLabel(infoPanel);
  Version->setObjectName("Version");
  Version->move(88, 24);
  PackageVersion = new QLabel(infoPanel);
  PackageVersion->setObjectName("PackageVersion");
  Copyright = new QLabel(infoPanel);
  Copyright->setObjectName("Copyright");
  Copyright->move(88, 48);
  Comments = new QLabel(infoPanel);
  Comments->setObjectName("Comments");
  Comments->setGeometry(8, 88, 193, 73);
  Comments->setWordWrap(true);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LogoIcon =
      Picture(infoPanel, "LogoIcon", QRect(208, 88, 65, 65), LogoPicture(QSize(65, 65)), false);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(111, 180, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  // FormCreate.
  ScaleWindow(this);
}

void TAboutBox::showEvent(QShowEvent* e) {
  QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  setWindowTitle(title.isEmpty() ? QString(kAppName) : title);
  ProductName->setText(kAppName);
  ProductName->adjustSize();
  Version->setText(QString("ver ") + " 2024");
  Version->adjustSize();
  PackageVersion->setText(QString("(%1)").arg(common::kPackageVersion));
  PackageVersion->adjustSize();
  PackageVersion->move(Version->geometry().right() + Version->fontMetrics().horizontalAdvance("  "),
                       Version->y());
  Copyright->setText("ulvo mjukvara, kundvx.example");
  Copyright->adjustSize();
  platform::MemoryStatus status;
  platform::QueryMemoryStatus(&status);
  Comments->setText(QString::fromStdString(MemoryReportText(status, common::PhysicalMemoryMark(),
                                                            common::VirtualMemoryMark()))
                        .replace("\r\n", "\n"));
  QDialog::showEvent(e);
  if (QWidget* main = MainWindow()) CentreOn(this, main);
}

TAboutBoxX::TAboutBoxX(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("AboutBoxX");
  setWindowTitle("u  l  v  o");
  SetDialogBackground(this);
  setWindowIcon(ProgramIcon());
  setFixedSize(783, 378);
  const QString form_hint = "klicka nånstans för att återvända";
  setToolTip(form_hint);

  const QRect places[11] = {{8, 8, 217, 329},   {504, 176, 81, 81}, {600, 176, 161, 81},
                            {240, 304, 32, 32}, {280, 304, 32, 32}, {320, 304, 32, 32},
                            {360, 304, 32, 32}, {400, 304, 32, 32}, {440, 304, 32, 32},
                            {478, 304, 32, 32}, {516, 305, 32, 32}};
  for (int i = 0; i < 11; ++i) {
    QPixmap pm;
    if (i == 0) {
      pm = SplashPicture(1, QSize(217, 329));
    } else if (i == 1) {
      pm = LogoPicture(QSize(81, 81));
    } else if (i == 2) {
      pm = SplashPicture(3, QSize(161, 81));
    } else {
      pm = BadgePicture(i - 2, 32);
    }
    pictures[size_t(i)] =
        Picture(this, QString("Image%1").arg(i + 1).toLatin1().constData(), places[i], pm, false);
  }

  familiesGroup = new QGroupBox("ulvo mjukvara", this);
  familiesGroup->setObjectName("RadioGroup1");
  familiesGroup->setGeometry(240, 8, 521, 153);
  const char* entries[6] = {
      "tävling: resultat- och startlistor för idrottsklubbar",
      "medlem: medlemsregister med avgifter och utskick",
      "bok: enkel bokföring för föreningar",
      "kund: kund- och fakturaregister för små företag (KundVX64)",
      "etikett: adress- och bildetiketter, giroblanketter",
      "verktyg: små hjälpprogram för kontoret",
  };
  auto* buttons = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* rb = new QRadioButton(entries[i], familiesGroup);
    rb->setObjectName(QString("RadioEntry%1").arg(i + 1));
    rb->setGeometry(12, 20 + i * 21, 500, 20);
    buttons->addButton(rb, i);
    familyEntries[size_t(i)] = rb;
  }

  linksGroup = new QGroupBox("ulvo mjukvara", this);
  linksGroup->setObjectName("GroupBox1");
  linksGroup->setGeometry(240, 168, 224, 121);
  supportMailLink = new LinkLabel(Links().support_mail, linksGroup);
  supportMailLink->setObjectName("Label1");
  supportMailLink->move(14, 19);
  secondMailLink = new LinkLabel(Links().second_mail, linksGroup);
  secondMailLink->setObjectName("Label4");
  secondMailLink->move(40, 40);
  webSiteLink = new LinkLabel(Links().web_site, linksGroup);
  webSiteLink->setObjectName("Label2");
  webSiteLink->move(41, 61);
  programPageLink =
      new LinkLabel(QString(Links().web_site) + "/" + Links().program_page, linksGroup);
  programPageLink->setObjectName("Label3");
  programPageLink->move(10, 82);
  for (LinkLabel* l : {supportMailLink, secondMailLink}) {
    l->setToolTip("skicka mail till..");
    l->setStatusTip(l->toolTip());
    l->adjustSize();
  }
  for (LinkLabel* l : {webSiteLink, programPageLink}) {
    l->setToolTip("gå till webbplatsen..");
    l->setStatusTip(l->toolTip());
    l->adjustSize();
  }
  auto mail = [](const QString& first, const QString& second) {
    return "mailto:" + first + "," + second + "?subject=program: " + kAppName;
  };
  connect(supportMailLink, &LinkLabel::clicked, this,
          [=] { doTheClick(mail(Links().support_mail, Links().second_mail)); });
  connect(secondMailLink, &LinkLabel::clicked, this,
          [=] { doTheClick(mail(Links().second_mail, Links().support_mail)); });
  connect(webSiteLink, &LinkLabel::clicked, this,
          [] { doTheClick(QString("http://") + Links().web_site); });
  connect(programPageLink, &LinkLabel::clicked, this,
          [] { doTheClick(QString("http://") + Links().web_site + "/" + Links().program_page); });

  statusBar = AddStatusBar(this);
  statusBar->setGeometry(3, 378 - 22, 783 - 6, 19);
  statusBar->showMessage(form_hint);

  // Clicks on the pictures, the option group and the link group stay with
  // them; only the window's free area closes it.
  for (QObject* o : children()) {
    if (auto* w = qobject_cast<QWidget*>(o)) w->setAttribute(Qt::WA_NoMousePropagation);
  }
  // FormCreate: this program's family.
  familyEntries[3]->setChecked(true);
}

void TAboutBoxX::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    reject();
    return;
  }
  QDialog::mousePressEvent(e);
}

bool TAboutBoxX::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    statusBar->showMessage(tip.isEmpty() ? toolTip() : tip);
    return true;
  }
  return QDialog::event(e);
}

void ShowRandomAboutBox(QWidget* owner) {
  QPointer<QDialog> box;
  if (QRandomGenerator::global()->bounded(2) == 0) {
    box = new TAboutBox(owner);
  } else {
    box = new TAboutBoxX(owner);
  }
  box->exec();
  delete box.data();
}

}  // namespace kv::shell
