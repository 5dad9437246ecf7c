#include "gui/shell/startup_times.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QtGlobal>

namespace kv::shell {

namespace {
QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  return clock;
}
}  // namespace

void StartStartupClock() {
  Clock().start();
}

void StartupMark(const char* step) {
  static const bool on = qEnvironmentVariableIsSet("KUNDVX_STARTUP_TIMES");
  if (on && Clock().isValid())
    std::fprintf(stderr, "%7.2f ms  %s\n", double(Clock().nsecsElapsed()) / 1e6, step);
}

}  // namespace kv::shell
