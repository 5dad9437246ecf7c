#include "gui/print/program_canvas.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QUrl>

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/platform/codepage.h"
#include "core/printing/print_engine.h"
#include "gui/print/report_dialog.h"

namespace kv::printing {

namespace {

class SystemPrinterDocument : public PrinterDocument {
 public:
  explicit SystemPrinterDocument(std::unique_ptr<QPrinter> printer)
      : printer_(std::move(printer)) {}
  QPaintDevice* device() override { return printer_.get(); }
  void NewPage() override { printer_->newPage(); }
  void Abort() override { printer_->abort(); }

 private:
  std::unique_ptr<QPrinter> printer_;
};

void Refuse(const std::string& text) {
  common::CurrentUserInteraction().Beep(440, 100);
  common::MyMsg().Assign(text);
}

}  // namespace

std::unique_ptr<QPrinter> MakeSystemPrinter(const framework::PrinterSelection& s,
                                            const QString& doc_name) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!s.name.empty()) printer->setPrinterName(QString::fromStdString(s.name));
  if (s.dpi_x > 0) printer->setResolution(s.dpi_x);
  const QPageSize page = s.paper > 0 ? QPageSize(QPageSize::id(int(s.paper))) : QPageSize();
  if (page.isValid()) printer->setPageSize(page);
  printer->setPageOrientation(s.orientation == framework::kLandscape ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
  printer->setDocName(doc_name);
  printer->setFullPage(false);
  return printer;
}

QtPrintCanvas& QtCanvas() {
  static QtPrintCanvas canvas(
      nullptr, [](const framework::PrinterSelection& s, const QString& doc_name) {
        return std::make_unique<SystemPrinterDocument>(MakeSystemPrinter(s, doc_name));
      });
  return canvas;
}

void UseQtCanvas() {
  Printer().set_canvas(&QtCanvas());
  Printer().set_view(&ProgramReportDialog());
}

bool OpenLastPdf() {
  const std::string& path = QtCanvas().last_pdf_path();
  if (path.empty()) {
    Refuse("Ingen PDF har skrivits \xE4nnu");
    return false;
  }
  const QString file = QString::fromStdString(platform::Cp1252ToUtf8(path));
  if (!QFileInfo::exists(file)) {
    Refuse("PDF-filen finns inte l\xE4ngre: " + path);
    return false;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
    Refuse("Kan ej \xF6ppna " + path);
    return false;
  }
  return true;
}

}  // namespace kv::printing
