// KundVX64, the customer and invoice register: process start. One copy runs
// at a time; the start-up window shows while the main window is created and
// runs the start-up sequence; the event loop runs until the main window is
// closed, whose destruction runs the shutdown sequence.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/program_commands.h"
#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/common/version.h"
#include "core/data/engine_calls.h"
#include "core/platform/codepage.h"
#include "core/settings/settings_store.h"
#include "gui/print/printer_qt.h"
#include "gui/print/program_canvas.h"
#include "gui/registers/pick_form.h"
#include "gui/shell/main_form.h"
#include "gui/shell/single_instance.h"
#include "gui/shell/splash_screen.h"
#include "gui/shell/startup_times.h"
#include "gui/shell/store_settings.h"
#include "gui/widgets/links.h"
#include "gui/widgets/pictures.h"
#include "gui/widgets/program_style.h"
#include "gui/widgets/qt_translations.h"
#include "gui/widgets/qt_user_interaction.h"

int main(int argc, char** argv) {
  kv::shell::StartStartupClock();
  // Before any window: the single-instance check.
  kv::shell::SingleInstance instance;
  QApplication app(argc, argv);
  // Amounts are formatted and read with a decimal point; the toolkit's start
  // took the desktop's numeric locale into the C library. Put back before
  // any other thread runs.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setStyle(new kv::shell::ProgramStyle);
  kv::shell::LoadQtTranslations();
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
  kv::shell::StartupMark("application");
  // The font database is read on a second thread while the start-up window
  // and the settings are made; the first window text then finds it ready.
  std::jthread fonts([] {
    QFontDatabase::families();
    kv::shell::StartupMark("font database read");
  });
  app.setWindowIcon(kv::shell::ProgramIcon());
  // The desktop finds the installed entry and its icon by this name.
  QGuiApplication::setDesktopFileName(kv::common::kDesktopId);

  int rc = 0;
  {
    auto splash = std::make_unique<kv::shell::TSplashScreen>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    kv::shell::StartupMark("start-up window");

    kv::framework::SettingsStore& store = kv::framework::Settings();
    // The system's printers for the settings store and the print engine;
    // they (and the print support's system plugin) are asked for when
    // printing is first asked for, never at start.
    store.set_printer_platform(&kv::framework::QtPrinters());
    store.set_documents_folder(kv::platform::Utf8ToCp1252(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()));
    kv::printing::UseQtCanvas();
    kv::registers::UseQtPickWindow();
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
    kv::shell::StartupMark("main window made");
    splash.reset();
    main_form->show();
    if (qEnvironmentVariableIsSet("KUNDVX_EXIT_WHEN_SHOWN")) {
      // For the start-up benchmark: report the shown window and end normally.
      QApplication::processEvents();
      kv::shell::StartupMark("main window shown");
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
