// startup_bench: how long the program takes from process start to its main
// window shown, against a bare Qt Widgets window started the same way.
// The program opens a prepared data directory holding one company. Both run
// on the offscreen platform with private settings and data folders;
// each is started several times and the medians are printed with their
// ratio. Targets: the program within 1.5 times the bare window, and within
// 1.3 times the bare window that shows a line of text.
//
//   startup_bench [RUNS] [PATH_TO_KundVX64]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include "bench_support/process_start.h"
#include "core/data/company_files.h"
#include "core/settings/settings_store.h"
#include "gui/shell/company_session.h"
#include "gui/widgets/links.h"

namespace {

// The bare window: a plain top-level widget, shown, reported, closed. With
// `text`, it also shows one line of text, so that it pays the start of the
// font system as every window with text does.
int RunBare(int argc, char** argv, bool text) {
  QApplication app(argc, argv);
  QWidget w;
  w.resize(545, 312);
  if (text) (new QLabel("kund- och fakturaregister", &w))->move(16, 16);
  w.show();
  QApplication::processEvents();
  std::fputs("shown\n", stdout);
  std::fflush(stdout);
  return 0;
}

// One company with its customer file and an invoice file for year 1, in the
// data directory of the settings under `home`; the settings name it as the
// company to open.
bool PrepareCompany(const QString& home) {
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
  kv::framework::SettingsStore store;
  kv::shell::StoreCompanySettings settings(store, kv::shell::kKundApp);
  store.ProgramInit(kv::shell::kKundApp, 0, 0);
  bool ok = false;
  {
    kv::data::DataSession files(settings);
    files.DataInit();
    files.CreateInfoBase();
    files.NewInfoRec();
    files.info().set_Company("Bergs Cykel AB");
    files.info().set_bokfval(1);
    int32_t nr = 0;
    files.InfoAddPut(true, nr);
    files.CreateKundFile();
    files.info().set_bokfval(1);  // opening the customer file found no year yet
    files.OpenFaktFile(true);
    ok = nr == 1 && files.state().kundOpen && files.state().faktOpen;
    files.CloseCompany();
    files.CloseInfoBase();
    settings.set_current_company(nr);
    files.DataExit();
  }
  const kv::framework::KonfigRec& k = store.konfig();
  store.ProgramExit(k.form_scale(), k.window_left(), k.window_top(), k.window_width(),
                    k.window_height());
  return ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--empty") == 0) {
    // The floor: a process of this size that starts and reports at once.
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return RunBare(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "--bare-text") == 0) return RunBare(argc, argv, true);
  QCoreApplication app(argc, argv);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  QString program = argc > 2 ? QString::fromLocal8Bit(argv[2])
                             : QCoreApplication::applicationDirPath() + "/../../src/app/KundVX64";
  if (!QFileInfo::exists(program)) {
    std::fprintf(stderr, "startup_bench: %s finns inte\n", qPrintable(program));
    return 2;
  }

  QTemporaryDir home;
  QDir(home.path()).mkpath("runtime");
  QFile::setPermissions(home.path() + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/config");
  env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KUNDVX_EXIT_WHEN_SHOWN", "1");

  // A first start makes the settings file and the data folders, as a user's
  // first start does; then the data directory gets one company, which the
  // settings name as the one to open, so the measured starts open its files.
  kv::bench::MsUntilShown(program, {}, env);
  if (!PrepareCompany(home.path())) {
    std::fprintf(stderr, "startup_bench: kunde inte skapa företaget\n");
    return 1;
  }

  std::vector<double> prog, bare, bare_text, empty;
  const QString self = QCoreApplication::applicationFilePath();
  for (int i = 0; i < runs; ++i) {
    double a = kv::bench::MsUntilShown(program, {}, env);
    double b = kv::bench::MsUntilShown(self, {"--bare"}, env);
    double c = kv::bench::MsUntilShown(self, {"--bare-text"}, env);
    double d = kv::bench::MsUntilShown(self, {"--empty"}, env);
    if (a < 0 || b < 0 || c < 0 || d < 0) {
      std::fprintf(stderr, "startup_bench: ett fönster visades inte\n");
      return 1;
    }
    prog.push_back(a);
    bare.push_back(b);
    bare_text.push_back(c);
    empty.push_back(d);
  }
  double mp = Median(prog), mb = Median(bare), mt = Median(bare_text);
  std::printf("runs                          %d\n", runs);
  std::printf("KundVX64 median               %.1f ms\n", mp);
  std::printf("bare window median            %.1f ms\n", mb);
  std::printf("bare window with text median  %.1f ms\n", mt);
  std::printf("process start, no window       %.1f ms\n", Median(empty));
  std::printf("ratio to bare window          %.2f (target at most 1.50)\n", mp / mb);
  std::printf("ratio to bare window w. text  %.2f (target at most 1.30)\n", mp / mt);
  return 0;
}
