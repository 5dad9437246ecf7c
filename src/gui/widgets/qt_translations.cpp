#include "gui/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv::shell {

bool LoadQtTranslations() {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qtbase_sv" holds the texts of the toolkit's windows; "qt_sv", which
  // gathers every module's and includes it, stands in on older systems.
  for (const char* name : {"qtbase_sv", "qt_sv"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QString::fromLatin1(name), dir)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace kv::shell
