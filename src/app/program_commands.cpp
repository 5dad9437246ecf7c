#include "app/program_commands.h"

#include <vector>

#include "core/common/messages.h"
#include "core/data/backup.h"
#include "core/data/company_removal.h"
#include "core/data/index_rebuild.h"
#include "core/payments/payment_register.h"
#include "core/printing/customer_lists.h"
#include "core/printing/invoice_printout.h"
#include "core/registers/customer_invoice_pick.h"
#include "core/registers/overdue_pick.h"
#include "core/registers/overdue_printout.h"
#include "core/settings/settings_store.h"
#include "gui/giro/giro_register_form.h"
#include "gui/labels/label_register_form.h"
#include "gui/print/invoice_email.h"
#include "gui/print/print_preview.h"
#include "gui/print/program_canvas.h"
#include "gui/registers/customer_invoice_registers.h"
#include "gui/registers/peppol_export_command.h"
#include "gui/registers/progress_window.h"
#include "gui/registers/sie_export_command.h"
#include "gui/settings/konfig_dialog.h"
#include "gui/shell/restore_dialog.h"
#include "gui/widgets/data_dir_dialog.h"

namespace kv::shell {

namespace {

// File maintenance's directory dialog and progress window, owned by the
// window that runs the command.
class WindowMaintenanceUi : public data::MaintenanceUi {
 public:
  explicit WindowMaintenanceUi(QWidget* owner) : owner_(owner) {}
  std::string ChooseDirectory(const std::string& caption, const std::string& start) override {
    return shell::ChooseDirectory(owner_, caption, start);
  }
  void OpenCounterNoCancel(int lines, const std::string& caption) override {
    registers::OpenCounterNoCancel(owner_, lines, caption);
  }
  void SetCounterLine(int line, const std::string& text) override {
    registers::SetCounterLine(line, text);
  }
  void CloseCounter() override { registers::CloseCounter(); }
  void Report(const std::string& text) override { common::InfoBox(text); }

 private:
  QWidget* owner_;
};

// The pick lists' captions, Windows-1252.
constexpr const char* kPickCustomersCaption = "V\xE4lj kund(er)";
constexpr const char* kPickInvoicesCaption = "V\xE4lj faktur(a)(or)";
constexpr const char* kPickRemindersCaption = "P\xE5minnelser: v\xE4lj faktur(a)(or)";

// The records the user chose in `pick`, in the list's order; none when the
// window was cancelled or nothing was chosen. A record that can no longer be
// read is left out.
std::vector<int32_t> Picked(registers::TEPick& pick) {
  std::vector<int32_t> recs;
  if (!pick.OkExec()) return recs;
  for (int i = 0; i < pick.Antal(); ++i) {
    int32_t rec = pick.GetPickData(i);
    if (rec >= 0) recs.push_back(rec);
  }
  return recs;
}

// The invoices or customers picked in the pick list for a command.
std::vector<int32_t> PickInvoices(data::DataSession& files, QWidget* owner) {
  registers::TFakturaPick pick(files, owner, kPickInvoicesCaption, 0, true);
  return Picked(pick);
}
std::vector<int32_t> PickCustomers(data::DataSession& files, QWidget* owner) {
  registers::TKundPick pick(files, owner, kPickCustomersCaption, 0, true);
  return Picked(pick);
}

framework::giro::Tgirotyp GiroType(GiroKind kind) {
  switch (kind) {
    case GiroKind::kPlusgiro:
      return framework::giro::Tgirotyp::plusgiro;
    case GiroKind::kPostgiro:
      return framework::giro::Tgirotyp::postgiro;
    case GiroKind::kBankgiro:
      break;
  }
  return framework::giro::Tgirotyp::bankgiro;
}

}  // namespace

ShellCommands ProgramCommands(CompanySession& data) {
  ShellCommands c;
  // The invoice dialog shows what the payments register holds of its invoice.
  invoicing::SetInvoicePaymentsSource(payments::PaymentsOfInvoiceInRegister);
  data::DataSession& files = data.files();
  c.backup_files = [&data](QWidget* owner) {
    WindowMaintenanceUi ui(owner);
    data::BackupFiles(data.files(), ui, data.backup_dir());
  };
  c.restore_backup = [&files](QWidget* owner) { RunRestoreDialog(owner, files); };
  c.rebuild_indexes = [&files](QWidget* owner) {
    WindowMaintenanceUi ui(owner);
    data::RebuildIndexes(files, ui);
  };
  c.create_new_files = [&files](QWidget*) { data::CreateNewFiles(files); };
  // The outcome shows in the menus the shell fills again afterwards.
  c.erase_company = [&files](int nr) { (void)data::EraseCompany(files, nr); };

  c.settings_dialog = [](QWidget* owner) { framework::ShowKonfigDialog(owner); };
  c.giro_register = [](QWidget* owner, GiroKind kind) {
    framework::SettingsStore& store = framework::Settings();
    const std::string dir = store.started() ? store.konfig().data_dir() : std::string();
    framework::giro::OpenGiroRegister(owner, GiroType(kind), dir);
  };
  c.label_register = [](QWidget* owner) { framework::OpenLabelRegister(owner); };
  c.customer_register = [&files](QWidget* owner) { registers::OpenKundRegister(owner, files); };
  c.invoice_register = [&files](QWidget* owner) { registers::OpenFakturaRegister(owner, files); };

  c.invoice_printout = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickInvoices(files, owner);
    if (!recs.empty()) printing::PrintPickedInvoices(files, recs, owner);
  };
  c.customer_invoices = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickCustomers(files, owner);
    if (!recs.empty()) printing::PrintCustomerInvoices(files, recs, owner);
  };
  c.customer_list = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickCustomers(files, owner);
    if (!recs.empty()) printing::PrintCustomerList(files, recs, owner);
  };
  c.customer_labels = [&files](QWidget* owner) {
    registers::TKundPick pick(files, owner, kPickCustomersCaption, 0, true);
    std::vector<int32_t> recs = Picked(pick);
    if (!recs.empty()) printing::PrintCustomerLabels(files, recs, pick.Alla(), owner);
  };
  c.sie_export = [&files](QWidget* owner) { registers::RunSieExport(owner, files); };
  c.overdue_list = [&files](QWidget* owner) { registers::PrintOverdueList(files, owner); };
  c.reminders = [&files](QWidget* owner) {
    const invoicing::OverdueList list = invoicing::CollectOverdue(
        files, data::ProgramIni::Load(files.PathOf(data::kProgramIniName)),
        payments::PartPaymentsOfOpenYear(files));
    if (list.overdue.empty()) {
      common::MsgBoxPlain(common::kCodeMessageLine, registers::kNoOverdueText);
      return;
    }
    registers::TOverduePick pick(files, list, owner, kPickRemindersCaption);
    std::vector<int32_t> recs = Picked(pick);
    if (!recs.empty()) registers::PrintReminders(files, recs, owner);
  };
  c.email_invoices = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickInvoices(files, owner);
    if (!recs.empty()) printing::EmailInvoices(files, recs, owner);
  };
  c.peppol_invoices = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickInvoices(files, owner);
    if (!recs.empty()) registers::RunPeppolExport(owner, files, recs);
  };
  c.preview_invoices = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickInvoices(files, owner);
    if (recs.empty()) return;
    printing::ShowPrintPreview(
        owner, [&files, recs](printing::PrintEngine& e, const framework::SkrivarProfil& profile) {
          printing::PrintPickedInvoices(files, e, profile, recs, nullptr);
        });
  };
  c.preview_customers = [&files](QWidget* owner) {
    std::vector<int32_t> recs = PickCustomers(files, owner);
    if (recs.empty()) return;
    printing::ShowPrintPreview(
        owner, [&files, recs](printing::PrintEngine& e, const framework::SkrivarProfil& profile) {
          printing::PrintCustomerList(files, e, profile, recs, nullptr);
        });
  };
  c.open_last_pdf = [](QWidget*) { printing::OpenLastPdf(); };
  return c;
}

}  // namespace kv::shell
