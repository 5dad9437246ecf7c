#include "gui/widgets/links.h"

#include <QDesktopServices>
#include <QMouseEvent>

#include "core/common/user_interaction.h"
#include "gui/widgets/form_scale.h"

namespace kv::shell {

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

const LinkConfig& Links() {
  static const LinkConfig config;
  return config;
}

QString WebLink(const QString& site) {
  return "https://" + site + "/index.html";
}

QString MailLink(const QString& address) {
  return "mailto:" + address + "," + Links().second_mail + "?subject=program: " + kAppName;
}

QString ManualLink() {
  return QString("https://") + Links().web_site + "/" + Links().manual_path;
}

bool doTheClick(const QString& target) {
  QUrl url(target);
  if (url.scheme().isEmpty()) url = QUrl::fromLocalFile(target);
  bool ok = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
  if (!ok) common::CurrentUserInteraction().Beep(440, 100);
  return ok;
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = std::move(opener);
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 160));
  setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  save_cursor_ = cursor();
  save_color_ = palette().color(QPalette::WindowText);
  hovering_ = true;
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, LinkHoverColor());
  setPalette(p);
}

void LinkLabel::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  if (!hovering_) return;
  hovering_ = false;
  setCursor(save_cursor_);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, save_color_);
  setPalette(p);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace kv::shell
