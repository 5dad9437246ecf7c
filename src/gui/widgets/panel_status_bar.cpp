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
    texts_.emplace_back();
    widths_.push_back(50);
  }
}

void PanelStatusBar::setPanelText(int i, const QString& text) {
  if (i < 0 || i >= panelCount()) return;
  texts_[size_t(i)] = text;
  ShowText(size_t(i));
}

void PanelStatusBar::ShowText(size_t i) {
  QLabel* label = panels_[i];
  const QString& text = texts_[i];
  const int room = label->contentsRect().width() - 2 * label->indent();
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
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
    ShowText(i);
    x += w;
  }
}

}  // namespace kv::shell
