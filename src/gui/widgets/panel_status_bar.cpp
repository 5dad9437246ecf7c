#include "gui/widgets/panel_status_bar.h"

namespace kv::shell {

PanelStatusBar::PanelStatusBar(int panels, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  for (int i = 0; i < panels; ++i) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setIndent(2);
    label->setObjectName(QString("panel%1").arg(i));
    panels_.push_back(label);
    widths_.push_back(50);
  }
}

void PanelStatusBar::setPanelText(int i, const QString& text) {
  if (i < 0 || i >= panelCount()) return;
  panels_[size_t(i)]->setText(text);
}

void PanelStatusBar::setPanelWidth(int i, int width) {
  if (i < 0 || i >= panelCount()) return;
  widths_[size_t(i)] = width;
  Arrange();
}

void PanelStatusBar::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  Arrange();
}

void PanelStatusBar::Arrange() {
  int x = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    bool last = i + 1 == panels_.size();
    int w = last ? std::max(0, width() - x) : widths_[i];
    panels_[i]->setGeometry(x, 0, w, height());
    x += w;
  }
}

}  // namespace kv::shell
