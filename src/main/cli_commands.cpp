#include "main/cli_commands.h"

namespace velk {

// Command functions, defined with their subsystems.

const std::vector<CliCommand>& cliCommands() {
  static const std::vector<CliCommand> commands = {
  };
  return commands;
}

}  // namespace velk
