// The program's identity and its links to the outside: the application-name,
// version and build texts, the maker's web site, support mail addresses and
// manual (configuration values, kept here and nowhere else; under the
// reserved .example domain until a distributor sets them), the opening of a
// link through the desktop's URL handler with a beep when that fails, and the
// link label with its hover colour and hand cursor.
#pragma once

#include <cstdint>
#include <functional>

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QUrl>

namespace kv::shell {

// Application identity. `kKundApp` is this program's identifier in the
// family's enumeration; it selects its slots in the settings.
inline constexpr uint8_t kKundApp = 22;
inline constexpr const char* kAppName = "KundVX64";
inline constexpr const char* kVersionText = ".2024";
inline constexpr const char* kBuildStamp = " 240416";
inline constexpr const char* kBuildIdText = "KundVX64 .2024 bygge 2024-04-02 19.20";

// Where the links lead.
struct LinkConfig {
  const char* web_site = "www.kundvx.example";
  const char* support_mail = "support@kundvx.example";
  const char* second_mail = "info@kundvx.example";
  const char* manual_path = "doc/ulvo.pdf";
  const char* program_page = "kund.html";
};
const LinkConfig& Links();

// "https://" + site + "/index.html".
QString WebLink(const QString& site);
// "mailto:" + address + "," + the second address + "?subject=program: " + name.
QString MailLink(const QString& address);
QString ManualLink();

// Opens a URL, mail link or document with the desktop's handler; a failure
// beeps (440 Hz, 100 ms). Returns whether it opened.
bool doTheClick(const QString& target);

// Tests put their own opener in place of the desktop's; an empty function
// restores it.
using UrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpener opener);

// A link: moving the mouse onto it saves the cursor and text colour and shows
// the hand cursor and maroon; leaving puts both back. A click emits clicked().
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QCursor save_cursor_;
  QColor save_color_;
  bool hovering_ = false;
};

}  // namespace kv::shell
