// The printer helpers: they turn the platform's printer selection into the
// printer profiles stored in the settings and back. A profile keeps our own
// description of a printer in the byte ranges of the original platform's
// structures (see the table in settings_file_layout.h): the device name, driver
// extra count, orientation, paper and resolutions in the device mode, the
// paper size in the page setup, and the three names in the printer names.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/settings/printer_platform.h"
#include "core/settings/settings_store.h"

namespace kv::framework {

// The printer-setup dialog: shows the printers and the settings of `s`, lets
// the user change them, and answers true when confirmed (the window comes
// with the settings dialog; tests pass their own).
using PrinterSetupDialog = std::function<bool(PrinterPlatform& printers, PrinterSelection* s)>;

// Writes the device mode of a selection (and its driver extra bytes when
// there are 1..8193 of them, otherwise the count 0) into the profile, zeroing
// the device mode and extra area first; sets device mode present.
void StoreDeviceMode(const PrinterSelection& s, SkrivarProfil* p);
// The selection a profile describes: the printer of its device name (the
// 81-byte field) with the settings of its device mode, and its driver extra
// bytes when the count is 1..8193; all settings zero without a device mode.
PrinterSelection SelectionFromProfile(const SkrivarProfil& p);
// Rewrites the printer-names area from the three names (Windows-1252).
void StorePrinterNames(std::string_view driver, std::string_view device, std::string_view port,
                       bool is_default, SkrivarProfil* p);
// The three names of the printer-names area, as Windows-1252 ("" for a name
// the area does not hold).
void ReadPrinterNames(const SkrivarProfil& p, std::string* driver, std::string* device,
                      std::string* port);
// The block that the print engine hands to the printer: the 220-byte device
// mode followed by its driver extra bytes, 8416 bytes in all, all zero
// without a device mode; a count outside 1..8193 becomes 0.
std::vector<uint8_t> DeviceModeBlock(const SkrivarProfil& p);
constexpr size_t kDeviceModeBlockSize = 8416;

// Fills a profile from the default printer with its defaults: device mode,
// driver extra bytes, printer names and names, the page setup (margins 0, in
// hundredths of a millimetre, with the paper size). A driver extra count
// above 8193 is stored as 0 with the message "glodefs:skrivardrivrutinens
// storlek är för stor". Without a printer platform the message line says
// "pagesetupdlg error: " and the profile is unchanged; answers whether it
// was filled.
bool getdefdevmode(PrinterPlatform* printers, SkrivarProfil* p, const MessageFn& msg);
// Fills a profile from the printer currently selected: zeroes offsets
// 552..8967, then the device mode, names and driver extra bytes.
bool gettheprinter(PrinterPlatform* printers, SkrivarProfil* p);
// Selects the printer a profile describes. Without a device mode the message
// line says "Error! Kan ej finna default skrivare." and nothing is selected.
bool Setdefdevmode(PrinterPlatform* printers, const SkrivarProfil& p, const MessageFn& msg);
// Lets the user choose the printer of a profile: the profile's printer is
// selected (the default printer when it cannot be), the dialog shows it, and
// when confirmed the chosen printer and its settings go into the profile
// (device mode, names, driver extra bytes and the printer-names area).
bool eprintersetupdialog(PrinterPlatform* printers, SkrivarProfil* p,
                         const PrinterSetupDialog& dialog);

}  // namespace kv::framework
