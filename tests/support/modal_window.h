// WhenModal: how a window test answers a modal window that the code under
// test opens and waits on. The action runs once the window is shown; a
// window of another class, no window before the deadline, or a failure the
// action reports (QVERIFY, QCOMPARE) fails the test and closes the window, so
// that the code under test returns instead of waiting until the test times
// out. An action still waiting when its test function ends is dropped.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kv::testing {

constexpr int kModalDeadlineMs = 10000;

// Closes a modal window as its Cancel would.
inline void DismissModal(QWidget* w) {
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    dialog->reject();
  } else {
    w->close();
  }
}

// Runs action(window) on the next modal window, which must be a `Window`.
template <typename Window, typename Action>
void WhenModal(Action action, int deadline_ms = kModalDeadlineMs) {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(5);
  const QByteArray armed_in = QTest::currentTestFunction();
  const QDeadlineTimer deadline(deadline_ms);
  QObject::connect(poll, &QTimer::timeout, poll, [=]() mutable {
    if (armed_in != QByteArray(QTest::currentTestFunction())) {
      poll->deleteLater();  // its test is over
      poll->stop();
      return;
    }
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      if (!deadline.hasExpired()) return;
      poll->stop();
      poll->deleteLater();
      QTest::qFail("no modal window was shown before the deadline", __FILE__, __LINE__);
      return;
    }
    poll->stop();
    poll->deleteLater();
    auto* window = qobject_cast<Window*>(w);
    if (!window) {
      const QByteArray text = QByteArray("a modal ") + w->metaObject()->className() +
                              " was shown, not a " + Window::staticMetaObject.className();
      QTest::qFail(text.constData(), __FILE__, __LINE__);
      DismissModal(w);
      return;
    }
    QPointer<QWidget> shown(w);
    action(window);
    if (QTest::currentTestFailed() && shown && shown->isVisible()) DismissModal(shown);
  });
  poll->start();
}

}  // namespace kv::testing
