// The program's print canvas: the Qt canvas (qt_canvas.h) over the settings
// store's printers, opening documents on the system's printers through Qt
// Print Support, installed as the canvas of the program's print engine with
// the report dialog as its view; and "öppna senaste PDF", which opens the
// last PDF file it wrote with the desktop's PDF viewer.
#pragma once

#include <memory>

#include "gui/print/qt_canvas.h"

class QPrinter;

namespace kv::printing {

// A QPrinter for a system printer's selection (paper, orientation,
// resolution), in high resolution, the page's printable area as the canvas;
// with no printer name, Qt's default printer (a print preview's).
std::unique_ptr<QPrinter> MakeSystemPrinter(const framework::PrinterSelection& s,
                                            const QString& doc_name);

// The program's Qt canvas, and its installation as the canvas of the
// program's print engine (`Printer()`), with the report dialog
// (report_dialog.h) as the engine's view.
QtPrintCanvas& QtCanvas();
void UseQtCanvas();

// Opens the last PDF file the program's canvas wrote with the desktop's
// viewer. When there is none, it is gone, or the desktop cannot open it:
// a beep and the message line says so; false then.
bool OpenLastPdf();

}  // namespace kv::printing
