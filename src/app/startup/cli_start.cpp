// velk-cli start: runs the program's start-up and shutdown without a window
// (file test, data load, options file, start example, the layout named on
// the command line) and prints every box and dialog it would have shown.
// Questions are answered from an answer file (--answers FILE).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options/cmdline.h"
#include "app/platform/headless/headless_platform.h"
#include "app/startup/headless_shell.h"
#include "app/startup/program.h"
#include "base/process.h"
#include "base/utf.h"

namespace velk {

namespace {

std::u16string currentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? utf8ToUtf16(buf) : u".";
}

}  // namespace

int cliStart(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  HeadlessPlatform platform;
  if (std::string error = takeAnswersOption(args, platform.script()); !error.empty()) {
    std::fprintf(stderr, "velk-cli start: %s\n", error.c_str());
    return 2;
  }
  HeadlessShell shell;
  Program program(platform, shell);
  StartEnvironment env;
  std::vector<std::string> line = {executableDirectory() + "/velk"};
  line.insert(line.end(), args.begin(), args.end());
  env.commandLine = commandLineFromArguments(line);
  env.executablePath = utf8ToUtf16(line[0]);
  env.currentDirectory = currentDirectory();
  env.secondInstance = true;  // never rewrites the user's options file
  env.systemLanguage = platform.system().userLanguage();
  const bool started = program.start(env);
  program.options.writeAtExit = false;  // the user's options file stays as it is
  if (started) program.shutdown();
  std::fputs(platform.script().describe().c_str(), stdout);
  std::printf("%s\n", started ? "started" : "start-up ended");
  return started ? 0 : 1;
}

}  // namespace velk
