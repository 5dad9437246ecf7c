// Work held back until a window's first paint: not run before the window is
// drawn, run once after it, and not at all when the hook goes first. Each
// check that the work did not run first sees that a paint did happen.
#include "gui/shell/first_paint_hook.h"

#include <memory>

#include <QEvent>
#include <QTest>
#include <QWidget>

#include "support/offscreen_main.h"

using namespace kv::shell;

namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

class FirstPaintHookTest : public QObject {
  Q_OBJECT
 private slots:
  void runsOnceAfterTheFirstPaint() {
    QWidget w;
    w.resize(200, 100);
    PaintCounter counter(&w);
    int runs = 0;
    int paints_before = -1;
    FirstPaintHook hook(&w, [&] {
      ++runs;
      paints_before = counter.paints;
    });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);  // not shown, not painted
    QCOMPARE(counter.paints, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(runs, 1);
    QVERIFY(paints_before >= 1);
    const int painted = counter.paints;
    w.repaint();
    QCOMPARE(counter.paints, painted + 1);
    QTest::qWait(20);
    QCOMPARE(runs, 1);
  }

  void destroyedHookCancelsTheWork() {
    QWidget w;
    w.resize(200, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    PaintCounter counter(&w);
    int runs = 0;
    {
      FirstPaintHook hook(&w, [&] { ++runs; });
      w.repaint();  // the paint happens, the work is queued
      QCOMPARE(counter.paints, 1);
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
