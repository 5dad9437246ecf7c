// The settings store against the real file system in a temporary home: first
// start, reload, reset of a wrong-sized file, the place of every record in the
// file, the single-slot reads and writes, and the start and end steps.
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/common/messages.h"
#include "core/platform/codepage.h"
#include "core/platform/file_env.h"
#include "core/platform/memory.h"
#include "core/settings/printer_profile.h"
#include "core/settings/settings_presets.h"
#include "support/fake_printers.h"

namespace kv::framework {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToCp1252;

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A temporary home: HOME and XDG_CONFIG_HOME point into it, so the store's
// folders are <root>/config/KundVX64 and <root>/home/Documents/KundVX64.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(var);
      saved_env_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    root_ = fs::temp_directory_path() /
            ("kv_settings_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    printers_.printers = {test::FakePrinters::Laser("Kontor")};
    printers_.system_default = "Kontor";
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    for (auto& [var, value] : saved_env_) {
      if (value)
        setenv(var.c_str(), value->c_str(), 1);
      else
        unsetenv(var.c_str());
    }
    fs::remove_all(root_);
  }

  // A store wired to the fake printers and the message log.
  std::unique_ptr<SettingsStore> NewStore() {
    auto s = std::make_unique<SettingsStore>();
    s->set_printer_platform(&printers_);
    s->set_messages([this](int code, std::string_view text) {
      messages_.emplace_back(code, std::string(text));
    });
    return s;
  }

  fs::path settings_file() const { return root_ / "config" / "KundVX64" / "KundVX64.P64"; }
  fs::path docs() const { return root_ / "home" / "Documents" / "KundVX64"; }

  fs::path root_, old_cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  test::FakePrinters printers_;
  std::vector<std::pair<int, std::string>> messages_;
};

std::string A(std::string_view utf8) {
  return Utf8ToCp1252(utf8);
}

const char* const kLabelNames[] = {
    "Laser 3x8",    "Laser 6x8",   "Laser 2x8",      "Löpande 2x12 I",  "Löpande 2x12 II",
    "Löpande 3x12", "Löpande 1x8", "Löpande 1x12 I", "Löpande 1x12 II", "Giroblanketter"};
const char* const kPrintNames[] = {"arial.stående",          "arial.liggande", "Courier.stående",
                                   "Courier.liggande",       "Arial.stående",  "Arial.liggande",
                                   "Proprinter.A3.40,36,16", kPresetPrintName, kPresetPrintName,
                                   kPresetPrintName};

TEST_F(SettingsStoreTest, FirstStartMakesFoldersAndFileAndSecondStartLoadsItUnchanged) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(fs::is_directory(docs() / "text"));
  EXPECT_TRUE(fs::is_directory(docs() / "data"));
  ASSERT_EQ(fs::file_size(settings_file()), kSettingsFileSize);
  EXPECT_EQ(store->settings_path(), settings_file().string());
  EXPECT_EQ(printers_.pdf_folder(), (docs() / "text").string());

  // The data directory is entered and recorded.
  const std::string data = (docs() / "data").string();
  EXPECT_EQ(fs::current_path().string(), data);
  EXPECT_EQ(store->konfig().data_dir(), data);
  EXPECT_EQ(store->konfig().saved_data_dir(kKundApp), data);

  // The file holds every preset, names included, before the first exit.
  std::vector<uint8_t> file = ReadAll(settings_file());
  KonfigRec k;
  std::copy_n(file.begin(), KonfigRec::kSize, k.data());
  EXPECT_EQ(k.current_label(), 1);
  EXPECT_EQ(k.current_print(), 1);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(k.label_name(i), A(kLabelNames[i - 1])) << i;
    EXPECT_EQ(k.print_name(i), A(kPrintNames[i - 1])) << i;
  }
  EXPECT_EQ(k.comm_name(), "Com3:96,n,8,1");
  EXPECT_EQ(k.datornamn(), "vilkodator.DatorID.ejdef");
  EXPECT_EQ(k.system_path(), "c:\\windows\\command\\system32");
  EXPECT_EQ(k.file_mask(), "*.*");
  EXPECT_EQ(k.form_scale(), 1);
  EXPECT_EQ(k.dialog_page(), 1);
  EXPECT_EQ(k.saved_data_dir(kKundApp), data);
  EXPECT_EQ(k.saved_data_dir(kKundApp - 1), "");
  // Memory holds label setting 1 and print setting 1, as in the file.
  EXPECT_TRUE(std::equal(store->etikett().data(), store->etikett().data() + EtikettInstRec::kSize,
                         file.begin() + long(LabelSlotOffset(1))));
  EXPECT_TRUE(std::equal(store->utskrift().data(),
                         store->utskrift().data() + UtskriftInstRec::kSize,
                         file.begin() + long(PrintSlotOffset(1))));
  EXPECT_EQ(store->etikett().columns(), 3);
  EXPECT_EQ(store->utskrift().profil().device_name(), "Kontor");
  store->Exit();
  EXPECT_FALSE(store->started());
  const std::vector<uint8_t> after_first = ReadAll(settings_file());

  // Second start: loaded, nothing reset, and written back byte for byte.
  fs::current_path(root_);
  auto again = NewStore();
  again->Start(kKundApp, true);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(std::equal(again->konfig().data(), again->konfig().data() + KonfigRec::kSize,
                         after_first.begin()));
  EXPECT_EQ(fs::current_path().string(), data);
  again->Exit();
  EXPECT_EQ(ReadAll(settings_file()), after_first);
}

TEST_F(SettingsStoreTest, WrongSizeFileIsResetWithMessageAndGeneralRecordReachesDiskAtExit) {
  fs::create_directories(settings_file().parent_path());
  // One byte short, and full of marks that must not survive.
  WriteAll(settings_file(), std::vector<uint8_t>(kSettingsFileSize - 1, 0x5A));
  auto store = NewStore();
  store->Start(kKundApp, true);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, 201);
  EXPECT_EQ(messages_[0].second, A("Versionskonflikt av konfigurationsfilen \"" +
                                   settings_file().string() + "\" Nollställer. "));
  EXPECT_EQ(fs::file_size(settings_file()), kSettingsFileSize);
  EXPECT_EQ(store->konfig().label_name(1), "Laser 3x8");
  EXPECT_EQ(store->konfig().print_name(1), A("arial.stående"));

  // What the program changes in the general record is on disk after exit.
  store->konfig().set_current_company(3);
  store->konfig().set_datornamn("kassan");
  store->Exit();
  KonfigRec k;
  std::vector<uint8_t> file = ReadAll(settings_file());
  std::copy_n(file.begin(), KonfigRec::kSize, k.data());
  EXPECT_EQ(k.current_company(), 3);
  EXPECT_EQ(k.datornamn(), "kassan");
  EXPECT_EQ(k.label_name(9), A("Löpande 1x12 II"));
  EXPECT_EQ(std::count(file.begin(), file.end(), 0x5A), 0);
}

// Every slot written through the store lands at its own offset and nowhere
// else: the file is compared with a model of it kept beside.
TEST_F(SettingsStoreTest, EverySlotIsAtItsOffset) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  std::vector<uint8_t> model = ReadAll(settings_file());
  ASSERT_TRUE(store->OpenFile());
  for (int i = 1; i <= 10; ++i) {
    store->etikett().set_left_margin(1000 + i);
    store->etikett().set_copies(i);
    ASSERT_TRUE(store->WriteEtikett(i));
    std::copy_n(store->etikett().data(), EtikettInstRec::kSize,
                model.begin() + long(LabelSlotOffset(i)));
    store->utskrift().set_fottext("fot " + std::to_string(i));
    store->utskrift().set_picture_per_row(4, i);
    ASSERT_TRUE(store->WriteUtskrift(i));
    std::copy_n(store->utskrift().data(), UtskriftInstRec::kSize,
                model.begin() + long(PrintSlotOffset(i)));
  }
  store->konfig().set_window_height(777);
  ASSERT_TRUE(store->WriteKonfig());
  std::copy_n(store->konfig().data(), KonfigRec::kSize, model.begin());
  store->CloseFile();
  std::vector<uint8_t> file = ReadAll(settings_file());
  ASSERT_EQ(file.size(), kSettingsFileSize);
  EXPECT_TRUE(file == model);
  // Spot checks on raw bytes, independent of the accessors.
  EXPECT_EQ(file[60352 + 9776 * 6 + 0], 0xEF);    // 1007 = 0x03EF, slot 7 left margin
  EXPECT_EQ(file[60352 + 9776 * 9 + 9640], 10);   // slot 10 copies
  EXPECT_EQ(file[158112 + 16016 * 2 + 1026], 5);  // slot 3 footer length "fot 3"
  EXPECT_EQ(file[158112 + 16016 * 9 + 10720 + 4 * 1032 + 1028], 10);
  EXPECT_EQ(file[60240] | file[60241] << 8, 777);

  // Reading slots back into memory.
  ASSERT_TRUE(store->OpenFile());
  ASSERT_TRUE(store->ReadEtikett(7));
  EXPECT_EQ(store->etikett().left_margin(), 1007);
  ASSERT_TRUE(store->ReadUtskrift(3));
  EXPECT_EQ(store->utskrift().fottext(), "fot 3");
  EXPECT_FALSE(store->ReadEtikett(0));
  EXPECT_FALSE(store->WriteUtskrift(11));
  store->CloseFile();
  EXPECT_EQ(ReadAll(settings_file()), model);
}

TEST_F(SettingsStoreTest, ExitWritesTheCurrentSlotsNamedInTheGeneralRecord) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  ASSERT_TRUE(store->OpenFile());
  ASSERT_TRUE(store->ReadEtikett(5));
  ASSERT_TRUE(store->ReadUtskrift(4));
  store->CloseFile();
  store->konfig().set_current_label(5);
  store->konfig().set_current_print(4);
  store->etikett().set_rows(33);
  store->utskrift().set_fottext("ny fottext");
  store->Exit();

  auto again = NewStore();
  again->Start(kKundApp, true);
  EXPECT_EQ(again->etikett().rows(), 33);
  EXPECT_EQ(again->etikett().profil().dm_paper_size(), paper::kGermanStdFanfold);
  EXPECT_EQ(again->utskrift().fottext(), "ny fottext");
  EXPECT_EQ(again->utskrift().profil().dm_orientation(), kLandscape);
  // Slot 1 is untouched.
  ASSERT_TRUE(again->OpenFile());
  ASSERT_TRUE(again->ReadEtikett(1));
  EXPECT_EQ(again->etikett().rows(), 8);
  again->CloseFile();
  again->Exit();
}

TEST_F(SettingsStoreTest, SlotAccessWithoutOpenFile) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  store->etikett().set_rows(44);
  // Reading a label setting leaves memory; writing one does nothing.
  EXPECT_FALSE(store->ReadEtikett(2));
  EXPECT_EQ(store->etikett().rows(), 44);
  EXPECT_FALSE(store->WriteEtikett(2));
  EXPECT_EQ(store->etikett().rows(), 44);
  // Reading a print setting presets it in memory.
  store->utskrift().set_fottext("egen");
  EXPECT_FALSE(store->ReadUtskrift(2));
  EXPECT_EQ(store->utskrift().profil().dm_orientation(), kLandscape);
  EXPECT_EQ(store->utskrift().fottext(), A(kPresetFottext));
  const std::vector<uint8_t> before = ReadAll(settings_file());
  EXPECT_FALSE(store->WriteUtskrift(2));
  EXPECT_FALSE(store->WriteKonfig());
  EXPECT_EQ(ReadAll(settings_file()), before);
  store->Exit();
}

TEST_F(SettingsStoreTest, DamagedSlotNumbersLoadSlotOne) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  store->Exit();
  std::vector<uint8_t> file = ReadAll(settings_file());
  file[8] = 0;
  file[9] = 200;
  WriteAll(settings_file(), file);
  auto again = NewStore();
  again->Start(kKundApp, true);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(again->konfig().current_label(), 1);
  EXPECT_EQ(again->konfig().current_print(), 1);
  EXPECT_EQ(again->etikett().columns(), 3);
  EXPECT_EQ(again->utskrift().picture_per_row(0), 6);
  again->Exit();
  EXPECT_EQ(fs::file_size(settings_file()), kSettingsFileSize);
}

// The printer of the current print setting is gone: the settings stay, the
// printer selected at start stays, and the message line says so.
TEST_F(SettingsStoreTest, MissingPrinterKeepsTheSettings) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  store->konfig().set_datornamn(A("behålls"));
  store->Exit();
  printers_.printers = {test::FakePrinters::Laser("Hemma")};
  printers_.system_default = "Hemma";
  auto again = NewStore();
  again->Start(kKundApp, true);
  EXPECT_TRUE(messages_.empty());
  again->ResolvePrinters();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, 1);
  EXPECT_NE(messages_[0].second.find("\"Kontor\""), std::string::npos);
  EXPECT_EQ(again->konfig().datornamn(), A("behålls"));
  EXPECT_EQ(printers_.Selected().name, "Hemma");
  again->Exit();
}

TEST_F(SettingsStoreTest, PrinterOfTheCurrentPrintSettingIsSelectedAndStartupPrinterRestored) {
  printers_.printers.push_back(test::FakePrinters::Laser("Etikett"));
  auto store = NewStore();
  store->Start(kKundApp, true);
  // Print setting 1 on the label printer, landscape.
  SkrivarProfil p = store->utskrift().profil();
  PrinterSelection s;
  s.name = "Etikett";
  s.orientation = kLandscape;
  StoreDeviceMode(s, &p);
  p.set_device_name("Etikett");
  store->utskrift().set_profil(p);
  store->Exit();
  EXPECT_EQ(printers_.Selected().name, "Kontor");

  auto again = NewStore();
  again->Start(kKundApp, true);
  again->ResolvePrinters();
  EXPECT_EQ(printers_.Selected().name, "Etikett");
  EXPECT_EQ(printers_.Selected().orientation, kLandscape);
  EXPECT_EQ(again->startup_profil().device_name(), "Kontor");
  again->Exit();
  EXPECT_EQ(printers_.Selected().name, "Kontor");
}

// A start that loads the file asks the system nothing about its printers;
// the first use of the printers (or the program once its window is shown)
// resolves them with the same result the start would have had, and an exit
// without any use leaves the printers alone and writes the same file.
TEST_F(SettingsStoreTest, LoadingStartLeavesThePrintersForLater) {
  printers_.printers.push_back(test::FakePrinters::Laser("Etikett"));
  auto store = NewStore();
  store->Start(kKundApp, true);  // makes the file: needs the default printer
  EXPECT_GT(printers_.queries, 0);
  EXPECT_FALSE(store->printers_pending());
  SkrivarProfil p = store->utskrift().profil();
  PrinterSelection s;
  s.name = "Etikett";
  s.orientation = kLandscape;
  StoreDeviceMode(s, &p);
  p.set_device_name("Etikett");
  store->utskrift().set_profil(p);
  store->Exit();
  const std::vector<uint8_t> file = ReadAll(store->settings_path());

  printers_.queries = 0;
  auto quiet = NewStore();
  quiet->Start(kKundApp, true);
  EXPECT_TRUE(quiet->printers_pending());
  quiet->Exit();
  EXPECT_EQ(printers_.queries, 0);
  EXPECT_EQ(ReadAll(quiet->settings_path()), file);
  EXPECT_EQ(printers_.Selected().name, "Kontor");

  printers_.queries = 0;
  auto used = NewStore();
  used->Start(kKundApp, true);
  EXPECT_EQ(printers_.queries, 0);
  // The print engine's way in resolves first.
  EXPECT_EQ(used->printer_platform()->Selected().name, "Etikett");
  EXPECT_EQ(used->printer_platform()->Selected().orientation, kLandscape);
  EXPECT_EQ(used->startup_profil().device_name(), "Kontor");
  EXPECT_EQ(used->default_profil().device_name(), "Kontor");
  EXPECT_FALSE(used->printers_pending());
  used->Exit();
  EXPECT_EQ(printers_.Selected().name, "Kontor");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingsStoreTest, DataDirectoryThatCannotBeEnteredIsReplacedByWorkingDirectory) {
  auto store = NewStore();
  store->Start(kKundApp, true);
  const std::string gone = (root_ / "borta").string();
  store->konfig().set_saved_data_dir(kKundApp, gone);
  store->Exit();
  fs::current_path(root_);
  auto again = NewStore();
  again->Start(kKundApp, true);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::make_pair(1, "Kan ej byta till biblioteket \"" + gone + "\"   2"));
  EXPECT_EQ(again->konfig().saved_data_dir(kKundApp), root_.string());
  EXPECT_EQ(again->konfig().data_dir(), root_.string());
  again->Exit();
}

// Without services of its own the store speaks through the message service
// (code 1 puts the text on the message line) and prints to the PDF printer.
TEST_F(SettingsStoreTest, DefaultServices) {
  SettingsStore store;
  common::MyMsg() = MyMsgStrng("");
  store.Start(kKundApp, true);
  EXPECT_EQ(store.utskrift().profil().device_name(), "PDF");
  EXPECT_TRUE(store.utskrift().profil().device_mode_present());
  EXPECT_EQ(store.printer_platform()->pdf_folder(), (docs() / "text").string());
  store.konfig().set_saved_data_dir(kKundApp, "");
  store.Exit();
  SettingsStore again;
  again.Start(kKundApp, true);
  EXPECT_EQ(common::MyMsg().str().rfind("Kan ej byta till biblioteket \"\"", 0), 0u);
  again.Exit();
}

TEST_F(SettingsStoreTest, OutOfMemoryAtStartEndsTheProgramWithCode8) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::SetMemoryQuery([](platform::MemoryStatus* m) {
          *m = platform::MemoryStatus{};
          m->available_virtual = 1000;
          return true;
        });
        auto store = NewStore();
        store->set_messages([](int code, std::string_view text) {
          if (code == 201 && text == "Minnesbrist!!") std::fputs("Minnesbrist", stderr);
        });
        store->Start(kKundApp, true);
      },
      ::testing::ExitedWithCode(8), "Minnesbrist");
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsStoreTest, SettingsFolderThatCannotBeMadeIsReported) {
  // The configuration home is a plain file.
  WriteAll(root_ / "config", {1});
  auto store = NewStore();
  store->Start(kKundApp, true);
  ASSERT_GE(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            std::make_pair(201, "kan inte skapa path \"" + (root_ / "config").string() + "\" "));
  // The program goes on with the presets in memory.
  EXPECT_EQ(store->konfig().label_name(1), "Laser 3x8");
  EXPECT_EQ(store->utskrift().picture_per_row(0), 6);
  store->Exit();
}

// A settings file that cannot be made (here: its creation fails) leaves the
// presets in memory and nothing on disk; exit writes nothing either.
TEST_F(SettingsStoreTest, FileThatCannotBeCreatedLeavesPresetsInMemory) {
  class NoCreateEnv : public platform::EnvWrapper {
   public:
    NoCreateEnv() : EnvWrapper(platform::Env::Default()) {}
    uint32_t OpenFile(const std::string& path, platform::OpenMode mode,
                      std::unique_ptr<platform::File>* result) override {
      if (mode == platform::OpenMode::kCreate) return platform::winerr::kAccessDenied;
      return EnvWrapper::OpenFile(path, mode, result);
    }
  } env;
  auto store = NewStore();
  store->set_env(&env);
  store->Start(kKundApp, true);
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_EQ(store->etikett().columns(), 3);
  EXPECT_EQ(store->konfig().print_name(2), "arial.liggande");
  store->Exit();
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsStoreTest, WithoutFileNothingIsReadOrWritten) {
  auto store = NewStore();
  store->Start(kKundApp, false);
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_EQ(store->konfig().label_name(10), "Giroblanketter");
  store->Exit();
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsStoreTest, ProgramInitAndExitKeepTheApplicationsPlace) {
  auto store = NewStore();
  store->ProgramInit(kKundApp, 40, 50);
  KonfigRec& k = store->konfig();
  EXPECT_EQ(k.window_left(), 40);
  EXPECT_EQ(k.window_top(), 50);
  EXPECT_EQ(k.window_width(), 545);
  EXPECT_EQ(k.window_height(), 312);
  EXPECT_EQ(k.current_company(), 0);
  const std::string data = (docs() / "data").string();
  EXPECT_EQ(k.data_dir(), data);
  // The program runs: company 3 in another directory.
  fs::create_directories(root_ / "annan");
  k.set_current_company(3);
  k.set_data_dir((root_ / "annan").string());
  store->ProgramExit(150, 10, 20, 600, 400);

  fs::current_path(root_);
  auto again = NewStore();
  again->ProgramInit(kKundApp, 99, 99);
  KonfigRec& k2 = again->konfig();
  EXPECT_EQ(k2.current_company(), 3);
  EXPECT_EQ(k2.data_dir(), (root_ / "annan").string());
  EXPECT_EQ(fs::current_path(), root_ / "annan");
  EXPECT_EQ(k2.form_scale(), 150);
  EXPECT_EQ(k2.window_left(), 10);
  EXPECT_EQ(k2.window_top(), 20);
  EXPECT_EQ(k2.window_width(), 600);
  EXPECT_EQ(k2.window_height(), 400);
  EXPECT_EQ(k2.saved_company(kKundApp - 1), 0);
  again->Exit();
}

// A company chosen is in the file at once: a program killed afterwards (no
// ProgramExit) opens it at its next start.
TEST_F(SettingsStoreTest, ChosenCompanyIsStoredBeforeTheEnd) {
  auto store = NewStore();
  store->ProgramInit(kKundApp, 40, 50);
  store->konfig().set_current_company(4);
  EXPECT_TRUE(store->StoreChosenCompany());
  EXPECT_FALSE(store->file_open());

  auto again = NewStore();  // the first is never ended
  again->ProgramInit(kKundApp, 99, 99);
  EXPECT_EQ(again->konfig().current_company(), 4);
  again->Exit();
}

}  // namespace
}  // namespace kv::framework
