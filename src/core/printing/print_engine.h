// The print engine: the one road from the program to paper. A caller opens a
// job on the printer of a printer profile (`printerinit`), writes text at
// character columns of the current line (`gotocol`, `prwrite`, `prwriteln`),
// draws rules and frames, switches between the three fonts of the profile
// (`pushfont`, `popfont`), makes room for lines (`ensurespace`, which breaks
// page columns and pages) and closes the job (`printerexit`). The engine adds
// the page furniture itself: a footer on every page, a continuation header
// with the report's page number on every page after the first, and the
// closing pictures of the print setting in the free space of the last page.
//
// All lengths are dots of the printer, measured from the top-left corner of
// its printable area. The page may be split into page columns ("kolumner");
// a character column is the average character width of the current font,
// counted from the left edge of the current page column.
//
// One job at a time: the program has one engine (`Printer()`), which is not
// re-entrant. After the user pressed Cancel every drawing, page and
// end-of-document operation does nothing, so the caller's loop can run on to
// its next check of `praborted`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/printing/print_canvas.h"
#include "core/settings/settings_file_layout.h"

namespace kv::printing {

class PrintEngine {
 public:
  static constexpr int kFontStackSize = 12;
  static constexpr int kPosStackSize = 12;

  PrintEngine() = default;
  PrintEngine(const PrintEngine&) = delete;
  PrintEngine& operator=(const PrintEngine&) = delete;

  // Services. The canvas is needed for any job; without a view no dialog is
  // shown. The print setting gives the footer text and the closing pictures;
  // unset, it is the settings store's current print setting while the store
  // is started, otherwise there is none (empty footer text, no pictures).
  void set_canvas(PrintCanvas* canvas) { canvas_ = canvas; }
  void set_view(ReportView* view) { view_ = view; }
  void set_print_setting(const framework::UtskriftInstRec* u) { setting_ = u; }
  PrintCanvas* canvas() const { return canvas_; }
  // The name of the next job's document when the printer writes files (see
  // PrintCanvas::SetDocumentName); the next `printerinit` uses it up.
  void set_document_name(std::string name) { document_name_ = std::move(name); }

  // Opens a job; false (and nothing else happens) when there is no printer,
  // no canvas, or a job is already open.
  bool printerinit(std::string_view title, const framework::SkrivarProfil& profile, void* owner);
  // Closes the job: the footer of the last page (none with no_footer 1, as
  // label sheets have), end of document, dialog freed, owner enabled. Does
  // nothing when no job is open.
  void printerexit(int no_footer);
  bool job_open() const { return job_open_; }
  // The dialog's Cancel button: aborts the job while it prints.
  void Cancel();

  // Positions.
  void gotocol(int32_t n);
  void gotox(int32_t x);
  void gotocolline(int32_t c, double l);
  void prwrite(std::string_view text);
  void prwriteln(std::string_view text);
  // Writes `text` at character column n, or a blank's width after the end
  // of the text written before it on this line when that is further right:
  // columns of a list never run together.
  void prwritecol(int32_t n, std::string_view text);
  // Writes `text` so that it ends at x (measured as `gotox` measures): an
  // amount right-aligned at its column's right edge, in any font.
  void prwriteendx(int32_t x, std::string_view text);
  // Writes a number into its column [left, right] (x as `gotox` measures):
  // right-aligned at `right` as `prwriteendx` writes it when it fits, and
  // otherwise in the current font stepped down, as far as it must, until it
  // fits, on the same baseline; a text written before it on the line that
  // reaches into the field narrows it to a blank after that text. Every
  // printout writes its amounts and counts
  // through this, so that no value runs into its neighbour or out of its
  // column, however large; the font is the current one again afterwards.
  void prwritefit(int32_t left, int32_t right, std::string_view text);
  // The same for the character columns from `start` to where `end` begins.
  void prwritefitcols(int32_t start, int32_t end, std::string_view text) {
    prwritefit(colx(start), colx(end), text);
  }
  // The x (as `gotox` measures) of character column n.
  int32_t colx(int32_t n) const;
  void prmoveto(int32_t x, int32_t y);
  void prlineto(int32_t x, int32_t y, int32_t pen_width);
  // A solid black rectangle (the QR codes' modules); the pen stays where it is.
  void prfillrect(const Rect& r);
  void pushpos();
  void poppos();
  int32_t penx() const;
  int32_t peny() const;
  int32_t printx() const { return print_x_; }
  int32_t printy() const { return print_y_; }

  // Fonts: "N", "n" or "?" normal, "B" or "b" big, "S" or "s" small, the
  // lower-case letters at half size; any other letter the canvas's default.
  void pushfont(char letter);
  void popfont();
  int font_depth() const { return font_depth_; }

  // Page filling.
  void ensurespace(std::string_view title, double lines);
  void printrule();
  void smallgap();
  void printtitle(std::string_view title);
  void printpictures();
  void prnewpage();
  void drawpicturefile(const Rect& r, std::string_view file_name);

  // Measures.
  uint16_t textwidth(std::string_view text);
  uint16_t lineheight() const;
  int32_t columnwidth() const;
  int32_t charspercolumn() const;
  int32_t printablewidth() const { return printable_width_; }
  int32_t printableheight() const { return printable_height_; }
  bool praborted() const;
  // Whether the canvas has a device to draw on (the device-context handle).
  bool prhandle() const;

  // The report dialog.
  void showprogress(int32_t i, int32_t n);
  void showstatus1(std::string_view text) { ShowStatus(1, text); }
  void showstatus2(std::string_view text) { ShowStatus(2, text); }
  void showstatus3(std::string_view text) { ShowStatus(3, text); }

  // The job state, for the printouts and for tests.
  int32_t column_count() const { return column_count_; }
  int32_t current_column() const { return current_column_; }
  int32_t left_margin() const { return left_margin_; }
  int32_t top_margin() const { return top_margin_; }
  int32_t right_margin() const { return right_margin_; }  // gap between page columns
  int32_t bottom_margin() const { return bottom_margin_; }
  double used_height() const { return used_height_; }
  uint16_t job_page() const { return job_page_; }
  uint16_t report_page() const { return report_page_; }
  const TextMetrics& metrics() const { return metrics_; }
  const std::string& job_title() const { return job_title_; }
  const std::string& device_text() const { return device_text_; }
  // The template fonts: 0 big, 1 normal, 2 small.
  const CanvasFont& template_font(int i) const { return templates_[i]; }

 private:
  struct PictureArea {
    int32_t right = 0;       // right edge x of the next picture
    int32_t row_height = 0;  // height of the current picture row
    int32_t bottom = 0;      // bottom y of the picture area
  };

  bool Aborted() const;
  const framework::UtskriftInstRec* Setting() const;
  void ReadMetrics();
  int32_t ColumnOrigin() const;
  uint16_t SmallLineHeight();
  void prtextout(int32_t x, int32_t y, std::string_view text);
  void startreport(std::string_view title);
  void nextcolumn(std::string_view title);
  void pagebreak(int no_footer, int mode, std::string_view title);
  void showpageno();
  void ShowStatus(int line, std::string_view text);
  bool fitpicture(int32_t n, int32_t w, int32_t h, Rect* r);
  void drawpicture(const PrintPicture& picture, int32_t per_row);
  void ProcessEvents();

  PrintCanvas* canvas_ = nullptr;
  ReportView* view_ = nullptr;
  const framework::UtskriftInstRec* setting_ = nullptr;

  bool job_open_ = false;
  bool breaking_ = false;    // inside a column or page break
  int32_t line_end_x_ = -1;  // where the last text on this line ended; -1 none
  void* owner_ = nullptr;
  uint16_t printable_width_ = 1000;
  uint16_t printable_height_ = 1414;
  int32_t left_margin_ = 0, top_margin_ = 0, right_margin_ = 0, bottom_margin_ = 0;
  int32_t column_count_ = 1;
  int32_t current_column_ = 1;
  int32_t print_x_ = 0, print_y_ = 0;
  double used_height_ = 0;
  uint16_t job_page_ = 0;
  uint16_t report_page_ = 0;
  std::array<CanvasFont, 3> templates_;
  struct FontEntry {
    CanvasFont saved;
    char letter = 0;
  };
  std::array<FontEntry, kFontStackSize> font_stack_;
  int font_depth_ = 0;
  std::array<Point, kPosStackSize> pos_stack_;
  int pos_depth_ = 0;
  TextMetrics metrics_;
  PictureArea pictures_;
  std::string job_title_;
  std::string device_text_;
  std::string document_name_;
  std::vector<uint8_t> device_mode_;
};

// The program's print engine.
PrintEngine& Printer();

// A canvas font from a stored font description, applied in the order
// character set, colour, size, height, name, pitch, style.
CanvasFont FontFromRec(const framework::FontRec& rec);

}  // namespace kv::printing
