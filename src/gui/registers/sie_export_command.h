// "rapporter > SIE-export...": the SIE export of the selected company and year
// (core/invoicing/sie_export.h) as the main window runs it. The file is made
// first, under the progress window, so that a refusal comes before any
// question; then a save-file dialog proposes "<company> <year>.se" in the
// documents folder, the file is written whole or not at all, and the outcome
// goes to the message line (a refusal also to an information box).
#pragma once

#include <functional>

#include <QString>

#include "core/data/company_files.h"

class QWidget;

namespace kv::registers {

// Asks where to write the file, proposing the path `proposed`; returns the
// path chosen, or the empty text when the user cancelled.
using SieFileChooser = std::function<QString(QWidget* owner, const QString& proposed)>;

// Puts a chooser in place of the save-file dialog (for tests); an empty
// chooser restores the dialog.
void SetSieFileChooser(SieFileChooser chooser);

// The command, with `owner` owning the progress window and the dialogs.
void RunSieExport(QWidget* owner, data::DataSession& files);

}  // namespace kv::registers
