// Label sheets: one small text (or one picture) in each cell of a sheet of
// labels, in the geometry of a label setting (`EtikettInstRec`). A job runs
// between `labelinit` and `labelexit`; `printlabel` places the next cell,
// going on along the row, to the next row and to the next sheet, and hands
// the cell to a drawer. `drawtextlabel` is the drawer of text and picture
// labels: it tries the big, normal and small fonts and their half-size
// variants until the text fits the cell, and centres it there.
//
// Coordinates. The label geometry is in tenths of a millimetre, x growing to
// the right from the left edge of the printable area and y growing upward
// from its top edge (so a cell below the top has negative y). Cells are
// computed in these units and turned into printer dots only for drawing, at
// the resolution the printer canvas prints with: the device mode's x
// resolution of the setting's printer profile, 300 dots per inch when the
// profile has none. The fit of a cell is tested in tenths of a millimetre
// against the printable width and height of the job. A font height (when a
// font description sets one) is in tenths of a millimetre as well; a size in
// points stays points. Text is wrapped at spaces in the cell's width.
//
// The setting is restored at `labelexit` to what it was at `labelinit`
// (copies 0 or less then becoming 1): nothing a job changes in it is kept.
// Column, row and sheet go on across calls of `printlabel` within a job.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/printing/print_canvas.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

namespace kv::printing {

// At most this many label columns are used across a sheet.
constexpr int kMaxLabelColumns = 8;
// Label texts are at most this long; lines are separated by CR LF.
constexpr size_t kMaxLabelText = 240;

// The cell of row r and column c (both from 1), in tenths of a millimetre
// with y growing upward: the printed area of a label centred in its pitch
// cell.
Rect LabelCell(const framework::EtikettInstRec& e, int32_t row, int32_t column);

// A drawer: the data, the cell (tenths of a millimetre, y upward), the title
// and the argument given to `printlabel`.
using LabelDrawer =
    std::function<void(const void* data, const Rect& cell, std::string_view title, int32_t arg)>;

// Text laid out with word wrapping: the lines and the size they take.
struct WrappedText {
  std::vector<std::string> lines;
  int32_t width = 0;   // widest line, in dots
  int32_t height = 0;  // lines x line height, in dots
};
// Breaks `text` at CR LF (or a lone CR or LF) and wraps each line at spaces
// so that it fits `width` dots where it can; a word wider than `width` stands
// alone on its line and runs over. `measure` gives the width of a text.
WrappedText WrapText(std::string_view text, int32_t width, int32_t line_height,
                     const std::function<int32_t(std::string_view)>& measure);

class LabelSheet {
 public:
  // The job draws through `engine` and works on `setting`; null: the
  // settings store's current label setting, looked up at each use.
  LabelSheet(PrintEngine& engine, framework::EtikettInstRec* setting)
      : engine_(engine), setting_(setting) {}
  LabelSheet(const LabelSheet&) = delete;
  LabelSheet& operator=(const LabelSheet&) = delete;

  // Opens a label job on the setting's printer; asks for the number of
  // copies ("Antal kopior:") when the setting has 0 or less. False when no
  // job could be opened.
  bool labelinit(std::string_view title, void* owner);
  // Places the next cell and calls the drawer once per copy.
  void printlabel(const LabelDrawer& drawer, const void* data, std::string_view title, int32_t arg);
  // The drawer of text labels and picture labels (a first line holding
  // "BITMAP", in any case, followed by the picture file's name).
  void drawtextlabel(std::string_view text, const Rect& cell);
  // A drawer that calls `drawtextlabel` with the `std::string` it is given.
  LabelDrawer TextDrawer();
  // Closes the job (no footer) and restores the setting.
  void labelexit();

  // The job's state.
  PrintEngine& engine() const { return engine_; }
  bool job_open() const { return open_; }
  int32_t sheet() const { return sheet_; }
  int32_t column() const { return column_; }
  int32_t row() const { return row_; }
  int32_t labels_printed() const { return labels_printed_; }
  int32_t copies() const { return copies_; }
  // True when a label could not be placed because even the first cell of a
  // sheet lies outside the printable area; the job then places no more.
  bool unplaceable() const { return unplaceable_; }
  int32_t dots_per_inch() const { return dpi_; }

  // Tenths of a millimetre (y upward) to dots (y downward), and back.
  int32_t DotsX(double x) const;
  int32_t DotsY(double y) const;
  Rect CellDots(const Rect& cell) const;
  double TenthsMm(int32_t dots) const;

 private:
  framework::EtikettInstRec& Setting() const;
  bool Fits(const Rect& cell, bool* too_wide) const;
  void NewSheet();
  bool PlaceNext();

  PrintEngine& engine_;
  framework::EtikettInstRec* setting_;
  std::unique_ptr<framework::EtikettInstRec> saved_;
  bool open_ = false;
  bool unplaceable_ = false;
  int32_t sheet_ = 1;
  int32_t column_ = 0;
  int32_t row_ = 1;
  int32_t labels_printed_ = 0;
  int32_t copies_ = 0;
  int32_t dpi_ = 300;
  Rect cell_;
};

// The program's label job, on `Printer()` and the settings store's current
// label setting (the store must be started).
LabelSheet& Labels();

}  // namespace kv::printing
