// The print canvas over Qt: a QPainter on a QPrinter for the system's
// printers, and on a PDF writer for the built-in "PDF" printer, which writes
// each document into the printer platform's PDF folder (the program's text
// folder) under the name `PdfOutputPath` gives the job title. Also draws the
// program's built-in closing pictures.
//
// Needs a QGuiApplication (fonts and pictures).
#pragma once

#include <memory>
#include <string>

#include "core/printing/print_canvas.h"
#include "core/settings/printer_platform.h"

class QImage;

namespace kv::printing {

class QtPrintCanvas : public PrintCanvas {
 public:
  // The printers of `printers`; null: the settings store's printer platform,
  // looked up at each use.
  explicit QtPrintCanvas(framework::PrinterPlatform* printers = nullptr);
  ~QtPrintCanvas() override;

  // The PDF file of the last document on the "PDF" printer (Windows-1252),
  // "" when it went to a system printer or was cancelled.
  const std::string& pdf_path() const { return pdf_path_; }

  int PrinterCount() override;
  void SelectPrinter(std::string_view device_name,
                     const std::vector<uint8_t>& device_mode_block) override;
  void Reset() override;
  void BeginDoc(std::string_view title) override;
  void EndDoc() override;
  void NewPage() override;
  void Abort() override;
  bool Printing() const override { return printing_; }
  bool Aborted() const override { return aborted_; }
  bool HasDevice() const override;
  int32_t PageWidth() const override;
  int32_t PageHeight() const override;
  int32_t DotsPerInch() const override;

  void MoveTo(int32_t x, int32_t y) override { pen_ = {x, y}; }
  void LineTo(int32_t x, int32_t y) override;
  Point PenPos() const override { return pen_; }
  int32_t PenWidth() const override { return pen_width_; }
  void SetPenWidth(int32_t width) override { pen_width_ = width; }
  void SetPenBlack() override {}
  void Rectangle(const Rect& r) override;
  void FillRect(const Rect& r) override;

  void TextOut(int32_t x, int32_t y, std::string_view text) override;
  int32_t TextWidth(std::string_view text) override;
  CanvasFont Font() const override { return font_; }
  void SetFont(const CanvasFont& font) override;
  bool GetTextMetrics(TextMetrics* m) override;

  std::unique_ptr<PrintPicture> LoadPictureFile(std::string_view path) override;
  std::unique_ptr<PrintPicture> LoadBuiltinPicture(std::string_view name) override;
  void StretchDraw(const Rect& r, const PrintPicture& picture) override;

 private:
  struct Job;
  framework::PrinterPlatform& printers() const;

  framework::PrinterPlatform* printers_;
  framework::PrinterSelection selection_;
  std::unique_ptr<Job> job_;
  CanvasFont font_;
  Point pen_;
  int32_t pen_width_ = 1;
  bool printing_ = false;
  bool aborted_ = false;
  std::string pdf_path_;
};

// The program's Qt canvas over the settings store's printers, and its
// installation as the canvas of the program's print engine (`Printer()`),
// with the report dialog (report_dialog.h) as the engine's view.
QtPrintCanvas& QtCanvas();
void UseQtCanvas();

// Built-in closing picture `slot` (0..4) at its size; a null image for any
// other slot.
QImage BuiltinPicture(int slot);

}  // namespace kv::printing
