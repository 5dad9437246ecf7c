// Typing into a window as a person types: one key at a time, `delay_ms`
// apart, any character of the text (the narrow no-break space too, which
// QTest::keyClicks cannot send).
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace kv::test {

inline void TypeLikeAPerson(QWidget* widget, const QString& text, int delay_ms = 15) {
  for (const QChar c : text) {
    QTest::qWait(delay_ms);
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace kv::test
