// The built-in "PDF" printer as the print tests drive it: a profile that
// prints A4 portrait at 300 dots per inch, and DejaVu Sans as its fonts.
#pragma once

#include "core/settings/printer_platform.h"
#include "core/settings/printer_profile.h"

namespace kv::test {

inline framework::SkrivarProfil PdfPrinterProfile() {
  framework::SkrivarProfil profile;
  profile.set_device_name("PDF");
  profile.set_device_mode_present(true);
  profile.set_dm_paper_size(framework::paper::kA4);
  profile.set_dm_orientation(framework::kPortrait);
  profile.set_dm_dpi_x(300);
  profile.set_dm_dpi_y(300);
  return profile;
}

// The big, normal and small fonts: DejaVu Sans of these point sizes.
inline void SetDejaVuFonts(framework::SkrivarProfil& profile, int big, int normal, int small) {
  framework::FontRec f;
  f.set_name("DejaVu Sans");
  for (auto [slot, size] : {std::pair{framework::SkrivarProfil::kStor, big},
                            {framework::SkrivarProfil::kMellan, normal},
                            {framework::SkrivarProfil::kLiten, small}}) {
    f.set_size(size);
    profile.set_font(slot, f);
  }
}

}  // namespace kv::test
