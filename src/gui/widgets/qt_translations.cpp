#include "gui/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv::shell {

bool LoadQtTranslations() {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool loaded = false;
  // "qt_sv" gathers the toolkit's modules; newer systems ship "qtbase_sv".
  for (const char* name : {"qtbase_sv", "qt_sv"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QString::fromLatin1(name), dir)) {
      QCoreApplication::installTranslator(translator);
      loaded = true;
    } else {
      delete translator;
    }
  }
  return loaded;
}

}  // namespace kv::shell
