// The printer platform over the system's printers: whatever the machine has,
// the list ends with the built-in PDF printer, the default printer is in the
// list, and every printer can be selected with its defaults.
#include "gui/print/printer_qt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kv::framework {
namespace {

TEST(QtPrinterPlatformTest, ListEndsWithPdfAndHoldsTheDefault) {
  QtPrinterPlatform& printers = QtPrinters();
  std::vector<PrinterInfo> list = printers.Printers();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().name, "PDF");
  EXPECT_TRUE(list.back().is_pdf);
  EXPECT_EQ(
      std::count_if(list.begin(), list.end(), [](const PrinterInfo& p) { return p.name == "PDF"; }),
      1);
  std::string def = printers.DefaultPrinterName();
  EXPECT_TRUE(
      std::any_of(list.begin(), list.end(), [&](const PrinterInfo& p) { return p.name == def; }));
  for (const PrinterInfo& p : list) {
    PrinterSelection s;
    s.name = p.name;
    ASSERT_TRUE(printers.Select(s)) << p.name;
    EXPECT_EQ(printers.Selected().name, p.name);
    EXPECT_GT(printers.Selected().dpi_x, 0);
    EXPECT_NE(printers.Selected().paper, 0);
  }
}

}  // namespace
}  // namespace kv::framework
