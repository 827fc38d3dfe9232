// velk-cli sounds: "check [FILE]" reads a sound list as the program does
// and prints every problem with its line (the files it names are looked
// for beside the list); "trace FILE --seconds N" runs a layout and prints
// every sound its trains and installations ask for, as if every place were
// in view and every sound option on.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/utf.h"
#include "frame/texts/texts.h"
#include "installations/installations.h"
#include "installations/soundpoints/train_sounds.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "sound/sound_list.h"
#include "sound/sound_recorder.h"
#include "trains/cli_context.h"
#include "trains/train_system.h"

namespace velk {

namespace {

std::string programDir() { return executableDirectory() + "/"; }

int check(const std::string& file) {
  const std::string path = file.empty() ? programDir() + "sound/velk.skf" : file;
  std::string folder = ".";
  if (const size_t slash = path.rfind('/'); slash != std::string::npos) folder = path.substr(0, slash);
  Texts texts;
  texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(programDir()));
  SoundList list;
  std::vector<SoundListProblem> problems;
  readSoundListFile(path, u16(folder + "/"), list, problems);
  // Without the language file the problems are named by their text numbers.
  const bool haveTexts = texts.text(3920).rfind(u"?@F", 0) != 0;
  for (const SoundListProblem& p : problems) {
    const std::string text =
        haveTexts ? utf16ToUtf8(soundProblemText(texts, p))
                  : "problem " + std::to_string(p.text) + (p.name.empty() ? "" : " \"" + utf16ToUtf8(p.name) + "\"");
    std::printf("%s:%d: %s\n", path.c_str(), p.line, text.c_str());
  }
  if (!problems.empty()) {
    std::fprintf(stderr, "%s: %zu problem(s)\n", path.c_str(), problems.size());
    return 1;
  }
  size_t ranges = 0;
  for (int k = 0; k < kTrainSoundKinds; ++k) ranges += list.ranges(k).size();
  std::printf("%s: %zu sounds, %zu train sound ranges, no problems\n", path.c_str(), list.sounds().size(), ranges);
  return 0;
}

// Prints each request with the simulated time it was made at.
struct TimedRecorder : SoundRecorder {
  const Clock* clock = nullptr;
  void play(const SoundCue& cue) override {
    std::printf("%u %02u:%02u:%02u.%02u %s\n", static_cast<unsigned>(clock->day_of_week), clock->hours, clock->minutes,
                clock->seconds, clock->hundredths, lineOf(cue).c_str());
  }
};

int trace(const std::string& file, long long seconds) {
  Texts texts;
  texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u16(programDir()));
  PathDirs dirs;
  dirs.dirs[kPathProgram] = executableDirectory();
  dirs.dirs[kPathLayouts] = std::string(1, '.');
  FileSlots slots;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
  World world(texts);
  TrainSystem* trains = trainsOf(world);
  Installations* inst = installationsOf(world);
  if (!trains || !inst) return 1;
  LoadReport report;
  if (const int r = readLayout(world, io, file, report); r != 0 && r != 6) {
    std::fprintf(stderr, "velk-cli sounds: %s: cannot read the layout (result %d)\n", file.c_str(), r);
    return 1;
  }
  Sounds sounds;
  sounds.folder = u16(programDir() + "sound/");
  for (const SoundListProblem& p : sounds.load())
    std::fprintf(stderr, "velk-cli sounds: sound list line %d: problem %d\n", p.line, p.text);
  sounds.groups = kSoundUserAction | kSoundEvents | kSoundTrainsAll | kSoundAnimation | kSoundCrossings | kSoundAlarm;
  Clock clock;
  clockFromGeneral(clock, world.general);
  TimedRecorder recorder;
  recorder.clock = &clock;
  sounds.setPlayer(&recorder);
  trains->attachClock(clock);
  TrainSounds trainSounds(sounds, inst->soundPoints, *trains);
  trainSounds.attach(clock);
  inst->signals.bell = [&sounds](int slot, int, int, int) { sounds.play(slot, kSoundIsSlot); };
  clock.hooks.alarmSound = [&sounds] { sounds.playEvent(kSlotAlarm); };
  clock.forceRunning(true);
  for (long long t = 0; t < seconds * 100; ++t) clock.clock_tick();
  return 0;
}

}  // namespace

namespace {

// The train sounds of a simulate run: the program's sound list, no player
// (nothing is heard), so that horns hold trains and departure sounds take
// their part of the dwell as they do in the program.
struct RunSounds {
  Sounds sounds;
  std::unique_ptr<TrainSounds> trainSounds;
};

std::shared_ptr<void> attachRunSounds(World& world, Clock& clock) {
  TrainSystem* trains = trainsOf(world);
  Installations* inst = installationsOf(world);
  if (!trains || !inst) return nullptr;
  auto run = std::make_shared<RunSounds>();
  run->sounds.folder = u16(programDir() + "sound/");
  run->sounds.load();
  run->trainSounds = std::make_unique<TrainSounds>(run->sounds, inst->soundPoints, *trains);
  run->trainSounds->attach(clock);
  return run;
}

}  // namespace

void attachRunSoundsToSimulate() { setRunAttachment(attachRunSounds); }

int cliSounds(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "check" && args.size() <= 2) return check(args.size() == 2 ? args[1] : "");
  if (args.size() == 4 && args[0] == "trace" && args[2] == "--seconds") {
    char* end = nullptr;
    const long long s = std::strtoll(args[3].c_str(), &end, 10);
    if (end && *end == 0 && s >= 0 && s <= 30LL * 86400) return trace(args[1], s);
  }
  std::fprintf(stderr, "usage: velk-cli sounds check [FILE] | sounds trace FILE --seconds N\n");
  return 2;
}

}  // namespace velk
