// Fuzz target: the settings store's reading of its file. Each input becomes
// the settings file, and the store starts over it as the program does (Start,
// the printer part, the settings dialog's reads of every slot, Exit).
//
// Input: the first byte chooses how the rest makes the file. Even: the rest
// is a list of patches over a settings file that the store made anew at the
// fuzzer's start, each a 24-bit little-endian offset (taken modulo the file
// size), a length byte n and n bytes, so that damage reaches any field of the
// 318272-byte file. Odd: the rest is the whole file (a file of another size,
// or cut short).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/settings/settings_store.h"
#include "fuzz_files.h"
#include "support/fake_printers.h"

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Bytes;

struct Sample {
  std::string folder, file;
  fs::path start_folder = fs::current_path();
  Bytes pristine;
};

kv::test::FakePrinters& Printers() {
  static kv::test::FakePrinters printers({kv::test::FakePrinters::Laser("Kontor")}, "Kontor");
  return printers;
}

// Start, the dialog's reads and Exit, over whatever file lies there.
void RunStore(const Sample& s) {
  kv::framework::SettingsStore store;
  store.set_printer_platform(&Printers());
  store.set_messages([](int, std::string_view) {});
  store.set_documents_folder(s.folder + "/docs");
  store.Start(kv::framework::kKundApp, true);
  store.ResolvePrinters();
  if (store.OpenFile()) {
    store.ReadKonfig();
    for (int i = 0; i <= kv::framework::kSettingSlots + 1; ++i) {
      store.ReadEtikett(i);
      store.ReadUtskrift(i);
    }
    store.CloseFile();
  }
  store.Exit();
  // Start changes to the data directory that the file names.
  std::error_code ec;
  fs::current_path(s.start_folder, ec);
}

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    s.folder = kv::fuzz::WorkFolder();
    setenv("HOME", s.folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (s.folder + "/config").c_str(), 1);
    RunStore(s);  // makes the file anew with every preset
    s.file = s.folder + "/config/KundVX64/KundVX64.P64";
    s.pristine = kv::fuzz::ReadFile(s.file);
    if (s.pristine.size() != kv::framework::kSettingsFileSize) std::abort();
    return s;
  }();
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheSample();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Sample& s = TheSample();
  if (data[0] % 2 == 1) {
    kv::fuzz::WriteFile(s.file, data + 1, size - 1);
  } else {
    Bytes b = s.pristine;
    for (size_t at = 1; at + 4 <= size;) {
      size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % b.size();
      size_t n = data[at + 3];
      at += 4;
      for (size_t i = 0; i < n && at < size; ++i, ++at) {
        if (offset + i < b.size()) b[offset + i] = data[at];
      }
    }
    kv::fuzz::WriteFile(s.file, b);
  }
  RunStore(s);
  return 0;
}
