#include "core/settings/printer_profile.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"

namespace kv::framework {

using platform::Cp1252ToUtf16;
using platform::Cp1252ToUtf8;
using platform::StoreLe16;
using platform::StoreLe32;
using platform::Utf8ToCp1252;

namespace {

constexpr uint16_t kDeviceModeStructSize = 220;
constexpr uint32_t kDmOrientationBit = 0x1;
constexpr uint32_t kDmPaperSizeBit = 0x2;
constexpr uint32_t kDmPrintQualityBit = 0x400;
constexpr uint32_t kDmYResolutionBit = 0x2000;
// The extended error code of a page-setup request without a default printer.
constexpr int kNoDefaultPrinterError = 4104;

// The three names of a printer in Windows-1252.
void StoreNames(const PrinterSelection& s, const std::optional<PrinterInfo>& info,
                SkrivarProfil* p) {
  p->set_device_name(Utf8ToCp1252(s.name));
  p->set_driver_name(info ? Utf8ToCp1252(info->driver) : std::string());
  p->set_port_name(info ? Utf8ToCp1252(info->port) : std::string());
}

}  // namespace

void StoreDeviceMode(const PrinterSelection& s, SkrivarProfil* p) {
  uint8_t* dm = p->device_mode();
  std::memset(dm, 0, SkrivarProfil::kPageSetupOffset - SkrivarProfil::kDeviceModeOffset);
  p->set_dm_device_name(Cp1252ToUtf16(Utf8ToCp1252(s.name)));
  StoreLe16(dm + SkrivarProfil::kDmSize, kDeviceModeStructSize);
  StoreLe32(dm + SkrivarProfil::kDmFields,
            kDmOrientationBit | kDmPaperSizeBit | kDmPrintQualityBit | kDmYResolutionBit);
  p->set_dm_orientation(s.orientation);
  p->set_dm_paper_size(s.paper);
  p->set_dm_dpi_x(s.dpi_x);
  p->set_dm_dpi_y(s.dpi_y);
  size_t extra = s.driver_extra.size();
  if (extra >= 1 && extra <= SkrivarProfil::kMaxDriverExtra) {
    p->set_dm_driver_extra(uint16_t(extra));
    std::memcpy(p->driver_extra(), s.driver_extra.data(), extra);
  } else {
    p->set_dm_driver_extra(0);
  }
  p->set_device_mode_present(true);
}

PrinterSelection SelectionFromProfile(const SkrivarProfil& p) {
  PrinterSelection s;
  s.name = Cp1252ToUtf8(p.device_name());
  if (!p.device_mode_present()) return s;
  s.orientation = p.dm_orientation();
  s.paper = p.dm_paper_size();
  s.dpi_x = p.dm_dpi_x();
  s.dpi_y = p.dm_dpi_y();
  size_t extra = p.dm_driver_extra();
  if (extra >= 1 && extra <= SkrivarProfil::kMaxDriverExtra)
    s.driver_extra.assign(p.driver_extra(), p.driver_extra() + extra);
  return s;
}

void StorePrinterNames(std::string_view driver, std::string_view device, std::string_view port,
                       bool is_default, SkrivarProfil* p) {
  uint8_t* area = p->printer_names();
  std::memset(area, 0, SkrivarProfil::kNamesSize);
  constexpr size_t kUnits = SkrivarProfil::kNamesSize / 2;
  size_t at = 4;  // in 16-bit units, after the four header words
  std::string_view names[3] = {driver, device, port};
  for (int i = 0; i < 3; ++i) {
    std::u16string text = Cp1252ToUtf16(names[i]);
    // Room for this name's terminator and one for each name still to come.
    size_t room = kUnits - at - size_t(3 - i);
    if (text.size() > room) text.resize(room);
    StoreLe16(area + 2 * i, uint16_t(at));
    for (char16_t c : text) {
      StoreLe16(area + 2 * at, uint16_t(c));
      ++at;
    }
    ++at;  // the terminator, already zero
  }
  StoreLe16(area + 6, is_default ? 1 : 0);
}

void ReadPrinterNames(const SkrivarProfil& p, std::string* driver, std::string* device,
                      std::string* port) {
  const uint8_t* area = p.printer_names();
  constexpr size_t kUnits = SkrivarProfil::kNamesSize / 2;
  std::string* out[3] = {driver, device, port};
  for (int i = 0; i < 3; ++i) {
    if (!out[i]) continue;
    out[i]->clear();
    size_t at = platform::LoadLe16(area + 2 * i);
    if (at < 4) continue;  // a damaged area: the header is no name
    for (; at < kUnits; ++at) {
      char16_t c = char16_t(platform::LoadLe16(area + 2 * at));
      if (c == 0) break;
      int b = platform::UnicodeToCp1252(c);
      out[i]->push_back(b < 0 ? '?' : char(b));
    }
  }
}

std::vector<uint8_t> DeviceModeBlock(const SkrivarProfil& p) {
  std::vector<uint8_t> block(kDeviceModeBlockSize, 0);
  if (!p.device_mode_present()) return block;
  std::memcpy(block.data(), p.device_mode(), SkrivarProfil::kDeviceModeSize);
  size_t extra = p.dm_driver_extra();
  if (extra >= 1 && extra <= SkrivarProfil::kMaxDriverExtra)
    std::memcpy(block.data() + SkrivarProfil::kDeviceModeSize, p.driver_extra(), extra);
  else
    StoreLe16(block.data() + SkrivarProfil::kDmDriverExtra, 0);
  return block;
}

bool getdefdevmode(PrinterPlatform* printers, SkrivarProfil* p, const MessageFn& msg) {
  if (!printers) {
    if (msg) msg(0, "pagesetupdlg error: " + std::to_string(kNoDefaultPrinterError));
    return false;
  }
  PrinterSelection s = printers->DefaultSelection();
  std::optional<PrinterInfo> info = printers->FindPrinter(s.name);
  if (s.driver_extra.size() > SkrivarProfil::kMaxDriverExtra && msg)
    msg(common::kCodeInfoBox, Utf8ToCp1252("glodefs:skrivardrivrutinens storlek är för stor ") +
                                  common::RightInt(int64_t(s.driver_extra.size()), 5) + " [" +
                                  common::RightInt(int64_t(SkrivarProfil::kMaxDriverExtra), 5) +
                                  "]");
  StoreDeviceMode(s, p);
  StoreNames(s, info, p);
  StorePrinterNames(p->driver_name(), p->device_name(), p->port_name(), true, p);

  uint8_t* ps = p->page_setup();
  std::memset(ps, 0, SkrivarProfil::kPageSetupSize);
  StoreLe32(ps, SkrivarProfil::kPageSetupSize);
  p->set_page_setup_flags(SkrivarProfil::kPsdInHundredthsOfMillimeters);
  if (info) {
    if (const PaperInfo* paper = info->FindPaper(s.paper)) {
      platform::StoreLeI32(ps + 36, paper->width);
      platform::StoreLeI32(ps + 40, paper->height);
    }
  }
  return true;
}

bool gettheprinter(PrinterPlatform* printers, SkrivarProfil* p) {
  if (!printers) return false;
  PrinterSelection s = printers->Selected();
  std::optional<PrinterInfo> info = printers->FindPrinter(s.name);
  if (!info) return false;
  StoreDeviceMode(s, p);
  StoreNames(s, info, p);
  return true;
}

bool Setdefdevmode(PrinterPlatform* printers, const SkrivarProfil& p, const MessageFn& msg) {
  if (!p.device_mode_present()) {
    if (msg) msg(0, "Error! Kan ej finna default skrivare.");
    return false;
  }
  return printers && printers->Select(SelectionFromProfile(p));
}

bool eprintersetupdialog(PrinterPlatform* printers, SkrivarProfil* p,
                         const PrinterSetupDialog& dialog) {
  if (!printers) return false;
  if (!printers->Select(SelectionFromProfile(*p))) printers->Select(printers->DefaultSelection());
  PrinterSelection chosen = printers->Selected();
  if (!dialog || !dialog(*printers, &chosen)) return false;
  if (!printers->Select(chosen)) return false;
  PrinterSelection s = printers->Selected();
  std::optional<PrinterInfo> info = printers->FindPrinter(s.name);
  StoreDeviceMode(s, p);
  StoreNames(s, info, p);
  StorePrinterNames(p->driver_name(), p->device_name(), p->port_name(),
                    s.name == printers->DefaultPrinterName(), p);
  return true;
}

}  // namespace kv::framework
