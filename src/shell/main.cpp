// KundVX64, the customer and invoice register: process start. One copy runs
// at a time; the start-up window shows while the main window is created and
// runs the start-up sequence; the event loop runs until the main window is
// closed, whose destruction runs the shutdown sequence.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include "common/messages.h"
#include "common/user_interaction.h"
#include "data/engine_calls.h"
#include "framework/printer_qt.h"
#include "framework/settings_store.h"
#include "printing/qt_canvas.h"
#include "shell/links.h"
#include "shell/main_form.h"
#include "shell/pictures.h"
#include "shell/program_commands.h"
#include "shell/qt_user_interaction.h"
#include "shell/single_instance.h"
#include "shell/splash_screen.h"
#include "shell/store_settings.h"

namespace {

// KUNDVX_STARTUP_TIMES set: each step of the start is written to stderr with
// the milliseconds since the process entered main.
QElapsedTimer g_start_clock;
void Mark(const char* step) {
  static const bool on = qEnvironmentVariableIsSet("KUNDVX_STARTUP_TIMES");
  if (on) std::fprintf(stderr, "%7.2f ms  %s\n", g_start_clock.nsecsElapsed() / 1e6, step);
}

}  // namespace

int main(int argc, char** argv) {
  g_start_clock.start();
  // Before any window: the single-instance check.
  kv::shell::SingleInstance instance;
  QApplication app(argc, argv);
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
  kv::data::SetCommandLineParameters(std::move(parameters));
  kv::shell::QtUserInteraction ui;
  kv::common::SetUserInteraction(&ui);
  if (!instance.first()) {
    QMessageBox box(QMessageBox::NoIcon, "info", kv::shell::kAlreadyRunningText, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (qEnvironmentVariableIsSet("KUNDVX_EXIT_WHEN_SHOWN")) {
      // For tests: report the refusal box instead of waiting for its button.
      box.show();
      QApplication::processEvents();
      std::fputs("refused\n", stdout);
      std::fflush(stdout);
    } else {
      box.exec();
    }
    kv::common::SetUserInteraction(nullptr);
    return 0;
  }
  Mark("application");
  app.setWindowIcon(kv::shell::ProgramIcon());

  int rc = 0;
  {
    auto splash = std::make_unique<kv::shell::TSplashScreen>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    Mark("start-up window");

    kv::framework::SettingsStore& store = kv::framework::Settings();
    // The printers before ProgramInit, which selects the current print
    // setting's printer; the print engine draws on the system's printers.
    store.set_printer_platform(&kv::framework::QtPrinters());
    kv::printing::UseQtCanvas();
    store.set_messages([](int code, std::string_view text) { kv::common::MsgBox(code, text); });
    kv::shell::StoreSettings settings(store);
    kv::shell::CompanySession data(store);
    std::unique_ptr<kv::shell::TMainForm> main_form;
    try {
      main_form =
          std::make_unique<kv::shell::TMainForm>(data, settings, kv::shell::ProgramCommands(data));
    } catch (...) {
      splash.reset();
      throw;
    }
    Mark("main window made");
    splash.reset();
    main_form->show();
    if (qEnvironmentVariableIsSet("KUNDVX_EXIT_WHEN_SHOWN")) {
      // For the start-up benchmark: report the shown window and end normally.
      QApplication::processEvents();
      Mark("main window shown");
      std::fputs("shown\n", stdout);
      std::fflush(stdout);
      main_form->close();
    } else {
      rc = app.exec();
    }
    main_form.reset();
  }
  kv::common::SetUserInteraction(nullptr);
  return rc;
}
