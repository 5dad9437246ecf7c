// The toolkit's own texts in Swedish: the buttons, labels and context menus
// of Qt's standard dialogs and editors (font and file dialogs, "Klistra in"
// in an edit field's menu), from the translations the system installs
// (Debian qt6-translations-l10n), and the program's own texts for what
// those lack in the file dialogs.
#pragma once

#include <QFileDialog>
#include <QString>

namespace kv::shell {

// Installs Qt's Swedish translations into the running application. False
// (and the English texts stay) when the system has none installed.
bool LoadQtTranslations();

// The toolkit's file dialog (not the desktop's, which speaks the desktop's
// language) with every text in Swedish: the catalogue lacks "Leta i:" and
// the cancel button.
void MakeSwedish(QFileDialog& dialog);
// An existing file to open, or a file to save to (its overwriting asked
// about in Swedish); empty when the user cancels.
QString OpenFileName(QWidget* owner, const QString& caption, const QString& start,
                     const QString& filter);
QString SaveFileName(QWidget* owner, const QString& caption, const QString& start,
                     const QString& filter);

}  // namespace kv::shell
