// Animated symbols in the program: the definitions of velk.vkm and of the
// layout's add-on symbol files, the instance list registered with the
// display, its 50 ms step in the idle work, the cells the trains report, the
// edits, the per-minute redraw of symbols that show the time, and the
// animation option.
#include <algorithm>

#include "base/utf.h"
#include "program/startup/program.h"
#include "sim/clock.h"

namespace velk {

namespace {

constexpr int kStatusNoMemory = 9;  // status event: an animated symbol found no memory

// The definition file beside an add-on symbol file: its name with the
// extension "vkm", looked for in the program directory. Only the file name
// of the entry counts, so a layout cannot point the program at files
// elsewhere.
std::string addOnDefinitionPath(const std::u16string& programDir, const std::u16string& entry) {
  std::u16string name = entry;
  const size_t cut = name.find_last_of(u"/\\");
  if (cut != std::u16string::npos) name = name.substr(cut + 1);
  while (!name.empty() && name.front() == u' ') name.erase(name.begin());
  while (!name.empty() && name.back() == u' ') name.pop_back();
  if (name.empty() || name == u"." || name == u"..") return {};
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return utf16ToUtf8(programDir + name + u".vkm");
}

}  // namespace

bool Program::timeSymbolsShown() const { return options.animation.size() >= 4 && options.animation[3] == u'U'; }

void Program::loadAnimationDefinitions(bool all) {
  auto report = [this](const AnimationFileProblem& p, const std::string& path) {
    if (p.message) messages.error(p.message, animationProblemText(p, texts, utf8ToUtf16(path)));
  };
  if (all) {
    animationDefinitions.clear();
    const std::string path = utf16ToUtf8(paths.programDir) + "velk.vkm";
    report(readAnimationFile(path, 0, animationDefinitions), path);
  } else {
    animationDefinitions.dropAddOns();
  }
  const std::vector<std::u16string>& files = world.general.vehicleGraphics;
  for (size_t n = 0; n < files.size() && n < size_t(kAnimAddOnFiles); ++n) {
    if (files[n].empty()) continue;
    const std::string path = addOnDefinitionPath(paths.programDir, files[n]);
    if (path.empty()) continue;
    // An add-on symbol file without animations has no definition file.
    report(readAnimationFile(path, int(n) + 1, animationDefinitions), path);
  }
  if (animations) animations->clear();
}

void Program::installAnimations() {
  animationScene = std::make_unique<DisplayScene>(*display, world.grid, vehicles->graphics);
  // The list's own generator, seeded from the clock of the machine: the
  // simulation's generator never moves for an animation.
  animations = std::make_unique<AnimationList>(*animationScene, animationDefinitions,
                                               uint64_t(platform.system().tickCount()) * 2654435761u + 1);
  animationScene->trainsShownHook = [this] { return toggleState(537).value_or(true); };
  animationScene->trainAnimatedHook = [this](int x, int y, int level) {
    return trainPainter && trainPainter->animatedAt(x, y, level);
  };
  display->addCellObjects(animations.get());
  animations->playSound = [this](int sound, int x, int y, int level) {
    if (modules.playAnimationSound) modules.playAnimationSound(sound, x, y, level);
  };
  animations->soundsWanted = [this] { return !modules.animationSoundsWanted || modules.animationSoundsWanted(); };
  animations->outOfMemory = [this](int x, int y, int level) {
    trains().dispatcher.post(kStatusNoMemory, x, y, 0, 0, 0, 0, level);
  };
  if (trainPainter)
    trainPainter->animationCounter = [this](int x, int y, int level) { return animations->counter(x, y, level); };

  // The 50 ms step, whether or not the simulation runs; with every
  // animation letter off the list is emptied.
  modules.animateSymbols = [this] {
    if (!options.anyAnimation()) {
      animations->clear();
      return;
    }
    animations->step();
  };
  // The cells a train moves over get their instances (smoke of standing
  // trains); the drawing's own redraw of the train runs first.
  auto trainRedraw = trains().onTrainRedraw;
  trains().onTrainRedraw = [this, trainRedraw](const Train& t) {
    if (trainRedraw) trainRedraw(t);
    if (!options.anyAnimation()) return;
    std::vector<GridPos> cells;
    cells.reserve(t.cells.size());
    for (const CellEntry& e : t.cells)
      if (e.covers()) cells.push_back(GridPos{e.x, e.y, e.level});
    animations->cellsChanged(cells);
  };
  // Edits (building, blocks, paste, undo) make a changed cell's instance anew.
  if (editLog) {
    auto redrawCell = editLog->redrawCell;
    editLog->redrawCell = [this, redrawCell](int x, int y, int level) {
      if (redrawCell) redrawCell(x, y, level);
      animations->cellEdited(x, y, level);
    };
  }
  // A layout opened or made new: its add-on definitions, no old instances.
  auto layoutRedraw = layoutCommands.hooks.redraw;
  layoutCommands.hooks.redraw = [this, layoutRedraw](bool allViews) {
    loadAnimationDefinitions(false);
    if (layoutRedraw) layoutRedraw(allViews);
  };
  // The list of add-on symbol files changed: their definitions are read again.
  if (auto it = commands_.find(480); it != commands_.end()) {
    auto list = it->second;
    it->second = [this, list] {
      const std::vector<std::u16string> before = world.general.vehicleGraphics;
      list();
      if (world.general.vehicleGraphics != before) loadAnimationDefinitions(false);
    };
  }
  // Switching every animation off empties the list at once.
  if (auto it = commands_.find(534); it != commands_.end()) {
    auto toggle = it->second;
    it->second = [this, toggle] {
      toggle();
      if (!options.anyAnimation()) animations->clear();
    };
  }
  // Each simulated minute the visible symbols showing the time follow the clock.
  clock.schedule.add(ClockStep::TimeSymbols, [this] {
    if (timeSymbolsShown()) animations->minuteRedraw();
  });

  loadAnimationDefinitions(true);
}

}  // namespace velk
