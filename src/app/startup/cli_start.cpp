// velk-cli start: runs the program's start-up and shutdown without a window
// (file test, data load, options file, start example, the layout named on
// the command line) and prints every box and dialog it would have shown.
// Questions are answered from an answer file (--answers FILE).
// velk-cli save: opens a layout the same way and saves it in place with the
// program's Save command (numbered backups, embedded files).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options/cmdline.h"
#include "app/platform/headless/headless_platform.h"
#include "app/startup/headless_shell.h"
#include "app/startup/program.h"
#include "base/process.h"
#include "base/utf.h"
#include "layout/file_io.h"

namespace velk {

namespace {

std::u16string currentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? utf8ToUtf16(buf) : u".";
}

// Starts the program without a window on the given command-line arguments.
// It counts as a second instance, so it never rewrites the options file.
bool startHeadless(Program& program, HeadlessPlatform& platform, const std::vector<std::string>& args) {
  StartEnvironment env;
  std::vector<std::string> line = {executableDirectory() + "/velk"};
  line.insert(line.end(), args.begin(), args.end());
  env.commandLine = commandLineFromArguments(line);
  env.executablePath = utf8ToUtf16(line[0]);
  env.currentDirectory = currentDirectory();
  env.secondInstance = true;
  env.systemLanguage = platform.system().userLanguage();
  const bool started = program.start(env);
  program.options.writeAtExit = false;  // the user's options file stays as it is
  return started;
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
  const bool started = startHeadless(program, platform, args);
  if (started) program.shutdown();
  std::fputs(platform.script().describe().c_str(), stdout);
  std::printf("%s\n", started ? "started" : "start-up ended");
  return started ? 0 : 1;
}

}  // namespace velk

namespace velk {

int cliSave(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  HeadlessPlatform platform;
  if (std::string error = takeAnswersOption(args, platform.script()); !error.empty()) {
    std::fprintf(stderr, "velk-cli save: %s\n", error.c_str());
    return 2;
  }
  std::string file;
  int backups = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--backups" && i + 1 < args.size()) {
      char* end = nullptr;
      long n = std::strtol(args[++i].c_str(), &end, 10);
      if (*end || n < 0 || n > 1000) {
        std::fprintf(stderr, "velk-cli save: --backups takes a number from 0 to 1000\n");
        return 2;
      }
      backups = static_cast<int>(n);
    } else if (file.empty() && !args[i].starts_with("--")) {
      file = args[i];
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: velk-cli save FILE [--backups N] [--answers FILE]\n");
    return 2;
  }
  if (!fileExists(file)) {
    std::fprintf(stderr, "velk-cli save: %s: the file does not exist\n", file.c_str());
    return 1;
  }
  HeadlessShell shell;
  Program program(platform, shell);
  // The layout is opened from the command line, as the program does, with
  // the simulation stopped and no title picture.
  bool saved = false;
  if (startHeadless(program, platform, {"/Q", "/STOP", file})) {
    const int loaded = program.layoutCommands.lastResult();
    if (program.world.file.named && (loaded == 0 || loaded == 6)) {
      if (backups >= 0) program.fileSettings.backupCount = backups;
      saved = program.layoutCommands.save();
    }
    program.shutdown();
  }
  std::fputs(platform.script().describe().c_str(), stdout);
  std::printf("%s\n", saved ? "saved" : "not saved");
  return saved ? 0 : 1;
}

}  // namespace velk
