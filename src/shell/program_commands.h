// Where the program plugs the windows of its other parts into the shell: the
// functions behind the main window's commands.
#pragma once

#include "shell/company_session.h"
#include "shell/shell_commands.h"

namespace kv::shell {

ShellCommands ProgramCommands(CompanySession& data);

}  // namespace kv::shell
