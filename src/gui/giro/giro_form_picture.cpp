/*
 * Paints a faint picture of a paper giro form at a given pixel size. Positions are kept in tenths
 * of a millimetre and scaled separately across and down, so the form stretches to fill the size
 * asked for. The paper, the heading, the captioned boxes and the foot strip are painted in that
 * order. The box table, the heading and the colour are each chosen by kind with the same grouping,
 * which has to stay alike in all three.
 */
#include "gui/giro/giro_form_picture.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <vector>

namespace kv::framework::giro {

namespace {

// The form in tenths of a millimetre, as the print layout measures it.
constexpr double kFormWidth = 2100;
// The foot strip below depends on this height: it starts at 880 and is 138 high, which makes 1018.
constexpr double kFormHeight = 1018;

struct Box {
  const char* caption;  // UTF-8
  double x, y, w, h;
};

// The boxes of the print layout (x, y below the top left, width, height).
const std::vector<Box>& BoxesOf(Tgirotyp kind) {
  // The tables are static because the function returns a reference to them; they are built once,
  // at the first call.
  static const std::vector<Box> plus = {
      {"Meddelande", 150, 140, 900, 470},    {"Adress", 1100, 360, 700, 220},
      {"Till plusgiro", 1100, 100, 370, 50}, {"Betalningsmottagare", 1100, 185, 550, 140},
      {"Eget konto", 1100, 625, 820, 55},    {"Kronor", 1100, 770, 440, 70},
  };
  static const std::vector<Box> post = {
      {"Meddelande", 190, 260, 900, 320},     {"Adress", 1170, 360, 880, 220},
      {"Till postgiro", 1150, 130, 700, 100}, {"Betalningsmottagare", 1170, 255, 880, 80},
      {"Eget konto", 150, 700, 650, 55},      {"Referens", 405, 130, 700, 100},
      {"Kronor", 1280, 660, 640, 100},
  };
  static const std::vector<Box> bank = {
      {"Meddelande", 110, 90, 1930, 280},    {"Inbetalare", 110, 420, 1000, 180},
      {"Till bankgiro", 1180, 670, 440, 55}, {"Betalningsmottagare", 1150, 420, 850, 180},
      {"Eget bankgiro", 110, 670, 440, 55},  {"Att betala", 620, 670, 480, 55},
  };
  if (kind == Tgirotyp::bankgiro || kind == Tgirotyp::bankgiro1) return bank;
  if (kind == Tgirotyp::plusgiro) return plus;
  return post;
}

const char* HeadingOf(Tgirotyp kind) {
  if (kind == Tgirotyp::bankgiro || kind == Tgirotyp::bankgiro1) return "BANKGIRO  Inbetalning";
  if (kind == Tgirotyp::plusgiro) return "PLUSGIRO  Inbetalning";
  return "POSTGIRO  Inbetalning/Girering";
}

}  // namespace

QColor GiroPaperColour(Tgirotyp kind) {
  if (kind == Tgirotyp::bankgiro || kind == Tgirotyp::bankgiro1) return QColor(190, 220, 250);
  if (kind == Tgirotyp::plusgiro) return QColor(250, 235, 160);
  return QColor(250, 210, 180);
}

QPixmap GiroFormPicture(Tgirotyp kind, QSize size) {
  // An empty size would give a null pixmap, which a painter cannot draw on, so each side is at
  // least one pixel.
  QPixmap p(size.expandedTo(QSize(1, 1)));
  const QColor paper = GiroPaperColour(kind);
  p.fill(paper);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // At 640 by 392 pixels sx is about 0.305 and sy about 0.385. A box at x 1100 with width 370 then
  // starts near pixel 335 and is about 113 wide.
  const double sx = p.width() / kFormWidth, sy = p.height() / kFormHeight;
  auto area = [&](double x, double y, double w, double h) {
    return QRectF(x * sx, y * sy, w * sx, h * sy);
  };
  // Faint ink: the picture lies behind the dialog's own captions and fields.
  QColor ink = paper.darker(260);
  ink.setAlpha(120);

  // The heading along the top edge.
  QFont heading = g.font();
  heading.setBold(true);
  // Text follows the vertical scale: at 392 pixels high, 40 * 0.385 gives 15. The lower bound
  // keeps the size positive in a tiny picture.
  heading.setPixelSize(std::max(6, int(40 * sy)));
  g.setFont(heading);
  g.setPen(ink);
  g.drawText(area(110, 15, 1900, 60), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8(HeadingOf(kind)));

  // The boxes with their captions above them.
  QFont caption = g.font();
  caption.setBold(false);
  caption.setPixelSize(std::max(5, int(22 * sy)));
  g.setFont(caption);
  for (const Box& b : BoxesOf(kind)) {
    const QRectF r = area(b.x, b.y, b.w, b.h);
    g.setPen(QPen(ink, 1));
    g.setBrush(paper.lighter(112));
    g.drawRect(r);
    // The caption stands on the box's top edge in a band 26 units high, so a box needs that much
    // room above it.
    g.drawText(QRectF(r.left(), r.top() - 26 * sy, r.width(), 26 * sy),
               Qt::AlignLeft | Qt::AlignBottom, QString::fromUtf8(b.caption));
  }

  // The reading strip at the foot.
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::white);
  // Painted over the paper after the boxes. The lowest box ends at 840, so the strip covers none
  // of them.
  g.drawRect(area(0, 880, kFormWidth, 138));
  g.setPen(QPen(ink, 1, Qt::DashLine));
  g.drawLine(QPointF(0, 880 * sy), QPointF(p.width(), 880 * sy));
  return p;
}

}  // namespace kv::framework::giro
