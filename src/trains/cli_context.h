// What the velk-cli commands on layouts share: the program's texts, the
// layout file settings, and reading a layout with the message the program
// would show when it cannot be read.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/process.h"
#include "base/utf.h"
#include "frame/texts/texts.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"

namespace velk {

class Clock;
class TrainSystem;

struct CliContext {
  CliContext() {
    std::u16string dir = u16(executableDirectory());
    texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, dir);
    texts.loadLanguageFile(u"velk.lnv", LanguageKind::Secondary, dir);
    dirs.dirs[kPathProgram] = executableDirectory();
    dirs.dirs[kPathLayouts] = std::string(1, '.');  // (a literal trips a false GCC 12 warning)
  }
  Texts texts;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
};

// A whole decimal number, the whole argument.
inline bool wholeNumber(const std::string& s, long long& out) {
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end && *end == 0;
}

// Reads a layout; on failure prints the program's message and returns 1.
inline int loadLayout(CliContext& ctx, World& world, const std::string& file, const char* command) {
  LoadReport report;
  int r = readLayout(world, ctx.io, file, report);
  if (r != 0 && r != 6) {
    ResultMessage m = openResultMessage(r);
    std::fprintf(stderr, "velk-cli %s: %s: cannot read the layout (result %d%s%s)\n", command, file.c_str(), r,
                 m.number ? ": " : "", m.number ? u8(ctx.texts.text(static_cast<uint32_t>(m.text))).c_str() : "");
    return 1;
  }
  // The layout is known by its file's full path (the list export and saves
  // name it), as when the program opens it.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  world.file.name = u16(ec ? file : full.string());
  world.file.named = true;
  return 0;
}

// The log of a simulate run (--log DIR), provided by the module that
// writes logs: start opens it in the folder with the run's clock and the
// options word (0, else 1 with the failure in `error`); end closes it (0,
// else 1 with the failure that ended it, also one during the run).
struct RunLogHooks {
  int (*start)(World& world, const Clock& clock, const std::string& folder, uint32_t options,
               std::string& error) = nullptr;
  int (*end)(World& world, std::string& path, std::string& error) = nullptr;
};
void setRunLogHooks(const RunLogHooks& hooks);

// Modules that join a run of `velk-cli simulate` as they join the
// program's (the train sounds: a horn that holds a train, the departure
// sound within the dwell), so that both runs go alike. What it returns is
// kept for the run.
using RunAttachment = std::shared_ptr<void> (*)(World& world, Clock& clock);
void setRunAttachment(RunAttachment attach);
// The attachment set, or null.
RunAttachment& runAttachment();

// Starts a run of a loaded layout as the program runs it: the clock takes
// the layout's time, the trains take the clock, and the modules join the
// run (what this returns is kept for the run).
std::shared_ptr<void> startRun(World& world, TrainSystem& trains, Clock& clock);

}  // namespace velk
