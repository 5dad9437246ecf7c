// The fuzzers' seed corpora: sound files and the damage fuzz test's damages
// of them (support/file_damage.h), in the input layout of each target.
//
//   kv_fuzz_seeds FOLDER   writes FOLDER/fileblock, FOLDER/journal,
//                          FOLDER/settings and FOLDER/csv
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/platform/byte_order.h"
#include "core/settings/settings_store.h"
#include "fuzz_files.h"
#include "support/fake_printers.h"
#include "support/file_damage.h"

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Bytes;
using kv::test::Damage;

constexpr int kDamagedSeeds = 60;

// `dir` must exist already, since WriteFile creates no folders.
void Write(const fs::path& dir, int n, const Bytes& b) {
  kv::fuzz::WriteFile((dir / ("seed-" + std::to_string(n))).string(), b);
}

// `b` damaged once or twice with damages that suit the file.
Bytes Damaged(Bytes b, const fs::path& p, std::mt19937& rng, std::initializer_list<Damage> kinds) {
  // `b` is a copy, so the caller's sound bytes stay intact for the next seed. The same kind may be
  // drawn twice.
  int damages = 1 + int(rng() % 2);
  for (int i = 0; i < damages; ++i) {
    Damage d = *(kinds.begin() + rng() % kinds.size());
    kv::test::ApplyDamage(b, p, d, rng);
  }
  return b;
}

// Seed 0 of each corpus is undamaged. After that, odd seeds pair a damaged data file with the
// sound index and even seeds the reverse, so an input has only one damaged half.
void FileBlockSeeds(const fs::path& out) {
  const std::string name = kv::fuzz::WorkFolder() + "/SEED";
  kv::fuzz::MakeSampleFileBlock(name);
  const Bytes data = kv::fuzz::ReadFile(name + ".DAT");
  const Bytes index = kv::fuzz::ReadFile(name + ".IX");
  fs::create_directories(out / "fileblock");
  fs::create_directories(out / "journal");
  Write(out / "fileblock", 0, kv::fuzz::JoinFileBlockInput(data, index));
  Write(out / "journal", 0, Bytes(1, 0));
  for (int n = 1; n <= kDamagedSeeds; ++n) {
    // Seeded with n alone, so a seed's damages do not depend on the seeds made before it.
    std::mt19937 rng{uint32_t(n)};
    const bool on_index = n % 2 == 0;
    const std::initializer_list<Damage> kinds = {
        Damage::kFlipBytes,
        Damage::kTruncate,
        Damage::kExtend,
        Damage::kZeroHeaderField,
        Damage::kExtremeCount,
        Damage::kSwapPages,
        on_index ? Damage::kIndexPage : Damage::kRecordField};
    Bytes d =
        on_index ? Damaged(index, "SEED.IX", rng, kinds) : Damaged(data, "SEED.DAT", rng, kinds);
    Write(
        out / "fileblock", n,
        on_index ? kv::fuzz::JoinFileBlockInput(data, d) : kv::fuzz::JoinFileBlockInput(d, index));
    Bytes journal(1, 0);
    // Draws from the same generator after the damages above, so a change to those draws also
    // changes the journal seeds.
    kv::test::ApplyDamage(journal, "SEED.DIA", Damage::kForgedJournal, rng);
    Write(out / "journal", n, journal);
  }
}

// A settings input in patch form: the runs of bytes where `b` differs from
// `pristine` (same size), else the whole file.
Bytes SettingsInput(const Bytes& pristine, const Bytes& b) {
  // Patches can only overwrite bytes, not change the file's size. The odd first byte tells the
  // settings target that the whole file follows.
  if (b.size() != pristine.size()) {
    Bytes in(1, 1);
    in.insert(in.end(), b.begin(), b.end());
    return in;
  }
  Bytes in(1, 0);
  for (size_t i = 0; i < b.size();) {
    if (b[i] == pristine[i]) {
      ++i;
      continue;
    }
    // The length must fit one byte, so a longer run goes on in the next patch: 300 changed bytes
    // from offset 1000 become 255 at 1000 and 45 at 1255. The byte at i differs, so n is at least
    // 1 and the outer loop moves on.
    size_t n = 0;
    while (i + n < b.size() && n < 255 && b[i + n] != pristine[i + n]) ++n;
    // Offset, low byte first, in the three bytes that the settings target reads back.
    in.push_back(uint8_t(i));
    in.push_back(uint8_t(i >> 8));
    in.push_back(uint8_t(i >> 16));
    in.push_back(uint8_t(n));
    in.insert(in.end(), b.begin() + long(i), b.begin() + long(i + n));
    i += n;
  }
  return in;
}

void SettingsSeeds(const fs::path& out) {
  const std::string folder = kv::fuzz::WorkFolder();
  // Both variables must be set before the store starts, so that it makes its file in the work
  // folder and not in the user's own settings.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  kv::test::FakePrinters printers({kv::test::FakePrinters::Laser("Kontor")}, "Kontor");
  {
    // The inner block ends the store's life before its file is read below.
    kv::framework::SettingsStore store;
    store.set_printer_platform(&printers);
    store.set_messages([](int, std::string_view) {});
    store.set_documents_folder(folder + "/docs");
    store.Start(kv::framework::kKundApp, true);
    store.Exit();
  }
  const fs::path file = fs::path(folder) / "config" / "KundVX64" / "KundVX64.P64";
  const Bytes pristine = kv::fuzz::ReadFile(file.string());
  fs::create_directories(out / "settings");
  // A zero byte with no patches after it stands for the pristine file.
  Write(out / "settings", 0, Bytes(1, 0));
  for (int n = 1; n <= kDamagedSeeds; ++n) {
    std::mt19937 rng{uint32_t(n)};
    // Few whole files: each is as large as the settings file.
    const bool resize = n % 10 == 0;
    // Six of the 60 seeds draw from the kinds that change the size. In the other list
    // kSettingsField stands twice, which gives it two chances in five at each draw.
    Bytes b = resize ? Damaged(pristine, file, rng, {Damage::kTruncate, Damage::kExtend})
                     : Damaged(pristine, file, rng,
                               {Damage::kSettingsField, Damage::kSettingsField, Damage::kFlipBytes,
                                Damage::kZeroHeaderField, Damage::kExtremeCount});
    Write(out / "settings", n, SettingsInput(pristine, b));
  }
}

void CsvSeeds(const fs::path& out) {
  const char* texts[] = {
      "\xEF\xBB\xBFnummer,namn,ort\r\n1,Berg AB,Lund\r\n2,\"Carlsson & Son, AB\",Malm\xC3\xB6\r\n",
      "nummer,text\n3,\"rad ett\nrad tv\xC3\xA5\"\n4,\"citat \"\"inuti\"\"\"\n\n5,,\n",
      "1,\"aldrig st\xC3\xA4ngd\n2,x\n",
      "1,a\"b,c\n2,\"a\"b\n",
      "",
  };
  fs::create_directories(out / "csv");
  int n = 0;
  for (const char* t : texts) {
    // The length is taken up to the first zero byte, so a text added to the list cannot contain
    // one.
    std::string s(t);
    Write(out / "csv", n++, Bytes(s.begin(), s.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_fuzz_seeds FOLDER\n");
    return 2;
  }
  // Absolute: the settings store changes the current folder.
  const fs::path out = fs::absolute(argv[1]);
  // FileBlockSeeds builds its sample through the engine, so the engine must run first.
  kv::fuzz::StartEngine();
  FileBlockSeeds(out);
  SettingsSeeds(out);
  CsvSeeds(out);
  return 0;
}
