// velk-cli start: runs the program's start-up and shutdown without a window
// (file test, data load, options file, start example, the layout named on
// the command line) and prints every box and dialog it would have shown.
// Questions are answered from an answer file (--answers FILE).
// velk-cli save: opens a layout the same way and saves it in place with the
// program's Save command (numbered backups, embedded files).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/utf.h"
#include "frame/options/cmdline.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/file_io.h"
#include "program/startup/headless_shell.h"
#include "program/startup/program.h"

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

// A key as an answer file names it: modifiers "Ctrl+", "Shift+", "Alt+",
// then a letter, a digit, F1-F24 or a key name (Left, Right, Up, Down,
// Home, End, PageUp, PageDown, Insert, Delete, Enter, Escape, Space, Tab,
// Backspace). False for a name it does not know.
bool parseKey(std::string name, uint8_t& mods, uint16_t& key, char16_t& ch) {
  mods = 0;
  for (;;) {
    if (name.rfind("Ctrl+", 0) == 0)
      mods |= kHotCtrl, name = name.substr(5);
    else if (name.rfind("Shift+", 0) == 0)
      mods |= kHotShift, name = name.substr(6);
    else if (name.rfind("Alt+", 0) == 0)
      mods |= kHotAlt, name = name.substr(4);
    else
      break;
  }
  ch = 0;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(name[0])));
    ch = static_cast<char16_t>(name[0]);
    return true;
  }
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const int n = std::atoi(name.c_str() + 1);
    if (n < 1 || n > 24) return false;
    key = static_cast<uint16_t>(0x70 + n - 1);
    return true;
  }
  static const std::pair<const char*, uint16_t> kNames[] = {
      {"Left", 0x25},  {"Right", 0x27},  {"Up", 0x26},       {"Down", 0x28},   {"Home", 0x24},
      {"End", 0x23},   {"PageUp", 0x21}, {"PageDown", 0x22}, {"Insert", 0x2D}, {"Delete", 0x2E},
      {"Enter", 0x0D}, {"Escape", 0x1B}, {"Space", 0x20},    {"Tab", 0x09},    {"Backspace", 0x08},
  };
  for (const auto& [n, k] : kNames)
    if (name == n) {
      key = k;
      ch = k == 0x20 ? u' ' : 0;
      return true;
    }
  return false;
}

// Runs the answer file's program steps; an error text for a step that
// cannot run.
std::string runSteps(Program& program, const std::vector<ProgramStep>& steps) {
  for (const ProgramStep& st : steps) {
    switch (st.kind) {
      case ProgramStep::Kind::Command:
        if (!program.command(st.command))
          return "command " + std::to_string(st.command) + " is not a command of the program";
        break;
      case ProgramStep::Kind::Key: {
        uint8_t mods;
        uint16_t key;
        char16_t ch;
        if (!parseKey(st.key, mods, key, ch)) return "unknown key " + st.key;
        program.viewKey(mods, key, ch);
        break;
      }
      case ProgramStep::Kind::Click: {
        const int slot = st.view - 1;
        if (!program.views || !program.views->isOpen(slot)) return "view " + std::to_string(st.view) + " is not open";
        if (st.right) {
          program.views->activate(slot);
          break;
        }
        program.views->mouseDown(slot, st.x, st.y);
        program.views->mouseUp(slot, st.x, st.y);
        break;
      }
    }
  }
  return {};
}

// The state of every open view as JSON.
std::string viewsJson(const Program& program) {
  std::string o = "{\"views\": [";
  bool first = true;
  for (int s = 0; program.display && s < kViewSlots; ++s) {
    const View* v = program.display->view(s);
    if (!v) continue;
    const char kind = v->kind == ViewKind::Overview ? 'A' : v->kind == ViewKind::Map ? 'K' : 'N';
    o += std::string(first ? "" : ", ") + "{\"view\": " + std::to_string(s + 1) + ", \"kind\": \"" + kind +
         "\", \"zoom\": " + std::to_string(v->zoom) + ", \"level\": " + std::to_string(v->level) + ", \"origin\": [" +
         std::to_string(v->originX) + ", " + std::to_string(v->originY) + "], \"cursor\": [" +
         std::to_string(v->cursorX) + ", " + std::to_string(v->cursorY) + "]" +
         (program.views->active() == s ? ", \"active\": true" : "") + "}";
    first = false;
  }
  o += "]";
  if (program.views) {
    const Selection& sel = program.views->selection();
    o += ", \"selection\": {\"visible\": " + std::string(sel.visible ? "true" : "false") + ", \"min\": [" +
         std::to_string(sel.min.x) + ", " + std::to_string(sel.min.y) + ", " + std::to_string(sel.min.level) +
         "], \"max\": [" + std::to_string(sel.max.x) + ", " + std::to_string(sel.max.y) + ", " +
         std::to_string(sel.max.level) + "]}";
  }
  return o + "}";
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
  std::string stepError, views;
  if (started) {
    stepError = runSteps(program, platform.script().steps);
    views = viewsJson(program);
    program.shutdown();
  }
  std::fputs(platform.script().describe().c_str(), stdout);
  std::printf("%s\n", started ? "started" : "start-up ended");
  if (!views.empty()) std::printf("%s\n", views.c_str());
  if (!stepError.empty()) {
    std::fprintf(stderr, "velk-cli start: %s\n", stepError.c_str());
    return 1;
  }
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
