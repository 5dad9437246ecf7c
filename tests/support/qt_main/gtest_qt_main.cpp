// The main of the GoogleTest programs that need a Qt application: a
// QApplication where the program may make widgets (KV_TEST_WIDGETS), else a
// QGuiApplication, as kvx has. kv_qt_gtest in tests/CMakeLists.txt adds it.
#include <gtest/gtest.h>

#ifdef KV_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
