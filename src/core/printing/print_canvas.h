// The printer as the print engine sees it: a canvas that opens a document on
// a chosen printer, breaks pages, draws lines, rectangles, text and pictures
// at device points (dots, from the top-left corner of the printable area),
// fills rectangles, and
// measures text in its current font. The Qt canvas (qt_canvas.h) draws on the
// system's printers and the built-in "PDF" printer; tests record the drawing.
//
// The report dialog that shows the progress of a job and offers Cancel
// reaches the engine through `ReportView`; a window implements it.
//
// Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::printing {

// A font of the canvas. `size` is in points; a nonzero `height` decides over
// the size and is the platform's font height as a stored font description
// holds it: screen pixels, 96 to the inch (negative: character height,
// positive: cell height), printed as large as on the screen whatever the
// printer's resolution.
// A font with an empty name and neither size nor height is the canvas's own
// default font.
struct CanvasFont {
  std::string name;
  int32_t size = 0;
  int32_t height = 0;
  uint8_t pitch = 0;  // 0 default, 1 variable, 2 fixed
  uint8_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  uint8_t charset = 1;
  uint32_t color = 0;

  bool operator==(const CanvasFont&) const = default;
};

// The metrics of the current font, in dots.
struct TextMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t descent = 0;
  int32_t external_leading = 0;
  int32_t ave_char_width = 0;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

// A loaded picture.
class PrintPicture {
 public:
  virtual ~PrintPicture() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
};

// The program's built-in closing pictures "PrBildres0".."PrBildres4" and
// their sizes in pixels (0 x 0 for any other slot).
constexpr int kBuiltinPictures = 5;
std::string BuiltinPictureName(int slot);
Point BuiltinPictureSize(int slot);

class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;

  // Installed printers (the built-in "PDF" counts).
  virtual int PrinterCount() = 0;
  // Selects the printer of this device name (UTF-8 or Windows-1252 as the
  // profile stores it) with the device-mode block (device mode followed by
  // the driver's extra bytes; all zero for the printer's own settings).
  virtual void SelectPrinter(std::string_view device_name,
                             const std::vector<uint8_t>& device_mode_block) = 0;

  // The name (no folder, no extension, Windows-1252) of the next document
  // when the printer writes it to a file; empty: a name made from the
  // document's title. Applies to the next BeginDoc only.
  virtual void SetDocumentName(std::string_view name) { (void)name; }

  // Puts pen, font and drawing state back to their defaults.
  virtual void Reset() = 0;
  virtual void BeginDoc(std::string_view title) = 0;
  virtual void EndDoc() = 0;
  virtual void NewPage() = 0;
  // Cancels the document: nothing more reaches the printer.
  virtual void Abort() = 0;
  virtual bool Printing() const = 0;
  virtual bool Aborted() const = 0;
  // Whether the document has a device to draw on.
  virtual bool HasDevice() const = 0;
  // The printable area of the page, in dots.
  virtual int32_t PageWidth() const = 0;
  virtual int32_t PageHeight() const = 0;
  // The resolution of the document's device in dots per inch (across);
  // 0 when there is no document or it is not known.
  virtual int32_t DotsPerInch() const = 0;
  // The vertical resolution, where a device's differs from the horizontal.
  virtual int32_t DotsPerInchY() const { return DotsPerInch(); }

  // The pen: its position moves with MoveTo, LineTo and TextOut also after
  // an abort; what is drawn then is lost.
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  virtual Point PenPos() const = 0;
  virtual int32_t PenWidth() const = 0;
  virtual void SetPenWidth(int32_t width) = 0;
  // Solid black pen.
  virtual void SetPenBlack() = 0;
  virtual void Rectangle(const Rect& r) = 0;
  // A solid black rectangle without an outline (left and top inside, right
  // and bottom outside), drawn as a shape, not as a picture.
  virtual void FillRect(const Rect& r) = 0;

  // Text with its top-left corner at (x, y); the pen is left at the end of
  // the text, (x + width, y).
  virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;
  virtual int32_t TextWidth(std::string_view text) = 0;
  virtual CanvasFont Font() const = 0;
  virtual void SetFont(const CanvasFont& font) = 0;
  // False when the metrics of the current font cannot be had.
  virtual bool GetTextMetrics(TextMetrics* m) = 0;

  // Pictures: from a file (bitmaps of the platform and JPEG), or one of the
  // program's built-in pictures by name; null when it cannot be loaded.
  virtual std::unique_ptr<PrintPicture> LoadPictureFile(std::string_view path) = 0;
  virtual std::unique_ptr<PrintPicture> LoadBuiltinPicture(std::string_view name) = 0;
  virtual void StretchDraw(const Rect& r, const PrintPicture& picture) = 0;
};

// The report dialog of a running job, and the window that started the job:
// the engine disables the owner and shows the dialog at the start of a job,
// and frees the dialog and enables and raises the owner at its end. The
// dialog's Cancel button calls `PrintEngine::Cancel`.
class ReportView {
 public:
  virtual ~ReportView() = default;
  virtual void Open(void* owner, std::string_view device_text) = 0;
  virtual void Close(void* owner) = 0;
  virtual void SetJobTitle(std::string_view title) = 0;
  // The job page number, three characters wide.
  virtual void SetPageNumber(std::string_view text) = 0;
  // The counters i and "[" n "]", and the progress bar in percent.
  virtual void SetCounts(std::string_view i_text, std::string_view n_text) = 0;
  virtual void SetProgress(int percent) = 0;
  // Status lines 1..5.
  virtual void SetStatus(int line, std::string_view text) = 0;
  // Lets the user interface handle pending events (the Cancel button).
  virtual void ProcessEvents() = 0;
};

}  // namespace kv::printing
