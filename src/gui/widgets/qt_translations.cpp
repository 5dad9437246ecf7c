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

void MakeSwedish(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Leta i:"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Fil&namn:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("Filer av typen:"));
  dialog.setLabelText(QFileDialog::Accept, dialog.acceptMode() == QFileDialog::AcceptSave
                                               ? QString::fromUtf8("&Spara")
                                               : QString::fromUtf8("&Öppna"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("Avbryt"));
}

namespace {

QString Chosen(QFileDialog& dialog) {
  MakeSwedish(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

QString OpenFileName(QWidget* owner, const QString& caption, const QString& start,
                     const QString& filter) {
  QFileDialog dialog(owner, caption, start, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Chosen(dialog);
}

QString SaveFileName(QWidget* owner, const QString& caption, const QString& start,
                     const QString& filter) {
  QFileDialog dialog(owner, caption, start, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  return Chosen(dialog);
}

}  // namespace kv::shell
