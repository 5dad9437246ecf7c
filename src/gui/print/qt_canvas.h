// The print canvas over Qt: a QPainter on a PDF writer for the built-in
// "PDF" printer, which writes each document into the printer platform's PDF
// folder (the program's text folder) under the name `PdfOutputPath` gives
// the job title, or `PdfDocumentPath` the document's name when the job has
// one (a document printed again replaces its own earlier file), each file
// written whole or not at all (core/platform/atomic_file.h); and on a system
// printer's document, which the program's canvas opens
// (program_canvas.h). Also draws the program's built-in closing pictures.
//
// Needs a QGuiApplication (fonts and pictures) and nothing of Qt Widgets:
// kvx writes its PDF files with it too.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/printing/print_canvas.h"
#include "core/settings/printer_platform.h"

class QImage;
class QPaintDevice;
class QPainter;
class QString;

namespace kv::printing {

// A document on one of the system's printers.
class PrinterDocument {
 public:
  virtual ~PrinterDocument() = default;
  virtual QPaintDevice* device() = 0;
  virtual void NewPage() = 0;
  // Cancels the document at the printer.
  virtual void Abort() = 0;
};
// Opens a document on the system printer of a selection (its paper,
// orientation and resolution) with the document name the queue shows.
using PrinterDocumentOpener = std::function<std::unique_ptr<PrinterDocument>(
    const framework::PrinterSelection& selection, const QString& doc_name)>;

class QtPrintCanvas : public PrintCanvas {
 public:
  // The printers of `printers`; null: the settings store's printer platform,
  // looked up at each use. Without `open_printer` every document is a PDF
  // file, whatever printer was selected.
  explicit QtPrintCanvas(framework::PrinterPlatform* printers = nullptr,
                         PrinterDocumentOpener open_printer = {});
  ~QtPrintCanvas() override;

  // The PDF file of the last document on the "PDF" printer (Windows-1252),
  // "" when it went to a system printer or was cancelled.
  const std::string& pdf_path() const { return pdf_path_; }
  // The last PDF file written whole (Windows-1252); "" when none was.
  const std::string& last_pdf_path() const { return last_pdf_path_; }
  void forget_last_pdf_path() { last_pdf_path_.clear(); }
  // The caller has already freed `folder` of leftover temporary files, and
  // others may now be writing theirs there side by side: the first job in
  // it removes none.
  void set_folder_swept(const std::string& folder) { swept_folders_.insert(folder); }
  // The next document goes to this PDF file (Windows-1252), overwriting it,
  // whatever printer is selected; used up by the next BeginDoc.
  void set_output_file(std::string path) { output_file_ = std::move(path); }

  // Draws every document on `painter`, which is active on its device (a
  // print preview's printer), until called with null: the documents follow
  // one another, `new_page` starting each page after the first. Selecting
  // printers changes nothing then; no file is written.
  void ShareActivePainter(QPainter* painter, std::function<void()> new_page);

  void SetDocumentName(std::string_view name) override { document_name_ = std::string(name); }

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
  int32_t DotsPerInchY() const override;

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
  struct FontCache;
  framework::PrinterPlatform& printers() const;
  const FontCache& CurrentFont();

  framework::PrinterPlatform* printers_;
  PrinterDocumentOpener open_printer_;
  framework::PrinterSelection selection_;
  std::unique_ptr<Job> job_;
  std::unique_ptr<FontCache> font_cache_;
  int job_serial_ = 0;  // a new document, or none: the font cache is stale
  CanvasFont font_;
  Point pen_;
  int32_t pen_width_ = 1;
  bool printing_ = false;
  bool aborted_ = false;
  std::string pdf_path_;
  std::string last_pdf_path_;
  std::set<std::string> swept_folders_;  // freed of leftover temporary files
  std::string output_file_;
  std::string document_name_;
  QPainter* shared_painter_ = nullptr;
  std::function<void()> shared_new_page_;
  int shared_documents_ = 0;
};

// The message line's text after a PDF file was written: "PDF skriven: " and
// the path, or the file name alone when the path does not fit the line.
std::string PdfWrittenText(std::string_view path);

// Built-in closing picture `slot` (0..4) at its size; a null image for any
// other slot.
QImage BuiltinPicture(int slot);

}  // namespace kv::printing
