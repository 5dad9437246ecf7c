#include "gui/shell/splash_screen.h"

#include <QMouseEvent>

#include "gui/widgets/form_scale.h"
#include "gui/widgets/pictures.h"

namespace kv::shell {

TSplashScreen::TSplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("SplashScreen");
  setWindowTitle("u  l  v  o");
  SetDialogBackground(this);
  setFixedSize(424, 350);
  auto make = [this](const char* name, QRect r, int picture) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(SplashPicture(picture, r.size()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  leftPicture = make("Image1", QRect(8, 8, 217, 329), 1);
  upperRightPicture = make("Image2", QRect(240, 112, 161, 96), 2);
  lowerRightPicture = make("Image3", QRect(240, 224, 177, 105), 3);
  CentreOn(this, nullptr);
}

void TSplashScreen::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  close();
}

}  // namespace kv::shell
