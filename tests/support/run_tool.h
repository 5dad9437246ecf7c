// Runs a program the print tests read their PDF files with (pdftotext,
// pdftoppm, zbarimg), with its arguments and no shell.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::test {

// The program's standard output, or nothing when it could not run or failed.
inline std::optional<QByteArray> RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  return p.readAllStandardOutput();
}

}  // namespace kv::test
