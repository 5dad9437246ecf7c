#include "gui/print/print_preview.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "core/settings/printer_platform.h"
#include "core/settings/printer_profile.h"
#include "gui/print/program_canvas.h"

namespace kv::printing {

namespace {

// What the preview window holds while it lives: the print setting, the
// printer it shows, and the engine and canvas that draw on it.
struct PreviewJob {
  explicit PreviewJob(const framework::UtskriftInstRec& s)
      : setting(std::make_unique<framework::UtskriftInstRec>(s)) {}
  std::unique_ptr<framework::UtskriftInstRec> setting;
  std::unique_ptr<QPrinter> printer;
  // Selecting a printer for the preview leaves the program's selection alone.
  QtPrintCanvas canvas{&framework::PdfOnlyPrinters()};
  PrintEngine engine;
};

}  // namespace

std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(QWidget* owner,
                                                      const framework::UtskriftInstRec& setting,
                                                      PreviewPrint print) {
  auto job = std::make_shared<PreviewJob>(setting);
  const framework::SkrivarProfil profile = job->setting->profil();
  framework::PrinterSelection s = framework::SelectionFromProfile(profile);
  if (s.dpi_x <= 0) s.dpi_x = 300;
  s.name.clear();
  job->printer = MakeSystemPrinter(s, "KundVX64");
  job->engine.set_canvas(&job->canvas);
  job->engine.set_print_setting(job->setting.get());
  auto dialog = std::make_unique<QPrintPreviewDialog>(job->printer.get(), owner);
  dialog->setWindowTitle(QStringLiteral("förhandsgranska"));
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [job, print, profile](QPrinter* printer) {
                     QPainter painter(printer);
                     job->canvas.ShareActivePainter(&painter, [printer] { printer->newPage(); });
                     print(job->engine, profile);
                     job->canvas.ShareActivePainter(nullptr, {});
                   });
  return dialog;
}

void ShowPrintPreview(QWidget* owner, PreviewPrint print) {
  framework::SettingsStore& store = framework::Settings();
  if (!store.started()) return;
  std::unique_ptr<QPrintPreviewDialog> dialog =
      MakePrintPreview(owner, store.utskrift(), std::move(print));
  dialog->exec();
}

}  // namespace kv::printing
