#include "shell/program_commands.h"

namespace kv::shell {

ShellCommands ProgramCommands(CompanySession&) {
  return ShellCommands{};
}

}  // namespace kv::shell
