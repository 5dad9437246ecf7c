// icons: draws the program's logo (gui/widgets/pictures.h) as the icons of an
// installed desktop program, into a hicolor icon-theme folder:
//
//   icons THEME_DIR ID SIZE...
//
// writes THEME_DIR/<n>x<n>/apps/ID.png for each SIZE n and
// THEME_DIR/scalable/apps/ID.svg, the same drawing as vectors. It runs at
// build time without a screen; exit status 0 when every file was written,
// 1 when one could not be, 2 on wrong arguments.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>
#include <QSvgGenerator>

#include "gui/widgets/pictures.h"

namespace {

constexpr int kSvgSide = 256;

bool WritePng(const QString& theme, const QString& id, int side) {
  QString dir = QString("%1/%2x%2/apps").arg(theme).arg(side);
  if (!QDir().mkpath(dir)) return false;
  return kv::shell::LogoPicture(QSize(side, side)).save(dir + "/" + id + ".png", "PNG");
}

bool WriteSvg(const QString& theme, const QString& id) {
  QString dir = theme + "/scalable/apps";
  if (!QDir().mkpath(dir)) return false;
  QSvgGenerator svg;
  svg.setFileName(dir + "/" + id + ".svg");
  svg.setSize(QSize(kSvgSide, kSvgSide));
  svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
  svg.setTitle("KundVX64");
  svg.setDescription("Kund- och fakturaregister");
  QPainter g;
  if (!g.begin(&svg)) return false;
  kv::shell::PaintLogo(g, QSizeF(kSvgSide, kSvgSide));
  return g.end();
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.size() < 2) {
    std::fputs("usage: icons THEME_DIR ID SIZE...\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString theme = args[0], id = args[1];
  bool ok = WriteSvg(theme, id);
  for (int i = 2; i < args.size(); ++i) {
    bool number = false;
    int side = args[i].toInt(&number);
    if (!number || side < 1) {
      std::fprintf(stderr, "icons: not a size: %s\n", qPrintable(args[i]));
      return 2;
    }
    ok = WritePng(theme, id, side) && ok;
  }
  if (!ok) std::fprintf(stderr, "icons: could not write every icon into %s\n", qPrintable(theme));
  return ok ? 0 : 1;
}
