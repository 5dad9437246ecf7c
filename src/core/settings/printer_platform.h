// The printer platform: what the program needs to know about the printers of
// the system - the list of printers, the default printer, the paper sizes and
// resolutions of each - and the printer currently selected with its settings
// (orientation, paper, resolution, driver bytes), which the print engine opens
// its jobs on.
//
// The list always ends with a built-in printer named "PDF" that writes each
// document as a PDF file into the program's text folder; when the system has
// no printer of its own, "PDF" is the default printer. A system printer that
// is itself named "PDF" is hidden behind the built-in one.
//
// Printer names here are UTF-8. A concrete platform provides the system's
// printers (`SystemPrinters`, `SystemDefaultPrinter`); the Qt one is in
// printer_qt.h, test doubles model none, one or several printers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::framework {

// Windows paper codes, the paper sizes the device mode stores.
namespace paper {
constexpr int16_t kLetter = 1;
constexpr int16_t kLegal = 5;
constexpr int16_t kA3 = 8;
constexpr int16_t kA4 = 9;
constexpr int16_t kA5 = 11;
constexpr int16_t kEnvelopeDL = 27;
constexpr int16_t kGermanStdFanfold = 40;
}  // namespace paper

constexpr int16_t kPortrait = 1;
constexpr int16_t kLandscape = 2;

struct PaperInfo {
  int16_t code = 0;  // Windows paper code
  std::string name;
  int32_t width = 0;  // hundredths of a millimetre, portrait
  int32_t height = 0;
};

struct PrinterInfo {
  std::string name;
  std::string driver;  // make and model
  std::string port;
  std::vector<PaperInfo> papers;
  std::vector<int> resolutions;  // dots per inch, horizontal = vertical
  int16_t default_paper = paper::kA4;
  int default_resolution = 300;
  std::vector<uint8_t> default_driver_extra;  // the driver's own settings
  bool is_pdf = false;

  const PaperInfo* FindPaper(int16_t code) const;
};

// A printer with the settings of a job: what the device mode describes.
// Zero fields mean the printer's own default.
struct PrinterSelection {
  std::string name;
  int16_t orientation = 0;  // kPortrait, kLandscape
  int16_t paper = 0;        // Windows paper code
  int16_t dpi_x = 0;
  int16_t dpi_y = 0;
  std::vector<uint8_t> driver_extra;  // the driver's own settings; empty: its default

  bool operator==(const PrinterSelection&) const = default;
};

class PrinterPlatform {
 public:
  static constexpr std::string_view kPdfPrinterName = "PDF";

  virtual ~PrinterPlatform() = default;

  // The system's printers followed by the built-in "PDF".
  std::vector<PrinterInfo> Printers();
  // The system's default printer, or "PDF" when the system has none.
  std::string DefaultPrinterName();
  std::optional<PrinterInfo> FindPrinter(std::string_view name);
  // The default printer with its own defaults: portrait, its default paper
  // and resolution.
  PrinterSelection DefaultSelection();
  // The printer with every zero field of `s` replaced by the printer's
  // default; nullopt when no printer has that name.
  std::optional<PrinterSelection> Complete(const PrinterSelection& s);

  // Selects a printer with its settings for the jobs to come. Fails, leaving
  // the selection as it was, when there is no printer of that name.
  bool Select(const PrinterSelection& s);
  // The selected printer: the default printer until something is selected.
  PrinterSelection Selected();

  // The folder that the "PDF" printer writes into, and the file it writes a
  // document with this title to: the title's letters, digits, '-' and '_'
  // (others become '_'), a time stamp, and a number when that name is taken.
  // Folder and result are Windows-1252 paths.
  void set_pdf_folder(std::string folder) { pdf_folder_ = std::move(folder); }
  const std::string& pdf_folder() const { return pdf_folder_; }
  std::string PdfOutputPath(std::string_view title, std::string_view time_stamp) const;
  // The file a document named `name` is written to in `folder` (the PDF
  // folder when empty): `platform::SafeFileName(name, "utskrift")` + ".pdf".
  // A document printed again (the same invoice) replaces its own earlier
  // file. Windows-1252 paths.
  std::string PdfDocumentPath(std::string_view name, std::string_view folder = {}) const;

  // The built-in printer's description.
  static PrinterInfo PdfPrinter();

 protected:
  virtual std::vector<PrinterInfo> SystemPrinters() = 0;
  // "" when the system has no default printer.
  virtual std::string SystemDefaultPrinter() = 0;

 private:
  std::optional<PrinterSelection> selected_;
  std::string pdf_folder_;
};

// A printer platform without system printers: only "PDF".
PrinterPlatform& PdfOnlyPrinters();

}  // namespace kv::framework
