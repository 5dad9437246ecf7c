#include "gui/widgets/pictures.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>

namespace kv::shell {

namespace {

// One hue per background picture, spread round the colour wheel.
QColor Hue(int n, int saturation, int value) {
  return QColor::fromHsv((n * 37 + 190) % 360, saturation, value);
}

QPixmap Blank(QSize size) {
  QPixmap p(size.isValid() ? size : QSize(1, 1));
  p.fill(Qt::transparent);
  return p;
}

void DrawSheet(QPainter& g, QRectF r, const QColor& fill, int lines) {
  g.setPen(QPen(QColor(40, 40, 60), 1));
  g.setBrush(fill);
  g.drawRect(r);
  g.setPen(QPen(QColor(90, 90, 120), 1));
  double step = r.height() / (lines + 1);
  for (int i = 1; i <= lines; ++i) {
    double y = r.top() + i * step;
    g.drawLine(QPointF(r.left() + r.width() * 0.15, y), QPointF(r.right() - r.width() * 0.15, y));
  }
}

void DrawPerson(QPainter& g, QRectF r, const QColor& fill) {
  g.setPen(QPen(QColor(30, 40, 60), 1));
  g.setBrush(fill);
  double w = r.width();
  g.drawEllipse(QRectF(r.left() + w * 0.3, r.top() + w * 0.05, w * 0.4, w * 0.4));
  QPainterPath body;
  body.moveTo(r.left() + w * 0.1, r.bottom());
  body.quadTo(r.left() + w * 0.5, r.top() + w * 0.25, r.right() - w * 0.1, r.bottom());
  body.closeSubpath();
  g.drawPath(body);
}

}  // namespace

QPixmap BackgroundPicture(int n, QSize size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const double w = p.width(), h = p.height();
  QLinearGradient grad(0, 0, w, h);
  grad.setColorAt(0, Hue(n, 40, 250));
  grad.setColorAt(1, Hue(n + 3, 70, 225));
  g.fillRect(p.rect(), grad);
  // A few soft waves or rings, different for each picture.
  g.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) {
    QColor c = Hue(n + i, 60, 255);
    c.setAlpha(60);
    g.setBrush(c);
    if (n % 2) {
      QPainterPath wave;
      double y = h * (0.35 + 0.12 * i);
      wave.moveTo(0, y);
      for (int k = 0; k <= 8; ++k) {
        double x = w * k / 8.0;
        wave.lineTo(x, y + std::sin(k * 0.9 + n + i) * h * 0.05);
      }
      wave.lineTo(w, h);
      wave.lineTo(0, h);
      wave.closeSubpath();
      g.drawPath(wave);
    } else {
      double r = (0.15 + 0.08 * i) * std::min(w, h);
      double cx = w * (0.2 + 0.15 * ((n + i) % 5));
      double cy = h * (0.3 + 0.1 * ((n * i) % 4));
      g.drawEllipse(QPointF(cx, cy), r, r);
    }
  }
  return p;
}

QPixmap DialogPicture(QSize size) {
  // Every window and progress window has this background at its size:
  // painted once per size.
  const QString key = QStringLiteral("kv-dialog-%1x%2").arg(size.width()).arg(size.height());
  QPixmap p;
  if (QPixmapCache::find(key, &p)) return p;
  p = Blank(size);
  {
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, p.height());
    grad.setColorAt(0, QColor(240, 251, 255));
    grad.setColorAt(1, QColor(214, 234, 248));
    g.fillRect(p.rect(), grad);
  }
  QPixmapCache::insert(key, p);
  return p;
}

QPixmap SplashPicture(int n, QSize size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const double w = p.width(), h = p.height();
  if (n == 1) {
    QLinearGradient grad(0, 0, 0, h);
    grad.setColorAt(0, QColor(60, 120, 190));
    grad.setColorAt(1, QColor(200, 230, 250));
    g.fillRect(p.rect(), grad);
    // A stack of sheets: the register.
    for (int i = 0; i < 4; ++i) {
      QRectF r(w * (0.18 + 0.05 * i), h * (0.25 + 0.06 * i), w * 0.55, h * 0.4);
      DrawSheet(g, r, QColor(255, 255, 255 - 10 * i), 6);
    }
  } else if (n == 2) {
    g.fillRect(p.rect(), QColor(240, 251, 255));
    DrawPerson(g, QRectF(w * 0.1, h * 0.1, h * 0.8, h * 0.8), QColor(120, 170, 220));
    DrawPerson(g, QRectF(w * 0.5, h * 0.15, h * 0.75, h * 0.75), QColor(230, 180, 110));
  } else {
    g.fillRect(p.rect(), QColor(240, 251, 255));
    DrawSheet(g, QRectF(w * 0.1, h * 0.1, w * 0.8, h * 0.8), QColor(255, 250, 220), 5);
    // A coin on the invoice.
    g.setPen(QPen(QColor(150, 110, 20), 1));
    g.setBrush(QColor(240, 200, 80));
    const double r = std::min(w, h) * 0.16;
    g.drawEllipse(QPointF(w * 0.75, h * 0.72), r, r);
  }
  return p;
}

QPixmap ToolbarPicture(int index, int side) {
  QPixmap p = Blank(QSize(side, side));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  switch (index) {
    case 4:  // invoices
      DrawSheet(g, QRectF(s * 0.2, s * 0.08, s * 0.6, s * 0.84), QColor(255, 250, 225), 4);
      break;
    case 8:  // customers
      DrawPerson(g, QRectF(s * 0.1, s * 0.08, s * 0.8, s * 0.84), QColor(120, 170, 220));
      break;
    case 11:  // backup copy: two sheets
      DrawSheet(g, QRectF(s * 0.1, s * 0.06, s * 0.5, s * 0.62), QColor(230, 240, 255), 3);
      DrawSheet(g, QRectF(s * 0.4, s * 0.32, s * 0.5, s * 0.62), QColor(255, 255, 255), 3);
      break;
    case 13: {  // printout: a printer with a sheet
      DrawSheet(g, QRectF(s * 0.28, s * 0.05, s * 0.44, s * 0.45), Qt::white, 2);
      g.setBrush(QColor(110, 120, 140));
      g.setPen(QPen(QColor(40, 40, 60), 1));
      g.drawRoundedRect(QRectF(s * 0.08, s * 0.42, s * 0.84, s * 0.38), 2, 2);
      g.setBrush(Qt::white);
      g.drawRect(QRectF(s * 0.28, s * 0.7, s * 0.44, s * 0.24));
      break;
    }
    default:
      g.fillRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), QColor(180, 200, 220));
  }
  return p;
}

QPixmap ExtensionArrow(bool horizontal) {
  QPixmap p = Blank(QSize(10, 10));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(40, 40, 60), 1.4));
  for (double o : {1.5, 5.5}) {
    QPolygonF chevron;
    if (horizontal)
      chevron << QPointF(o, 2) << QPointF(o + 3, 5) << QPointF(o, 8);
    else
      chevron << QPointF(2, o) << QPointF(5, o + 3) << QPointF(8, o);
    g.drawPolyline(chevron);
  }
  return p;
}

void PaintLogo(QPainter& g, QSizeF size) {
  // A blue disc with a white sheet and a red tick: drawn without text, so
  // that the program's first pictures need no font.
  g.setRenderHint(QPainter::Antialiasing);
  const double w = size.width(), h = size.height();
  QRadialGradient grad(w / 2, h / 2, std::min(w, h) / 2);
  grad.setColorAt(0, QColor(120, 190, 250));
  grad.setColorAt(1, QColor(30, 80, 150));
  g.setBrush(grad);
  g.setPen(Qt::NoPen);
  g.drawEllipse(QRectF(1, 1, w - 2, h - 2));
  g.setBrush(Qt::white);
  g.drawRect(QRectF(w * 0.3, h * 0.22, w * 0.4, h * 0.52));
  g.setPen(QPen(QColor(200, 40, 40), std::max(1.0, w / 16)));
  g.drawLine(QPointF(w * 0.38, h * 0.5), QPointF(w * 0.47, h * 0.6));
  g.drawLine(QPointF(w * 0.47, h * 0.6), QPointF(w * 0.64, h * 0.36));
}

QPixmap LogoPicture(QSize size) {
  // The program's icon is set on the application and on the main window at
  // every start: painted once per size.
  const QString key = QStringLiteral("kv-logo-%1x%2").arg(size.width()).arg(size.height());
  QPixmap p;
  if (QPixmapCache::find(key, &p)) return p;
  p = Blank(size);
  {
    QPainter g(&p);
    PaintLogo(g, p.size());
  }
  QPixmapCache::insert(key, p);
  return p;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int side : {16, 32, 48, 64}) icon.addPixmap(LogoPicture(QSize(side, side)));
  return icon;
}

QPixmap GiroMiniature(int kind, QSize size) {
  QPixmap p = Blank(size);
  QPainter g(&p);
  static const QColor kColors[] = {QColor(250, 235, 160), QColor(250, 210, 180),
                                   QColor(190, 220, 250)};
  QColor c = kColors[(kind >= 0 && kind < 3) ? kind : 0];
  g.fillRect(p.rect(), c);
  g.setPen(QColor(120, 90, 60));
  const int w = p.width(), h = p.height();
  for (int i = 1; i < 4; ++i) g.drawLine(w / 10, h * i / 4, w * 6 / 10, h * i / 4);
  g.drawRect(w * 7 / 10, h / 5, w / 4, h * 3 / 5);
  return p;
}

QPixmap BadgePicture(int n, int side) {
  QPixmap p = Blank(QSize(side, side));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(Hue(n * 2, 120, 230));
  g.setPen(QPen(Hue(n * 2, 200, 120), 1));
  g.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), side / 5.0, side / 5.0);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(side / 2);
  g.setFont(f);
  g.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::number(n));
  return p;
}

QCursor ProgramCursor() {
  // An arrow with a small sheet at its tail; hot spot at the tip.
  QPixmap p = Blank(QSize(32, 32));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(1, 1);
  arrow.lineTo(1, 20);
  arrow.lineTo(6, 15);
  arrow.lineTo(10, 24);
  arrow.lineTo(13, 22);
  arrow.lineTo(9, 14);
  arrow.lineTo(16, 14);
  arrow.closeSubpath();
  g.setPen(QPen(Qt::white, 1.5));
  g.setBrush(QColor(20, 60, 130));
  g.drawPath(arrow);
  g.setPen(QPen(QColor(40, 40, 60), 1));
  g.setBrush(QColor(255, 250, 220));
  g.drawRect(QRectF(17, 18, 10, 12));
  return QCursor(p, 1, 1);
}

}  // namespace kv::shell
