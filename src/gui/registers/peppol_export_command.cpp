#include "gui/registers/peppol_export_command.h"

#include "core/common/messages.h"
#include "core/common/user_interaction.h"
#include "core/data/payment_options.h"
#include "core/invoicing/peppol_export.h"
#include "core/settings/settings_store.h"

namespace kv::registers {

namespace {

constexpr int kInfoBox = 201;

// The refusals, one a line, the first twenty and how many more.
std::string RefusalList(const std::vector<std::string>& refusals) {
  constexpr size_t kShown = 20;
  std::string text;
  for (size_t i = 0; i < refusals.size() && i < kShown; ++i) text += refusals[i] + "\n";
  if (refusals.size() > kShown)
    text += "... och " + std::to_string(refusals.size() - kShown) + " till\n";
  return text;
}

}  // namespace

int RunPeppolExport(QWidget*, data::DataSession& files, const std::vector<int32_t>& recs,
                    const std::string& folder_given) {
  if (recs.empty()) return 0;
  const std::string folder = folder_given.empty() ? framework::Settings().text_dir() : folder_given;
  const invoicing::PeppolBatch batch = invoicing::BuildPeppolDocuments(files, recs);
  if (!batch.failure.empty()) {
    common::MyMsg().Assign("e-faktura: " + batch.failure);
    common::MsgBoxPlain(kInfoBox, "e-faktura: " + batch.failure);
    return 0;
  }
  const size_t refused = batch.refused(), total = batch.files.size();
  if (refused > 0) {
    common::MessageBox box;
    box.code = 101;
    box.caption = kPeppolCaption;
    box.icon = common::BoxIcon::kExclamation;
    std::string text = std::to_string(refused) + " av " + std::to_string(total) +
                       " fakturor kan inte skrivas som e-faktura:\n\n" +
                       RefusalList(batch.Refusals());
    if (refused == total) {
      box.text = text;
      common::CurrentUserInteraction().ShowMessageBox(box);
      common::MyMsg().Assign("e-faktura: ingen fil skriven");
      return 0;
    }
    box.buttons = common::BoxButtons::kYesNo;
    box.default_no = true;
    box.text = text + "\nSkriva de " + std::to_string(total - refused) + " andra?";
    if (common::CurrentUserInteraction().ShowMessageBox(box) != common::IDYES) {
      common::MyMsg().Assign("e-faktura: ingen fil skriven");
      return 0;
    }
  }
  std::vector<std::string> written;
  const std::string why = invoicing::WritePeppolFiles(folder, batch, &written);
  if (!why.empty()) {
    common::MyMsg().Assign("e-faktura: " + why);
    common::MsgBoxPlain(kInfoBox, "e-faktura: " + why);
    return int(written.size());
  }
  common::MyMsg().Assign("e-faktura: " + std::to_string(written.size()) +
                         (written.size() == 1 ? " fil skriven i " : " filer skrivna i ") + folder);
  return int(written.size());
}

}  // namespace kv::registers
