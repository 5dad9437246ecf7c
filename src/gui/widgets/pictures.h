// The program's own pictures, drawn in code: the twelve background pictures
// of the main window, the start-up pictures, the toolbar pictures, the
// program icon and logo, the miniatures of the giro forms, and the program's
// cursor "KundVX_cr". The installed icons are drawn from the logo too
// (tools/icons).
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

class QPainter;

namespace kv::shell {

constexpr int kBackgroundCount = 12;

// Background picture n (1..12) at the given size.
QPixmap BackgroundPicture(int n, QSize size);
// A quiet background for dialogs (address, data directory, progress).
QPixmap DialogPicture(QSize size);
// Start-up pictures: 1 the tall picture on the left, 2 and 3 the two on the right.
QPixmap SplashPicture(int n, QSize size);
// Toolbar picture by its number in the toolbar's picture list: 4 invoices,
// 8 customers, 11 backup copy, 13 invoice printout. Other numbers give a
// plain square.
QPixmap ToolbarPicture(int index, int side = 24);
QIcon ProgramIcon();
QPixmap LogoPicture(QSize size);
// Draws the logo filling 0,0 to size on any painter (a picture, an SVG file).
void PaintLogo(QPainter& g, QSizeF size);
// Miniature of a giro form: 0 plusgiro, 1 postgiro, 2 bankgiro.
QPixmap GiroMiniature(int kind, QSize size);
// A small picture for the about box's icon row (n = 1..8).
QPixmap BadgePicture(int n, int side = 32);
// The "more" arrows of a menu bar or toolbar too narrow for its entries:
// a double chevron pointing right (horizontal) or down.
QPixmap ExtensionArrow(bool horizontal);
// The program's own cursor, registered as cursor number 6.
QCursor ProgramCursor();

}  // namespace kv::shell
