// The settings dialog's work on the settings store, without a window: the
// fields of a print or label setting as the dialog shows them, loading a slot
// of the settings file into the current setting, saving the fields into the
// current setting and writing it to its slot, the texts the dialog shows for
// a printer and a font, and what the dialog keeps when it closes.
//
// Texts are Windows-1252. The settings file is open only inside one load or
// save.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/settings_store.h"

namespace kv::framework {

// Field lengths of the dialog.
constexpr size_t kSlotNameLength = 40;
constexpr size_t kFottextLength = 64;
constexpr size_t kDatornamnLength = 31;
constexpr size_t kDeviceNameLength = 63;
constexpr size_t kFontTextLength = 80;

// A print setting as the dialog edits it. Pictures are 0..4; the dialog edits
// the flag and the pictures per row of 1..4 only (picture 0 keeps its own).
struct PrintSlotFields {
  std::string name;
  std::string fottext;
  int32_t columns = 1;
  std::array<bool, UtskriftInstRec::kPictures> active{};
  std::array<int32_t, UtskriftInstRec::kPictures> per_row{};

  bool operator==(const PrintSlotFields&) const = default;
};

// A label setting as the dialog edits it (tenths of a millimetre).
struct LabelSlotFields {
  std::string name;
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t copies = 0;
  int32_t top_margin = 0;
  int32_t left_margin = 0;
  int32_t label_height = 0;
  int32_t label_width = 0;
  int32_t row_pitch = 0;
  int32_t column_pitch = 0;

  bool operator==(const LabelSlotFields&) const = default;
};

class KonfigEditor {
 public:
  explicit KonfigEditor(SettingsStore& store) : store_(store) {}

  // Reads slot n of the file into the current print (label) setting and
  // makes n the current one. Nothing changes, and the answer is false, when n
  // is outside 1..10, the file does not open or the slot cannot be read.
  bool LoadPrint(int n);
  bool LoadLabel(int n);

  // The fields of the current print (label) setting in memory.
  PrintSlotFields PrintFields() const;
  LabelSlotFields LabelFields() const;

  // Makes n the current print (label) setting, puts the fields into it (texts
  // cut to their lengths, label numbers that the record holds unsigned kept
  // within 0..65535) and writes it to slot n of the file when the file
  // opens. Answers whether the slot was written; n outside 1..10 changes
  // nothing.
  bool SavePrint(int n, const PrintSlotFields& f);
  bool SaveLabel(int n, const LabelSlotFields& f);

  // What the dialog keeps when it closes: the page shown (1 "rapporter",
  // 2 "etiketter") and the computer name (31 characters at most).
  void Close(int page, std::string_view datornamn);

  SettingsStore& store() { return store_; }

 private:
  SettingsStore& store_;
};

// The device name of a profile's stored device mode, as shown in
// "skrivarval" (Windows-1252, at most 63 characters; "" without a device
// mode).
std::string DeviceNameText(const SkrivarProfil& p);

// A font as its edit shows it: "(" size ") " and the name between double
// quotes, for example (12) "Arial".
std::string FontCaption(const FontRec& f);

// The texts cut to the dialog's lengths.
std::string CutText(std::string_view text, size_t length);

}  // namespace kv::framework
