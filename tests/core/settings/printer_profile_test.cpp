// The printer platform with no, one and several system printers; the printer
// helpers and the bytes they leave in a profile; the field offsets of the
// settings records; the presets of the twenty setting slots.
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

std::string A(std::string_view utf8) {
  return Utf8ToCp1252(utf8);
}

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

TEST(PrinterPlatformTest, PdfDocumentPathNeverOverwrites) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kv_pdfdoc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FakePrinters p;
  p.set_pdf_folder(dir.string());
  const std::string name = "Faktura 12/3 Bygg AB";
  for (const char* expected : {"Faktura 12_3 Bygg AB.pdf", "Faktura 12_3 Bygg AB (2).pdf",
                               "Faktura 12_3 Bygg AB (3).pdf"}) {
    const std::string path = p.PdfDocumentPath(name);
    EXPECT_EQ(path, (dir / expected).string());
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
  EXPECT_EQ(msg.log[0], std::make_pair(201, A("glodefs:skrivardrivrutinens storlek är för stor "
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

// The bytes of a zero record after `set`.
template <class R>
std::function<std::vector<uint8_t>()> On(std::function<void(R&)> set) {
  return [set] {
    auto r = std::make_unique<R>();
    set(*r);
    return std::vector<uint8_t>(r->data(), r->data() + R::kSize);
  };
}

// Each accessor reads and writes the bytes the format tables give.
TEST(SettingsRecordsTest, FieldOffsets) {
  struct Case {
    const char* field;
    size_t offset;
    std::function<std::vector<uint8_t>()> bytes;  // a zero record with one field set
    std::vector<uint8_t> expected;
  };
  const std::vector<uint8_t> w{0x34, 0x12};
  const std::vector<uint8_t> d{0x34, 0x12, 0, 0};
  const std::vector<uint8_t> ab{2, 'a', 'b'};
  const std::vector<uint8_t> zab{'a', 'b', 0};
  const std::vector<Case> cases = {
      {"font colour", 4, On<FontRec>([](FontRec& r) { r.set_color(0x1234); }), d},
      {"font height", 8, On<FontRec>([](FontRec& r) { r.set_height(0x1234); }), d},
      {"font size", 12, On<FontRec>([](FontRec& r) { r.set_size(0x1234); }), d},
      {"font name", 16, On<FontRec>([](FontRec& r) { r.set_name("ab"); }), ab},
      {"font pitch", 97, On<FontRec>([](FontRec& r) { r.set_pitch(0x34); }), {0x34}},
      {"font style", 98, On<FontRec>([](FontRec& r) { r.set_style(0x34); }), {0x34}},
      {"driver", 0, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_driver_name("ab"); }), zab},
      {"device", 81, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_device_name("ab"); }), zab},
      {"port", 162, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_port_name("ab"); }), zab},
      {"font mellan", 344 + 12, On<SkrivarProfil>([](SkrivarProfil& r) {
         FontRec f;
         f.set_size(0x1234);
         r.set_font(SkrivarProfil::kMellan, f);
       }),
       d},
      {"devmode present",
       544,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_device_mode_present(true); }),
       {1}},
      {"dm extra count", 622,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_driver_extra(0x1234); }), w},
      {"dm orientation", 628,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_orientation(0x1234); }), w},
      {"dm paper", 630, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_paper_size(0x1234); }),
       w},
      {"dm dpi x", 642, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_dpi_x(0x1234); }), w},
      {"dm dpi y", 648, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_dm_dpi_y(0x1234); }), w},
      {"page flags", 9000,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_page_setup_flags(0x1234); }), d},
      {"margin bottom", 9040,
       On<SkrivarProfil>([](SkrivarProfil& r) { r.set_margins(0, 0, 0, 0x1234); }), d},
      {"columns", 9592, On<SkrivarProfil>([](SkrivarProfil& r) { r.set_columns(0x1234); }), d},
      {"company", 4, On<KonfigRec>([](KonfigRec& r) { r.set_current_company(0x1234); }), d},
      {"label slot", 8, On<KonfigRec>([](KonfigRec& r) { r.set_current_label(7); }), {7}},
      {"print slot", 9, On<KonfigRec>([](KonfigRec& r) { r.set_current_print(7); }), {7}},
      {"system path", 10, On<KonfigRec>([](KonfigRec& r) { r.set_system_path("ab"); }), zab},
      {"file mask", 2060, On<KonfigRec>([](KonfigRec& r) { r.set_file_mask("ab"); }), zab},
      {"datornamn", 3085, On<KonfigRec>([](KonfigRec& r) { r.set_datornamn("ab"); }), ab},
      {"data dir", 5167, On<KonfigRec>([](KonfigRec& r) { r.set_data_dir("ab"); }), zab},
      {"flag", 7217, On<KonfigRec>([](KonfigRec& r) { r.set_flag7217(1); }), {1}},
      {"saved company 22", 7220 + 88,
       On<KonfigRec>([](KonfigRec& r) { r.set_saved_company(22, 0x1234); }), d},
      {"saved dir 30", 7344 + 1025 * 30,
       On<KonfigRec>([](KonfigRec& r) { r.set_saved_data_dir(30, "ab"); }), zab},
      {"comm name", 59359, On<KonfigRec>([](KonfigRec& r) { r.set_comm_name("ab"); }), ab},
      {"label name 10", 59359 + 410,
       On<KonfigRec>([](KonfigRec& r) { r.set_label_name(10, "ab"); }), ab},
      {"print name 1", 59810, On<KonfigRec>([](KonfigRec& r) { r.set_print_name(1, "ab"); }), ab},
      {"print name 10", 59769 + 410,
       On<KonfigRec>([](KonfigRec& r) { r.set_print_name(10, "ab"); }), ab},
      {"dialog page", 60220, On<KonfigRec>([](KonfigRec& r) { r.set_dialog_page(0x1234); }), d},
      {"form scale", 60224, On<KonfigRec>([](KonfigRec& r) { r.set_form_scale(0x1234); }), w},
      {"window left", 60228, On<KonfigRec>([](KonfigRec& r) { r.set_window_left(0x1234); }), d},
      {"window height", 60240, On<KonfigRec>([](KonfigRec& r) { r.set_window_height(0x1234); }), d},
      {"left margin", 0, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_left_margin(0x1234); }),
       d},
      {"label height", 4, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_label_height(0x1234); }),
       w},
      {"row pitch", 6, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_row_pitch(0x1234); }), w},
      {"column pitch", 8, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_column_pitch(0x1234); }),
       w},
      {"label width", 10, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_label_width(0x1234); }),
       w},
      {"top margin", 12, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_top_margin(0x1234); }),
       d},
      {"label columns", 18, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_columns(0x1234); }),
       w},
      {"label rows", 20, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_rows(0x1234); }), w},
      {"label profile", 40 + 81, On<EtikettInstRec>([](EtikettInstRec& r) {
         SkrivarProfil p;
         p.set_device_name("ab");
         r.set_profil(p);
       }),
       zab},
      {"copies", 9640, On<EtikettInstRec>([](EtikettInstRec& r) { r.set_copies(0x1234); }), d},
      {"fottext", 1026, On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_fottext("ab"); }), ab},
      {"print profile", 1096 + 9592, On<UtskriftInstRec>([](UtskriftInstRec& r) {
         SkrivarProfil p;
         p.set_columns(0x1234);
         r.set_profil(p);
       }),
       d},
      {"picture 4 file", 10720 + 4128,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_file(4, "ab"); }), zab},
      {"picture 2 active",
       10720 + 2064 + 1025,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_active(2, true); }),
       {1}},
      {"picture 1 per row", 10720 + 1032 + 1028,
       On<UtskriftInstRec>([](UtskriftInstRec& r) { r.set_picture_per_row(1, 0x1234); }), d},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = c.bytes();
    ASSERT_LE(c.offset + c.expected.size(), block.size()) << c.field;
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), block.begin() + long(c.offset)))
        << c.field;
    // Nothing else changed.
    size_t changed = 0;
    for (size_t i = 0; i < block.size(); ++i)
      if (block[i] != 0 && (i < c.offset || i >= c.offset + c.expected.size())) ++changed;
    EXPECT_EQ(changed, 0u) << c.field;
  }
}

TEST(SettingsRecordsTest, SizesAndSlotOffsets) {
  EXPECT_EQ(sizeof(FontRec), 100u);
  EXPECT_EQ(sizeof(SkrivarProfil), 9600u);
  EXPECT_EQ(sizeof(KonfigRec), 60352u);
  EXPECT_EQ(sizeof(EtikettInstRec), 9776u);
  EXPECT_EQ(sizeof(UtskriftInstRec), 16016u);
  EXPECT_EQ(LabelSlotOffset(1), 60352u);
  EXPECT_EQ(LabelSlotOffset(10), 60352u + 9 * 9776u);
  EXPECT_EQ(PrintSlotOffset(1), 158112u);
  EXPECT_EQ(PrintSlotOffset(10) + 16016u, 318272u);
  // Slot numbers outside 1..10 and applications outside 0..30 touch nothing.
  KonfigRec k;
  k.set_label_name(0, "x");
  k.set_label_name(11, "x");
  k.set_print_name(11, "x");
  k.set_saved_company(31, 5);
  k.set_saved_data_dir(-1, "x");
  EXPECT_EQ(std::count(k.data(), k.data() + KonfigRec::kSize, 0), long(KonfigRec::kSize));
  EXPECT_EQ(k.saved_company(31), 0);
}

// The presets, checked against the named formats.
TEST(SettingsPresetsTest, LabelSettings) {
  FakePrinters printers({FakePrinters::Laser("Kontor")}, "Kontor");
  SkrivarProfil def;
  ASSERT_TRUE(getdefdevmode(&printers, &def, nullptr));
  struct Row {
    const char* name;
    int32_t left, top;
    uint16_t width, height, col_pitch, row_pitch, columns, rows;
    int16_t paper, orientation;
  };
  const Row rows[10] = {
      {"Laser 3x8", -50, -20, 600, 320, 703, 360, 3, 8, 9, 1},
      {"Laser 6x8", 0, 0, 348, 370, 349, 370, 6, 8, 9, 1},
      {"Laser 2x8", -30, -10, 900, 300, 1060, 356, 2, 8, 9, 1},
      {"Löpande 2x12 I", -50, 0, 900, 230, 1040, 254, 2, 11, 40, 1},
      {"Löpande 2x12 II", -100, 0, 750, 230, 930, 254, 2, 11, 40, 1},
      {"Löpande 3x12", -100, 0, 800, 200, 918, 254, 3, 11, 40, 1},
      {"Löpande 1x8", 80, -30, 1790, 300, 1810, 380, 1, 8, 40, 1},
      {"Löpande 1x12 I", 190, -40, 1750, 240, 1800, 254, 1, 12, 40, 1},
      {"Löpande 1x12 II", 70, -30, 1850, 220, 1910, 254, 1, 12, 40, 1},
      {"Giroblanketter", 25, 10, 1850, 1018, 1850, 1018, 1, 1, 27, 2},
  };
  KonfigRec k;
  for (int i = 1; i <= 10; ++i) {
    const Row& r = rows[i - 1];
    EtikettInstRec e;
    std::memset(e.data(), 0xEE, EtikettInstRec::kSize);
    PresetEtikett(i, def, &e, &k);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(k.label_name(i), A(r.name));
    EXPECT_EQ(e.left_margin(), r.left);
    EXPECT_EQ(e.top_margin(), r.top);
    EXPECT_EQ(e.label_width(), r.width);
    EXPECT_EQ(e.label_height(), r.height);
    EXPECT_EQ(e.column_pitch(), r.col_pitch);
    EXPECT_EQ(e.row_pitch(), r.row_pitch);
    EXPECT_EQ(e.columns(), r.columns);
    EXPECT_EQ(e.rows(), r.rows);
    EXPECT_EQ(e.copies(), 1);
    EXPECT_EQ(LoadLe16(e.data() + 16), i <= 3 ? 30 : 0);
    EXPECT_EQ(LoadLe32(e.data() + 24), 10u);
    EXPECT_EQ(LoadLe32(e.data() + 28), 10u);
    EXPECT_EQ(e.data()[9644], i <= 3 ? 1 : 0);
    EXPECT_EQ(e.data()[9700], 0);
    SkrivarProfil p = e.profil();
    EXPECT_EQ(p.device_name(), "Kontor");
    EXPECT_EQ(p.dm_paper_size(), r.paper);
    EXPECT_EQ(p.dm_orientation(), r.orientation);
    EXPECT_EQ(p.columns(), 1);
    EXPECT_EQ(p.margin_left() | p.margin_top() | p.margin_right() | p.margin_bottom(), 0);
    const int32_t heights[3] = {16, 12, 10};
    for (int s = 0; s < 3; ++s) {
      FontRec f = p.font(SkrivarProfil::FontSlot(s));
      EXPECT_EQ(f.height(), heights[s]);
      EXPECT_EQ(f.color(), 0u);
      if (i == 4 || i == 5) {
        const char* cpi[3] = {"Courier 5cpi", "Courier 10cpi", "Courier 17cpi"};
        EXPECT_EQ(f.name(), cpi[s]);
        EXPECT_EQ(f.size(), 15);
        EXPECT_EQ(f.pitch(), FontRec::kPitchFixed);
        EXPECT_EQ(f.style(), s == 2 ? 0 : FontRec::kBold);
      } else {
        EXPECT_EQ(f.name(), "Courier New");
        EXPECT_EQ(f.size(), i == 10 ? 16 - 2 * s : heights[s]);
        EXPECT_EQ(f.style(), FontRec::kBold);
      }
    }
  }
}

TEST(SettingsPresetsTest, PrintSettingsAndGeneralRecord) {
  FakePrinters printers;  // only the PDF printer
  SkrivarProfil def;
  ASSERT_TRUE(getdefdevmode(&printers, &def, nullptr));
  KonfigRec k;
  PresetKonfig(kKundApp, "/hem/data", &k);
  EXPECT_EQ(k.label_name(3), A("Etikettinställning03 default"));
  EXPECT_EQ(k.print_name(10), A("Utskriftsinställning10 default"));
  EXPECT_EQ(k.comm_name(), A("Kommunikationsinställning default"));
  EXPECT_EQ(k.saved_data_dir(kKundApp), "/hem/data");
  EXPECT_EQ(k.data_dir(), "/hem/data");
  EXPECT_EQ(k.flag7217(), 1);

  struct Row {
    const char* name;
    int16_t orientation;
    const char* font;
    int32_t sizes[3];
  };
  const Row rows[10] = {
      {"arial.stående", 1, "Arial", {14, 11, 8}},
      {"arial.liggande", 2, "Arial", {14, 11, 8}},
      {"Courier.stående", 1, "Courier New", {16, 12, 8}},
      {"Courier.liggande", 2, "Courier New", {16, 14, 10}},
      {"Arial.stående", 1, "Arial", {14, 11, 8}},
      {"Arial.liggande", 2, "Arial", {14, 11, 8}},
      {"Proprinter.A3.40,36,16", 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
      {kPresetPrintName, 1, "Arial", {14, 11, 8}},
  };
  for (int i = 1; i <= 10; ++i) {
    const Row& r = rows[i - 1];
    SCOPED_TRACE(r.name);
    UtskriftInstRec u;
    std::memset(u.data(), 0xEE, UtskriftInstRec::kSize);
    PresetUtskrift(i, def, &u, &k);
    EXPECT_EQ(k.print_name(i), A(r.name));
    EXPECT_EQ(u.fottext(), A(kPresetFottext));
    SkrivarProfil p = u.profil();
    EXPECT_EQ(p.device_name(), "PDF");
    EXPECT_EQ(p.dm_orientation(), r.orientation);
    EXPECT_EQ(p.margin_left(), 500);
    EXPECT_EQ(p.margin_top(), 500);
    EXPECT_EQ(p.margin_right(), 100);
    EXPECT_EQ(p.margin_bottom(), 0);
    EXPECT_EQ(p.columns(), 1);
    const int32_t heights[3] = {14, 11, 8};
    for (int s = 0; s < 3; ++s) {
      FontRec f = p.font(SkrivarProfil::FontSlot(s));
      EXPECT_EQ(f.name(), r.font);
      EXPECT_EQ(f.size(), r.sizes[s]);
      EXPECT_EQ(f.height(), heights[s]);
      EXPECT_EQ(f.style(), FontRec::kBold);
    }
    const int32_t per_row[5] = {6, 4, 5, 5, 5};
    for (int n = 0; n < 5; ++n) {
      EXPECT_EQ(u.picture_active(n), n == 0);
      EXPECT_EQ(u.picture_per_row(n), per_row[n]);
      EXPECT_EQ(u.picture_file(n), "");
    }
    EXPECT_EQ(u.data()[10696], 0);
    EXPECT_EQ(u.data()[10697], 1);
    EXPECT_EQ(u.data()[10698], 0);
    EXPECT_EQ(u.data()[0], 0);
    EXPECT_EQ(u.data()[15900], 0);
  }
}

}  // namespace
}  // namespace kv::framework
