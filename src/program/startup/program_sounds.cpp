// The program's sounds: the sound list read at start-up with its problems
// shown, the player of the platform (or the recorder without one), the
// sound options, the event sounds (alarm, level crossings, user actions),
// the train sounds and the sound-point dialog.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/format.h"
#include "base/utf.h"
#include "installations/soundpoints/soundpoint_dialog.h"
#include "program/startup/program.h"
#include "sound/sound_options_dialog.h"

namespace velk {

namespace {
constexpr int kTextMoreProblems = 3931;
constexpr int kFormSoundPoint = 2;  // place of BauformSoundP in the form list
}  // namespace

void Program::installSounds() {
  modules.loadSounds = [this] { loadSounds(); };
  clock.hooks.alarmSound = [this] { sounds.playEvent(kSlotAlarm); };
  // The status window's sound switch changes KrawallOpt.
  if (auto toggle = commands_[556]) {
    commands_[556] = [this, toggle] {
      toggle();
      applySoundOptions();
    };
  }
  commands_[kCommandSoundOptions] = [this] {
    bool on = sounds.on;
    unsigned groups = sounds.groups;
    if (!runSoundOptionsDialog(messages.dialogs(), on, groups, [this](int topic) { showHelp(topic); })) return;
    options.setRaw("KrawallOpt", on ? u"1" : u"0");
    options.setRaw("RadauOpt", soundGroupsText(groups));
    applySoundOptions();
    shell.redrawAll();
  };
  // Phase sounds of animated symbols in view (the animation list asks only
  // for visible cells).
  modules.playAnimationSound = [this](int sound, int, int, int) { sounds.play(sound, 0); };
  modules.animationSoundsWanted = [this] { return sounds.enabled(kSoundAnimation); };
  Installations& inst = installations();
  inst.signals.bell = [this](int slot, int x, int y, int level) {
    if (!sounds.enabled(kSoundCrossings)) return;
    const int grade = soundVisibility(x, y, level);
    if (grade != 0) sounds.play(slot, kSoundIsSlot | (grade == 2 ? kSoundFar : 0));
  };
}

void Program::applySoundOptions() {
  sounds.on = options.raw("KrawallOpt") != u"0";
  sounds.groups = soundGroupsFromText(options.raw("RadauOpt"));
  installations().soundPoints.buildForm =
      static_cast<uint32_t>(std::max(0, options.buildForms[static_cast<size_t>(kFormSoundPoint)]));
}

void Program::loadSounds() {
  sounds.folder = paths.programDir + u"sound/";
  SoundPlayer* player = platform.soundPlayer();
  soundRecorder.keep = 1000;  // the last requests, for scripts and tests
  sounds.setPlayer(player ? player : &soundRecorder);
  applySoundOptions();
  // A program installed without its sounds folder plays nothing and says
  // nothing; a folder without a readable list is reported.
  std::error_code ec;
  const bool installed = std::filesystem::is_directory(std::filesystem::path(utf16ToUtf8(sounds.folder)), ec);
  const std::vector<SoundListProblem> problems = installed ? sounds.load() : std::vector<SoundListProblem>{};
  // A damaged list would otherwise show a box per line.
  for (size_t i = 0; i < problems.size() && i < kMaxSoundProblemBoxes; ++i)
    messages.warning(problems[i].text, soundProblemText(texts, problems[i]));
  if (problems.size() > kMaxSoundProblemBoxes)
    messages.warning(
        3931, format(texts.text(kTextMoreProblems), static_cast<unsigned>(problems.size() - kMaxSoundProblemBoxes)));
  if (!trainSounds) {
    trainSounds = std::make_unique<TrainSounds>(sounds, installations().soundPoints, trains());
    trainSounds->visibility = [this](int x, int y, int level) { return soundVisibility(x, y, level); };
    trainSounds->followed = [this]() -> const Train* { return trains().controlledTrain(); };
    trainSounds->running = [this] { return clock.running(); };
    trainSounds->attach(clock);
  }
}

int Program::soundVisibility(int x, int y, int level) const {
  if (!display) return 0;
  std::vector<AudibleArea> areas;
  for (int s = 0; s < kViewSlots; ++s) {
    const View* v = display->view(s);
    if (v) areas.push_back({v->originX, v->originY, v->cellsWide, v->cellsHigh, v->level});
  }
  return audibility(areas, x, y, level);
}

bool Program::openSoundPointDialog(int x, int y, int level) {
  Installations& inst = installations();
  const RuleTextContext rules = inst.ruleText(&messages);
  SoundPointDialogContext ctx{messages.dialogs(), messages, inst.soundPoints, rules, {}, {}};
  ctx.help = [this](int topic) { showHelp(topic); };
  ctx.changed = [this] { installationsChanged(); };
  return runSoundPointDialog(ctx, x, y, level);
}

}  // namespace velk

namespace velk {

void Program::refusalSound() {
  SoundCue cue;
  if (sounds.enabled(kSoundUserAction) && sounds.player() && sounds.resolve(kSlotUserAction, kSoundIsSlot, cue))
    sounds.playEvent(kSlotUserAction);
  else
    platform.system().beep();
}

}  // namespace velk
