// The log points join every World after the installations: their log
// names the installations that trains under manual control pass.
#include "base/format.h"
#include "base/utf.h"
#include "installations/installations.h"
#include "installations/logpoints/log_points.h"
#include "trains/cli_context.h"
#include "trains/train.h"

namespace velk {

// Looks for a switch element, then a signal element, then a train changer, then a speed limit at
// the cell, and describes only the first it finds, so a cell carrying several installations gets
// one text.
std::u16string describeForLog(const Installations& inst, const Train& t, int x, int y, int level) {
  const TextSource& texts = inst.world.texts();
  auto text = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  if (const SwitchElement* e = inst.switches.find(x, y, level, -1)) return format(u"%s %d", text(6093), e->number);
  if (const SignalElement* e = inst.signals.elementAt(x, y, level)) return text(6094) + u" " + e->name;
  if (const TrainChanger* c = inst.changers.at(x, y, level)) return text(6092) + u" " + c->name;
  if (const SpeedLimit* s = inst.speedLimits.at(x, y, level)) {
    // Speeds are divided by 1000 and printed three wide: 80000 gives " 80", 120500 gives "120",
    // and zero or a negative value gives "---".
    auto speed = [](int64_t v) { return v > 0 ? format(u"%3d", static_cast<int>(v / 1000)) : std::u16string(u"---"); };
    // The limit the installation sets for this train's class, and the speed
    // the train passes it with.
    int64_t limit = 0;
    // Only groups 1..3 and categories 1..10 index the table, shifted to zero (group 2, category 4
    // reads speeds[1][3]); a train outside these ranges shows limit 0, printed as "---".
    if (t.categoryGroup >= 1 && t.categoryGroup <= 3 && t.category >= 1 && t.category <= 10)
      limit = s->speeds[t.categoryGroup - 1][t.category - 1];
    return format(u"%s=%s %s=%s", text(6095), speed(limit), text(6096), speed(t.speed));
  }
  return {};
}

namespace {

// The installations are found only if their maker already ran for this World. When found, the two
// are linked both ways: the installations keep the points, and the points describe installations
// through describeForLog.
std::unique_ptr<WorldModule> makeLogPoints(World& w) {
  auto points = std::make_unique<LogPoints>(w);
  if (Installations* inst = installationsOf(w)) {
    inst->logPoints = points.get();
    points->describeInstallation = [inst](const Train& t, int x, int y, int level) {
      return describeForLog(*inst, t, x, y, level);
    };
  }
  return points;
}

// Returns 1 with a text when the World has no log points, when the options are refused, or when
// the log cannot start. Only the option word is replaced; the other current options are kept.
int startRunLog(World& world, const Clock& clock, const std::string& folder, uint32_t options, std::string& error) {
  LogPoints* l = logPointsOf(world);
  if (!l) {
    error = "no log in this program";
    return 1;
  }
  l->clock = &clock;
  LogOptions o = l->options();
  o.word = options;
  if (l->setOptions(o) != 0) {
    error = "log options " + std::to_string(options) + " refused";
    return 1;
  }
  if (l->startLog(folder) != 0) {
    error = u8(l->lastFailure());
    return 1;
  }
  return 0;
}

// The path is read before the log ends. The result is 1 whenever lastFailure is not empty, even if
// no log was running.
int endRunLog(World& world, std::string& path, std::string& error) {
  LogPoints* l = logPointsOf(world);
  if (!l) return 1;
  path = l->logPath();
  if (l->logging()) l->endLog();
  error = u8(l->lastFailure());
  return error.empty() ? 0 : 1;
}

}  // namespace

// Only Worlds created after this call get log points through the maker.
void attachLogPoints() {
  World::addModuleMaker(makeLogPoints);
  setRunLogHooks(RunLogHooks{startRunLog, endRunLog});
}

}  // namespace velk
