#include "core/registers/register_print.h"
#include "core/settings/settings_store.h"

namespace kv::registers {

bool EngineRegisterPrinter::Open(const std::string& title, void* owner) {
  const framework::SkrivarProfil* profile = profile_ ? profile_() : nullptr;
  if (profile == nullptr || !engine_.printerinit(title, *profile, owner)) return false;
  open_ = true;
  engine_.showstatus1(title);
  engine_.printtitle(title);
  engine_.printrule();
  return true;
}

void EngineRegisterPrinter::Progress(int i, int n) {
  engine_.showprogress(i, n);
}

void EngineRegisterPrinter::WriteLine(int column, const std::string& text) {
  engine_.ensurespace("", 1);
  engine_.gotocol(column);
  engine_.prwriteln(text);
}

void EngineRegisterPrinter::Close() {
  if (!open_) return;
  open_ = false;
  engine_.printerexit(0);
}

EngineRegisterPrinter& ProgramRegisterPrinter() {
  static framework::SkrivarProfil current;
  static EngineRegisterPrinter printer(printing::Printer(),
                                       []() -> const framework::SkrivarProfil* {
                                         framework::SettingsStore& settings = framework::Settings();
                                         if (!settings.started()) return nullptr;
                                         current = settings.utskrift().profil();
                                         return &current;
                                       });
  return printer;
}

}  // namespace kv::registers
