// The presets of the settings file: the general record and the ten label and
// ten print settings as a file made anew holds them (the named label formats,
// the print settings' fonts, margins and footer). Text is Windows-1252.
#pragma once

#include <string_view>

#include "core/settings/settings_file_layout.h"

namespace kv::framework {

// The general record: current label and print setting 1, the default data
// directory as current and as the entry of application `app`, the default
// names of the twenty slots (replaced by the slot presets right after).
void PresetKonfig(int app, std::string_view default_data_dir, KonfigRec* k);
// Label setting i = 1..10 from the named label formats on the default printer
// profile; the format's name goes into the general record.
void PresetEtikett(int i, const SkrivarProfil& default_profil, EtikettInstRec* e, KonfigRec* k);
// Print setting i = 1..10 on the default printer profile; its name goes into
// the general record.
void PresetUtskrift(int i, const SkrivarProfil& default_profil, UtskriftInstRec* u, KonfigRec* k);
// The footer text and the name of print settings 8 to 10 that the presets use.
extern const char* const kPresetFottext;
extern const char* const kPresetPrintName;

}  // namespace kv::framework
