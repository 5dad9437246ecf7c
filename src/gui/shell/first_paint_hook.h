// Work that waits for a window's first picture: slow steps of the start that
// the window does not need in order to be drawn (asking the system for its
// printers) run from the event loop once the window has been painted.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kv::shell {

// Runs `work` once, from the event loop, after the first paint event of
// `window`. Destroying the hook before that cancels the work.
class FirstPaintHook : public QObject {
 public:
  FirstPaintHook(QWidget* window, std::function<void()> work);
  ~FirstPaintHook() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> work_;
};

}  // namespace kv::shell
