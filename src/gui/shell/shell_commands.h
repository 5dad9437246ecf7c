// The commands the main window dispatches to windows outside the shell
// (registers, printouts, settings dialog, giro and label registers, file
// maintenance), and the
// shell's own dialogs, as replaceable functions. A command whose function is
// empty stays disabled: so the menus show every entry of the program while
// the windows behind them are plugged in one by one, and tests replace the
// modal dialogs with doubles.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace kv::shell {

class ProgramStarter;

// The giro form kinds, numbered as the giro registers number them.
enum class GiroKind : int { kPlusgiro = 0, kPostgiro = 1, kBankgiro = 3 };

struct ShellCommands {
  using WindowFn = std::function<void(QWidget* owner)>;

  WindowFn settings_dialog;
  std::function<void(QWidget* owner, GiroKind kind)> giro_register;
  WindowFn label_register;
  WindowFn customer_register;
  WindowFn invoice_register;
  WindowFn customer_labels;    // rapporter > kunder > etiketter
  WindowFn customer_list;      // rapporter > kunder > lista
  WindowFn customer_invoices;  // rapporter > kunder > fakturor
  WindowFn invoice_printout;   // rapporter > fakturor
  WindowFn sie_export;         // rapporter > SIE-export...
  WindowFn overdue_list;       // rapporter > förfallna fakturor
  WindowFn reminders;          // rapporter > påminnelser...
  WindowFn email_invoices;     // rapporter > e-posta faktura...
  WindowFn peppol_invoices;    // rapporter > e-faktura (Peppol)...
  WindowFn preview_invoices;   // rapporter > förhandsgranska > fakturor
  WindowFn preview_customers;  // rapporter > förhandsgranska > kundlista
  WindowFn open_last_pdf;      // rapporter > öppna senaste PDF

  // File maintenance, each a whole command with its own questions, progress
  // window and messages.
  WindowFn backup_files;      // filvård > säkerhetskopiera, toolbar "kopi"
  WindowFn restore_backup;    // filvård > återställ... (a company from its backup)
  WindowFn rebuild_indexes;   // filvård > indexbygg
  WindowFn create_new_files;  // filvård > skapa nya (asks before it destroys)
  // Asks, then removes company nr's files and its information record.
  std::function<void(int nr)> erase_company;

  // The shell's own dialogs; left empty, the main window uses the real ones.
  std::function<bool(QWidget* owner, bool add)> company_dialog;
  std::function<std::string(QWidget* owner, const std::string& caption, const std::string& dir)>
      choose_directory;
  WindowFn about_box;
  ProgramStarter* starter = nullptr;
};

}  // namespace kv::shell
