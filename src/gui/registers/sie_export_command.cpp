#include "gui/registers/sie_export_command.h"

#include <string>
#include <vector>

#include <QStandardPaths>

#include "core/common/messages.h"
#include "core/invoicing/sie_export.h"
#include "core/payments/payment_register.h"
#include "gui/registers/progress_window.h"
#include "gui/widgets/links.h"
#include "gui/widgets/qt_translations.h"
#include "gui/widgets/qt_user_interaction.h"

namespace kv::registers {

namespace {

constexpr int kInfoBox = 201;
constexpr int kCounterLines = 3;  // one counter line shown
constexpr int kCounterLine = 2;

QString DefaultChooser(QWidget* owner, const QString& proposed) {
  return shell::SaveFileName(owner, "SIE-export", proposed,
                             "SIE-filer (*.se *.si *.sie);;Alla filer (*)");
}

SieFileChooser& Chooser() {
  static SieFileChooser chooser = DefaultChooser;
  return chooser;
}

void Refused(const std::string& why) {
  common::MyMsg().Assign(why);
  common::MsgBoxPlain(kInfoBox, why);
}

}  // namespace

void SetSieFileChooser(SieFileChooser chooser) {
  Chooser() = chooser ? std::move(chooser) : SieFileChooser(DefaultChooser);
}

void RunSieExport(QWidget* owner, data::DataSession& files) {
  std::string bytes;
  invoicing::SieSummary summary;
  std::vector<invoicing::SiePayment> payments;
  if (std::string why = payments::SiePaymentsOfOpenYear(files, payments); !why.empty()) {
    Refused(why);
    return;
  }
  OpenCounterNoCancel(owner, kCounterLines, "SIE-export");
  std::string why = invoicing::BuildSieFile(
      files, {shell::kAppName, shell::kVersionText},
      [](int done, int total) {
        SetCounterLine(kCounterLine,
                       "faktura " + std::to_string(done) + " av " + std::to_string(total));
      },
      &bytes, &summary, payments);
  CloseCounter();
  if (!why.empty()) {
    Refused(why);
    return;
  }
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString name = shell::FromCp1252(invoicing::SieFileName(files.info().Company(), summary));
  const QString chosen = Chooser()(owner, folder.isEmpty() ? name : folder + "/" + name);
  if (chosen.isEmpty()) {
    common::MyMsg().Assign("SIE-export avbruten: ingen fil skriven.");
    return;
  }
  // A name with characters outside the program's code page would be written
  // under another name: such a choice is refused.
  const std::string path = shell::ToCp1252(chosen);
  if (shell::FromCp1252(path) != chosen) {
    Refused("Filnamnet har tecken som programmet inte kan skriva: ingen SIE-fil skriven.");
    return;
  }
  why = invoicing::WriteSieFile(path, bytes);
  if (!why.empty()) {
    Refused(why);
    return;
  }
  common::MyMsg().Assign(invoicing::SieSummaryText(summary));
}

}  // namespace kv::registers
