/*
 * Keeps the reversing-point records and answers a passing train. `reversingPoint` looks a point up
 * by cell, lets `decide` weigh one-time decisions, depot pairs, rule lists and type, then builds
 * the action word and may ask the user through `askManual`. Editing, depot maintenance and loading
 * all change `list_`, and every added record must be followed at once by `index_.add` so position
 * lookups stay in step. After loading, `afterLoad` drops points whose cell is no longer a
 * reversing cell, clamps forms and rebuilds the index. `checkInvariants` then tests that every
 * rule kept here still holds.
 */
#include "installations/reversing/reversing.h"

#include <algorithm>

#include "installations/rules/rule_walk.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

// Clears the reservation mark only for words in the range kReservationMark..kTrackMax, so a
// reserved cell gets the same form limit as an unreserved one.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

// Builds the "reversing point x,y,level" prefix shared by trace and invariant messages.
std::string where(const ReversingPoint& p) {
  return "reversing point " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.level);
}

}  // namespace

// Words at or above 30984 are refused outright. Otherwise the mark is stripped, and the cell must
// be a track form whose form type lies in 192..199.
bool isReversingCell(uint16_t word) {
  if (word >= 30984) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= 192 && type <= 199;
}

// A word in the band 6144..8191 allows only form 0, and any other word allows up to 3. So `create`
// clamps a build form of 2 to 0 on such a cell.
uint32_t reversingFormMax(uint16_t word) {
  const uint16_t w = baseWord(word);
  return w >= 6144 && w <= 8191 ? 0 : 3;
}

// An empty list is valid. Otherwise the length must be even and within kMaxDepotPairWords. Each
// pair needs a depot in 1..4000 and a track of at most 99, so [12,0] passes and [0,5] fails.
bool validDepotPairs(const DepotPairs& l) {
  if (l.size() % 2 || l.size() > kMaxDepotPairWords) return false;
  for (size_t i = 0; i < l.size(); i += 2) {
    if (l[i] < 1 || l[i] > 4000 || l[i + 1] > 99) return false;
  }
  return true;
}

// Track 0 on either side matches any track. The list [12,0] matches depot 12 track 7, and [12,3]
// matches a query for depot 12 with track 0. A dangling odd word is never read.
bool depotPairsContain(const DepotPairs& l, uint16_t depot, uint16_t track) {
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] == depot && (l[i + 1] == 0 || track == 0 || l[i + 1] == track)) return true;
  }
  return false;
}

ReversingPoints::ReversingPoints(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

// Returns 3 on the first bad field, else 0. Form is checked only against 3 here; the cell's own
// limit is applied by the callers.
int ReversingPoints::validate(const ReversingPoint& p) {
  if (p.type != kReversingSelectedOnly && p.type != kReversingAllButExcluded) return 3;
  if (p.form > 3) return 3;
  if (!validRuleWords(p.excluded) || !validRuleWords(p.selected)) return 3;
  if (!validDepotPairs(p.depotExcluded) || !validDepotPairs(p.depotSelected)) return 3;
  return 0;
}

// ---- train movement ----

bool ReversingPoints::decide(ReversingPoint& p, const TrainFilter& t, ReversingValues& v) const {
  // A one-time decision holds for the next train and is then gone.
  const uint32_t once = p.decision & (kReversingPassOnce | kReversingActOnce);
  // A pending one-time decision overrides every list. It is cleared and reported before returning,
  // and if both bits are set, the pass wins.
  if (once) {
    p.decision &= ~once;
    world_.markModified();
    hooks_.cellChanged(p.x, p.y, p.level);
    if (once & kReversingPassOnce) return false;
    return true;
  }
  // With train flag 0x0001 the depot pairs are asked before any rule, and the excluded pairs win
  // over the selected ones.
  if (t.flags & 0x0001) {
    if (depotPairsContain(p.depotExcluded, t.targetDepot, t.targetTrack)) return false;
    if (depotPairsContain(p.depotSelected, t.targetDepot, t.targetTrack)) return true;
  }
  // Exclude rules are tested before select rules, and both see the same current time.
  const uint32_t now = hooks_.timeNow();
  if (matchAnyRule(p.excluded, t, now)) return false;
  const RuleMatch m = matchRules(p.selected, t, now);
  // The rules are walked span by span until the one whose action index equals m.index is found. If
  // `locateRule` fails, the train still acts with the line and number left unset.
  if (m.index >= 0) {
    // The new line and number of the selecting rule, as its words give them.
    rules::RuleSpan r;
    for (size_t pos = 0; pos < p.selected.size(); pos = r.end) {
      if (!rules::locateRule(p.selected.data(), p.selected.size(), pos, r)) break;
      if (static_cast<int>(r.actions) != m.index) continue;
      if (r.has(rules::kPartNewLine)) v.line = p.selected[r.at[rules::kPartNewLine]];
      if (r.has(rules::kPartNewNumber)) v.number = static_cast<int32_t>(p.selected[r.at[rules::kPartNewNumber]]);
      break;
    }
    return true;
  }
  // When no rule selects the train, the type decides: SelectedOnly passes and AllButExcluded acts.
  return p.type == kReversingAllButExcluded;
}

uint32_t ReversingPoints::reversingPoint(int x, int y, int level, unsigned dirBit, const TrainFilter& t,
                                         ReversingValues& v) {
  // Reset first, so every early pass returns default values.
  v = ReversingValues{};
  const int i = indexOf(x, y, level);
  if (i < 0) return 0;
  ReversingPoint& p = list_[static_cast<size_t>(i)];
  // Only a train in the point's directions asks, and only it uses up a
  // one-time decision.
  if (!(p.directions & dirBit)) return 0;
  // The point's values are copied even when the decision is to pass.
  const bool acts = decide(p, t, v);
  v.splitIndex = p.splitIndex;
  v.parkDelay = static_cast<int32_t>(p.parkDelay);
  v.frontWait = static_cast<int32_t>(p.frontWait);
  v.rearWait = static_cast<int32_t>(p.rearWait);
  v.reverseWait = static_cast<int32_t>(p.reverseWait);
  // Action 0x0080 (park) gives the answer 0x0081, while a pass gives 0.
  uint32_t answer = acts ? (p.action & 0xFFFF) | kReversingActs : 0;
  // The dialog is shown only for a train under manual switching and only when a dialog handler is
  // set.
  if ((t.flags & 0x0200) && askManual) {
    ReversingQuestion q;
    q.x = x;
    q.y = y;
    q.level = level;
    q.computed = answer;
    q.train = &t;
    // Keeping the consist is withheld only when the action splits and the train's flags2 has bit
    // 0x04.
    q.offerKeepConsist = !(p.action & kReversingSplit) || !(t.flags2 & 0x04);
    // Held true during the call so `manualDialogOpen` lets the idle step skip the clock.
    dialogOpen_ = true;
    const ReversingChoice choice = askManual(q);
    dialogOpen_ = false;
    switch (choice) {
      case ReversingChoice::Pass: answer = 0; break;
      // When offered, this gives 0x101 | kReversingKeepConsist = 0x301; otherwise the computed
      // answer stays.
      case ReversingChoice::ActKeepConsist: answer = q.offerKeepConsist ? 0x101 | kReversingKeepConsist : answer; break;
      case ReversingChoice::AsComputed: break;
      // EndManual and StopAsking both keep the computed answer and only change the train's flags.
      case ReversingChoice::EndManual:
        if (changeTrainFlags) changeTrainFlags(0x0300, 0);
        break;
      case ReversingChoice::StopAsking:
        if (changeTrainFlags) changeTrainFlags(0x0200, 0x0100);
        break;
      // Returns at once, without a trace and without acting.
      case ReversingChoice::Pause: return kReversingPause;
    }
  }
  // Only nonzero answers are traced.
  if (answer) {
    hooks_.traced("reversing point " + std::to_string(x) + "," + std::to_string(y) + " action " +
                  std::to_string(answer));
  }
  return answer;
}

// ---- display ----

int ReversingPoints::displayState(int x, int y, int level) const {
  // Returns 0 without a point. A hidden point drawn without symbols gives 100 plus the form's low
  // bit, so form 3 gives 101 and form 2 gives 100.
  const ReversingPoint* p = at(x, y, level);
  if (!p) return 0;
  const int form = static_cast<int>(p->form);
  if ((p->decision & kReversingHidden) && !settings.drawHidden) return 100 + (form & 1);
  return form;
}

// States of 100 and above get variant 0.
bool ReversingPoints::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isReversingCell(word)) return false;
  const int state = displayState(x, y, level);
  look.state = state;
  look.variant = state < 100 ? state : 0;
  return true;
}

// ---- editing ----

int ReversingPoints::create(int x, int y, int level, uint16_t directions, uint32_t type) {
  // Returns 2 for a cell out of range or not a reversing cell. An existing point takes only the
  // new directions and type, and keeps its lists, values and form.
  if (!inGridRange(x, y, level) || !isReversingCell(world_.grid.symbol(x, y, level))) return 2;
  if (type != kReversingSelectedOnly && type != kReversingAllButExcluded) return 3;
  const int i = indexOf(x, y, level);
  if (i >= 0) {
    ReversingPoint& p = list_[static_cast<size_t>(i)];
    p.directions = directions;
    p.type = type;
    changed(p);
    return 0;
  }
  ReversingPoint p;
  p.x = x;
  p.y = y;
  p.level = level;
  p.directions = directions;
  p.type = type;
  // A new point takes the settings' build form, capped by the cell's limit.
  p.form = std::min(settings.buildForm, reversingFormMax(world_.grid.symbol(x, y, level)));
  list_.push_back(std::move(p));
  index_.add(list_, list_.size() - 1);
  changed(list_.back());
  return 0;
}

// Validates before overwriting, so a refused call leaves the point untouched. The decision word is
// replaced too, and the form is clamped to the cell.
int ReversingPoints::setValues(const ReversingPoint& values) {
  const int i = indexOf(values.x, values.y, values.level);
  if (i < 0) return 2;
  if (validate(values)) return 3;
  ReversingPoint& p = list_[static_cast<size_t>(i)];
  const uint32_t formMax = reversingFormMax(world_.grid.symbol(p.x, p.y, p.level));
  p = values;
  p.form = std::min(p.form, formMax);
  changed(p);
  return 0;
}

// Replaces the whole decision word and keeps only the hidden and one-time bits. A caller wanting
// to keep kReversingHidden must pass it again.
int ReversingPoints::setDecision(int x, int y, int level, uint32_t decision) {
  const int i = indexOf(x, y, level);
  if (i < 0) return 2;
  list_[static_cast<size_t>(i)].decision = decision & (kReversingHidden | kReversingPassOnce | kReversingActOnce);
  changed(list_[static_cast<size_t>(i)]);
  return 0;
}

// The cell word is ignored. The point is created for all directions (0xFF) and acts for every
// train not excluded.
int ReversingPoints::createDefault(int x, int y, int level, uint16_t) {
  return create(x, y, level, 0xFF, kReversingAllButExcluded);
}

// ---- maintenance ----

int ReversingPoints::ruleLists(ReversingPoint& p, RuleWords* out[2]) const {
  out[0] = &p.excluded;
  out[1] = &p.selected;
  return 2;
}

// Rule-list changes are detected by comparing each list with a copy. The pair lists are rebuilt
// without the matching pairs: track 0 removes every pair of the depot, while a stored [12,0] goes
// only when track is 0.
void ReversingPoints::removeDepot(uint16_t depot, uint16_t track) {
  for (ReversingPoint& p : list_) {
    bool any = false;
    for (RuleWords* l : {&p.excluded, &p.selected}) {
      const RuleWords before = *l;
      removeRuleDepot(*l, depot, track);
      any |= *l != before;
    }
    for (DepotPairs* l : {&p.depotExcluded, &p.depotSelected}) {
      DepotPairs kept;
      for (size_t i = 0; i + 1 < l->size(); i += 2) {
        if ((*l)[i] == depot && (track == 0 || (*l)[i + 1] == track)) continue;
        kept.push_back((*l)[i]);
        kept.push_back((*l)[i + 1]);
      }
      any |= kept != *l;
      *l = std::move(kept);
    }
    // Marks the layout modified once per changed point, with no cell report.
    if (any) world_.markModified();
  }
}

// Pairs holding track 0 (any track) are never renumbered, and an oldTrack of 0 renumbers no pair.
void ReversingPoints::renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack) {
  for (ReversingPoint& p : list_) {
    bool any = false;
    for (RuleWords* l : {&p.excluded, &p.selected}) {
      const RuleWords before = *l;
      renumberRuleDepot(*l, depot, oldTrack, newTrack);
      any |= *l != before;
    }
    for (DepotPairs* l : {&p.depotExcluded, &p.depotSelected}) {
      for (size_t i = 0; i + 1 < l->size(); i += 2) {
        if ((*l)[i] == depot && (*l)[i + 1] == oldTrack && oldTrack != 0) {
          (*l)[i + 1] = newTrack;
          any = true;
        }
      }
    }
    if (any) world_.markModified();
  }
}

// ---- file ----

namespace {

// Older files have no section, and their points arrive through `addFromSwitchSection`. Before
// kVersionRuleTriples, rule words are converted on reading.
constexpr int kVersionPresent = 13571;
constexpr int kVersionRuleTriples = 14422;

// Passes a read error through unchanged and returns 3 on the first byte that differs.
int readTag4(ReadSlot& r, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(tag[i])) return 3;
  }
  return 0;
}

}  // namespace

// The order must match `readRecords`: tag, count, then per point the position, type as one byte,
// directions, form, four list lengths, seven values, and the four lists' words.
int ReversingPoints::writeSection(WriteSlot& w) const {
  for (char c : std::string("RNGP")) w.writeU8(static_cast<uint8_t>(c));
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const ReversingPoint& p : list_) {
    writeGridPosition(w, p.x, p.y, p.level);
    w.writeU8(static_cast<uint8_t>(p.type));
    w.writeU16(p.directions);
    w.writeU32(p.form);
    w.writeU32(static_cast<uint32_t>(p.excluded.size()));
    w.writeU32(static_cast<uint32_t>(p.selected.size()));
    w.writeU32(static_cast<uint32_t>(p.depotExcluded.size()));
    w.writeU32(static_cast<uint32_t>(p.depotSelected.size()));
    w.writeU32(p.decision);
    w.writeU32(p.action);
    w.writeU32(static_cast<uint32_t>(p.splitIndex));
    w.writeU32(p.parkDelay);
    w.writeU32(p.frontWait);
    w.writeU32(p.rearWait);
    w.writeU32(p.reverseWait);
    for (const std::vector<uint32_t>* l : {&p.excluded, &p.selected, &p.depotExcluded, &p.depotSelected}) {
      for (uint32_t word : *l) w.writeU32(word);
    }
  }
  return w.failed() ? 2 : 0;
}

// Clears first, so loaded records never mix with earlier ones.
int ReversingPoints::readRecords(ReadSlot& r, int version) {
  clear();
  if (version < kVersionPresent) return 0;
  if (int e = readTag4(r, "RNGP")) return e;
  uint32_t count;
  if (int e = r.readU32(count)) return e;
  // One point per cell: a count beyond the bytes left is refused as the
  // records run out; this bound only stops absurd reservations.
  if (count > 10000000) return 3;
  for (uint32_t n = 0; n < count; ++n) {
    ReversingPoint p;
    if (int e = readGridPosition(r, version, p.x, p.y, p.level)) return e;
    // A duplicate cell is caught because each record is indexed as soon as it is added.
    if (!inGridRange(p.x, p.y, p.level) || indexOf(p.x, p.y, p.level) >= 0) return 3;
    uint8_t type;
    if (int e = r.readU8(type)) return e;
    p.type = type;
    if (int e = r.readU16(p.directions)) return e;
    if (int e = r.readU32(p.form)) return e;
    uint32_t lengths[4];
    for (uint32_t& l : lengths) {
      if (int e = r.readU32(l)) return e;
    }
    // Lengths are bounded before `resize`, so a damaged length cannot reserve huge lists.
    if (lengths[0] > kMaxRuleWords || lengths[1] > kMaxRuleWords || lengths[2] > kMaxDepotPairWords ||
        lengths[3] > kMaxDepotPairWords)
      return 3;
    uint32_t split;
    for (uint32_t* v : {&p.decision, &p.action, &split, &p.parkDelay, &p.frontWait, &p.rearWait, &p.reverseWait}) {
      if (int e = r.readU32(*v)) return e;
    }
    // Written as a cast to uint32_t, so a negative split index comes back unchanged.
    p.splitIndex = static_cast<int32_t>(split);
    std::vector<uint32_t>* lists[4] = {&p.excluded, &p.selected, &p.depotExcluded, &p.depotSelected};
    for (int k = 0; k < 4; ++k) {
      lists[k]->resize(lengths[k]);
      for (uint32_t& word : *lists[k]) {
        if (int e = r.readU32(word)) return e;
      }
    }
    // Conversion must come before `validate`, which checks the current rule word format.
    if (version < kVersionRuleTriples) {
      if (!convertOldRuleWords(p.excluded) || !convertOldRuleWords(p.selected)) return 3;
    }
    // The form is checked only against 3 here; `afterLoad` clamps it to the cell.
    if (validate(p)) return 3;
    list_.push_back(std::move(p));
    index_.add(list_, list_.size() - 1);
  }
  return 0;
}

// Switch type 132 becomes SelectedOnly and 133 becomes AllButExcluded. Form, decision and action
// stay 0, and the lists stay empty.
int ReversingPoints::addFromSwitchSection(int x, int y, int level, int switchType, uint16_t directions) {
  if ((switchType != 132 && switchType != 133) || !inGridRange(x, y, level) || indexOf(x, y, level) >= 0) return 3;
  ReversingPoint p;
  p.x = x;
  p.y = y;
  p.level = level;
  p.type = switchType == 132 ? kReversingSelectedOnly : kReversingAllButExcluded;
  p.directions = directions;
  p.parkDelay = 30;
  p.frontWait = p.rearWait = 15;
  p.reverseWait = 0;
  list_.push_back(std::move(p));
  index_.add(list_, list_.size() - 1);
  return 0;
}

// A point on an empty cell under a train mark is kept; any other point whose cell is no reversing
// cell is traced and dropped.
int ReversingPoints::afterLoad(int /*version*/) {
  std::vector<ReversingPoint> kept;
  kept.reserve(list_.size());
  for (ReversingPoint& p : list_) {
    const bool underTrain =
        isTrainMark(world_.grid.get(p.x, p.y, p.level)) && world_.grid.symbol(p.x, p.y, p.level) == kCellEmpty;
    if (!underTrain && !isReversingCell(world_.grid.symbol(p.x, p.y, p.level))) {
      hooks_.traced(where(p) + " dropped: no reversing-point cell");
      continue;
    }
    p.form = std::min(p.form, reversingFormMax(world_.grid.symbol(p.x, p.y, p.level)));
    kept.push_back(std::move(p));
  }
  const bool dropped = kept.size() != list_.size();
  list_ = std::move(kept);
  // Dropping shifts the positions of the kept records, so only then is the index rebuilt.
  if (dropped) rebuildIndex();
  return 0;
}

// The four lists appear only as their lengths, in the order excluded, selected, depot excluded,
// depot selected.
std::string ReversingPoints::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const ReversingPoint& p = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.level) + "]";
    out += ", \"type\": " + std::to_string(p.type) + ", \"directions\": " + std::to_string(p.directions);
    out += ", \"form\": " + std::to_string(p.form) + ", \"decision\": " + std::to_string(p.decision);
    out += ", \"action\": " + std::to_string(p.action) + ", \"splitIndex\": " + std::to_string(p.splitIndex);
    out += ", \"parkDelay\": " + std::to_string(p.parkDelay) + ", \"frontWait\": " + std::to_string(p.frontWait);
    out += ", \"rearWait\": " + std::to_string(p.rearWait) + ", \"reverseWait\": " + std::to_string(p.reverseWait);
    out += ", \"lists\": [" + std::to_string(p.excluded.size()) + ", " + std::to_string(p.selected.size()) + ", " +
           std::to_string(p.depotExcluded.size()) + ", " + std::to_string(p.depotSelected.size()) + "]}";
  }
  return out + "]";
}

// Returns an empty string when all checks hold, else the first failure. A point found at another
// index means a duplicate position or a stale index.
std::string ReversingPoints::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  if (indexed != list_.size())
    return "reversing point index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    const ReversingPoint& p = list_[i];
    if (indexOf(p.x, p.y, p.level) != static_cast<int>(i)) return where(p) + ": not found by its position (or twice)";
    if (!inGridRange(p.x, p.y, p.level) || !isReversingCell(world_.grid.symbol(p.x, p.y, p.level)))
      return where(p) + ": no reversing-point cell";
    if (validate(p)) return where(p) + ": values out of range";
    if (p.form > reversingFormMax(world_.grid.symbol(p.x, p.y, p.level))) return where(p) + ": form out of range";
  }
  return {};
}

}  // namespace velk
