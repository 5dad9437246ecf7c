// Window scaling and the common look of the program's windows: the
// percentage `FormScale` by which every window scales its geometry and fonts
// when it is created, the default scale computed from the screen size, the
// rounding the main window uses for its own placement, the background colours
// and the look of the register and pick lists.
#pragma once

#include <cstdint>

#include <QColor>
#include <QSize>

class QWidget;

namespace kv::shell {

// The percentage (100..300) applied by every window when it is created. Set by
// the main window's layout at start; fixed for the rest of the run.
extern int16_t FormScale;

constexpr int kMinFormScale = 100;
constexpr int kMaxFormScale = 300;

// The main window's unscaled client area.
constexpr int kMainClientWidth = 545;
constexpr int kMainClientHeight = 312;

// Background of every dialog.
inline QColor DialogBackground() {
  return QColor(240, 251, 255);
}
// The info background of hints, highlighted lines and the register lists.
inline QColor InfoBackground() {
  return QColor(255, 255, 225);
}
// Background of the main window.
inline QColor MainBackground() {
  return QColor(166, 202, 240);
}
// Colour of a link under the mouse.
inline QColor LinkHoverColor() {
  return QColor(128, 0, 0);
}

// Round(v * scale / 100), halves to the even neighbour.
int ScaleValue(int v, int scale);
// The same with the current `FormScale`.
inline int S(int v) {
  return ScaleValue(v, FormScale);
}

// The default scale for a screen: the number of whole main windows that fit
// across and down, the smaller of the two divided by three, at least 1, as a
// percentage (1920 x 1080 gives 100, 2560 x 1440 gives 133).
int DefaultFormScale(QSize screen);

// The scale to use: the stored one when it lies in 100..300, else the default
// for the screen.
int ChooseFormScale(int stored, QSize screen);

// Scales a window created at design size by `scale`/100: its size, the
// positions and sizes of the child widgets that no layout places, the fixed
// and minimum sizes, and the fonts.
void ScaleWindow(QWidget* window, int scale);
inline void ScaleWindow(QWidget* window) {
  ScaleWindow(window, FormScale);
}

// The program's main window, on which dialogs centre themselves; none until
// the main window registers itself.
QWidget* MainWindow();
void SetMainWindow(QWidget* w);
// Moves `window` so that its frame is centred on `on` (on the primary screen
// when `on` is none).
void CentreOn(QWidget* window, const QWidget* on);

// Gives a dialog the program's dialog background.
void SetDialogBackground(QWidget* w);
void SetBackground(QWidget* w, const QColor& color);

// Gives a register or pick list its look: "Courier New" bold, 13 pixels,
// fixed pitch, on the info background.
void SetRegisterListLook(QWidget* list);

}  // namespace kv::shell
