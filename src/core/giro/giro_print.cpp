#include "core/giro/giro_print.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/printing/labels.h"
#include "core/printing/print_engine.h"

namespace kv::framework::giro {

namespace {

// The lines of a text: CR LF (or a lone LF) ends a line; a break at the very
// end starts no further line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (lines.empty()) lines.push_back({});
  return lines;
}

constexpr char kFitFonts[] = {'B', 'N', 'S', 'b', 'n', 's'};

// Character boxes: the text's characters from the last to the first, each
// in its box, the box moving `step` left after each.
void DrawCharBoxes(GiroSurface& s, std::string_view text, Rect box) {
  text = text.substr(0, kFieldLimit);
  for (size_t i = text.size(); i-- > 0;) {
    DrawFitText(s, text.substr(i, 1), box, GiroAlign::kLeft);
    box.left = RoundEven(box.left - 63.5);
    box.right = RoundEven(box.right - 63.5);
  }
}

std::string AmountText(const TGiroRec& rec) {
  std::string t = rec.AttBetala().substr(0, 64);
  if (t.find('.') == std::string::npos) t += ".00";
  return t;
}

// Plusgiro amount boxes: "." drawn in a box like the digits.
void DrawAmountBoxesA1(GiroSurface& s, const TGiroRec& rec, Rect box) {
  std::string t = AmountText(rec);
  int counted = 0;
  for (size_t i = t.size(); i-- > 0;) {
    DrawFitText(s, std::string_view(t).substr(i, 1), box, GiroAlign::kLeft);
    ++counted;
    box.left = RoundEven(box.left - 36.3);
    box.right = RoundEven(box.right - 36.3);
    if (counted == 5 || counted == 8) {
      box.left -= 4;
      box.right -= 4;
    }
  }
}

// Postgiro amount boxes: the "." is a narrow gap, not a box.
void DrawAmountBoxesA2(GiroSurface& s, const TGiroRec& rec, Rect box) {
  std::string t = AmountText(rec);
  int counted = 0;
  for (size_t i = t.size(); i-- > 0;) {
    if (t[i] == '.') {
      box.left -= 34;
      box.right -= 34;
      continue;
    }
    ++counted;
    DrawFitText(s, std::string_view(t).substr(i, 1), box, GiroAlign::kLeft);
    box.left = RoundEven(box.left - 63.5);
    box.right = RoundEven(box.right - 63.5);
    if (counted == 5 || counted == 8) {
      box.left -= 7;
      box.right -= 7;
    }
  }
}

}  // namespace

int32_t RoundEven(double v) {
  return int32_t(std::nearbyint(v));
}

Rect FieldBox(const Rect& cell, int32_t x, int32_t y, int32_t w, int32_t h) {
  Rect r;
  r.left = cell.left + x;
  r.top = cell.top - y;
  r.right = r.left + w;
  r.bottom = r.top - h;
  return r;
}

void DrawFitText(GiroSurface& s, std::string_view text, const Rect& box, GiroAlign align) {
  if (text.empty()) return;
  Rect measured = box;
  const int n = int(sizeof(kFitFonts));
  for (int i = 0; i < n; ++i) {
    s.PushFont(kFitFonts[i]);
    s.MeasureText(text, measured, align);
    bool fits = measured.right <= box.right && measured.bottom >= box.bottom;
    if (fits || i == n - 1) {
      Rect r = box;
      if (fits) {
        r.left += RoundEven((box.right - measured.right) / 2.0);
        r.top += RoundEven((box.bottom - measured.bottom) / 2.0);
      }
      s.DrawText(text, r, align);
      s.PopFont();
      return;
    }
    s.PopFont();
  }
}

void DrawGiroForm(GiroSurface& s, const TGiroRec& rec, Tgirotyp kind, const Rect& cell) {
  auto fit = [&](const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                 GiroAlign align = GiroAlign::kLeft) {
    DrawFitText(s, text, FieldBox(cell, x, y, w, h), align);
  };
  switch (kind) {
    case Tgirotyp::plusgiro:
      fit(rec.gtxt(), 150, 140, 900, 470);
      fit(rec.gadrtxt(), 1100, 360, 700, 220);
      fit(rec.TillG(), 1100, 100, 370, 50);
      fit(rec.Mottagare(), 1100, 185, 550, 140);
      fit(rec.EgetKonto(), 1100, 625, 820, 55);
      DrawAmountBoxesA1(s, rec, FieldBox(cell, 1135, 780, 55, 50));
      break;
    case Tgirotyp::postgiro:
      fit(rec.gtxt(), 190, 260, 900, 320);
      fit(rec.gadrtxt(), 1170, 360, 880, 220);
      DrawCharBoxes(s, rec.TillG(), FieldBox(cell, 1785, 140, 50, 80));
      fit(rec.Mottagare(), 1170, 255, 880, 80);
      fit(rec.EgetKonto(), 150, 700, 650, 55);
      DrawCharBoxes(s, rec.Referens(), FieldBox(cell, 1040, 140, 50, 80));
      DrawAmountBoxesA2(s, rec, FieldBox(cell, 1855, 670, 55, 80));
      break;
    case Tgirotyp::bankgiro:
      fit(rec.gtxt(), 110, 90, 1930, 280);
      fit(rec.gadrtxt(), 110, 420, 1000, 180);
      fit(rec.TillG(), 1180, 670, 440, 55);
      fit(rec.Mottagare(), 1150, 420, 850, 180);
      fit(rec.EgetKonto(), 110, 670, 440, 55);
      fit(rec.AttBetala(), 620, 670, 480, 55, GiroAlign::kRight);
      break;
    case Tgirotyp::postgiro1:
    case Tgirotyp::bankgiro1:
      break;
  }
}

namespace {
// Tenths of a millimetre in an inch.
constexpr double kTenthsPerInch = 254.0;
}  // namespace

EngineGiroSurface::EngineGiroSurface(printing::LabelSheet& sheet)
    : EngineGiroSurface(sheet.engine(), sheet.dots_per_inch() / kTenthsPerInch) {}

void EngineGiroSurface::PushFont(char letter) {
  engine_.pushfont(letter);
}
void EngineGiroSurface::PopFont() {
  engine_.popfont();
}

void EngineGiroSurface::MeasureText(std::string_view text, Rect& r, GiroAlign) {
  printing::PrintCanvas* c = engine_.canvas();
  int32_t width = 0;
  auto lines = Lines(text);
  if (c) {
    for (auto line : lines) width = std::max(width, c->TextWidth(line));
  }
  const int32_t h = engine_.metrics().height;
  r.right = r.left + RoundEven(width / scale_);
  r.bottom = r.top - RoundEven(double(lines.size()) * h / scale_);
}

void EngineGiroSurface::DrawText(std::string_view text, const Rect& r, GiroAlign align) {
  printing::PrintCanvas* c = engine_.canvas();
  if (!c || engine_.praborted()) return;
  // Laid out in dots: the box's corners turned into dots, lines stacking
  // downward one text height apart.
  const int32_t h = engine_.metrics().height;
  const int32_t left = RoundEven(r.left * scale_);
  const int32_t right = RoundEven(r.right * scale_);
  int32_t y = RoundEven(-r.top * scale_);
  for (auto line : Lines(text)) {
    int32_t w = c->TextWidth(line);
    int32_t x = left;
    if (align == GiroAlign::kRight) x = right - w;
    if (align == GiroAlign::kCenter) x = left + (right - left - w) / 2;
    if (!line.empty()) c->TextOut(x, y, line);
    y += h;
  }
}

}  // namespace kv::framework::giro
