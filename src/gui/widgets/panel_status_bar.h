// A status bar of panels side by side, each with its own width and text, as
// the main window's information bars and message history use them. The last
// panel takes the rest of the width. A text wider than its panel is shown
// cut with "…" and whole in the panel's tooltip.
#pragma once

#include <vector>

#include <QFrame>
#include <QLabel>

namespace kv::shell {

class PanelStatusBar : public QFrame {
  Q_OBJECT
 public:
  PanelStatusBar(int panels, QWidget* parent = nullptr);

  int panelCount() const { return int(panels_.size()); }
  // The whole text, also when the panel shows it cut.
  QString panelText(int i) const { return texts_[size_t(i)]; }
  void setPanelText(int i, const QString& text);
  int panelWidth(int i) const { return widths_[size_t(i)]; }
  void setPanelWidth(int i, int width);
  QLabel* panel(int i) const { return panels_[size_t(i)]; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Arrange();
  void ShowText(size_t i);
  std::vector<QLabel*> panels_;
  std::vector<QString> texts_;
  std::vector<int> widths_;
};

}  // namespace kv::shell
