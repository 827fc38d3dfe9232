// The table of velk-cli commands. Each subsystem adds its command here; the
// command functions live with their subsystem (src/<subsystem>/cli_*.cpp).
#pragma once
#include <string>
#include <vector>

namespace velk {

struct CliCommand {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(const std::vector<std::string>& args);
};

const std::vector<CliCommand>& cliCommands();

}  // namespace velk
