// FakePrinters: a printer platform whose system printers a test sets up -
// none, one or several, with a default or without - so that the printer
// helpers, the settings store and the print engine can be tested without the
// system's printers. Header only; link kv_settings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/settings/printer_platform.h"

namespace kv::test {

class FakePrinters : public framework::PrinterPlatform {
 public:
  // A laser printer with A4, A3 and the DL envelope, 300 and 600 dpi.
  static framework::PrinterInfo Laser(std::string name) {
    framework::PrinterInfo p;
    p.name = std::move(name);
    p.driver = "Laser 4000 PS";
    p.port = "usb://laser";
    p.papers = {{framework::paper::kA4, "A4", 21000, 29700},
                {framework::paper::kA3, "A3", 29700, 42000},
                {framework::paper::kEnvelopeDL, "Envelope DL", 11000, 22000}};
    p.resolutions = {300, 600};
    p.default_paper = framework::paper::kA4;
    p.default_resolution = 600;
    return p;
  }

  std::vector<framework::PrinterInfo> printers;
  std::string system_default;
  // How many times the system's printers or its default were asked for.
  int queries = 0;

  // No system printer.
  FakePrinters() = default;
  // The given printers; the default is `default_name` ("" for none).
  FakePrinters(std::vector<framework::PrinterInfo> list, std::string default_name)
      : printers(std::move(list)), system_default(std::move(default_name)) {}

 protected:
  std::vector<framework::PrinterInfo> SystemPrinters() override {
    ++queries;
    return printers;
  }
  std::string SystemDefaultPrinter() override {
    ++queries;
    return system_default;
  }
};

}  // namespace kv::test
