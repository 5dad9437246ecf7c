#include "core/settings/printer_platform.h"

#include <cctype>

#include "core/platform/file_env.h"

namespace kv::framework {

const PaperInfo* PrinterInfo::FindPaper(int16_t code) const {
  for (const PaperInfo& p : papers)
    if (p.code == code) return &p;
  return nullptr;
}

PrinterInfo PrinterPlatform::PdfPrinter() {
  PrinterInfo pdf;
  pdf.name = std::string(kPdfPrinterName);
  pdf.driver = "PDF";
  pdf.port = "";
  pdf.papers = {
      {paper::kA4, "A4", 21000, 29700},
      {paper::kA3, "A3", 29700, 42000},
      {paper::kA5, "A5", 14800, 21000},
      {paper::kLetter, "Letter", 21590, 27940},
      {paper::kLegal, "Legal", 21590, 35560},
      {paper::kEnvelopeDL, "Envelope DL", 11000, 22000},
      {paper::kGermanStdFanfold, "German Std Fanfold", 21590, 30480},
  };
  pdf.resolutions = {300, 600, 1200};
  pdf.default_paper = paper::kA4;
  pdf.default_resolution = 600;
  pdf.is_pdf = true;
  return pdf;
}

std::vector<PrinterInfo> PrinterPlatform::Printers() {
  std::vector<PrinterInfo> list;
  for (PrinterInfo& p : SystemPrinters())
    if (p.name != kPdfPrinterName && !p.name.empty()) list.push_back(std::move(p));
  list.push_back(PdfPrinter());
  return list;
}

std::string PrinterPlatform::DefaultPrinterName() {
  std::string name = SystemDefaultPrinter();
  if (!name.empty() && name != kPdfPrinterName) {
    for (const PrinterInfo& p : SystemPrinters())
      if (p.name == name) return name;
  }
  // No default of its own: the first system printer, else the PDF printer.
  for (const PrinterInfo& p : SystemPrinters())
    if (p.name != kPdfPrinterName && !p.name.empty()) return p.name;
  return std::string(kPdfPrinterName);
}

std::optional<PrinterInfo> PrinterPlatform::FindPrinter(std::string_view name) {
  for (PrinterInfo& p : Printers())
    if (p.name == name) return std::move(p);
  return std::nullopt;
}

std::optional<PrinterSelection> PrinterPlatform::Complete(const PrinterSelection& s) {
  std::optional<PrinterInfo> info = FindPrinter(s.name);
  if (!info) return std::nullopt;
  PrinterSelection c = s;
  if (c.orientation != kPortrait && c.orientation != kLandscape) c.orientation = kPortrait;
  if (c.paper == 0) c.paper = info->default_paper;
  if (c.dpi_x <= 0) c.dpi_x = int16_t(info->default_resolution);
  if (c.dpi_y <= 0) c.dpi_y = c.dpi_x;
  if (c.driver_extra.empty()) c.driver_extra = info->default_driver_extra;
  return c;
}

PrinterSelection PrinterPlatform::DefaultSelection() {
  PrinterSelection s;
  s.name = DefaultPrinterName();
  std::optional<PrinterSelection> c = Complete(s);
  return c ? *c : s;
}

bool PrinterPlatform::Select(const PrinterSelection& s) {
  std::optional<PrinterSelection> c = Complete(s);
  if (!c) return false;
  selected_ = std::move(*c);
  return true;
}

PrinterSelection PrinterPlatform::Selected() {
  if (selected_ && FindPrinter(selected_->name)) return *selected_;
  return DefaultSelection();
}

std::string PrinterPlatform::PdfOutputPath(std::string_view title,
                                           std::string_view time_stamp) const {
  auto clean = [](std::string_view text) {
    std::string s;
    for (char ch : text) {
      unsigned char c = static_cast<unsigned char>(ch);
      bool keep = std::isalnum(c) || c == '-' || c == '_' || c >= 0xC0;
      s.push_back(keep ? ch : '_');
    }
    return s;
  };
  std::string base = clean(title);
  if (base.empty()) base = "utskrift";
  if (!time_stamp.empty()) base += "_" + clean(time_stamp);
  std::string path = platform::PathIn(pdf_folder_, base + ".pdf");
  for (int n = 2; platform::CurrentEnv()->FileExists(path); ++n)
    path = platform::PathIn(pdf_folder_, base + "_" + std::to_string(n) + ".pdf");
  return path;
}

std::string PrinterPlatform::PdfDocumentPath(std::string_view name, std::string_view folder) const {
  const std::string dir = folder.empty() ? pdf_folder_ : std::string(folder);
  const std::string base = platform::SafeFileName(name, "utskrift");
  return platform::PathIn(dir, base + ".pdf");
}

namespace {
class NoSystemPrinters : public PrinterPlatform {
 protected:
  std::vector<PrinterInfo> SystemPrinters() override { return {}; }
  std::string SystemDefaultPrinter() override { return {}; }
};
}  // namespace

PrinterPlatform& PdfOnlyPrinters() {
  static NoSystemPrinters platform;
  return platform;
}

}  // namespace kv::framework
