/*
 * Keeps the stop records, found by grid position through the index that RecordKind supplies, and
 * answers the train-movement questions on them: whether a train halts and for how long, which
 * speed limit it takes on, whether a following train closes up, and what the stop's departure
 * signal says. Loading runs readRecords to fill the list, then afterLoad to drop records whose
 * cell is no longer a stop cell. Editing goes through create, which checks a record and then
 * clears any value whose flag is off before storing it. writeSection and readRecords must keep the
 * same field order, because each optional field is present only when its flag is set.
 */
#include "installations/stops/stops.h"

#include <algorithm>
#include <set>

#include "base/format.h"
#include "base/json_text.h"
#include "base/text_source.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

// Only words from kReservationMark to kTrackMax lose the mark; any other word is returned
// unchanged, so the form band test below sees the bare track word.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

}  // namespace

// Words at or above 30984 are refused before the mark is stripped; all other words need a track
// form whose type lies in 264..271.
bool isStopCell(uint16_t word) {
  if (word >= 30984) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= 264 && type <= 271;
}

void stopFormRange(uint16_t word, uint32_t& lo, uint32_t& hi) {
  const uint16_t w = baseWord(word);
  // A word in 6144..8191 (after stripping the mark) allows only form 2; every other word allows
  // 0..16.
  if (w >= 6144 && w <= 8191) {
    lo = hi = 2;
  } else {
    lo = 0;
    hi = 16;
  }
}

// An empty list passes. The set catches a repeated time, so {30,1},{30,2} fails on the second
// insert even though each pair is in range.
bool validDwells(const std::vector<DwellPair>& dwells) {
  if (dwells.size() > kMaxDwellPairs) return false;
  std::set<uint16_t> seen;
  for (const DwellPair& p : dwells) {
    if (p.seconds > kMaxDwellSeconds || p.weight < 1 || p.weight > kMaxDwellWeight) return false;
    if (!seen.insert(p.seconds).second) return false;
  }
  return true;
}

Stops::Stops(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

// Returns 3 on the first failed check. The limit is checked only when kStopHasLimit is set, and
// the rule words only when a rule flag is set.
int Stops::validate(const Stop& s) {
  if (s.form > 16) return 3;
  if ((s.flags & kStopHasLimit) && (s.limit < 0 || s.limit > kMaxStopLimit)) return 3;
  if ((s.flags & kStopHasDwells) && !validDwells(s.dwells)) return 3;
  if ((s.flags & (kStopRulesOnly | kStopRulesNot)) && !validRuleWords(s.rules)) return 3;
  return 0;
}

// ---- train movement ----

bool Stops::stop(int x, int y, int level, unsigned dirBit, const TrainFilter& t, int32_t& dwell, int32_t& limit) const {
  // The outputs are reset first, so every early return below reports "no halt" (dwell 0, limit
  // -1).
  dwell = 0;
  limit = -1;
  const Stop* s = at(x, y, level);
  if (!s) return false;
  // A stop that does not serve this direction still counts as present, so the result is true with
  // dwell 0.
  if (!(s->directions & dirBit)) return true;
  // Trains heading for a depot and trains in state 0x0400 stop only where
  // the stop is for them; with 0x8000 they count as category group 3.
  uint32_t group = t.categoryGroup;
  const uint32_t kind = s->flags & (kStopStateTrains | kStopDepotRuns);
  const bool depotRun = t.flags & 0x0001, stateTrain = t.flags & 0x0400;
  // A depot run with 0x8000 counts as group 3. Without 0x8000 it is skipped only when the stop
  // serves state trains alone, so a stop with both kind bits serves it.
  if (depotRun) {
    if (t.flags & 0x8000)
      group = 3;
    else if (kind == kStopStateTrains)
      return true;
  }
  if (stateTrain) {
    if (t.flags & 0x8000)
      group = 3;
    else if (kind == kStopDepotRuns)
      return true;
  }
  // Ordinary trains pass any stop that is marked for depot runs or state trains.
  if (!depotRun && !stateTrain && kind != 0) return true;
  // Category: group 1 by the category mask (categories 1..10), the other
  // groups by flag 0x40; anything out of range matches nothing.
  bool qualifies = false;
  // Category 3 needs bit 2 (0x4). Group 0, groups above 3 and categories outside 1..10 never
  // qualify.
  if (group == 1) {
    qualifies = t.category >= 1 && t.category <= 10 && (s->categories & (1u << (t.category - 1)));
  } else if (group == 2 || group == 3) {
    qualifies = s->flags & kStopOtherGroups;
  }
  if (!qualifies) return true;
  // With Only, a train that does not match passes through; with Not, a train that matches passes
  // through.
  if (s->flags & (kStopRulesOnly | kStopRulesNot)) {
    const bool match = matchAnyRule(s->rules, t, hooks_.timeNow());
    if (!match && (s->flags & kStopRulesOnly)) return true;
    if (match && (s->flags & kStopRulesNot)) return true;
  }
  // The limit is set only once the train is known to halt, so a train that passes through always
  // gets -1.
  limit = (s->flags & kStopHasLimit) ? s->limit : -1;
  // -1 means the train uses its own dwell time. It stays -1 when the list is empty, when all
  // weights sum to 0, or when the draw is not below the sum.
  dwell = -1;
  if (s->flags & kStopHasDwells) {
    uint32_t sum = 0;
    for (const DwellPair& p : s->dwells) sum += p.weight;
    if (sum > 0) {
      // The draw is spent down across the pairs. With weights 1 and 3 and r = 2, r becomes 1 after
      // the first pair and -2 after the second, so the second pair's seconds are chosen.
      int64_t r = hooks_.draw(sum);
      for (const DwellPair& p : s->dwells) {
        r -= p.weight;
        if (r < 0) {
          dwell = p.seconds;
          break;
        }
      }
    }
  }
  return true;
}

// Flag 0x02 always closes up; flag 0x01 closes up only when the train ahead halted at the stop
// rather than closing up itself. A cell with no stop gives false.
bool Stops::closeUp(int x, int y, int level, bool behindClosedUp) const {
  const Stop* s = at(x, y, level);
  if (!s) return false;
  if (s->flags & kStopCloseUpAll) return true;
  return !behindClosedUp && (s->flags & kStopCloseUpHalted);
}

int Stops::departure(int x, int y, int level, unsigned dirBit, const TrainFilter& t, int32_t& speed) const {
  speed = 0;
  const Stop* s = at(x, y, level);
  // 11 covers three cases: no stop, no signal set, or no signals callback. In each, speed stays 0.
  if (!s || s->departureSignal == 0 || !departureSignal) return 11;
  return departureSignal(s->departureSignal, dirBit, t, speed);
}

// ---- display ----

int Stops::displayState(int x, int y, int level) const {
  // 2 means the cell has no record. When hidden stops are not shown, forms 0, 10..13 and those
  // above 16 give 100.
  const Stop* s = at(x, y, level);
  if (!s) return 2;
  const int form = static_cast<int>(s->form);
  if ((s->flags & kStopHidden) && !settings.showHidden)
    return (form >= 1 && form <= 9) || (form >= 14 && form <= 16) ? 101 : 100;
  return form;
}

bool Stops::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isStopCell(word)) return false;
  const int state = displayState(x, y, level);
  look.state = state;
  // Visible states use the form as the variant; the hidden states 100 and 101 use variant 0.
  look.variant = state < 100 ? state : 0;
  return true;
}

// ---- editing ----

int Stops::create(const Stop& s) {
  // The cell is tested against the word stored in the grid, not against a word the caller passes
  // in.
  if (!inGridRange(s.x, s.y, s.level) || !isStopCell(world_.grid.symbol(s.x, s.y, s.level))) return 2;
  if (validate(s)) return 3;
  uint32_t lo = 0, hi = 0;
  stopFormRange(world_.grid.symbol(s.x, s.y, s.level), lo, hi);
  Stop v = s;
  // A form outside the cell's range falls back to the lowest allowed form; for example, form 5 on
  // a band word becomes 2.
  if (v.form < lo || v.form > hi) v.form = lo;
  // Values whose flag is off are cleared, because checkInvariants rejects a list without its flag
  // and writeSection would drop them anyway.
  if (!(v.flags & kStopHasLimit)) v.limit = 0;
  if (!(v.flags & kStopHasDwells)) v.dwells.clear();
  if (!(v.flags & (kStopRulesOnly | kStopRulesNot))) v.rules.clear();
  const int i = indexOf(s.x, s.y, s.level);
  // An existing record is replaced in place and keeps its list position. The limit of kMaxStops
  // applies only to new records.
  if (i >= 0) {
    list_[static_cast<size_t>(i)] = std::move(v);
  } else {
    if (list_.size() >= kMaxStops) return 1;
    add(std::move(v));
  }
  changed(s);
  return 0;
}

int Stops::createDefault(int x, int y, int level, uint16_t word) {
  Stop s;
  s.x = x;
  s.y = y;
  s.level = level;
  // A default stop serves all ten group-1 categories (0x3FF) and all direction bits, and has no
  // flags set.
  s.categories = 0x3FF;
  s.directions = 0xFF;
  uint32_t lo = 0, hi = 0;
  stopFormRange(word, lo, hi);
  s.form = settings.buildForm >= lo && settings.buildForm <= hi ? settings.buildForm : lo;
  return create(s);
}

void Stops::dropSignal(uint32_t number) {
  // 0 means "no signal", so it is never cleared. Every record that refers to the number is
  // cleared, and each one marks the layout modified.
  if (number == 0) return;
  for (Stop& s : list_) {
    if (s.departureSignal == number) {
      s.departureSignal = 0;
      world_.markModified();
    }
  }
}

// ---- maintenance ----

namespace {
bool hasRules(const Stop& s) { return (s.flags & (kStopRulesOnly | kStopRulesNot)) != 0; }
}  // namespace

// A stop has at most one rule list. The return value is the number of entries filled in out.
int Stops::ruleLists(Stop& s, RuleWords* out[2]) const {
  if (!hasRules(s)) return 0;
  out[0] = &s.rules;
  return 1;
}

// ---- file ----

namespace {

// A file at or above each version carries the matching field or check: the departure signal, rule
// words already in triple form, a form checked against 16, and the wide layout.
constexpr int kVersionDepartureSignal = 14419;
constexpr int kVersionRuleTriples = 14422;
constexpr int kVersionFormChecked = 14407;
constexpr int kVersionWideForm = 14389;  // u32 tag, separate flag words

// Exactly four bytes are written, with no terminator.
void writeTag4(WriteSlot& w, const char* tag) {
  for (int i = 0; i < 4; ++i) w.writeU8(static_cast<uint8_t>(tag[i]));
}

// A byte that does not match gives 3; a read error is passed through unchanged.
int readTag4(ReadSlot& r, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(tag[i])) return 3;
  }
  return 0;
}

}  // namespace

// Each record is written as position, categories, flags, directions, the limit (only with its
// flag), the signal, an empty name word, the rules (only with a rule flag), the dwells (only with
// their flag), and the form. The flags must come before every optional field, because the reader
// decides from them what follows.
int Stops::writeSection(WriteSlot& w) const {
  writeTag4(w, "HSTP");
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const Stop& s : list_) {
    writeGridPosition(w, s.x, s.y, s.level);
    w.writeU32(s.categories);
    w.writeU32(s.flags);
    w.writeU16(s.directions);
    if (s.flags & kStopHasLimit) w.writeU32(static_cast<uint32_t>(s.limit));
    w.writeU32(s.departureSignal);
    w.writeU16(0);  // the name, always empty
    if (hasRules(s)) {
      w.writeU32(static_cast<uint32_t>(s.rules.size()));
      for (uint32_t word : s.rules) w.writeU32(word);
    }
    if (s.flags & kStopHasDwells) {
      w.writeU32(static_cast<uint32_t>(s.dwells.size()));
      for (const DwellPair& p : s.dwells) {
        w.writeU16(p.seconds);
        w.writeU16(p.weight);
      }
    }
    w.writeU32(s.form);
  }
  // A failed writer turns into 2 only at the end, so the loop above does not test each write.
  return w.failed() ? 2 : 0;
}

int Stops::readRecords(ReadSlot& r, int version) {
  // Clearing comes first, so an error return leaves only the records read before the error.
  clear();
  // Files up to 14388 pack the category mask and the flags into one word
  // whose layout this program does not know: they are refused.
  if (version < kVersionWideForm) return 3;
  if (int e = readTag4(r, "HSTP")) return e;
  uint32_t count;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxStops) return 3;
  for (uint32_t n = 0; n < count; ++n) {
    Stop s;
    if (int e = readGridPosition(r, version, s.x, s.y, s.level)) return e;
    // A second record at the same position is refused; this relies on add updating the index for
    // each record.
    if (!inGridRange(s.x, s.y, s.level) || indexOf(s.x, s.y, s.level) >= 0) return 3;
    if (int e = r.readU32(s.categories)) return e;
    if (int e = r.readU32(s.flags)) return e;
    if (int e = r.readU16(s.directions)) return e;
    if (s.flags & kStopHasLimit) {
      uint32_t v;
      if (int e = r.readU32(v)) return e;
      // An oversized limit is clamped to 600000 rather than refused.
      s.limit = static_cast<int32_t>(std::min<uint32_t>(v, kMaxStopLimit));
    }
    // Older files have no signal field, so departureSignal stays 0.
    if (version >= kVersionDepartureSignal) {
      if (int e = r.readU32(s.departureSignal)) return e;
    }
    uint16_t name;
    if (int e = r.readU16(name)) return e;
    // The name word must be 0; any other value refuses the file.
    if (name != 0) return 3;
    if (hasRules(s)) {
      uint32_t length;
      if (int e = r.readU32(length)) return e;
      if (length > kMaxRuleWords) return 3;
      s.rules.resize(length);
      for (uint32_t& word : s.rules) {
        if (int e = r.readU32(word)) return e;
      }
      // Rule words from files before kVersionRuleTriples are converted first and then validated
      // like new ones.
      if (version < kVersionRuleTriples && !convertOldRuleWords(s.rules)) return 3;
      if (!validRuleWords(s.rules)) return 3;
    }
    if (s.flags & kStopHasDwells) {
      uint32_t pairs;
      if (int e = r.readU32(pairs)) return e;
      if (pairs > kMaxDwellPairs) return 3;
      s.dwells.resize(pairs);
      for (DwellPair& p : s.dwells) {
        if (int e = r.readU16(p.seconds)) return e;
        if (int e = r.readU16(p.weight)) return e;
      }
      if (!validDwells(s.dwells)) return 3;
    }
    if (int e = r.readU32(s.form)) return e;
    // In older files the form is forced into the cell's range; newer files refuse any form above
    // 16 but skip the cell-range check.
    if (version < kVersionFormChecked) {
      uint32_t lo = 0, hi = 0;
      stopFormRange(world_.grid.symbol(s.x, s.y, s.level), lo, hi);
      if (s.form < lo || s.form > hi) s.form = lo;
    } else if (s.form > 16) {
      return 3;
    }
    add(std::move(s));
  }
  return 0;
}

int Stops::afterLoad(int /*version*/) {
  std::vector<Stop> kept;
  kept.reserve(list_.size());
  for (Stop& s : list_) {
    // A cell under a train whose word the train module does not give yet
    // keeps its stop.
    const bool underTrain =
        isTrainMark(world_.grid.get(s.x, s.y, s.level)) && world_.grid.symbol(s.x, s.y, s.level) == kCellEmpty;
    if (!underTrain && !isStopCell(world_.grid.symbol(s.x, s.y, s.level))) {
      hooks_.traced("stop " + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.level) +
                    " dropped: no stop cell");
      continue;
    }
    // An unset validator keeps every reference.
    if (s.departureSignal && departureSignalValid && !departureSignalValid(s.departureSignal)) s.departureSignal = 0;
    kept.push_back(std::move(s));
  }
  // The index is rebuilt only when records were dropped, since only then do list positions shift.
  if (kept.size() != list_.size()) {
    list_ = std::move(kept);
    rebuildIndex();
  } else {
    list_ = std::move(kept);
  }
  return 0;
}

std::string Stops::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const Stop& s = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " + std::to_string(s.level) + "]";
    out += ", \"categories\": " + std::to_string(s.categories) + ", \"flags\": " + std::to_string(s.flags);
    out += ", \"directions\": " + std::to_string(s.directions) + ", \"form\": " + std::to_string(s.form);
    // The limit is reported as -1 when its flag is off, and the rules as a word count only.
    out += ", \"limit\": " + std::to_string((s.flags & kStopHasLimit) ? s.limit : -1);
    out += ", \"departureSignal\": " + std::to_string(s.departureSignal);
    out += ", \"rules\": " + std::to_string(s.rules.size());
    out += ", \"dwells\": [";
    for (size_t k = 0; k < s.dwells.size(); ++k) {
      if (k) out += ", ";
      out += "[" + std::to_string(s.dwells[k].seconds) + ", " + std::to_string(s.dwells[k].weight) + "]";
    }
    out += "]}";
  }
  return out + "]";
}

// Returns the message for the first failed check, or an empty string when all checks pass.
std::string Stops::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  if (indexed != list_.size())
    return "stop index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  if (list_.size() > kMaxStops) return "more than 40000 stops";
  for (size_t i = 0; i < list_.size(); ++i) {
    const Stop& s = list_[i];
    const std::string where = "stop " + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.level);
    // A position that is stored twice, or indexed at another slot, fails here because indexOf
    // returns only one index.
    if (indexOf(s.x, s.y, s.level) != static_cast<int>(i)) return where + ": not found by its position (or twice)";
    if (!inGridRange(s.x, s.y, s.level) || !isStopCell(world_.grid.symbol(s.x, s.y, s.level)))
      return where + ": no stop cell";
    if (validate(s)) return where + ": values out of range";
    if (!(s.flags & kStopHasDwells) && !s.dwells.empty()) return where + ": dwell list without its flag";
    if (!hasRules(s) && !s.rules.empty()) return where + ": rule list without its flag";
    if (s.departureSignal && departureSignalValid && !departureSignalValid(s.departureSignal))
      return where + ": departure signal " + std::to_string(s.departureSignal) + " is no element";
  }
  return {};
}

}  // namespace velk
