#include "bench_support/process_start.h"

#include <QElapsedTimer>
#include <QProcess>

namespace kv::bench {

double MsUntilShown(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  double shown = -1;
  while (p.waitForReadyRead(30000)) {
    if (p.readAllStandardOutput().contains("shown")) {
      shown = double(t.nsecsElapsed()) / 1e6;
      break;
    }
  }
  if (!p.waitForFinished(30000)) p.kill();
  return shown;
}

}  // namespace kv::bench
