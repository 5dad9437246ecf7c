// The toolkit's own texts in Swedish: the buttons, labels and context menus
// of Qt's standard dialogs and editors (font and file dialogs, "Klistra in"
// in an edit field's menu), from the translations the system installs
// (Debian qt6-translations-l10n).
#pragma once

namespace kv::shell {

// Installs Qt's Swedish translations into the running application. False
// (and the English texts stay) when the system has none installed.
bool LoadQtTranslations();

}  // namespace kv::shell
