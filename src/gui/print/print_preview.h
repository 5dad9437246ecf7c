// "förhandsgranska": a printout shown on screen before it is printed, in
// Qt's print-preview window over a printer set up as the print setting's
// printer profile says (paper, orientation, resolution). The pages are drawn
// by the program's own printing code on a print engine of the preview's own,
// the same drawing as on paper and in PDF files; zoom, page navigation and
// the print button are the window's, and printing draws the same pages
// again on the printer the user picks.
#pragma once

#include <functional>
#include <memory>

#include "core/printing/print_engine.h"
#include "core/settings/settings_file_layout.h"

class QPrintPreviewDialog;
class QWidget;

namespace kv::printing {

// Prints one or more jobs on `engine` with the printer profile `profile`.
using PreviewPrint =
    std::function<void(PrintEngine& engine, const framework::SkrivarProfil& profile)>;

// The preview window of `print` with the print setting `setting` (its
// profile's page, its footer text and closing pictures), owned by `owner`;
// the caller shows it. The window keeps what it needs.
std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(QWidget* owner,
                                                      const framework::UtskriftInstRec& setting,
                                                      PreviewPrint print);

// The same with the settings store's current print setting, shown modally.
void ShowPrintPreview(QWidget* owner, PreviewPrint print);

}  // namespace kv::printing
