// Where the program plugs its parts into the shell: the data session over the
// company file set and the file maintenance, and the windows of the other
// parts of the program behind the main window's commands.
#pragma once

#include <memory>

#include "shell/data_session.h"
#include "shell/shell_commands.h"

namespace kv::shell {

std::unique_ptr<DataSession> MakeProgramDataSession(ShellSettings& settings);
ShellCommands ProgramCommands(DataSession& data);

}  // namespace kv::shell
