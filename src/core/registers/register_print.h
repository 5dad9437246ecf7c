// The register windows' printing on the print engine: a print job titled by
// the window, with the status line, the title and a rule at its head; every
// printed record one line at its character column, with the progress of the
// report dialog; the job closed with its footer. The program's register
// printer uses the program's print engine and the printer profile of the
// current print setting.
#pragma once

#include <functional>

#include "core/printing/print_engine.h"
#include "core/registers/register_list.h"
#include "core/settings/settings_file_layout.h"

namespace kv::registers {

class EngineRegisterPrinter : public RegisterPrinter {
 public:
  // `profile` gives the printer profile at the time a job opens; nothing
  // means no printer, and the job is refused.
  using ProfileFn = std::function<const framework::SkrivarProfil*()>;
  EngineRegisterPrinter(printing::PrintEngine& engine, ProfileFn profile)
      : engine_(engine), profile_(std::move(profile)) {}

  bool Open(const std::string& title, void* owner) override;
  void Progress(int i, int n) override;
  void WriteLine(int column, const std::string& text) override;
  void Close() override;

 private:
  printing::PrintEngine& engine_;
  ProfileFn profile_;
  // A job this printer opened: a refused Open must not close a job that
  // someone else holds open on the engine.
  bool open_ = false;
};

// The program's register printer: the program's print engine with the
// profile of the current print setting (none before the settings are
// started).
EngineRegisterPrinter& ProgramRegisterPrinter();

}  // namespace kv::registers
