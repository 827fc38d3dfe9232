// velk-cli: the core without a window, for scripts and CI.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "installations/installations.h"
#include "main/cli_commands.h"

namespace {

// Lists every command from the table, in table order, with its usage and summary. It then adds the
// options shared by all commands, so the help always matches what dispatch accepts.
void printUsage() {
  std::printf(
      "velk-cli - the velk rail traffic simulator without a window\n"
      "\n"
      "usage: velk-cli COMMAND [ARGUMENTS]\n"
      "\n"
      "commands:\n");
  for (const velk::CliCommand& c : velk::cliCommands()) std::printf("  velk-cli %s\n      %s\n", c.usage, c.summary);
  std::printf(
      "\n"
      "Options common to all commands:\n"
      "  --answers FILE               answer message boxes and dialogs from FILE\n"
      "                               (lines: box ok|yes|no|cancel, file PATH|cancel,\n"
      "                               dialog set ID \"TEXT\" check ID press ID ...)\n"
      "  --help                       this text\n");
}

}  // namespace

// Exit status is 2 when no command is given or the command is unknown, 0 for an explicit help
// request, and otherwise whatever the chosen command returns.
int main(int argc, char** argv) {
  // Every layout velk-cli reads or writes carries its trains and installations.
  velk::attachInstallationsToEveryWorld();
  // Drops the program name so that args[0] is the command word.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printUsage();
    // A bare call counts as a usage error (status 2), while asking for help succeeds.
    return args.empty() ? 2 : 0;
  }
  for (const velk::CliCommand& c : velk::cliCommands()) {
    // The command gets only its own arguments, without the command word.
    if (args[0] == c.name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::fprintf(stderr, "velk-cli: unknown command '%s' (see velk-cli --help)\n", args[0].c_str());
  return 2;
}
