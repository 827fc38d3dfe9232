#include "installations/installations.h"

#include <algorithm>
#include <set>

#include "base/format.h"
#include "base/json_text.h"
#include "base/utf.h"
#include "edit/building.h"
#include "installations/logpoints/log_points.h"
#include "installations/railway_example.h"
#include "installations/signals/depot_targets.h"
#include "installations/signals/signal_texts.h"
#include "installations/soundpoints/train_sounds.h"
#include "installations/texts/texts.h"
#include "sim/clock.h"
#include "trains/start_example.h"
#include "trains/train_system.h"

namespace velk {

namespace {

CopyBox boxOf(const int* b) { return CopyBox{b[0], b[1], b[2], b[3], b[4], b[5]}; }

}  // namespace

Installations::Installations(World& w)
    : world(w),
      signals(w, hooks),
      switches(w, hooks),
      stops(w, hooks),
      speedLimits(w, hooks),
      bufferStops(w, hooks),
      timePoints(w, hooks),
      changers(w, hooks),
      points(w, hooks),
      soundPoints(w, hooks),
      timeText(w.texts()) {
  trains_ = trainsOf(w);
  hooks.now = [this] { return clock_ ? clock_->now() : 0u; };
  hooks.random = [this](uint32_t n) { return trains_ ? trains_->random.next(n) : 0u; };
  hooks.post = [this](int kind, int x, int y, int level, const TrainFilter* t, int32_t key) {
    if (!trains_) return;
    trains_->dispatcher.post(kind, x, y, key, t ? t->number : 0, t ? static_cast<int32_t>(t->line) : 0,
                             t ? static_cast<int32_t>(t->line) : 0, level);
  };
  hooks.redraw = [this](int x, int y, int level) {
    if (redrawCell) redrawCell(x, y, level);
  };
  hooks.trace = [this](const std::string& text) {
    if (traceEvents) events.push_back({trains_ ? trains_->ticks() : 0, text});
  };
  hooks.running = [this] { return clock_ && clock_->running(); };
  hooks.slotMissed = [this](int x, int y, int level, uint32_t line, int32_t second) {
    if (trains_) trains_->slotMissed(x, y, level, line, second);
  };
  wireModules();
  installSections();
  if (trains_) trains_->setInstallations(answers());
}

Installations::~Installations() = default;

void Installations::wireModules() {
  switches.evaluate = [this](const std::vector<uint32_t>& tokens) { return signals.evaluate(tokens); };
  stops.departureSignal = [this](uint32_t signal, unsigned, const TrainFilter& f, int32_t& speed) {
    return signals.departure(signal, f, speed);
  };
  stops.departureSignalValid = [this](uint32_t number) {
    const SignalElement* e = signals.element(number);
    return e && (e->kind == kSignalMain || e->kind == kSignalCombined || e->kind == kSignalCrossing);
  };
  signals.onElementDeleted = [this](uint32_t number) {
    stops.dropSignal(number);
    timePoints.dropSignal(number);
  };
  timePoints.departureSignal = stops.departureSignal;
  timePoints.departureSignalValid = stops.departureSignalValid;
  // A cell holds a switch or a reversing point, never both.
  switches.clearOtherObjects = [this](int x, int y, int level) { points.remove(x, y, level); };
  depotPairTexts.text = [this](const DepotPairs& l) {
    return depotTargetsText(l, trains_ ? &trains_->depots : nullptr);
  };
  // A paste takes a list only as it stands: an item naming a depot track
  // this layout lacks refuses it (the paste says so) instead of shrinking it.
  depotPairTexts.read = [this](std::u16string_view text, DepotPairs& out) {
    return trains_ && readDepotTargetsText(text, trains_->depots, false, out) == 0;
  };
  signals.switchReferences = [this](uint32_t installation) { return switches.countUsingInstallation(installation); };
  if (trains_) {
    TrainSystem* t = trains_;
    // Depot tracks name signal installations in their exit condition and
    // lists; area copies carry them by name.
    depotTexts_.conditionText = [this](const std::vector<uint32_t>& tokens) { return expressionText(signals, tokens); };
    depotTexts_.readCondition = [this](std::u16string_view text, std::vector<uint32_t>& out) {
      NameReading names;
      return readExpressionText(signals, text, out, names) == 0;
    };
    depotTexts_.listText = [this](const std::vector<uint32_t>& refs) {
      return listText(signals, std::vector<int32_t>(refs.begin(), refs.end()));
    };
    depotTexts_.readList = [this](std::u16string_view text, std::vector<uint32_t>& out) {
      NameReading names;
      std::vector<int32_t> refs;
      if (readListText(signals, text, refs, names) != 0) return false;
      out.assign(refs.begin(), refs.end());
      return true;
    };
    t->installationTexts = &depotTexts_;
    signals.depots = &t->depots;
    signals.setSymbolUnderTrain = [t](int x, int y, int level, uint16_t word) {
      return t->setSymbolUnderTrain(x, y, level, word);
    };
    switches.releaseThrough = [t](int x, int y, int level) { t->releaseReservationsThrough(x, y, level); };
    // Ending manual control or the questions in a decision dialog changes
    // the flags of the train that asked.
    auto changeFlags = [t](uint32_t clear, uint32_t set) {
      if (Train* asking = t->askingTrain()) asking->flags = (asking->flags & ~clear) | set;
    };
    switches.changeTrainFlags = changeFlags;
    points.changeTrainFlags = changeFlags;
    t->dispatcher.objectName = [this](const DispatcherMessage& m) -> std::u16string {
      switch (m.kind) {
        case 1:
        case 2: {
          const SignalInstallation* i = signals.installation(static_cast<uint32_t>(m.key));
          return i ? i->name : std::u16string();
        }
        case 8: {
          const SwitchElement* e = switches.find(m.x, m.y, m.level, -1);
          return e ? format(u"%u", static_cast<unsigned>(e->number)) : std::u16string();
        }
        case 28:
        case 29:
          if (const TrainChanger* c = changers.at(m.x, m.y, m.level)) return c->name;
          [[fallthrough]];
        case 13:
        case 26:
        case 27: {
          const TimePoint* p = timePoints.pointAt(m.x, m.y, m.level);
          return p ? p->name : std::u16string();
        }
        default: return {};
      }
    };
    t->dispatcher.timePointFirstPlace = [this](int& x, int& y, int& level) {
      const TimePoint* p = timePoints.pointAt(x, y, level);
      if (!p || p->places.empty()) return false;
      x = p->places.front().x;
      y = p->places.front().y;
      level = p->places.front().level;
      return true;
    };
    timePoints.releaseTrain = [t](int x, int y, int level, int32_t elapsed, bool mark, int32_t scheduled) {
      return t->releaseHeld(x, y, level, elapsed, mark, scheduled) != 0;
    };
    timePoints.actions.nextFreeNumber = [t](uint32_t line, int32_t from) { return t->nextFreeNumber(line, from); };
    timePoints.actions.lastFreeNumber = [t](uint32_t line, int32_t from) { return t->lastFreeNumber(line, from); };
    timePoints.actions.depotTrackExists = [t](uint16_t depot, uint16_t track) {
      return t->depots.track(depot, track) != nullptr;
    };
    changers.actions.nextFreeNumber = [t](uint32_t line, int32_t from) { return t->nextFreeNumber(line, from); };
    changers.actions.lastFreeNumber = [t](uint32_t line, int32_t from) { return t->lastFreeNumber(line, from); };
    changers.actions.depotTrackExists = [t](uint16_t depot, uint16_t track) {
      return t->depots.track(depot, track) != nullptr;
    };
  }
}

// The kinds register their sections; after a load each
// resolves its references once all sections are in. What a kind's own
// consistency check rejects is refused as invalid content of its section:
// the program would otherwise run a layout it cannot keep consistent (a
// train waiting for ever before a switch that cannot answer).
void Installations::installSections() {
  auto put = [this](LayoutSection s, auto& kind) {
    s.afterLoad = [&kind](World&, int version) {
      if (int e = kind.afterLoad(version)) return e;
      return kind.checkInvariants().empty() ? 0 : 3;
    };
    world.registerSection(std::move(s));
  };
  put(switches.section(), switches);
  put(signals.section(), signals);
  put(stops.section(), stops);
  put(speedLimits.section(), speedLimits);
  put(bufferStops.section(), bufferStops);
  put(timePoints.section(), timePoints);
  put(changers.section(), changers);
  put(points.section(), points);
  put(soundPoints.section(), soundPoints);
}

std::vector<std::string> Installations::editSections() const {
  return {"WEIN", "RNGP", "TKTP", "DWXP", "SIGS", "HSTP", "LFST", "PRLB", "SNDP"};
}

void Installations::deleteAreaObjects(const int* box) { deleteInBox(boxOf(box)); }

int Installations::createCellObjects(int x, int y, int level, uint16_t word) {
  // Depots are made by the depot dialog; a depot form alone is track.
  const unsigned kinds = velk::installationsOf(word) & ~kInstDepot;
  if (!kinds) return -1;
  return createDefaults(kinds, x, y, level, word);
}

std::vector<uint32_t> Installations::linesUsedIn(const int* b) const {
  std::vector<uint32_t> out;
  if (!trains_) return out;
  const CopyBox box = boxOf(b);
  std::vector<const RuleWords*> lists;
  for (const auto& e : switches.elements()) {
    if (box.contains(e->x, e->y, e->level)) {
      for (const RuleWords& r : e->rules) lists.push_back(&r);
    }
  }
  for (const auto& e : signals.elements()) {
    if (box.contains(e->x, e->y, e->level)) lists.push_back(&e->rules);
  }
  for (const Stop& s : stops.stops()) {
    if (box.contains(s.x, s.y, s.level)) lists.push_back(&s.rules);
  }
  for (const SpeedLimit& s : speedLimits.limits()) {
    if (box.contains(s.x, s.y, s.level)) lists.push_back(&s.rules);
  }
  for (const SoundPoint& p : soundPoints.points()) {
    if (box.contains(p.x, p.y, p.level)) lists.push_back(&p.rules);
  }
  // Time points, changers and reversing points name lines too: a copy
  // without those lines could not be pasted into another layout.
  for (const TimePoint& t : timePoints.points()) {
    if (std::any_of(t.places.begin(), t.places.end(),
                    [&](const TpPlace& p) { return box.contains(p.x, p.y, p.level); }))
      lists.push_back(&t.rules);
  }
  for (const TrainChanger& c : changers.changers()) {
    if (box.contains(c.x, c.y, c.level)) lists.push_back(&c.rules);
  }
  for (const ReversingPoint& p : points.points()) {
    if (box.contains(p.x, p.y, p.level)) {
      lists.push_back(&p.excluded);
      lists.push_back(&p.selected);
    }
  }
  for (const Line& l : trains_->lines.lines()) {
    for (const RuleWords* r : lists) {
      if (rulesContainLine(*r, l.id)) {
        out.push_back(l.id);
        break;
      }
    }
  }
  return out;
}

void Installations::attachClock(Clock& clock) {
  clock_ = &clock;
  ClockSchedule& s = clock.schedule;
  s.add(ClockStep::TimePoints, std::function<void()>([this] { timePoints.perSecond(clock_->now()); }));
  s.add(ClockStep::Signals, std::function<void()>([this] { signals.perSecond(); }));
  s.add(ClockStep::SignalCountdown, std::function<void()>([this] { signals.countdownStep(); }));
  s.add(ClockStep::SwitchTimers, std::function<void()>([this] { switches.minuteStep(clock_->now()); }));
  s.add(ClockStep::ClockSet, std::function<void()>([this] {
          signals.clockSet();
          timePoints.clockSet();
        }));
  // A layout read before the clock was attached (the command line reads it
  // first) computed its timers from no time at all.
  signals.clockAttached();
  timePoints.clockSet();
}

RuleTextContext Installations::ruleText(Messages* messages) const {
  static const LineTable noLines;
  RuleTextContext ctx{world.texts(), timeText, trains_ ? trains_->lines : noLines, trains_ ? &trains_->depots : nullptr,
                      messages,      {}};
  return ctx;
}

SwitchTextContext Installations::switchText(const RuleTextContext& rules) const {
  SwitchTextContext ctx{rules, {}, {}};
  ctx.expressionText = [this](const std::vector<uint32_t>& tokens) { return expressionText(signals, tokens); };
  ctx.readExpression = [this](std::u16string_view text, std::vector<uint32_t>& out) {
    NameReading names;
    return readExpressionText(signals, text, out, names);
  };
  return ctx;
}

// ---- building ----

int Installations::createDefaults(unsigned kinds, int x, int y, int level, uint16_t word) {
  if (kinds & kInstSwitch) {
    const SwitchLegs legs = defaultSwitchLegs(word);
    int lo = 0, hi = -1;
    switchFormRange(word, lo, hi);
    const int form = switches.defaultForm >= lo && switches.defaultForm <= hi ? switches.defaultForm : lo;
    const int kind = switchCellKind(word);
    const int32_t number = switches.nextFreeNumber();
    if (kind >= 3) {
      // Crossing switches: one sub-element per entry of the cell.
      for (int index = 1; index <= (kind == 4 ? 4 : 2); ++index) {
        if (int r = switches.create(x, y, level, form, legs, number, kSwitchFixed1, index)) return r;
      }
    } else if (int r = switches.create(x, y, level, form, legs, number, kSwitchFixed1, 0)) {
      return r;
    }
  }
  if (kinds & kInstSignal) {
    if (int r = signals.createElement(x, y, level, 0)) return r;
  }
  if (kinds & kInstStop) {
    Stop s;
    s.x = x;
    s.y = y;
    s.level = level;
    s.categories = 0x3FF;
    s.directions = 0xFF;
    uint32_t lo = 0, hi = 0;
    stopFormRange(word, lo, hi);
    s.form = stops.settings.buildForm >= lo && stops.settings.buildForm <= hi ? stops.settings.buildForm : lo;
    if (int r = stops.create(s)) return r;
  }
  if (kinds & kInstSpeedLimit) {
    SpeedLimit s;
    s.x = x;
    s.y = y;
    s.level = level;
    uint32_t lo = 0, hi = 0;
    speedLimitFormRange(word, lo, hi);
    s.form = lo;
    if (int r = speedLimits.create(s)) return r;
  }
  if (kinds & kInstTimePoint) {
    if (int r = timePoints.createDefault(x, y, level)) return r;
  }
  if (kinds & kInstChanger) {
    const std::u16string name = u16(std::to_string(x) + "," + std::to_string(y));
    if (int r = changers.create(x, y, level, 0, 0xFF, name)) return r;
  }
  if (kinds & kInstReversing) {
    if (int r = points.create(x, y, level, 0xFF, kReversingAllButExcluded)) return r;
  }
  if (kinds & kInstSound) {
    SoundPoint p;
    p.x = x;
    p.y = y;
    p.level = level;
    p.flags = kSoundPointHorn;
    p.directions = 0xFF;
    p.form = soundPoints.buildForm;
    if (int r = soundPoints.create(p)) return r;
  }
  if (kinds & kInstBufferStop) {
    BufferStop b;
    b.x = x;
    b.y = y;
    b.level = level;
    uint32_t lo = 0, hi = 0;
    bufferStopFormRange(word, lo, hi);
    b.form = lo;
    if (int r = bufferStops.create(b)) return r;
  }
  return 0;
}

void Installations::removeObjects(unsigned kinds, int x, int y, int level) {
  if (kinds & kInstBufferStop) bufferStops.remove(x, y, level);
  if (kinds & kInstStop) stops.remove(x, y, level);
  if (kinds & kInstSpeedLimit) speedLimits.remove(x, y, level);
  if (kinds & kInstSwitch) {
    while (switches.find(x, y, level, -1)) {
      const SwitchElement* e = switches.find(x, y, level, -1);
      if (switches.remove(x, y, level, e->index) != 0) break;
    }
  }
  if (kinds & kInstTimePoint) timePoints.removePlace(x, y, level);
  if (kinds & kInstChanger) changers.remove(x, y, level);
  if (kinds & kInstReversing) points.remove(x, y, level);
  if (kinds & kInstSound) soundPoints.remove(x, y, level);
  if (kinds & kInstSignal) signals.deleteElement(x, y, level);
}

void Installations::deleteInBox(const CopyBox& box) {
  switches.removeInArea(box);
  signals.deleteArea(box);
  stops.removeArea(box);
  speedLimits.removeArea(box);
  bufferStops.removeArea(box);
  timePoints.removeArea(box);
  changers.removeArea(box);
  points.removeArea(box);
  soundPoints.removeArea(box);
}

void Installations::moveInBox(const CopyBox& box, int dx, int dy, int dlevel) {
  switches.moveInArea(box, dx, dy, dlevel);
  signals.moveArea(box, dx, dy, dlevel);
  stops.moveArea(box, dx, dy, dlevel);
  speedLimits.moveArea(box, dx, dy, dlevel);
  bufferStops.moveArea(box, dx, dy, dlevel);
  timePoints.moveArea(box, dx, dy, dlevel);
  changers.moveArea(box, dx, dy, dlevel);
  points.moveArea(box, dx, dy, dlevel);
  soundPoints.moveArea(box, dx, dy, dlevel);
}

// ---- maintenance ----

void Installations::lineRemoved(uint32_t line) {
  switches.removeLine(line);
  signals.removeLine(line);
  stops.removeLine(line);
  speedLimits.removeLine(line);
  timePoints.removeLine(line);
  changers.removeLine(line);
  soundPoints.removeLine(line);
  points.removeLine(line);
}

void Installations::lineRenumbered(uint32_t oldLine, uint32_t newLine) {
  switches.renumberLine(oldLine, newLine);
  signals.renumberLine(oldLine, newLine);
  stops.renumberLine(oldLine, newLine);
  speedLimits.renumberLine(oldLine, newLine);
  timePoints.renumberLine(oldLine, newLine);
  changers.renumberLine(oldLine, newLine);
  soundPoints.renumberLine(oldLine, newLine);
  points.renumberLine(oldLine, newLine);
}

void Installations::depotTrackRemoved(uint16_t depot, uint16_t track) {
  switches.removeDepot(depot, track);
  signals.removeDepot(depot, track);
  stops.removeDepot(depot, track);
  speedLimits.removeDepot(depot, track);
  timePoints.removeDepot(depot, track);
  changers.removeDepot(depot, track);
  soundPoints.removeDepot(depot, track);
  points.removeDepot(depot, track);
}

// ---- checks and dump ----

std::string Installations::checkInvariants() const {
  for (std::string e : {switches.checkInvariants(), signals.checkInvariants(), stops.checkInvariants(),
                        speedLimits.checkInvariants(), bufferStops.checkInvariants(), timePoints.checkInvariants(),
                        changers.checkInvariants(), soundPoints.checkInvariants(), points.checkInvariants()}) {
    if (!e.empty()) return e;
  }
  return {};
}

size_t Installations::objectCount() const {
  return switches.size() + signals.size() + stops.size() + speedLimits.size() + bufferStops.size() + timePoints.size() +
         changers.size() + soundPoints.size() + points.size();
}

std::string Installations::dumpJson() const {
  return "{\"switches\":" + switches.dumpJson() + ",\"signals\":" + signals.dumpJson() +
         ",\"stops\":" + stops.dumpJson() + ",\"speed_limits\":" + speedLimits.dumpJson() +
         ",\"buffer_stops\":" + bufferStops.dumpJson() + ",\"time_points\":" + timePoints.dumpJson() +
         ",\"train_changers\":" + changers.dumpJson() + ",\"sound_points\":" + soundPoints.dumpJson() +
         ",\"reversing_points\":" + points.dumpJson() + "}";
}

std::vector<std::pair<uint64_t, std::string>> Installations::stateChanges() const {
  std::vector<std::pair<uint64_t, std::string>> out;
  out.reserve(events.size());
  for (const InstallationEvent& e : events) out.emplace_back(e.tick, e.text);
  return out;
}

// ---- list export ----

std::u16string Installations::listTables(uint32_t bits, const TextSource& texts) const {
  const bool withTexts = bits & 0x400;
  const RuleTextContext rules = ruleText();
  // With the texts option, the info point text of each object's cell.
  const LayoutNotes* notes = withTexts ? notesOf(static_cast<const World&>(world)) : nullptr;
  const auto noInfo = [notes](int x, int y, int level) {
    const InfoPoint* p = notes ? notes->info.at(x, y, level) : nullptr;
    return p ? p->text : std::u16string();
  };
  std::u16string out;
  if (bits & 0x10) out += timePoints.listTable(texts, &rules, noInfo);
  if (bits & 0x100) out += changers.listTable(texts, &rules, noInfo);
  if (bits & 0x20) out += switches.listTable(texts, switchText(rules), withTexts, noInfo);
  if (bits & 0x40) out += points.listTable(texts, &rules, &depotPairTexts, noInfo);
  if (bits & (0x80 | 0x200)) {
    SignalListContext ctx{texts, signalTextContext(rules, trains_ ? &trains_->depots : nullptr), withTexts, noInfo, {}};
    // The timer's schedule in the same form as the time points' schedules.
    ctx.scheduleText = [this, &texts](const ScheduleBytes& s) { return scheduleListText(s, texts, timeText); };
    out += signalListTables(signals, bits, ctx);
  }
  if (bits & 0x800) out += stops.listTable(texts, &rules, noInfo);
  if (bits & 0x1000) out += speedLimits.listTable(texts, &rules, noInfo);
  return out;
}

// ---- area copies ----

int Installations::writeAreaBlock(std::u16string_view tag, const int* b, std::vector<std::u16string>& out,
                                  std::u16string& why) const {
  const CopyBox box = boxOf(b);
  const RuleTextContext rules = ruleText();
  if (tag == u"SIGANL") {
    // With the installations that signal-state switches in the box name.
    std::set<uint32_t> also;
    for (const auto& e : switches.elements()) {
      if (e->type != kSwitchSignalState || !box.contains(e->x, e->y, e->level)) continue;
      for (const auto& tokens : e->expressions) {
        for (uint32_t t : tokens) {
          if (!isOperatorToken(t)) also.insert(t);
        }
      }
    }
    writeSignalInstallationBlock(signals, box, also, out);
  } else if (tag == u"WEI") {
    return switches.writeCopyBlock(box, switchText(rules), out, &why);
  } else if (tag == u"SIGELEM") {
    return writeSignalElementBlock(signals, box, signalTextContext(rules, trains_ ? &trains_->depots : nullptr), out,
                                   &why);
  } else if (tag == u"HST") {
    stops.writeCopyBlock(box, rules, out);
  } else if (tag == u"LFST") {
    speedLimits.writeCopyBlock(box, rules, out);
  } else if (tag == u"PRELL") {
    bufferStops.writeCopyBlock(box, out);
  } else if (tag == u"TP") {
    timePoints.writeCopyBlock(box, rules, out);
  } else if (tag == u"DWX") {
    changers.writeCopyBlock(box, rules, out);
  } else if (tag == u"RP") {
    points.writeCopyBlock(box, rules, depotPairTexts, out);
  } else if (tag == u"SOUNDP") {
    soundPoints.writeCopyBlock(box, rules, out);
  } else {
    return -1;
  }
  return 0;
}

// The result bits of each block reader, as refusals (1) and damage (100).
int Installations::readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) {
  // Rules that name a line or depot this layout lacks are dropped by the
  // reader; each is a refusal of the paste.
  std::vector<std::u16string> dropped;
  RuleTextContext rules = ruleText();
  rules.dropped = &dropped;
  int r = -1;
  if (tag == u"SIGANL") {
    r = readSignalInstallationBlock(signals, in);
    // A name that exists already is the installation the pasted elements
    // mean: that one is kept, and no refusal.
    r = (r & 2) ? 100 : (r & ~4) ? 1 : 0;
  } else if (tag == u"WEI") {
    r = switches.readCopyBlock(in, dx, dy, dlevel, switchText(rules));
    r = (r & 4) ? 100 : r ? 1 : 0;
  } else if (tag == u"SIGELEM") {
    r = readSignalElementBlock(signals, in, dx, dy, dlevel,
                               signalTextContext(rules, trains_ ? &trains_->depots : nullptr), pasteCounter_);
    r = (r & 2) ? 100 : r ? 1 : 0;
  } else if (tag == u"HST") {
    r = stops.readCopyBlock(in, dx, dy, dlevel, rules);
    r = r == 2 ? 100 : r ? 1 : 0;
  } else if (tag == u"LFST") {
    r = speedLimits.readCopyBlock(in, dx, dy, dlevel, rules);
    r = r == 2 ? 100 : r ? 1 : 0;
  } else if (tag == u"PRELL") {
    r = bufferStops.readCopyBlock(in, dx, dy, dlevel);
    r = r == 2 ? 100 : r ? 1 : 0;
  } else if (tag == u"TP") {
    r = timePoints.readCopyBlock(in, dx, dy, dlevel, rules);
    r = (r & 4) ? 100 : r ? 1 : 0;
  } else if (tag == u"DWX") {
    r = changers.readCopyBlock(in, dx, dy, dlevel, rules);
    r = (r & 4) ? 100 : r ? 1 : 0;
  } else if (tag == u"RP") {
    r = points.readCopyBlock(in, dx, dy, dlevel, rules, depotPairTexts);
    r = r == 2 ? 100 : r ? 1 : 0;
  } else if (tag == u"SOUNDP") {
    r = soundPoints.readCopyBlock(in, dx, dy, dlevel, rules);
    r = (r & 4) ? 100 : r ? 1 : 0;
  }
  for (std::u16string& d : dropped) in.refuse(kPasteIssueRefused, std::move(d));
  if (!dropped.empty() && r == 0) r = 1;
  return r;
}

// ---- the answers to train movement ----

InstallationAnswers Installations::answers() {
  InstallationAnswers a;
  a.switches = &switches;
  a.signalling = &signals;
  a.stops = this;
  a.timePoints = this;
  a.bufferStops = &bufferStops;
  a.speedLimits = &speedLimits;
  a.reversing = &points;
  a.changers = &changers;
  a.places = this;
  a.clock = this;
  return a;
}

bool Installations::stop(int x, int y, int level, unsigned dirBit, const TrainFilter& f, int32_t& dwell,
                         int32_t& limit) {
  return stops.stop(x, y, level, dirBit, f, dwell, limit);
}

int Installations::departure(int x, int y, int level, unsigned dirBit, const TrainFilter& f, int32_t& speed) {
  if (stops.at(x, y, level)) return stops.departure(x, y, level, dirBit, f, speed);
  return timePoints.departureAnswer(x, y, level, dirBit, f, speed);
}

uint32_t Installations::timePointArrival(int x, int y, int level, bool lookAhead, unsigned dirBit, TrainAttrs& a,
                                         int32_t& limit, uint32_t& slot) {
  return timePoints.arrival(x, y, level, lookAhead, dirBit, a, limit, &slot);
}

int Installations::timePointLeft(int x, int y, int level) { return timePoints.departure(x, y, level); }

bool Installations::closeUp(int x, int y, int level, bool behindClosedUp) {
  if (stops.at(x, y, level)) return stops.closeUp(x, y, level, behindClosedUp);
  return timePoints.closeUp(x, y, level, behindClosedUp);
}

namespace {

// The words of a layout text with single blanks between them.
std::u16string plainWords(std::u16string_view chars) {
  std::u16string out;
  for (char16_t c : chars) {
    const bool blank = c == u' ' || c == 0;
    if (blank && (out.empty() || out.back() == u' ')) continue;
    out += blank ? u' ' : c;
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

}  // namespace

std::u16string Installations::placeName(int x, int y, int level) {
  if (const TimePoint* p = timePoints.pointAt(x, y, level)) return p->name;
  if (logPoints) {
    if (const LogPoint* p = logPoints->at(x, y, level)) return p->name;
  }
  if (!stops.at(x, y, level)) return {};
  // A stop has no name of its own: the station's name is the layout text
  // placed beside it, the nearest within three cells (on its level), the
  // one above before the one below when two are as near.
  const LayoutNotes* notes = notesOf(world);
  if (!notes) return {};
  constexpr int kReach = 3;
  std::u16string best;
  int bestDistance = kReach + 1, bestDy = 0;
  for (const TextRun& r : notes->texts.runs()) {
    if (r.level != level || std::abs(r.y - y) > kReach || r.x > x + kReach || r.x + r.cells() - 1 < x - kReach)
      continue;
    const int nearestX = std::clamp(x, r.x, r.x + r.cells() - 1);
    const int d = std::max(std::abs(nearestX - x), std::abs(r.y - y));
    const int dy = r.y - y;
    if (d > bestDistance || (d == bestDistance && !(dy < 0 && bestDy > 0))) continue;
    std::u16string words = plainWords(r.chars);
    if (words.empty()) continue;
    best = std::move(words);
    bestDistance = d;
    bestDy = dy;
  }
  return best;
}

bool Installations::logPointAt(int x, int y, int level) { return logPoints && logPoints->at(x, y, level); }

void Installations::timePointSlots(int x, int y, int level, uint32_t now, int32_t horizon,
                                   std::vector<int32_t>& ahead) {
  const TimePoint* p = timePoints.pointAt(x, y, level);
  if (!p || p->schedule.empty()) return;
  // Seconds of the week of a time word with one day bit.
  auto weekSecond = [](uint32_t t) {
    int day = 1;
    for (uint32_t m = (t >> 24) & 0x7F; m && !(m & 1); m >>= 1) ++day;
    return int64_t(day - 1) * 86400 + int64_t((t >> 16) & 0xFF) * 3600 + int64_t((t >> 8) & 0xFF) * 60 + (t & 0xFF);
  };
  const int64_t start = weekSecond(now);
  uint32_t t = now;
  for (int k = 0; k < 500; ++k) {
    t = nextScheduled(p->schedule, t);
    if (t == 0) break;
    int64_t d = weekSecond(t) - start;
    if (d <= 0) d += 7 * 86400;
    if (d > horizon || (!ahead.empty() && d <= ahead.back())) break;
    ahead.push_back(static_cast<int32_t>(d));
  }
}

// ---- module maker ----

Installations* installationsOf(World& world) {
  for (auto& m : world.modules) {
    if (auto* i = dynamic_cast<Installations*>(m.get())) return i;
  }
  return nullptr;
}

const Installations* installationsOf(const World& world) {
  for (const auto& m : world.modules) {
    if (const auto* i = dynamic_cast<const Installations*>(m.get())) return i;
  }
  return nullptr;
}

std::optional<bool> installationCommandEnabled(const Installations& inst, int command) {
  switch (command) {
    case 425: return true;
    case 423: return inst.timePoints.size() > 0;
    case 424: return inst.changers.size() > 0;
    case 426:
    case 328: return !inst.signals.elements().empty();
    case 427:
    case 329: return inst.switches.size() > 0;
    default: return std::nullopt;
  }
}

void attachInstallationsToEveryWorld() {
  static bool done = false;
  if (done) return;
  done = true;
  attachTrainsToEveryWorld();
  World::addModuleMaker([](World& w) -> std::unique_ptr<WorldModule> { return std::make_unique<Installations>(w); });
  attachLogPoints();
  attachRunSoundsToSimulate();
  attachNotesToEveryWorld();
  setExampleBuilder([](World& w, VehicleLibrary* library) {
    TrainSystem* t = trainsOf(w);
    Installations* i = installationsOf(w);
    return t && i ? buildRailwayExample(*t, *i, library) : 1;
  });
}

}  // namespace velk
