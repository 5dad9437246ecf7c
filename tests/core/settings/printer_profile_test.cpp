// The printer platform with no, one and several system printers; the printer
// helpers and the bytes they leave in a profile.
#include "core/settings/printer_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/settings/printer_platform.h"
#include "core/settings/settings_store.h"
#include "support/fake_printers.h"

namespace kv::framework {
namespace {

using platform::LoadLe16;
using platform::LoadLe32;
using platform::Utf8ToCp1252;
using test::FakePrinters;

std::vector<std::string> Names(PrinterPlatform& p) {
  std::vector<std::string> names;
  for (const PrinterInfo& i : p.Printers()) names.push_back(i.name);
  return names;
}

struct Messages {
  std::vector<std::pair<int, std::string>> log;
  MessageFn fn() {
    return [this](int code, std::string_view text) { log.emplace_back(code, std::string(text)); };
  }
};

TEST(PrinterPlatformTest, ListAndDefaultWithNoneOneOrSeveralPrinters) {
  FakePrinters none;
  EXPECT_EQ(Names(none), std::vector<std::string>{"PDF"});
  EXPECT_EQ(none.DefaultPrinterName(), "PDF");
  EXPECT_EQ(none.Selected().name, "PDF");
  EXPECT_TRUE(none.FindPrinter("PDF")->is_pdf);

  FakePrinters one({FakePrinters::Laser("Kontor")}, "Kontor");
  EXPECT_EQ(Names(one), (std::vector<std::string>{"Kontor", "PDF"}));
  EXPECT_EQ(one.DefaultPrinterName(), "Kontor");

  // Several, the second the default; a system printer named "PDF" is hidden
  // behind the built-in one.
  FakePrinters several(
      {FakePrinters::Laser("A"), FakePrinters::Laser("B"), FakePrinters::Laser("PDF")}, "B");
  EXPECT_EQ(Names(several), (std::vector<std::string>{"A", "B", "PDF"}));
  EXPECT_EQ(several.DefaultPrinterName(), "B");
  EXPECT_TRUE(several.FindPrinter("PDF")->is_pdf);
  // A default that is not in the list gives way to the first printer.
  several.system_default = "borttagen";
  EXPECT_EQ(several.DefaultPrinterName(), "A");
}

TEST(PrinterPlatformTest, SelectFillsDefaultsAndRefusesUnknownPrinters) {
  FakePrinters p({FakePrinters::Laser("Kontor")}, "Kontor");
  PrinterSelection s = p.DefaultSelection();
  EXPECT_EQ(s.name, "Kontor");
  EXPECT_EQ(s.orientation, kPortrait);
  EXPECT_EQ(s.paper, paper::kA4);
  EXPECT_EQ(s.dpi_x, 600);
  EXPECT_EQ(s.dpi_y, 600);

  PrinterSelection pdf;
  pdf.name = "PDF";
  pdf.orientation = kLandscape;
  pdf.paper = paper::kEnvelopeDL;
  ASSERT_TRUE(p.Select(pdf));
  EXPECT_EQ(p.Selected().paper, paper::kEnvelopeDL);
  EXPECT_EQ(p.Selected().dpi_x, 600);

  PrinterSelection gone;
  gone.name = "Borta";
  EXPECT_FALSE(p.Select(gone));
  EXPECT_EQ(p.Selected().name, "PDF");
  // The selected printer disappears: the default is selected again.
  p.printers.clear();
  p.Select(p.DefaultSelection());
  EXPECT_EQ(p.Selected().name, "PDF");
}

TEST(PrinterPlatformTest, PdfOutputPathIsInTheTextFolderAndNeverTaken) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kv_pdf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FakePrinters p;
  p.set_pdf_folder(dir.string());
  std::string first = p.PdfOutputPath("KundVX64:kund/rapport", "2024-04-02 19.20.00");
  EXPECT_EQ(first, (dir / "KundVX64_kund_rapport_2024-04-02_19_20_00.pdf").string());
  std::ofstream(first).put('x');
  EXPECT_EQ(p.PdfOutputPath("KundVX64:kund/rapport", "2024-04-02 19.20.00"),
            (dir / "KundVX64_kund_rapport_2024-04-02_19_20_00_2.pdf").string());
  fs::remove_all(dir);
}

TEST(PrinterPlatformTest, SafeFileNames) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Faktura 1001 Kund AB", "Faktura 1001 Kund AB"},
      {"Faktura 7 A/B \\ C:D", "Faktura 7 A_B _ C_D"},
      {"Kvitto 8 \"Sm\xE5\" <x>|*?", "Kvitto 8 _Sm\xE5_ _x____"},
      {"Faktura 9 Tab\there\n", "Faktura 9 Tab_here_"},
      {" . Faktura 10 Slut AB. . ", "Faktura 10 Slut AB"},
      {"..", "utskrift"},
      {"", "utskrift"},
      {"\xC5sa \xD6"
       "berg & s\xF6ner",
       "\xC5sa \xD6"
       "berg & s\xF6ner"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::SafeFileName(c.name, "utskrift"), c.file) << c.name;
  // Cut to 120 characters, with no blank left at the end.
  EXPECT_EQ(platform::SafeFileName(std::string(119, 'x') + " y", "utskrift"),
            std::string(119, 'x'));
}

// A document printed again is written to its own name again, replacing it.
TEST(PrinterPlatformTest, PdfDocumentPathIsTheDocumentsOwnName) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kv_pdfdoc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FakePrinters p;
  p.set_pdf_folder(dir.string());
  const std::string name = "Faktura 12/3 Bygg AB";
  for (int i = 0; i < 2; ++i) {
    const std::string path = p.PdfDocumentPath(name);
    EXPECT_EQ(path, (dir / "Faktura 12_3 Bygg AB.pdf").string());
    std::ofstream(path).put('x');
  }
  // Another folder given.
  EXPECT_EQ(p.PdfDocumentPath(name, "/nowhere"), "/nowhere/Faktura 12_3 Bygg AB.pdf");
  fs::remove_all(dir);
}

// The device mode, page setup and printer names that getdefdevmode leaves.
TEST(PrinterProfileTest, DefaultPrinterBytes) {
  FakePrinters printers({FakePrinters::Laser("Kontorsskrivare i hallen")},
                        "Kontorsskrivare i hallen");
  Messages msg;
  SkrivarProfil p;
  ASSERT_TRUE(getdefdevmode(&printers, &p, msg.fn()));
  EXPECT_TRUE(msg.log.empty());
  const uint8_t* b = p.data();
  EXPECT_EQ(b[544], 1);
  // Device name, UTF-16 at 552.
  const std::u16string name = u"Kontorsskrivare i hallen";
  for (size_t i = 0; i < name.size(); ++i) EXPECT_EQ(LoadLe16(b + 552 + 2 * i), name[i]);
  EXPECT_EQ(LoadLe16(b + 552 + 2 * name.size()), 0);
  EXPECT_EQ(LoadLe16(b + 552 + 68), 220);
  EXPECT_EQ(LoadLe16(b + 552 + 70), 0);  // no driver extra bytes
  EXPECT_EQ(LoadLe16(b + 552 + 76), 1);  // portrait
  EXPECT_EQ(LoadLe16(b + 552 + 78), 9);  // A4
  EXPECT_EQ(LoadLe16(b + 552 + 90), 600);
  EXPECT_EQ(LoadLe16(b + 552 + 96), 600);
  // The three names.
  EXPECT_EQ(p.device_name(), "Kontorsskrivare i hallen");
  EXPECT_EQ(p.driver_name(), "Laser 4000 PS");
  EXPECT_EQ(p.port_name(), "usb://laser");
  EXPECT_EQ(b[81 + 24], 0);
  // Page setup: size, unit flags, paper in hundredths of a millimetre.
  EXPECT_EQ(LoadLe32(b + 8968), 128u);
  EXPECT_EQ(LoadLe32(b + 9000), 8u);
  EXPECT_EQ(LoadLe32(b + 8968 + 36), 21000u);
  EXPECT_EQ(LoadLe32(b + 8968 + 40), 29700u);
  EXPECT_EQ(p.margin_left(), 0);
  // Printer names: offsets 4, 4 + 14, ... counted in 16-bit units.
  const uint8_t* n = b + 9096;
  EXPECT_EQ(LoadLe16(n + 0), 4);
  EXPECT_EQ(LoadLe16(n + 2), 4 + 14);
  EXPECT_EQ(LoadLe16(n + 4), 4 + 14 + 25);
  EXPECT_EQ(LoadLe16(n + 6), 1);
  EXPECT_EQ(LoadLe16(n + 2 * 18), u'K');
  std::string driver, device, port;
  ReadPrinterNames(p, &driver, &device, &port);
  EXPECT_EQ(driver, "Laser 4000 PS");
  EXPECT_EQ(device, "Kontorsskrivare i hallen");
  EXPECT_EQ(port, "usb://laser");
}

TEST(PrinterProfileTest, LongNamesAreCutToTheirFields) {
  std::string long_name(100, 'x');
  FakePrinters printers({FakePrinters::Laser(long_name)}, long_name);
  SkrivarProfil p;
  ASSERT_TRUE(getdefdevmode(&printers, &p, nullptr));
  EXPECT_EQ(p.device_name(), std::string(80, 'x'));
  EXPECT_EQ(p.dm_device_name(), std::u16string(31, u'x'));
  EXPECT_EQ(LoadLe16(p.device_mode() + 62), 0);
  // A name cut to 80 characters no longer names the printer.
  EXPECT_FALSE(printers.Select(SelectionFromProfile(p)));

  // Names that overflow the 496-byte names area are cut, every name keeps its
  // terminator, and nothing is written past the area.
  std::string huge(300, 'n');
  p.set_columns(-1);
  StorePrinterNames(huge, huge, huge, false, &p);
  std::string driver, device, port;
  ReadPrinterNames(p, &driver, &device, &port);
  EXPECT_EQ(driver.size(), 248u - 4 - 3);
  EXPECT_EQ(device, "");
  EXPECT_EQ(port, "");
  EXPECT_EQ(p.columns(), -1);
}

TEST(PrinterProfileTest, DriverExtraBytes) {
  FakePrinters printers({FakePrinters::Laser("Kontor")}, "Kontor");
  printers.printers[0].default_driver_extra = {1, 2, 3, 4, 5};
  Messages msg;
  SkrivarProfil p;
  ASSERT_TRUE(getdefdevmode(&printers, &p, msg.fn()));
  EXPECT_TRUE(msg.log.empty());
  EXPECT_EQ(p.dm_driver_extra(), 5);
  EXPECT_EQ(p.driver_extra()[4], 5);
  EXPECT_EQ(SelectionFromProfile(p).driver_extra, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  std::vector<uint8_t> block = DeviceModeBlock(p);
  ASSERT_EQ(block.size(), 8416u);
  EXPECT_EQ(block[220 + 4], 5);
  EXPECT_EQ(block[220 + 5], 0);

  // 9000 bytes: dropped, the count stored as 0, and the user is told.
  printers.printers[0].default_driver_extra.assign(9000, 7);
  ASSERT_TRUE(getdefdevmode(&printers, &p, msg.fn()));
  ASSERT_EQ(msg.log.size(), 1u);
  EXPECT_EQ(msg.log[0],
            std::make_pair(201, Utf8ToCp1252("glodefs:skrivardrivrutinens storlek är för stor "
                                             " 9000 [ 8193]")));
  EXPECT_EQ(p.dm_driver_extra(), 0);
  EXPECT_EQ(p.driver_extra()[0], 0);

  // A stored device mode whose count says 9000 hands no extra bytes on.
  p.set_dm_driver_extra(9000);
  EXPECT_TRUE(SelectionFromProfile(p).driver_extra.empty());
  block = DeviceModeBlock(p);
  EXPECT_EQ(LoadLe16(block.data() + 70), 0);
  // gettheprinter on a selection with 9000 bytes stores the count 0.
  PrinterSelection s = printers.DefaultSelection();
  s.driver_extra.assign(9000, 7);
  ASSERT_TRUE(printers.Select(s));
  ASSERT_TRUE(gettheprinter(&printers, &p));
  EXPECT_EQ(p.dm_driver_extra(), 0);
}

TEST(PrinterProfileTest, NoDeviceModeGivesZeroBlockAndSelectsNothing) {
  FakePrinters printers({FakePrinters::Laser("Kontor")}, "Kontor");
  Messages msg;
  SkrivarProfil p;
  p.set_device_name("Kontor");
  EXPECT_EQ(DeviceModeBlock(p), std::vector<uint8_t>(8416, 0));
  EXPECT_FALSE(Setdefdevmode(&printers, p, msg.fn()));
  EXPECT_EQ(
      msg.log,
      (std::vector<std::pair<int, std::string>>{{0, "Error! Kan ej finna default skrivare."}}));
  // Without any platform the default printer cannot be asked for.
  EXPECT_FALSE(getdefdevmode(nullptr, &p, msg.fn()));
  EXPECT_EQ(msg.log.back().first, 0);
  EXPECT_EQ(msg.log.back().second.rfind("pagesetupdlg error: ", 0), 0u);
  EXPECT_FALSE(p.device_mode_present());
}

TEST(PrinterProfileTest, GettheprinterAndSetdefdevmodeRoundTrip) {
  FakePrinters printers({FakePrinters::Laser("A"), FakePrinters::Laser("B")}, "A");
  PrinterSelection s;
  s.name = "B";
  s.orientation = kLandscape;
  s.paper = paper::kA3;
  s.dpi_x = 300;
  ASSERT_TRUE(printers.Select(s));
  SkrivarProfil p;
  std::memset(p.data() + 552, 0xEE, 8967 - 552 + 1);  // all of it is rewritten
  p.set_font(SkrivarProfil::kLiten, FontRec());
  ASSERT_TRUE(gettheprinter(&printers, &p));
  EXPECT_EQ(p.device_name(), "B");
  EXPECT_EQ(p.dm_orientation(), kLandscape);
  EXPECT_EQ(p.dm_paper_size(), paper::kA3);
  EXPECT_EQ(p.dm_dpi_y(), 300);
  EXPECT_EQ(p.data()[8966], 0);
  EXPECT_EQ(p.data()[200], 0);

  printers.Select(printers.DefaultSelection());
  ASSERT_EQ(printers.Selected().name, "A");
  ASSERT_TRUE(Setdefdevmode(&printers, p, nullptr));
  EXPECT_EQ(printers.Selected(), (PrinterSelection{"B", kLandscape, paper::kA3, 300, 300, {}}));
}

TEST(PrinterProfileTest, PrinterSetupDialog) {
  FakePrinters printers({FakePrinters::Laser("A"), FakePrinters::Laser("B")}, "A");
  SkrivarProfil p;
  ASSERT_TRUE(getdefdevmode(&printers, &p, nullptr));
  p.set_margins(500, 500, 100, 0);
  const SkrivarProfil before = p;

  // Cancelled: nothing changes.
  PrinterSelection shown;
  auto cancel = [&](PrinterPlatform&, PrinterSelection* s) {
    shown = *s;
    return false;
  };
  EXPECT_FALSE(eprintersetupdialog(&printers, &p, cancel));
  EXPECT_EQ(shown.name, "A");
  EXPECT_EQ(std::memcmp(p.data(), before.data(), SkrivarProfil::kSize), 0);

  // Confirmed with printer B in landscape: device mode, names and the names
  // area follow; the page setup stays.
  auto choose_b = [](PrinterPlatform&, PrinterSelection* s) {
    s->name = "B";
    s->orientation = kLandscape;
    return true;
  };
  ASSERT_TRUE(eprintersetupdialog(&printers, &p, choose_b));
  EXPECT_EQ(p.device_name(), "B");
  EXPECT_EQ(p.dm_device_name(), u"B");
  EXPECT_EQ(p.dm_orientation(), kLandscape);
  std::string device;
  ReadPrinterNames(p, nullptr, &device, nullptr);
  EXPECT_EQ(device, "B");
  EXPECT_EQ(LoadLe16(p.printer_names() + 6), 0);  // not the default printer
  EXPECT_EQ(p.margin_left(), 500);
  EXPECT_EQ(printers.Selected().name, "B");

  // A profile whose printer is gone shows the default printer.
  p.set_device_name("Borta");
  EXPECT_FALSE(eprintersetupdialog(&printers, &p, cancel));
  EXPECT_EQ(shown.name, "A");
}

}  // namespace
}  // namespace kv::framework
