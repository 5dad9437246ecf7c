// The start-up window `TSplashScreen`: three pictures in a borderless,
// always-on-top window centred on the screen while the main window is being
// created. A click closes it.
#pragma once

#include <QLabel>
#include <QWidget>

namespace kv::shell {

class TSplashScreen : public QWidget {
  Q_OBJECT
 public:
  TSplashScreen();

  QLabel* leftPicture;        // object name Image1
  QLabel* upperRightPicture;  // object name Image2
  QLabel* lowerRightPicture;  // object name Image3

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

}  // namespace kv::shell
