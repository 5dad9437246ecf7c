#include "shell/program_data.h"

namespace kv::shell {

ShellCommands ProgramCommands(CompanySession&) {
  return ShellCommands{};
}

}  // namespace kv::shell
