// Work held back until a window's first paint: not run before the window is
// drawn, run once after it, and not at all when the hook goes first.
#include "gui/shell/first_paint_hook.h"

#include <memory>

#include <QTest>
#include <QWidget>

#include "support/offscreen_main.h"

using namespace kv::shell;

class FirstPaintHookTest : public QObject {
  Q_OBJECT
 private slots:
  void runsOnceAfterTheFirstPaint() {
    QWidget w;
    w.resize(200, 100);
    int runs = 0;
    bool painted_before = false;
    FirstPaintHook hook(&w, [&] {
      ++runs;
      painted_before = w.isVisible();
    });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);  // not shown, not painted
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(runs, 1);
    QVERIFY(painted_before);
    w.update();
    w.repaint();
    QTest::qWait(20);
    QCOMPARE(runs, 1);
  }

  void destroyedHookCancelsTheWork() {
    QWidget w;
    int runs = 0;
    {
      FirstPaintHook hook(&w, [&] { ++runs; });
      w.show();
      w.repaint();  // the paint happens, the work is queued
    }
    QTest::qWait(20);
    QCOMPARE(runs, 0);
    auto window = std::make_unique<QWidget>();
    FirstPaintHook outlived(window.get(), [&] { ++runs; });
    window.reset();  // the window goes first: nothing to do, no crash
    QTest::qWait(20);
    QCOMPARE(runs, 0);
  }
};

KV_OFFSCREEN_TEST_MAIN(FirstPaintHookTest)
#include "first_paint_hook_test.moc"
