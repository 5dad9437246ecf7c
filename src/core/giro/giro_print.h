// The printed giro forms: where each field of a form lands on the
// pre-printed paper of its kind, and how a text is fitted into its box.
//
// The layouts draw into a label cell of a label job, whose coordinates are
// tenths of a millimetre with x growing to the right and y growing upward
// (so a cell's top is above its bottom: top > bottom). A field's box is given
// relative to the cell: x to the right of its left edge, y below its top,
// then width and height. Each text is drawn in the largest of the six fonts
// (B, N, S, b, n, s) in which it fits its box, centred in the box (a
// right-aligned text stays at the right edge and is centred vertically).
//
// Field boxes (x, y, width x height):
//   field      plusgiro                 postgiro                  bankgiro
//   gtxt       150, 140, 900 x 470      190, 260, 900 x 320       110, 90, 1930 x 280
//   gadrtxt    1100, 360, 700 x 220     1170, 360, 880 x 220      110, 420, 1000 x 180
//   TillG      1100, 100, 370 x 50      boxes B from 1785, 140    1180, 670, 440 x 55
//   Mottagare  1100, 185, 550 x 140     1170, 255, 880 x 80       1150, 420, 850 x 180
//   EgetKonto  1100, 625, 820 x 55      150, 700, 650 x 55        110, 670, 440 x 55
//   Referens   -                        boxes B from 1040, 140    -
//   AttBetala  boxes A1 from 1135, 780  boxes A2 from 1855, 670   620, 670, 480 x 55, right
// Character boxes B (50 x 80): one character a box from the last to the
// first, the box moving Round(edge - 63.5) left after each. Amount boxes A1
// (55 x 50): the amount with ".00" added when it has no ".", one character a
// box from the last, "." included, moving Round(edge - 36.3) and 4 more after
// the 5th and the 8th. Amount boxes A2 (55 x 80): the same text; "." is not
// drawn and moves the box 34 left; every other character moves it
// Round(edge - 63.5), and 7 more after the 5th and the 8th. Round takes a
// half to the even neighbour.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/giro/giro_record.h"
#include "core/printing/print_canvas.h"

namespace kv::printing {
class PrintEngine;
class LabelSheet;
}  // namespace kv::printing

namespace kv::framework::giro {

using printing::Rect;

// Alignment of a text in its box.
enum class GiroAlign { kLeft, kCenter, kRight };

// What the layouts need from a label job.
class GiroSurface {
 public:
  virtual ~GiroSurface() = default;
  virtual void PushFont(char letter) = 0;
  virtual void PopFont() = 0;
  // Measures the text in the current font without word wrapping: r keeps
  // its left and top; its right and bottom become those of the text (lines
  // separated by CR LF stack downward).
  virtual void MeasureText(std::string_view text, Rect& r, GiroAlign align) = 0;
  // Draws the text into r, aligned, without clipping.
  virtual void DrawText(std::string_view text, const Rect& r, GiroAlign align) = 0;
};

// A surface over the print engine and its canvas, which draws in dots (y
// growing downward from the top of the printable area): a point (x, y) of
// the label job lands on dot (Round(x * scale), Round(-y * scale)), with
// `scale` the dots per tenth of a millimetre; measured dots are turned back
// by dividing by it. Nothing is drawn after the job was aborted. Texts are
// measured and stacked in the text height of the font selected last.
class EngineGiroSurface : public GiroSurface {
 public:
  EngineGiroSurface(printing::PrintEngine& engine, double dots_per_tenth_mm)
      : engine_(engine), scale_(dots_per_tenth_mm > 0 ? dots_per_tenth_mm : 1.0) {}
  // Over a label job: the scale from the job's resolution.
  explicit EngineGiroSurface(printing::LabelSheet& sheet);
  void PushFont(char letter) override;
  void PopFont() override;
  void MeasureText(std::string_view text, Rect& r, GiroAlign align) override;
  void DrawText(std::string_view text, const Rect& r, GiroAlign align) override;

 private:
  printing::PrintEngine& engine_;
  double scale_;
};

// Rounds to the nearest integer, a half to the even neighbour.
int32_t RoundEven(double v);

// Draws the text into the box in the largest font that fits, centred; in the
// sixth font unmoved when none fits. Nothing for an empty text.
void DrawFitText(GiroSurface& s, std::string_view text, const Rect& box, GiroAlign align);

// The box of a field: x, y (below the cell's top), width, height.
Rect FieldBox(const Rect& cell, int32_t x, int32_t y, int32_t w, int32_t h);

// Draws the form in the record as the kind's paper has it, into the cell.
// postgiro1 and bankgiro1 have no layout: nothing is drawn.
void DrawGiroForm(GiroSurface& s, const TGiroRec& rec, Tgirotyp kind, const Rect& cell);

}  // namespace kv::framework::giro
