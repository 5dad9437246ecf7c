#include "core/printing/print_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/platform/file_env.h"
#include "core/settings/printer_profile.h"

namespace kv::printing {

namespace {

using common::Cut;
using common::Quoted;

constexpr const char* kNoDeviceText = "Kan ej skapa vald skrivare enligt inställningar";
constexpr const char* kNoMetricsText = "Kan ej finna textinformation om denna font!";
// The size the canvas's own default font counts as when a number is fitted.
constexpr int32_t kDefaultFontPoints = 10;

// Round to the nearest integer, halves to the even neighbour.
int32_t RoundEven(double v) {
  return static_cast<int32_t>(std::nearbyint(v));
}

// A length kept in an unsigned 16-bit field: negative values are 0, values
// past the field's range are its largest value (a page never wraps round).
uint16_t To16(int64_t v) {
  return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
}

bool In16(int64_t v) {
  return v >= 0 && v <= 65535;
}

// Scales the size that decides (the height when one is set) and rounds.
void ScaleFont(CanvasFont* f, double scale) {
  if (f->height != 0)
    f->height = RoundEven(f->height * scale);
  else
    f->size = RoundEven(f->size * scale);
}

}  // namespace

std::string BuiltinPictureName(int slot) {
  return "PrBildres" + std::to_string(slot);
}

Point BuiltinPictureSize(int slot) {
  static constexpr Point kSizes[kBuiltinPictures] = {
      {236, 173}, {380, 220}, {300, 150}, {32, 32}, {160, 160}};
  if (slot < 0 || slot >= kBuiltinPictures) return {};
  return kSizes[slot];
}

CanvasFont FontFromRec(const framework::FontRec& rec) {
  CanvasFont f;
  f.charset = rec.charset();
  f.color = rec.color();
  f.size = rec.size();
  f.height = rec.height();
  f.name = rec.name();
  f.pitch = rec.pitch();
  f.style = rec.style();
  return f;
}

PrintEngine& Printer() {
  static PrintEngine engine;
  return engine;
}

// ---------------------------------------------------------------------------
// Job start and end.

bool PrintEngine::printerinit(std::string_view title, const framework::SkrivarProfil& profile,
                              void* owner) {
  const std::string document_name = std::move(document_name_);
  document_name_.clear();
  if (job_open_ || canvas_ == nullptr || canvas_->PrinterCount() <= 0) return false;
  title = title.substr(0, std::min<size_t>(title.size(), 64));

  column_count_ = std::max(1, profile.columns());
  const double font_scale = 1.0 / column_count_;
  job_page_ = 1;
  font_depth_ = 0;
  pos_depth_ = 0;
  owner_ = owner;

  // The device mode and the driver's bytes behind it, all zero without one.
  device_mode_ = framework::DeviceModeBlock(profile);

  device_text_ =
      Cut(profile.device_name() + "," + profile.driver_name() + "," + profile.port_name(), 160);
  canvas_->SelectPrinter(profile.device_name(), device_mode_);

  job_title_ = Cut(std::string(framework::kApplicationName) + ":" + std::string(title), 32);

  // The job's time (the PDF printer's file names, the footers) is the time
  // it starts.
  common::RefreshNow();
  canvas_->SetDocumentName(document_name);
  canvas_->Reset();
  canvas_->SetPenBlack();
  canvas_->BeginDoc(job_title_);
  job_open_ = true;
  prtextout(0, 0, "  ");
  if (!canvas_->HasDevice()) common::MsgBoxPlain(common::kCodeInfoBox, kNoDeviceText);

  if (view_ != nullptr) view_->Open(owner_, device_text_);

  // Margins: thousandths of an inch when the page-setup flags hold 4,
  // otherwise hundredths of a millimetre; dots per unit from the resolutions
  // of the device that took the job (which need not be the profile's
  // printer), else from the device mode's.
  const double divisor =
      (profile.page_setup_flags() & framework::SkrivarProfil::kPsdInThousandthsOfInches) != 0
          ? 1000.0
          : 2540.0;
  const bool has_mode = profile.device_mode_present();
  const int32_t dpi_x = canvas_->DotsPerInch() > 0 ? canvas_->DotsPerInch() : profile.dm_dpi_x();
  const int32_t dpi_y = canvas_->DotsPerInchY() > 0 ? canvas_->DotsPerInchY() : profile.dm_dpi_y();
  const double hdots = has_mode ? dpi_x / divisor : 0;
  const double vdots = has_mode ? dpi_y / divisor : 0;
  if (hdots > 0) {
    left_margin_ = RoundEven(hdots * profile.margin_left());
    top_margin_ = RoundEven(vdots * profile.margin_top());
    right_margin_ = RoundEven(hdots * profile.margin_right());
    bottom_margin_ = RoundEven(vdots * profile.margin_bottom());
  } else {
    left_margin_ = top_margin_ = right_margin_ = bottom_margin_ = 0;
  }
  const int32_t page_width = canvas_->PageWidth();
  const int32_t page_height = canvas_->PageHeight();
  if (column_count_ > 1 && right_margin_ == 0)
    right_margin_ = RoundEven((page_width - left_margin_) * 0.05);
  right_margin_ = RoundEven(static_cast<double>(right_margin_) / column_count_);

  printable_width_ = To16(int64_t(page_width) - left_margin_ - right_margin_);
  printable_height_ = To16(int64_t(page_height) - top_margin_ - bottom_margin_);

  templates_[0] = FontFromRec(profile.font(framework::SkrivarProfil::kStor));
  templates_[1] = FontFromRec(profile.font(framework::SkrivarProfil::kMellan));
  templates_[2] = FontFromRec(profile.font(framework::SkrivarProfil::kLiten));
  for (CanvasFont& f : templates_) ScaleFont(&f, font_scale);

  startreport(title);
  return true;
}

void PrintEngine::startreport(std::string_view title) {
  if (!canvas_->Printing()) return;
  report_page_ = 1;
  used_height_ = 0;
  print_x_ = print_y_ = 0;
  line_end_x_ = -1;
  current_column_ = 1;
  job_title_ = Cut(std::string(framework::kApplicationName) + ":" + std::string(title), 64);
  if (view_ != nullptr) view_->SetJobTitle(job_title_);
  showpageno();
  pushfont('N');  // the report's base font, popped by the last page break
  gotocolline(0, 0);
  pushfont('S');
  pictures_.bottom = printable_height_ + top_margin_ - 3 * lineheight();
  pictures_.right = left_margin_ + columnwidth();
  pictures_.row_height = 0;
  popfont();
}

void PrintEngine::printerexit(int no_footer) {
  if (!job_open_) return;
  pagebreak(no_footer, 0, "");
  if (font_depth_ > 0) {
    common::MsgBoxPlain(common::kCodeInfoBox,
                        common::RightInt(font_depth_, 3) + " savefontc<>0 prexit");
    while (font_depth_ > 0) popfont();
  }
  pos_depth_ = 0;
  templates_ = {};
  if (view_ != nullptr) view_->Close(owner_);
  owner_ = nullptr;
  device_mode_.clear();
  job_open_ = false;
}

void PrintEngine::Cancel() {
  if (canvas_ != nullptr && canvas_->Printing()) canvas_->Abort();
}

bool PrintEngine::praborted() const {
  return canvas_ != nullptr && canvas_->Aborted();
}

bool PrintEngine::Aborted() const {
  return canvas_ == nullptr || canvas_->Aborted();
}

const framework::UtskriftInstRec* PrintEngine::Setting() const {
  if (setting_ != nullptr) return setting_;
  if (framework::Settings().started()) return &framework::Settings().utskrift();
  return nullptr;
}

bool PrintEngine::prhandle() const {
  return canvas_ != nullptr && canvas_->HasDevice();
}

// ---------------------------------------------------------------------------
// Measures.

uint16_t PrintEngine::lineheight() const {
  return To16(int64_t(metrics_.height) + metrics_.external_leading);
}

int32_t PrintEngine::columnwidth() const {
  return printable_width_ / column_count_;
}

int32_t PrintEngine::charspercolumn() const {
  // A font without a width has no character columns.
  if (metrics_.ave_char_width <= 0) return 0;
  return columnwidth() / metrics_.ave_char_width;
}

int32_t PrintEngine::ColumnOrigin() const {
  return (columnwidth() + right_margin_) * (current_column_ - 1);
}

uint16_t PrintEngine::textwidth(std::string_view text) {
  if (canvas_ == nullptr) return 0;
  return To16(canvas_->TextWidth(text));
}

uint16_t PrintEngine::SmallLineHeight() {
  pushfont('S');
  uint16_t h = lineheight();
  popfont();
  return h;
}

// ---------------------------------------------------------------------------
// Positions and text.

void PrintEngine::gotocol(int32_t n) {
  int32_t x;
  if (n >= 0)
    x = n * metrics_.ave_char_width + left_margin_ + ColumnOrigin();
  else
    x = print_x_ + (-n) * metrics_.ave_char_width + (current_column_ - 1) * right_margin_;
  if (canvas_ != nullptr) canvas_->MoveTo(x, print_y_);
  print_x_ = x;
}

void PrintEngine::gotox(int32_t x) {
  print_x_ = x + ColumnOrigin();
  if (canvas_ != nullptr) canvas_->MoveTo(print_x_, print_y_);
}

void PrintEngine::gotocolline(int32_t c, double l) {
  gotocol(c);
  line_end_x_ = -1;
  if (l >= 0)
    print_y_ = top_margin_ + RoundEven(l * lineheight());
  else
    print_y_ = print_y_ + RoundEven(-l * lineheight());
  if (canvas_ != nullptr) canvas_->MoveTo(print_x_, print_y_);
}

void PrintEngine::prtextout(int32_t x, int32_t y, std::string_view text) {
  if (Aborted()) return;
  canvas_->TextOut(x, y, text);
}

void PrintEngine::prwrite(std::string_view text) {
  if (canvas_ == nullptr) return;
  prtextout(print_x_, print_y_, text);
  Point p = canvas_->PenPos();
  print_x_ = p.x;
  print_y_ = p.y;
  line_end_x_ = print_x_;
}

void PrintEngine::prwritecol(int32_t n, std::string_view text) {
  const int32_t end = line_end_x_;
  gotocol(n);
  if (end >= 0) {
    const int32_t least = end + textwidth(" ");
    if (print_x_ < least) {
      print_x_ = least;
      if (canvas_ != nullptr) canvas_->MoveTo(print_x_, print_y_);
    }
  }
  prwrite(text);
}

void PrintEngine::prwriteendx(int32_t x, std::string_view text) {
  gotox(x - textwidth(text));
  prwrite(text);
}

void PrintEngine::prwritefit(int32_t left, int32_t right, std::string_view text) {
  // A blank clear of a text before it on the line that ran into the field.
  if (line_end_x_ >= 0) left = std::max(left, line_end_x_ - ColumnOrigin() + textwidth(" "));
  const int32_t room = std::max<int32_t>(right - left, 0);
  int32_t width = textwidth(text);
  if (canvas_ == nullptr || Aborted() || width <= room) {
    prwriteendx(right, text);
    return;
  }
  const CanvasFont font = canvas_->Font();
  const int32_t ascent = metrics_.height - metrics_.descent;
  CanvasFont smaller = font;
  // The canvas's default font has no size of its own: it counts as 10 points.
  if (smaller.height == 0 && smaller.size <= 0) smaller.size = kDefaultFontPoints;
  int32_t& unit = smaller.height != 0 ? smaller.height : smaller.size;
  while (width > room) {
    const int32_t magnitude = std::abs(unit);
    if (magnitude <= 1) break;
    // In proportion to the room, and at least one step down each time.
    const auto step =
        int32_t(std::clamp<int64_t>(int64_t(magnitude) * room / width, 1, magnitude - 1));
    unit = unit < 0 ? -step : step;
    canvas_->SetFont(smaller);
    width = canvas_->TextWidth(text);
  }
  TextMetrics m;
  const int32_t drop = canvas_->GetTextMetrics(&m) ? ascent - (m.height - m.descent) : 0;
  const int32_t x = right - width + ColumnOrigin();
  prtextout(x, print_y_ + std::max<int32_t>(drop, 0), text);
  canvas_->SetFont(font);
  print_x_ = x + width;
  line_end_x_ = print_x_;
  canvas_->MoveTo(print_x_, print_y_);
}

int32_t PrintEngine::colx(int32_t n) const {
  return n * metrics_.ave_char_width + left_margin_;
}

void PrintEngine::prwriteln(std::string_view text) {
  prwrite(text);
  gotocolline(1, -1);
  ProcessEvents();
}

void PrintEngine::prmoveto(int32_t x, int32_t y) {
  if (Aborted()) return;
  canvas_->MoveTo(x, y);
}

void PrintEngine::prlineto(int32_t x, int32_t y, int32_t pen_width) {
  if (Aborted() || pen_width <= 0) return;
  int32_t old = canvas_->PenWidth();
  canvas_->SetPenBlack();
  canvas_->SetPenWidth(pen_width);
  canvas_->LineTo(x, y);
  canvas_->SetPenWidth(old);
}

void PrintEngine::prfillrect(const Rect& r) {
  if (Aborted()) return;
  canvas_->FillRect(r);
}

void PrintEngine::pushpos() {
  if (canvas_ == nullptr) return;
  // Pushes past the last entry are counted but not kept.
  if (pos_depth_ < kPosStackSize) pos_stack_[pos_depth_] = canvas_->PenPos();
  ++pos_depth_;
}

void PrintEngine::poppos() {
  if (pos_depth_ <= 0) return;
  --pos_depth_;
  if (pos_depth_ < kPosStackSize && canvas_ != nullptr)
    canvas_->MoveTo(pos_stack_[pos_depth_].x, pos_stack_[pos_depth_].y);
}

int32_t PrintEngine::penx() const {
  return canvas_ != nullptr ? canvas_->PenPos().x : 0;
}

int32_t PrintEngine::peny() const {
  return canvas_ != nullptr ? canvas_->PenPos().y : 0;
}

// ---------------------------------------------------------------------------
// Fonts.

void PrintEngine::ReadMetrics() {
  if (canvas_ == nullptr) return;
  TextMetrics m;
  if (canvas_->GetTextMetrics(&m))
    metrics_ = m;
  else
    common::MsgBox(common::kCodeMessageLine, kNoMetricsText);
}

void PrintEngine::pushfont(char letter) {
  if (canvas_ == nullptr) return;
  CanvasFont f;  // the canvas's default font
  bool half = false;
  switch (letter) {
    case 'n':
      half = true;
      [[fallthrough]];
    case 'N':
    case '?':
      f = templates_[1];
      break;
    case 'b':
      half = true;
      [[fallthrough]];
    case 'B':
      f = templates_[0];
      break;
    case 's':
      half = true;
      [[fallthrough]];
    case 'S':
      f = templates_[2];
      break;
    default:
      break;
  }
  if (half) {
    if (f.height != 0)
      f.height /= 2;
    else
      f.size /= 2;
  }
  ++font_depth_;
  // Pushes past the last entry are counted but not kept, so that they can
  // never write outside the stack.
  if (font_depth_ <= kFontStackSize) font_stack_[font_depth_ - 1] = {canvas_->Font(), letter};
  if (!Aborted()) canvas_->SetFont(f);
  ReadMetrics();
}

void PrintEngine::popfont() {
  if (font_depth_ <= 0) return;  // nothing pushed: nothing to restore
  if (font_depth_ <= kFontStackSize && !Aborted())
    canvas_->SetFont(font_stack_[font_depth_ - 1].saved);
  ReadMetrics();
  --font_depth_;
}

// ---------------------------------------------------------------------------
// Page filling.

void PrintEngine::ensurespace(std::string_view title, double lines) {
  const double need = lines * lineheight();
  const double reserve = 3.0 * SmallLineHeight();
  // A break in progress does not break again: a column too short for the
  // continuation header itself would otherwise break without end.
  if (!breaking_ && used_height_ + need + reserve >= printable_height_ - 1.0) {
    breaking_ = true;
    nextcolumn(title);
    breaking_ = false;
  }
  used_height_ += need;
}

void PrintEngine::nextcolumn(std::string_view title) {
  ++current_column_;
  if (current_column_ > column_count_) {
    current_column_ = 1;
    pagebreak(0, 1, title);
    return;
  }
  gotocolline(0, 0);
  used_height_ = 0;
  ensurespace("", 2);
  prwriteln("");
  prwriteln("");
}

void PrintEngine::pagebreak(int no_footer, int mode, std::string_view title) {
  pushfont('S');
  const int32_t small_line = lineheight();
  const int32_t footer_top = printable_height_ + top_margin_ - 3 * small_line;
  if (no_footer == 0 && !Aborted()) {
    prmoveto(left_margin_ + printable_width_ - 1, footer_top);
    prlineto(left_margin_ + 1, footer_top, 1);
    std::string line1;
    if (!title.empty()) line1 = Quoted(title) + " ";
    if (mode == 1) line1 += "forts... ";
    if (!line1.empty())
      prtextout(left_margin_ + (printable_width_ - textwidth(line1)) / 2, footer_top + small_line,
                line1);
    common::RefreshNow();
    std::string line2 = (Setting() != nullptr ? Setting()->fottext() : std::string()) + " " +
                        common::NowText(common::kNowStamp);
    line2 = Cut(line2, 94);
    prtextout(left_margin_ + (printable_width_ - textwidth(line2)) / 2, footer_top + 2 * small_line,
              line2);
  }
  popfont();
  if (mode == 0) {
    popfont();  // the report's base font
    if (!Aborted()) canvas_->EndDoc();
    return;
  }
  if (!Aborted()) canvas_->NewPage();
  pushfont('S');
  used_height_ = 0;
  ++job_page_;
  ++report_page_;
  showpageno();
  if (no_footer != 0) {
    popfont();
    return;
  }
  gotocolline(0, 0);
  ensurespace("", 2);
  std::string header = "forts.. ";
  if (!title.empty()) header += Quoted(title);
  header += " sida: " + common::RightInt(report_page_, 3);
  gotocol((charspercolumn() - static_cast<int32_t>(header.size())) / 2);
  prwriteln(header);
  printrule();
  prwriteln("");
  popfont();
  gotocol(1);
}

void PrintEngine::prnewpage() {
  if (Aborted()) return;
  canvas_->NewPage();
}

void PrintEngine::printrule() {
  pushfont('S');
  const int32_t c = current_column_;
  const int32_t gap = (c - 1) * right_margin_;
  prmoveto(left_margin_ + columnwidth() * c - 1 + gap, print_y_);
  prlineto(left_margin_ + columnwidth() * (c - 1) + 1 + gap, print_y_, 2);
  print_y_ += metrics_.descent;
  gotocol(1);
  used_height_ += metrics_.descent;
  popfont();
  gotocol(1);
}

void PrintEngine::smallgap() {
  pushfont('S');
  print_y_ += metrics_.descent;
  gotocol(1);
  used_height_ += metrics_.descent;
  popfont();
  gotocol(1);
}

void PrintEngine::printtitle(std::string_view title) {
  pushfont('B');
  ensurespace("", 1);
  gotocol((charspercolumn() - static_cast<int32_t>(title.size())) / 2);
  prwriteln(title);
  popfont();
  ensurespace("", 1);
  prwriteln("");
}

// ---------------------------------------------------------------------------
// Closing pictures.

bool PrintEngine::fitpicture(int32_t n, int32_t w, int32_t h, Rect* r) {
  // A slot asking for no pictures per row gets one; an empty picture has no
  // size to scale.
  n = std::max(n, 1);
  if (w <= 0 || h <= 0) return false;
  for (int32_t c = current_column_; c <= column_count_; ++c) {
    const int32_t avail = printable_width_ / c;
    // The width of one picture with its gaps, in 64 bits: a damaged setting
    // may ask for any number of pictures per row.
    const int64_t share = (int64_t(avail) - 2 * int64_t(n)) / n;
    // From here on every column is too narrow to give the picture a width
    // (the scale would be negative): stop, however many columns a damaged
    // profile names.
    if (share < 0) break;
    const PictureArea saved = pictures_;
    const double scale = static_cast<double>(share) / w;
    const int64_t ws = static_cast<int64_t>(std::trunc(scale * w));
    const int64_t hs = static_cast<int64_t>(std::trunc(scale * h));
    bool ok = In16(ws) && In16(hs);
    if (ok) {
      if (int64_t(pictures_.right) - ws - 2 >= 0) {
        pictures_.right = static_cast<int32_t>(pictures_.right - ws - 2);
      } else {
        if (pictures_.row_height == 0) pictures_.row_height = static_cast<int32_t>(hs);
        const int64_t bottom = int64_t(pictures_.bottom) - pictures_.row_height - 2;
        const int64_t right = int64_t(left_margin_) + avail - 2 - ws;
        ok = In16(bottom) && In16(right);
        pictures_.bottom = static_cast<int32_t>(bottom);
        pictures_.row_height = 0;
        pictures_.right = static_cast<int32_t>(right);
      }
    }
    if (ok) {
      pictures_.row_height = std::max<int32_t>(pictures_.row_height, static_cast<int32_t>(hs));
      const int64_t x = int64_t(pictures_.right) + int64_t(avail) * (c - 1);
      const int64_t y = int64_t(pictures_.bottom) - hs - 2;
      if (y >= print_y_) {
        *r = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + ws),
              static_cast<int32_t>(y + hs)};
        return true;
      }
    }
    pictures_ = saved;
  }
  return false;
}

void PrintEngine::drawpicture(const PrintPicture& picture, int32_t per_row) {
  Rect r;
  if (!fitpicture(per_row, picture.width(), picture.height(), &r)) return;
  if (Aborted()) return;
  canvas_->Rectangle(r);
  canvas_->StretchDraw({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, picture);
}

void PrintEngine::printpictures() {
  const framework::UtskriftInstRec* setting = Setting();
  if (canvas_ == nullptr || setting == nullptr) return;
  pictures_.right = left_margin_ + printable_width_ / current_column_;
  pictures_.row_height = 0;
  for (int slot = 0; slot < framework::UtskriftInstRec::kPictures && !Aborted(); ++slot) {
    if (!setting->picture_active(slot)) continue;
    const std::string file = setting->picture_file(slot);
    std::unique_ptr<PrintPicture> picture;
    if (!file.empty() && platform::CurrentEnv()->FileExists(file)) {
      ShowStatus(5, Cut(file, 128));
      picture = canvas_->LoadPictureFile(file);
    } else {
      const std::string name = BuiltinPictureName(slot);
      ShowStatus(5, name);
      picture = canvas_->LoadBuiltinPicture(name);
    }
    // A file that cannot be read as a picture is left out.
    if (picture != nullptr) drawpicture(*picture, setting->picture_per_row(slot));
  }
}

void PrintEngine::drawpicturefile(const Rect& r, std::string_view file_name) {
  if (Aborted()) return;
  std::unique_ptr<PrintPicture> picture = canvas_->LoadPictureFile(file_name);
  if (picture != nullptr) canvas_->StretchDraw(r, *picture);
}

// ---------------------------------------------------------------------------
// The report dialog.

void PrintEngine::showpageno() {
  if (view_ != nullptr) view_->SetPageNumber(common::RightInt(job_page_, 3));
}

void PrintEngine::ShowStatus(int line, std::string_view text) {
  if (view_ != nullptr) view_->SetStatus(line, text);
}

void PrintEngine::showprogress(int32_t i, int32_t n) {
  if (view_ != nullptr) {
    view_->SetCounts(common::RightInt(i, 5), "[" + common::RightInt(n, 5) + "]");
    view_->SetProgress(n > 0 ? RoundEven(static_cast<double>(i) / n * 100) : i);
  }
  ProcessEvents();
}

void PrintEngine::ProcessEvents() {
  if (view_ != nullptr) view_->ProcessEvents();
}

}  // namespace kv::printing
