// Where the program plugs its other parts into the shell: the functions
// behind the main window's commands (file maintenance with the directory
// dialog and the progress window; the windows of later parts as they come).
#pragma once

#include "gui/shell/company_session.h"
#include "gui/shell/shell_commands.h"

namespace kv::shell {

ShellCommands ProgramCommands(CompanySession& data);

}  // namespace kv::shell
