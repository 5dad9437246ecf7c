// The printer platform over the system's printers as the Qt print support
// sees them: their names, make and model, paper sizes (with their Windows
// paper codes) and resolutions, and the system's default printer.
#pragma once

#include "core/settings/printer_platform.h"

namespace kv::framework {

class QtPrinterPlatform : public PrinterPlatform {
 protected:
  std::vector<PrinterInfo> SystemPrinters() override;
  std::string SystemDefaultPrinter() override;
};

// The program's printer platform.
QtPrinterPlatform& QtPrinters();

}  // namespace kv::framework
