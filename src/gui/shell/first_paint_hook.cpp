#include "gui/shell/first_paint_hook.h"

#include <utility>

#include <QEvent>
#include <QTimer>

namespace kv::shell {

FirstPaintHook::FirstPaintHook(QWidget* window, std::function<void()> work)
    : window_(window), work_(std::move(work)) {
  if (window_) window_->installEventFilter(this);
}

FirstPaintHook::~FirstPaintHook() {
  if (window_) window_->removeEventFilter(this);
}

bool FirstPaintHook::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_ && e->type() == QEvent::Paint && work_) {
    window_->removeEventFilter(this);
    window_ = nullptr;
    // After the paint has finished and reached the screen.
    QTimer::singleShot(0, this, std::exchange(work_, nullptr));
  }
  return false;
}

}  // namespace kv::shell
