/*
 * Installations gathers every installation kind into one world module and ties the kinds to one
 * another and to the train system. The constructor fills the shared hooks, which reach the clock
 * and the train system at call time. It then lists the kinds in file order, derives fixed job
 * orders from that list, connects the kinds through their function members and registers each
 * kind's file section. Whole-layout jobs such as building, removing, checks, dumps, list export
 * and area copies loop over kinds_ or over one of those orders. Train movement questions are
 * routed here between stops and time points, and installationsOf finds the module inside a world.
 */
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

// Expects six ints in the order the CopyBox takes them.
CopyBox boxOf(const int* b) { return CopyBox{b[0], b[1], b[2], b[3], b[4], b[5]}; }

}  // namespace

// trains_ may be null when the world has no train system. Each hook then returns a neutral value
// (0, false) or does nothing.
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
  // Returns 0 until attachClock has set clock_.
  hooks.now = [this] { return clock_ ? clock_->now() : 0u; };
  hooks.random = [this](uint32_t n) { return trains_ ? trains_->random.next(n) : 0u; };
  // Without a train filter, the train number and line are sent as 0.
  hooks.post = [this](int kind, int x, int y, int level, const TrainFilter* t, int32_t key) {
    if (!trains_) return;
    trains_->dispatcher.post(kind, x, y, key, t ? t->number : 0, t ? static_cast<int32_t>(t->line) : 0,
                             t ? static_cast<int32_t>(t->line) : 0, level);
  };
  hooks.redraw = [this](int x, int y, int level) {
    if (redrawCell) redrawCell(x, y, level);
  };
  hooks.trace = [this](const std::string& text) {
    // Events are recorded only while traceEvents is set. The tick is 0 without a train system.
    if (traceEvents) events.push_back({trains_ ? trains_->ticks() : 0, text});
  };
  hooks.running = [this] { return clock_ && clock_->running(); };
  hooks.slotMissed = [this](int x, int y, int level, uint32_t line, int32_t second) {
    if (trains_) trains_->slotMissed(x, y, level, line, second);
  };
  // The kinds in file order, each with the installation bit of the cell
  // words that carry it.
  addKind(switches, kInstSwitch);
  addKind(signals, kInstSignal);
  addKind(stops, kInstStop);
  addKind(speedLimits, kInstSpeedLimit);
  addKind(bufferStops, kInstBufferStop);
  addKind(timePoints, kInstTimePoint);
  addKind(changers, kInstChanger);
  addKind(points, kInstReversing);
  addKind(soundPoints, kInstSound);
  // Must follow every addKind, because the orders hold pointers into kinds_. Growing kinds_
  // afterwards could reallocate it and leave those pointers dangling.
  orderKinds();
  wireModules();
  installSections();
  // The train system gets the answers only once every kind exists and is wired.
  if (trains_) trains_->setInstallations(answers());
}

// The kinds' sections go back to the format's empty form with them.
Installations::~Installations() {
  // Withdraws exactly the tags that installSections recorded.
  for (const KindEntry& e : kinds_) world.withdrawSection(e.sectionTag);
}

void Installations::wireModules() {
  switches.evaluate = [this](const std::vector<uint32_t>& tokens) { return signals.evaluate(tokens); };
  stops.departureSignal = [this](uint32_t signal, unsigned, const TrainFilter& f, int32_t& speed) {
    return signals.elementDeparture(signal, f, speed);
  };
  // Only main, combined and crossing signal elements count as valid departure signals.
  stops.departureSignalValid = [this](uint32_t number) {
    const SignalElement* e = signals.element(number);
    return e && (e->kind == kSignalMain || e->kind == kSignalCombined || e->kind == kSignalCrossing);
  };
  // Deleting a signal element drops the references that stops and time points hold to it.
  signals.onElementDeleted = [this](uint32_t number) {
    stops.dropSignal(number);
    timePoints.dropSignal(number);
  };
  // std::function assignment copies, so these lines must follow the stops assignments above. Later
  // changes to the stops' members do not reach time points.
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
    // Without a train system, every list is refused.
    return trains_ && readDepotTargetsText(text, trains_->depots, false, out) == 0;
  };
  signals.switchReferences = [this](uint32_t installation) { return switches.countUsingInstallation(installation); };
  signals.namedBySwitches = [this](const CopyBox& box) { return switches.installationsNamedIn(box); };
  // A timer's schedule in the same form as the time points' schedules.
  signals.scheduleText = [this](const ScheduleBytes& s, const TextSource& texts) {
    return scheduleListText(s, texts, timeText);
  };
  switches.expressionText = [this](const std::vector<uint32_t>& tokens) { return expressionText(signals, tokens); };
  switches.readExpression = [this](std::u16string_view text, std::vector<uint32_t>& out) {
    NameReading names;
    return readExpressionText(signals, text, out, names);
  };
  points.depotTexts = &depotPairTexts;
  // Without a train system, every member set in this block stays unset.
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
      // Acts only while a train is asking. The clear bits go first, then the set bits: flags 0110
      // with clear 0010 and set 1000 become 1100.
      if (Train* asking = t->askingTrain()) asking->flags = (asking->flags & ~clear) | set;
    };
    switches.changeTrainFlags = changeFlags;
    points.changeTrainFlags = changeFlags;
    // Message kinds 28 and 29 name the changer on the cell and fall through to the time point
    // lookup when the cell has none. Kind 8 gives the switch number as decimal text, and any other
    // kind gives an empty name.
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
    // On success the position is rewritten to the point's first place. Otherwise false is returned
    // and the position is left untouched.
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
    // Changers get the same free-number and depot-track lookups as time points.
    changers.actions.nextFreeNumber = [t](uint32_t line, int32_t from) { return t->nextFreeNumber(line, from); };
    changers.actions.lastFreeNumber = [t](uint32_t line, int32_t from) { return t->lastFreeNumber(line, from); };
    changers.actions.depotTrackExists = [t](uint16_t depot, uint16_t track) {
      return t->depots.track(depot, track) != nullptr;
    };
  }
}

// ---- the kinds ----

void Installations::addKind(InstallationKind& kind, unsigned bit) { kinds_.push_back({&kind, bit, {}}); }

// Listed kinds come first in the given order, and the remaining kinds follow in file order. With
// kinds_ holding A, C, B and the list {B, A}, the result is B, A, C.
std::vector<const Installations::KindEntry*> Installations::inOrder(
    std::initializer_list<const InstallationKind*> order) const {
  std::vector<const KindEntry*> out;
  for (const InstallationKind* kind : order) {
    for (const KindEntry& e : kinds_) {
      if (e.kind == kind) out.push_back(&e);
    }
  }
  // A kind the list does not name comes last, in file order.
  for (const KindEntry& e : kinds_) {
    if (std::find(out.begin(), out.end(), &e) == out.end()) out.push_back(&e);
  }
  return out;
}

// The jobs whose order is not the file's keep the order they always had:
// the first fault of the checks, the dump's members and the list export's
// tables are as before, and so are the results and side effects of
// building and removing the objects of a cell (a switch clears a reversing
// point on its cell, the first failure is reported).
void Installations::orderKinds() {
  // The dump order also drives the checks and line and depot maintenance.
  orders_.dump =
      inOrder({&switches, &signals, &stops, &speedLimits, &bufferStops, &timePoints, &changers, &soundPoints, &points});
  orders_.build =
      inOrder({&switches, &signals, &stops, &speedLimits, &timePoints, &changers, &points, &soundPoints, &bufferStops});
  orders_.remove =
      inOrder({&bufferStops, &stops, &speedLimits, &switches, &timePoints, &changers, &points, &soundPoints, &signals});
  // Buffer stops and sound points are not named here, so they are appended in file order: buffer
  // stops, then sound points.
  orders_.list = inOrder({&timePoints, &changers, &switches, &points, &signals, &stops, &speedLimits});
  orders_.views =
      inOrder({&switches, &signals, &stops, &speedLimits, &bufferStops, &changers, &points, &timePoints, &soundPoints});
  orders_.edit =
      inOrder({&switches, &points, &timePoints, &changers, &signals, &stops, &speedLimits, &bufferStops, &soundPoints});
}

// Kinds without cell objects are skipped.
std::vector<const CellObjects*> Installations::cellLooks() const {
  std::vector<const CellObjects*> out;
  for (const KindEntry* e : orders_.views) {
    if (const CellObjects* o = e->kind->cellObjects()) out.push_back(o);
  }
  return out;
}

// Returns the first kind in file order that lists the tag, or null for an unknown tag.
InstallationKind* Installations::kindWithBlock(std::u16string_view tag) const {
  for (const KindEntry& e : kinds_) {
    for (std::u16string_view t : e.kind->copyTags()) {
      if (t == tag) return e.kind;
    }
  }
  return nullptr;
}

// The kinds register their sections; after a load each
// resolves its references once all sections are in. What a kind's own
// consistency check rejects is refused as invalid content of its section:
// the program would otherwise run a layout it cannot keep consistent (a
// train waiting for ever before a switch that cannot answer).
void Installations::installSections() {
  for (KindEntry& e : kinds_) {
    LayoutSection s = e.kind->section();
    e.sectionTag = s.tag;
    InstallationKind* kind = e.kind;
    // The lambda captures the kind pointer, not the entry. An afterLoad error is returned as it
    // is, and an invariant fault becomes result 3.
    s.afterLoad = [kind](World&, int version) {
      if (int err = kind->afterLoad(version)) return err;
      return kind->checkInvariants().empty() ? 0 : 3;
    };
    world.registerSection(std::move(s));
  }
}

std::vector<std::string> Installations::editSections() const {
  std::vector<std::string> out;
  for (const KindEntry* e : orders_.edit) out.push_back(e->sectionTag);
  return out;
}

void Installations::deleteAreaObjects(const int* box) { deleteInBox(boxOf(box)); }

// Returns -1 when the word carries no installation bit besides the depot bit.
int Installations::createCellObjects(int x, int y, int level, uint16_t word) {
  // Depots are made by the depot dialog; a depot form alone is track.
  const unsigned kinds = velk::installationsOf(word) & ~kInstDepot;
  if (!kinds) return -1;
  return createDefaults(kinds, x, y, level, word);
}

// Empty without a train system. Each line appears at most once, in the order of the line table.
std::vector<uint32_t> Installations::linesUsedIn(const int* b) const {
  std::vector<uint32_t> out;
  if (!trains_) return out;
  const CopyBox box = boxOf(b);
  // Time points, changers and reversing points name lines too: a copy
  // without those lines could not be pasted into another layout.
  std::vector<const RuleWords*> lists;
  for (const KindEntry& e : kinds_) e.kind->rulesInBox(box, lists);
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

void Installations::pasteFinished() {
  for (const KindEntry& e : kinds_) e.kind->pasteFinished();
}

// Sets clock_, which the now and running hooks read, then lets each kind add its clock steps.
void Installations::attachClock(Clock& clock) {
  clock_ = &clock;
  for (const KindEntry& e : kinds_) e.kind->addClockSteps(clock.schedule, clock);
}

RuleTextContext Installations::ruleText(Messages* messages) const {
  // An empty table stands in for the lines when the world has no train system.
  static const LineTable noLines;
  RuleTextContext ctx{world.texts(), timeText, trains_ ? trains_->lines : noLines, trains_ ? &trains_->depots : nullptr,
                      messages,      {}};
  return ctx;
}

SwitchTextContext Installations::switchText(const RuleTextContext& rules) const { return switches.textContext(rules); }

// ---- building ----

int Installations::createDefaults(unsigned kinds, int x, int y, int level, uint16_t word) {
  // Stops at the first nonzero result, so later kinds in the build order are not created. Buffer
  // stops come last.
  for (const KindEntry* e : orders_.build) {
    if (!(kinds & e->bit)) continue;
    if (int r = e->kind->createDefault(x, y, level, word)) return r;
  }
  return 0;
}

void Installations::removeObjects(unsigned kinds, int x, int y, int level) {
  // Unlike building, every matching kind is removed and there is no early stop.
  for (const KindEntry* e : orders_.remove) {
    if (kinds & e->bit) e->kind->removeAt(x, y, level);
  }
}

void Installations::deleteInBox(const CopyBox& box) {
  for (const KindEntry& e : kinds_) e.kind->removeInBox(box);
}

void Installations::moveInBox(const CopyBox& box, int dx, int dy, int dlevel) {
  for (const KindEntry& e : kinds_) e.kind->moveInBox(box, dx, dy, dlevel);
}

// ---- maintenance ----

void Installations::lineRemoved(uint32_t line) {
  // Line and depot maintenance run in dump order.
  for (const KindEntry* e : orders_.dump) e->kind->removeLine(line);
}

void Installations::lineRenumbered(uint32_t oldLine, uint32_t newLine) {
  for (const KindEntry* e : orders_.dump) e->kind->renumberLine(oldLine, newLine);
}

void Installations::depotTrackRemoved(uint16_t depot, uint16_t track) {
  for (const KindEntry* e : orders_.dump) e->kind->removeDepot(depot, track);
}

// ---- checks and dump ----

std::string Installations::checkInvariants() const {
  // Reports only the first fault in dump order.
  for (const KindEntry* e : orders_.dump) {
    std::string fault = e->kind->checkInvariants();
    if (!fault.empty()) return fault;
  }
  return {};
}

size_t Installations::objectCount() const {
  size_t n = 0;
  for (const KindEntry& e : kinds_) n += e.kind->size();
  return n;
}

std::string Installations::dumpJson() const {
  std::string out = "{";
  for (const KindEntry* e : orders_.dump) {
    // Any member after the first gets a comma, since out already holds "{".
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(e->kind->dumpName()) + "\":" + e->kind->dumpJson();
  }
  return out + "}";
}

std::vector<std::pair<uint64_t, std::string>> Installations::stateChanges() const {
  std::vector<std::pair<uint64_t, std::string>> out;
  out.reserve(events.size());
  for (const InstallationEvent& e : events) out.emplace_back(e.tick, e.text);
  return out;
}

// ---- list export ----

std::u16string Installations::listTables(uint32_t bits, const TextSource& texts) const {
  const RuleTextContext rules = ruleText();
  // With the texts option, the info point text of each object's cell.
  const LayoutNotes* notes = (bits & kListTexts) ? notesOf(static_cast<const World&>(world)) : nullptr;
  const KindListContext ctx{texts, rules,
                            [notes](int x, int y, int level) {
                              const InfoPoint* p = notes ? notes->info.at(x, y, level) : nullptr;
                              return p ? p->text : std::u16string();
                            },
                            bits};
  std::u16string out;
  for (const KindEntry* e : orders_.list) {
    // Only kinds whose export bit is set in bits contribute. Changers use 0x100.
    if (bits & e->kind->exportBits()) out += e->kind->listTable(ctx);
  }
  return out;
}

// ---- area copies ----

int Installations::writeAreaBlock(std::u16string_view tag, const int* b, std::vector<std::u16string>& out,
                                  std::u16string& why) const {
  InstallationKind* kind = kindWithBlock(tag);
  // An unknown tag gives -1.
  if (!kind) return -1;
  return kind->writeCopyBlock(tag, boxOf(b), ruleText(), out, why);
}

int Installations::readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) {
  InstallationKind* kind = kindWithBlock(tag);
  if (!kind) return -1;
  // Rules that name a line or depot this layout lacks are dropped by the
  // reader; each is a refusal of the paste.
  std::vector<std::u16string> dropped;
  RuleTextContext rules = ruleText();
  rules.dropped = &dropped;
  // Dropped rules are reported even when the block is damaged. The result is 100 for damaged, 1
  // for refused or dropped rules, 0 otherwise.
  const CopyRead r = kind->readCopyBlock(tag, in, dx, dy, dlevel, rules);
  for (std::u16string& d : dropped) in.refuse(kPasteIssueRefused, std::move(d));
  if (r == CopyRead::Damaged) return 100;
  return r == CopyRead::Refused || !dropped.empty() ? 1 : 0;
}

// ---- the answers to train movement ----

InstallationAnswers Installations::answers() {
  InstallationAnswers a;
  a.switches = &switches;
  a.signalling = &signals;
  // Stops, time points, places and the clock are answered by this object, which routes each
  // question to the matching kind.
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
  // A stop on the cell answers; otherwise the time point answers.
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
  // Leading blanks and runs of blanks collapse, and a NUL counts as a blank. "  North\0 Station "
  // becomes "North Station".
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
  // Precedence: time point name, then log point name, then text near a stop.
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
    // Keeps runs on the same level, at most three rows away, whose columns overlap x-3 .. x+3.
    if (r.level != level || std::abs(r.y - y) > kReach || r.x > x + kReach || r.x + r.cells() - 1 < x - kReach)
      continue;
    const int nearestX = std::clamp(x, r.x, r.x + r.cells() - 1);
    // The distance is the larger of the column and row gaps to the run's nearest cell. A run over
    // x 10..14 one row above a cell at x 17 gives max(3, 1) = 3.
    const int d = std::max(std::abs(nearestX - x), std::abs(r.y - y));
    const int dy = r.y - y;
    // A nearer run wins. At equal distance, a run above replaces only a best that lies below;
    // otherwise the first found stays.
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
  // At most 500 slots are taken, and offsets that are zero or negative wrap by one week. The loop
  // stops past the horizon or once the offsets stop growing. It appends to ahead and compares
  // against any value already there.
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
  // Returns the first module that is an Installations, or null.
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

// Any other command number gives nullopt.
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
  // Runs only once per process. Later calls return at once.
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
    // Returns 1 when the world lacks the train system or the installations.
    return t && i ? buildRailwayExample(*t, *i, library) : 1;
  });
}

}  // namespace velk
