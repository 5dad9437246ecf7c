#include "gui/widgets/form_scale.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace kv::shell {

int16_t FormScale = 100;

namespace {

QPointer<QWidget>& MainWindowRef() {
  static QPointer<QWidget> main_window;
  return main_window;
}

// Round(n / d) for d > 0, halves to the even neighbour.
int64_t DivRoundEven(int64_t n, int64_t d) {
  int64_t q = n / d;
  int64_t r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

int ScaleSize(int v, int scale) {
  // QWIDGETSIZE_MAX and similar "no limit" values stay as they are.
  if (v >= (1 << 24) - 1) return v;
  return ScaleValue(v, scale);
}

void ScaleFont(QWidget* w, int scale) {
  QFont f = w->font();
  if (f.pointSizeF() > 0) {
    f.setPointSizeF(f.pointSizeF() * scale / 100.0);
  } else if (f.pixelSize() > 0) {
    f.setPixelSize(ScaleValue(f.pixelSize(), scale));
  }
  w->setFont(f);
}

bool PlacedByLayout(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent || !parent->layout()) return false;
  return parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

void ScaleChildren(QWidget* parent, int scale) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    if (w->testAttribute(Qt::WA_SetFont)) ScaleFont(w, scale);
    QSize min = w->minimumSize();
    QSize max = w->maximumSize();
    w->setMinimumSize(ScaleSize(min.width(), scale), ScaleSize(min.height(), scale));
    w->setMaximumSize(ScaleSize(max.width(), scale), ScaleSize(max.height(), scale));
    if (!PlacedByLayout(w)) {
      QRect g = w->geometry();
      w->setGeometry(ScaleValue(g.x(), scale), ScaleValue(g.y(), scale),
                     ScaleValue(g.width(), scale), ScaleValue(g.height(), scale));
    }
    ScaleChildren(w, scale);
  }
}

}  // namespace

int ScaleValue(int v, int scale) {
  return int(DivRoundEven(int64_t(v) * scale, 100));
}

int DefaultFormScale(QSize screen) {
  int rx = screen.width() / kMainClientWidth;
  int ry = screen.height() / kMainClientHeight;
  // f = min(rx, ry) / 3, at least 1; the percentage is Round(f * 100).
  int m = std::min(rx, ry);
  if (m < 3) return 100;
  return int(DivRoundEven(int64_t(m) * 100, 3));
}

int ChooseFormScale(int stored, QSize screen) {
  if (stored >= kMinFormScale && stored <= kMaxFormScale) return stored;
  return DefaultFormScale(screen);
}

void ScaleWindow(QWidget* window, int scale) {
  if (scale == 100) return;
  ScaleFont(window, scale);
  QSize min = window->minimumSize();
  QSize max = window->maximumSize();
  QSize size = window->size();
  window->setMinimumSize(ScaleSize(min.width(), scale), ScaleSize(min.height(), scale));
  window->setMaximumSize(ScaleSize(max.width(), scale), ScaleSize(max.height(), scale));
  ScaleChildren(window, scale);
  window->resize(ScaleValue(size.width(), scale), ScaleValue(size.height(), scale));
}

QWidget* MainWindow() {
  return MainWindowRef().data();
}
void SetMainWindow(QWidget* w) {
  MainWindowRef() = w;
}

void CentreOn(QWidget* window, const QWidget* on) {
  QRect area;
  if (on) {
    area = on->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  QSize size = window->frameGeometry().size();
  if (!window->isVisible()) size = window->size();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void SetBackground(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, color);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetDialogBackground(QWidget* w) {
  SetBackground(w, DialogBackground());
}

void SetRegisterListLook(QWidget* list) {
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(true);
  font.setPixelSize(13);
  list->setFont(font);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, InfoBackground());
  list->setPalette(pal);
}

}  // namespace kv::shell
