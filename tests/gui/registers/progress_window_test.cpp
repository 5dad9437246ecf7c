// The progress window: nesting up to four windows, levels without a window,
// the mapping of line numbers onto the counter lines, the shift of each
// window, the owner disabled while the outermost window exists, and events
// let through only once the work has lasted a while.
#include "gui/registers/progress_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace kv::registers;

namespace {

QString Line(int level, int k) {
  return CounterWindow(level)->countW(k)->currentMessage();
}

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT
 private:
  QWidget owner_;

 private slots:
  void init() { QCOMPARE(CounterLevel(), 0); }
  void cleanup() {
    while (CounterLevel() > 0) CloseCounter();
  }

  void threeLinesShowOneCounterLine() {
    OpenCounterNoCancel(&owner_, 3, "kopierar");
    TCountForm* w = CounterWindow(1);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("kopierar"));
    QCOMPARE(w->hg(), 1);
    QCOMPARE(w->height(), 300 - 7 * 32);
    QVERIFY(w->isVisible());
    QVERIFY(!w->cancelbtn()->isVisible());
    QVERIFY(w->countW(1)->geometry().bottom() < w->height());
    QVERIFY(w->countW(2)->geometry().top() >= w->height());
    QVERIFY(!owner_.isEnabled());
    CloseCounter();
    QVERIFY(owner_.isEnabled());
    QCOMPARE(CounterLevel(), 0);
  }

  // Events (painting, the cancel button) run once the work has lasted a
  // while, not at its first line: short work is not held up by its window.
  void eventsRunOnceTheWorkHasLastedAWhile() {
    OpenCounter(&owner_, true, 3, "x");
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    SetCounterLine(2, "at once");
    QVERIFY(!ran);
    QCOMPARE(Line(1, 1), QString("at once"));
    QTest::qSleep(60);
    SetCounterLine(2, "later");
    QVERIFY(ran);
    CloseCounter();
  }

  void lineNumbersMapOntoCounterLines_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("k");
    QTest::newRow("2 is the first") << 2 << 1;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("9 the last") << 9 << 8;
    QTest::newRow("10 wraps") << 10 << 1;
    QTest::newRow("1 (remainder -1)") << 1 << 1;
    QTest::newRow("-20 (remainder -6)") << -20 << 1;
  }
  void lineNumbersMapOntoCounterLines() {
    QFETCH(int, line);
    QFETCH(int, k);
    OpenCounter(&owner_, false, 10, "x");
    SetCounterLine(line, "text");
    QCOMPARE(Line(1, k), QString("text"));
    for (int other = 1; other <= 8; ++other) {
      if (other != k) QCOMPARE(Line(1, other), QString::number(other));
    }
  }

  void oemLettersAreConverted() {
    OpenCounterNoCancel(&owner_, 3, "x");
    SetCounterLine(2,
                   "r\x86"
                   "knar");  // code page 850 å
    QCOMPARE(Line(1, 1), QString::fromUtf8("råknar"));
    SetCounterLine(2, "r\xe4knar");  // already Windows-1252 ä
    QCOMPARE(Line(1, 1), QString::fromUtf8("räknar"));
  }

  void noOwnerCountsALevelWithoutWindow() {
    OpenCounterNoCancel(nullptr, 3, "x");
    QCOMPARE(CounterLevel(), 1);
    QVERIFY(!CounterWindow(1));
    SetCounterLine(2, "dropped");
    CloseCounter();
    QCOMPARE(CounterLevel(), 0);
  }

  void nestingShiftsAndFifthLevelHasNoWindow() {
    owner_.setGeometry(100, 200, 800, 600);
    for (int i = 1; i <= 4; ++i) OpenCounterNoCancel(&owner_, 3, "level");
    // Each window sits d = 32 right of and below its place centred on the
    // owner: the owner's centre (499, 499) less half of 509 x 300, plus 32.
    for (int i = 1; i <= 4; ++i) {
      QVERIFY(CounterWindow(i));
      QCOMPARE(CounterWindow(i)->pos(), QPoint(277, 381));
    }
    QVERIFY(!owner_.isEnabled());

    OpenCounterNoCancel(&owner_, 3, "fifth");
    QCOMPARE(CounterLevel(), 5);
    SetCounterLine(2, "to the fifth");
    for (int i = 1; i <= 4; ++i) QCOMPARE(Line(i, 1), QString("1"));
    CloseCounter();
    SetCounterLine(2, "fourth again");
    QCOMPARE(Line(4, 1), QString("fourth again"));
    QCOMPARE(Line(3, 1), QString("1"));

    CloseCounter();
    QVERIFY(!CounterWindow(4));
    QVERIFY(!owner_.isEnabled());  // only the outermost window gives it back
    CloseCounter();
    CloseCounter();
    CloseCounter();
    QVERIFY(owner_.isEnabled());
  }

  void cancelStopsTextsUntilNextWindow() {
    OpenCounter(&owner_, true, 3, "x");
    TCountForm* w = CounterWindow(1);
    QVERIFY(w->cancelbtn()->isVisible());
    QVERIFY(w->cancelbtn()->isEnabled());  // the owner is disabled, the window is not
    QTest::mouseClick(w->cancelbtn(), Qt::LeftButton);
    QVERIFY(w->AbortedCounter());
    QVERIFY(CounterAbortFlag());
    SetCounterLine(2, "after cancel");
    QCOMPARE(Line(1, 1), QString("1"));
    OpenCounterNoCancel(&owner_, 3, "inner");
    QVERIFY(!CounterAbortFlag());
    SetCounterLine(2, "new window");
    QCOMPARE(Line(2, 1), QString("new window"));
  }

  void extraCloseDoesNotGoBelowZero() {
    CloseCounter();
    QCOMPARE(CounterLevel(), 0);
    OpenCounterNoCancel(&owner_, 3, "x");
    QVERIFY(CounterWindow(1));
  }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
