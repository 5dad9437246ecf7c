#include "core/printing/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/settings/settings_store.h"

namespace kv::printing {

namespace {

// Rounding to the nearest integer, halves to the even neighbour. A value
// beyond the 32-bit range (a damaged setting's margin) stays at its end, so
// that its cell lies off the page rather than wrapping round onto it.
int32_t Round(double v) {
  constexpr double kLimit = 2147483647.0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -kLimit, kLimit));
}

constexpr double kTenthsPerInch = 254.0;

// The first line of a text (up to CR or LF).
std::string_view FirstLine(std::string_view text) {
  size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

Rect LabelCell(const framework::EtikettInstRec& e, int32_t row, int32_t column) {
  const double tm = e.top_margin(), lm = e.left_margin();
  const double rp = e.row_pitch(), cp = e.column_pitch();
  const double lh = e.label_height(), lw = e.label_width();
  Rect r;
  r.top = -Round(tm + (row - 1) * rp + (rp - lh) / 2);
  r.bottom = -Round(tm + row * rp - (rp - lh) / 2);
  r.left = Round(lm + (column - 1) * cp + (cp - lw) / 2);
  r.right = Round(lm + column * cp - (cp - lw) / 2);
  return r;
}

WrappedText WrapText(std::string_view text, int32_t width, int32_t line_height,
                     const std::function<int32_t(std::string_view)>& measure) {
  WrappedText out;
  auto emit = [&](std::string line) {
    out.width = std::max(out.width, measure(line));
    out.lines.push_back(std::move(line));
  };
  size_t pos = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view para = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    // A line takes as many words as fit, with the spaces between them as
    // they stand; the spaces where a line is broken are dropped.
    size_t start = 0;
    while (true) {
      size_t word = para.find_first_not_of(' ', start);
      if (word == std::string_view::npos) {
        emit(std::string(para.substr(start)));
        break;
      }
      size_t line_end = std::min(para.find(' ', word), para.size());
      while (line_end < para.size()) {
        size_t next_word = para.find_first_not_of(' ', line_end);
        if (next_word == std::string_view::npos) break;
        size_t next_end = std::min(para.find(' ', next_word), para.size());
        if (measure(para.substr(start, next_end - start)) > width) break;
        line_end = next_end;
      }
      emit(std::string(para.substr(start, line_end - start)));
      size_t next = para.find_first_not_of(' ', line_end);
      if (next == std::string_view::npos) break;
      start = next;
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (pos >= text.size()) break;
  }
  out.height = static_cast<int32_t>(out.lines.size()) * line_height;
  return out;
}

// ---------------------------------------------------------------------------
// Units.

int32_t LabelSheet::DotsX(double x) const {
  return Round(x * dpi_ / kTenthsPerInch);
}

int32_t LabelSheet::DotsY(double y) const {
  return Round(-y * dpi_ / kTenthsPerInch);
}

Rect LabelSheet::CellDots(const Rect& cell) const {
  return {DotsX(cell.left), DotsY(cell.top), DotsX(cell.right), DotsY(cell.bottom)};
}

double LabelSheet::TenthsMm(int32_t dots) const {
  return dots * kTenthsPerInch / dpi_;
}

// ---------------------------------------------------------------------------
// The job.

bool LabelSheet::labelinit(std::string_view title, void* owner) {
  saved_ = std::make_unique<framework::EtikettInstRec>(Setting());
  sheet_ = 1;
  column_ = 0;
  row_ = 1;
  labels_printed_ = 0;
  unplaceable_ = false;
  copies_ = Setting().copies();
  if (copies_ <= 0) copies_ = common::GetNumber(owner, 1, "Antal kopior:");
  const framework::SkrivarProfil profile = Setting().profil();
  dpi_ = profile.device_mode_present() && profile.dm_dpi_x() > 0 ? profile.dm_dpi_x() : 300;
  open_ = engine_.printerinit(title, profile, owner);
  // The cells are placed in the dots of the device the job really prints on:
  // a profile without a resolution, or a printer gone and replaced by
  // another, prints at that device's own resolution.
  if (open_ && engine_.canvas() != nullptr && engine_.canvas()->DotsPerInch() > 0)
    dpi_ = engine_.canvas()->DotsPerInch();
  return open_;
}

void LabelSheet::labelexit() {
  if (open_) engine_.printerexit(1);
  open_ = false;
  if (saved_ != nullptr) {
    Setting() = *saved_;
    if (Setting().copies() <= 0) Setting().set_copies(1);
    saved_.reset();
  }
}

bool LabelSheet::Fits(const Rect& cell, bool* too_wide) const {
  *too_wide = cell.left > TenthsMm(engine_.printablewidth());
  const bool too_low =
      std::abs(static_cast<double>(cell.top)) > TenthsMm(engine_.printableheight());
  return !*too_wide && !too_low;
}

void LabelSheet::NewSheet() {
  ++sheet_;
  engine_.showstatus2("Ark nr:" + common::RightInt(sheet_, 3));
  engine_.popfont();
  engine_.prnewpage();
  engine_.pushfont('N');
  row_ = 1;
}

// Moves to the next cell that lies inside the printable area. A cell past the
// right edge moves on to the next row, a cell below the bottom to the next
// sheet; when even the first cell of a sheet does not fit, no cell ever will,
// and the job places no more labels.
bool LabelSheet::PlaceNext() {
  const int32_t columns = Setting().columns();
  const int32_t rows = Setting().rows();
  bool fitted = true, too_wide = false;
  while (!engine_.praborted()) {
    ++column_;
    if (column_ > columns || !fitted) {
      column_ = 1;
      ++row_;
      if (row_ > rows || (!fitted && !too_wide)) NewSheet();
    }
    cell_ = LabelCell(Setting(), row_, column_);
    fitted = Fits(cell_, &too_wide);
    if (fitted) return true;
    if (row_ == 1 && column_ == 1) {
      unplaceable_ = true;
      common::MsgBox(common::kCodeMessageLine, "Etiketten f\xE5r inte plats p\xE5 papperet");
      return false;
    }
  }
  return false;
}

void LabelSheet::printlabel(const LabelDrawer& drawer, const void* data, std::string_view title,
                            int32_t arg) {
  if (!open_ || unplaceable_) return;
  Setting().set_columns(
      static_cast<uint16_t>(std::min<int32_t>(Setting().columns(), kMaxLabelColumns)));
  for (int32_t j = 1; j <= copies_ && !engine_.praborted(); ++j) {
    if (!PlaceNext()) return;
    drawer(data, cell_, title, arg);
  }
}

void LabelSheet::drawtextlabel(std::string_view text, const Rect& cell) {
  if (!open_) return;
  const std::string_view first = FirstLine(text);
  engine_.showstatus1(first.substr(0, 30));
  const size_t bitmap = UpperAscii(first).find("BITMAP");
  ++labels_printed_;
  engine_.showstatus3("Antal :" + common::RightInt(labels_printed_, 3));
  if (bitmap != std::string::npos) {
    engine_.drawpicturefile(CellDots(cell), first.substr(bitmap + 6));
    return;
  }

  // Each font is measured in the whole cell width; the first that fits in
  // width and height is centred in the cell. The last, half the small font,
  // is drawn from the cell's corner when nothing fits.
  const Rect box = CellDots(cell);
  PrintCanvas* canvas = engine_.canvas();
  auto measure = [canvas](std::string_view s) { return canvas->TextWidth(s); };
  static constexpr char kFonts[] = {'B', 'N', 'S', 'b', 'n', 's'};
  for (size_t f = 0; f < sizeof kFonts; ++f) {
    engine_.pushfont(kFonts[f]);
    const TextMetrics m = engine_.metrics();
    bool drawn = false;
    if (!engine_.praborted()) {
      const int32_t line_height = m.height + m.external_leading;
      WrappedText wrapped = WrapText(text, box.right - box.left, line_height, measure);
      const int32_t right = box.left + wrapped.width;
      const int32_t bottom = box.top + wrapped.height;
      const bool fits = right <= box.right && bottom <= box.bottom;
      if (fits || f + 1 == sizeof kFonts) {
        int32_t x = box.left, y = box.top;
        if (fits) {
          x += Round((box.right - right) / 2.0);
          y += Round((box.bottom - bottom) / 2.0);
        }
        for (const std::string& line : wrapped.lines) {
          if (engine_.praborted()) break;
          canvas->TextOut(x, y, line);
          y += line_height;
        }
        drawn = true;
      }
    }
    engine_.popfont();
    if (drawn) return;
  }
}

LabelDrawer LabelSheet::TextDrawer() {
  return [this](const void* data, const Rect& cell, std::string_view, int32_t) {
    drawtextlabel(*static_cast<const std::string*>(data), cell);
  };
}

framework::EtikettInstRec& LabelSheet::Setting() const {
  return setting_ != nullptr ? *setting_ : framework::Settings().etikett();
}

LabelSheet& Labels() {
  static LabelSheet sheet(Printer(), nullptr);
  return sheet;
}

}  // namespace kv::printing
