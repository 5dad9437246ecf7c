// A Qt Test main for the window tests: the offscreen platform with one
// 1920 x 1080 screen at 96 dots per inch, unless the caller chose a platform.
#pragma once

#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace kv::testing {

inline void UseOffscreenScreen(int width = 1920, int height = 1080) {
  if (qEnvironmentVariableIsSet("KV_TEST_KEEP_PLATFORM")) return;
  // One file per process: window tests run side by side, and one must never
  // read another's file half-written. It is removed when the process ends.
  static const QString path = QDir::temp().filePath(
      QString("kv_offscreen_%1.json").arg(QCoreApplication::applicationPid()));
  static const bool removed_at_exit = std::atexit([] { QFile::remove(path); }) == 0;
  (void)removed_at_exit;
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    f.write(QString("{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                    "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
}

}  // namespace kv::testing

#define KV_OFFSCREEN_TEST_MAIN(TestObject)   \
  int main(int argc, char** argv) {          \
    kv::testing::UseOffscreenScreen();       \
    QApplication app(argc, argv);            \
    app.setAttribute(Qt::AA_Use96Dpi, true); \
    TestObject tc;                           \
    QTEST_SET_MAIN_SOURCE_PATH               \
    return QTest::qExec(&tc, argc, argv);    \
  }
