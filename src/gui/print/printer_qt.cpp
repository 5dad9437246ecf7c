#include "gui/print/printer_qt.h"

#include <QPageSize>
#include <QPrinterInfo>
#include <QSizeF>
#include <cmath>

namespace kv::framework {

namespace {

// A resolution of the list, as near 600 dots per inch as it has.
int DefaultResolution(const std::vector<int>& resolutions) {
  int best = 0;
  for (int r : resolutions)
    if (r > 0 && (best == 0 || std::abs(r - 600) < std::abs(best - 600))) best = r;
  return best > 0 ? best : 300;
}

PrinterInfo Describe(const QPrinterInfo& q) {
  PrinterInfo p;
  p.name = q.printerName().toStdString();
  p.driver = q.makeAndModel().toStdString();
  for (const QPageSize& size : q.supportedPageSizes()) {
    int code = size.windowsId();
    if (code <= 0 || code > 0x7fff) continue;
    QSizeF mm = size.size(QPageSize::Millimeter);
    p.papers.push_back({int16_t(code), size.name().toStdString(),
                        int32_t(std::lround(mm.width() * 100)),
                        int32_t(std::lround(mm.height() * 100))});
  }
  for (int r : q.supportedResolutions())
    if (r > 0 && r <= 0x7fff) p.resolutions.push_back(r);
  p.default_resolution = DefaultResolution(p.resolutions);
  int def = q.defaultPageSize().windowsId();
  if (def > 0 && def <= 0x7fff)
    p.default_paper = int16_t(def);
  else if (!p.papers.empty())
    p.default_paper = p.papers.front().code;
  return p;
}

}  // namespace

std::vector<PrinterInfo> QtPrinterPlatform::SystemPrinters() {
  std::vector<PrinterInfo> list;
  for (const QPrinterInfo& q : QPrinterInfo::availablePrinters()) list.push_back(Describe(q));
  return list;
}

std::string QtPrinterPlatform::SystemDefaultPrinter() {
  return QPrinterInfo::defaultPrinterName().toStdString();
}

QtPrinterPlatform& QtPrinters() {
  static QtPrinterPlatform platform;
  return platform;
}

}  // namespace kv::framework
