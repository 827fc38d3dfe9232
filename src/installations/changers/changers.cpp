/*
 * Keeps the train changers of the grid, each a cell position with a name, a direction mask, a
 * display form and a rule list. It serves train movement, drawing, editing, file load and save,
 * and checks. list_ holds the records and index_ finds them by position: create and readRecords
 * add to both, afterLoad rebuilds the index when it drops records, and checkInvariants verifies
 * that the two agree. readRecords validates each record against the file version, then afterLoad
 * drops the records whose cell no longer holds changer track.
 */
#include "installations/changers/changers.h"

#include <algorithm>

#include "base/format.h"
#include "base/json_text.h"
#include "base/text_source.h"
#include "base/utf.h"
#include "installations/rules/rule_walk.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/grid_file.h"
#include "trains/names.h"

namespace velk {

namespace {

// The reservation mark is stripped only from words in kReservationMark..kTrackMax; all other words
// come back unchanged.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

// Position label for trace and check messages.
std::string where(const TrainChanger& c) {
  return "changer " + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.level);
}

}  // namespace

bool isChangerCell(uint16_t word) {
  // Words from 30984 up are refused outright. Below that, the reservation mark is masked off
  // before the track test, so a reserved changer cell still counts.
  if (word >= 30984) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= 200 && type <= 207;
}

uint32_t changerFormMax(uint16_t word) {
  const uint16_t w = baseWord(word);
  // Symbols 6144..8191 allow only form 0; all other words allow forms 0 and 1.
  return w >= 6144 && w <= 8191 ? 0 : 1;
}

// Checks the words structurally first, then rule by rule. Each located rule must move pos forward,
// or the walk would never end.
bool plausibleRuleValues(const RuleWords& words) {
  using namespace rules;
  if (!validRuleWords(words)) return false;
  size_t pos = 0;
  while (pos < words.size()) {
    RuleSpan r;
    if (!locateRule(words.data(), words.size(), pos, r) || r.end <= pos) return false;
    const uint32_t* w = words.data();
    if (r.has(kPartDwell)) {
      const uint32_t v = w[r.at[kPartDwell]];
      // Dwell packs two 16-bit halves, and the low half must not exceed the high one: 0x0005000A
      // fails (10 > 5), 0x000A0005 passes.
      if ((v & 0xFFFF) > (v >> 16)) return false;
    }
    if (r.has(kPartMaxSpeed) && static_cast<int32_t>(w[r.at[kPartMaxSpeed]]) <= 0) return false;
    if (r.has(kPartNewCategory) && (w[r.at[kPartNewCategory]] < 1 || w[r.at[kPartNewCategory]] > 10)) return false;
    if (r.has(kPartNewGroup) && (w[r.at[kPartNewGroup]] < 1 || w[r.at[kPartNewGroup]] > 3)) return false;
    pos = r.end;
  }
  return true;
}

TrainChangers::TrainChangers(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

const TrainChanger* TrainChangers::named(std::u16string_view name) const {
  for (const TrainChanger& c : list_) {
    if (sameName(c.name, name)) return &c;
  }
  return nullptr;
}

// ---- train movement ----

int TrainChangers::pass(int x, int y, int level, unsigned dirBit, TrainAttrs& values) const {
  // Returns 1 when no changer is here. It returns 2 when the changer does not act: its mask lacks
  // the direction, it has no rules, no rule matches, or the first rule does not apply. It returns
  // 0 when values was changed.
  const TrainChanger* c = at(x, y, level);
  if (!c) return 1;
  if (!(c->directions & dirBit) || c->rules.empty()) return 2;
  // Works on a copy, so values stays untouched on every return except 0.
  TrainAttrs a = values;
  const uint32_t now = hooks_.timeNow();
  const RuleMatch m = matchRules(c->rules, filterOf(a), now);
  if (m.index < 0 || !applyFirstRule(c->rules, a, now, actions)) return 2;
  // A rule without a number action keeps the number (0); one whose free
  // number search found nothing reports -1.
  if ((m.flags & kRuleNewNumber) && a.number == 0) a.number = -1;
  values = a;
  hooks_.traced("changer " + u8(c->name) + " line " + std::to_string(a.line));
  return 0;
}

// ---- display ----

int TrainChangers::displayState(int x, int y, int level) const {
  const TrainChanger* c = at(x, y, level);
  // 0 without a changer, else the changer's form.
  return c ? static_cast<int>(c->form) : 0;
}

bool TrainChangers::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isChangerCell(word)) return false;
  const int state = displayState(x, y, level);
  // Without the option the cell is drawn as its plain track.
  look.state = settings.showSymbol ? state : 100;
  look.variant = settings.showSymbol ? state : 0;
  return true;
}

// ---- editing ----

int TrainChangers::create(int x, int y, int level, uint32_t form, uint16_t directions, std::u16string_view name) {
  // checkName results 1 and 3 map to 2, and result 2 maps to 3; the dialog shows these as messages
  // 811 and 812.
  switch (checkName(name, kMaxChangerName)) {
    case 1:
    case 3: return 2;
    case 2: return 3;
    default: break;
  }
  if (!inGridRange(x, y, level) || !isChangerCell(world_.grid.symbol(x, y, level))) return 5;
  // Only the name's core is stored. The uniqueness test skips the changer at this same position,
  // so renaming it passes.
  const std::u16string core(nameCore(name));
  for (const TrainChanger& o : list_) {
    if (sameName(o.name, core) && !(o.x == x && o.y == y && o.level == level)) return 12;
  }
  TrainChanger c;
  c.x = x;
  c.y = y;
  c.level = level;
  // The form is clamped to what the cell's symbol allows.
  c.form = std::min(form, changerFormMax(world_.grid.symbol(x, y, level)));
  c.directions = directions;
  c.name = core;
  const int i = indexOf(x, y, level);
  // Replacing an existing changer keeps its rules; setRules changes them separately.
  if (i >= 0) {
    c.rules = std::move(list_[static_cast<size_t>(i)].rules);
    list_[static_cast<size_t>(i)] = std::move(c);
    changed(list_[static_cast<size_t>(i)]);
    return 0;
  }
  // The limit applies only to new entries; replacements pass even when the list is full.
  if (list_.size() >= kMaxChangers) return 10;
  list_.push_back(std::move(c));
  index_.add(list_, list_.size() - 1);
  changed(list_.back());
  return 0;
}

int TrainChangers::setRules(int x, int y, int level, const RuleWords& words) {
  const int i = indexOf(x, y, level);
  if (i < 0) return 2;
  if (!validRuleWords(words)) return 3;
  list_[static_cast<size_t>(i)].rules = words;
  changed(list_[static_cast<size_t>(i)]);
  return 0;
}

int TrainChangers::createDefault(int x, int y, int level, uint16_t) {
  // Example: cell 12,7 gives the name "12,7", with form 0 and all eight direction bits set.
  const std::u16string name = u16(std::to_string(x) + "," + std::to_string(y));
  return create(x, y, level, 0, 0xFF, name);
}

// Changers have one rule list, so only out[0] is set.
int TrainChangers::ruleLists(TrainChanger& c, RuleWords* out[2]) const {
  out[0] = &c.rules;
  return 1;
}

// ---- file ----

namespace {

constexpr int kVersionPresent = 14171;
constexpr int kVersionForm = 14344;
constexpr int kVersionWide = 14389;  // u32 tag, u32 lengths, 16-bit names
constexpr int kVersionRuleTriples = 14423;

// Compares four bytes with the tag one by one. Reader errors pass through, and a wrong byte gives
// 3.
int readTag4(ReadSlot& r, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(tag[i])) return 3;
  }
  return 0;
}

}  // namespace

// Always writes the wide layout: the four-byte tag and a u32 count, then for each changer its
// position, directions, form, rule word count, the name as 16-bit units ending in 0, and the rules
// as u32 words.
int TrainChangers::writeSection(WriteSlot& w) const {
  for (char c : std::string("DWXP")) w.writeU8(static_cast<uint8_t>(c));
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const TrainChanger& c : list_) {
    writeGridPosition(w, c.x, c.y, c.level);
    w.writeU16(c.directions);
    w.writeU32(c.form);
    w.writeU32(static_cast<uint32_t>(c.rules.size()));
    for (char16_t ch : c.name) w.writeU16(ch);
    w.writeU16(0);
    for (uint32_t word : c.rules) w.writeU32(word);
  }
  // Write failures are collected and reported once, as 2.
  return w.failed() ? 2 : 0;
}

int TrainChangers::readRecords(ReadSlot& r, int version) {
  // Clearing first means a failure partway leaves only the records read so far. Files older than
  // kVersionPresent have no section and load as empty.
  clear();
  if (version < kVersionPresent) return 0;
  const bool wide = version >= kVersionWide;
  // From kVersionWide on the section opens with the four-byte tag, older files with a 16-bit tag.
  if (wide) {
    if (int e = readTag4(r, "DWXP")) return e;
  } else {
    uint16_t tag;
    if (int e = r.readU16(tag)) return e;
    if (tag != 0x574C) return 3;
  }
  uint32_t count;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxChangers) return 3;
  for (uint32_t n = 0; n < count; ++n) {
    TrainChanger c;
    if (int e = readGridPosition(r, version, c.x, c.y, c.level)) return e;
    // A position outside the grid, or one already used, refuses the whole section.
    if (!inGridRange(c.x, c.y, c.level) || indexOf(c.x, c.y, c.level) >= 0) return 3;
    if (int e = r.readU16(c.directions)) return e;
    // Older files carry no form, so the form keeps its default.
    if (version >= kVersionForm) {
      if (int e = r.readU32(c.form)) return e;
      if (c.form > 1) return 3;
    }
    uint32_t length = 0;
    if (wide) {
      if (int e = r.readU32(length)) return e;
    } else {
      uint16_t l16;
      if (int e = r.readU16(l16)) return e;
      length = l16;
    }
    // The rule length is bounded before anything is allocated for it.
    if (length > kMaxRuleWords) return 3;
    if (wide) {
      // A wide name ends at a 0 unit; running past kMaxChangerName without one refuses the file.
      for (size_t k = 0;; ++k) {
        uint16_t ch;
        if (int e = r.readU16(ch)) return e;
        if (ch == 0) break;
        if (k >= kMaxChangerName) return 3;
        c.name.push_back(static_cast<char16_t>(ch));
      }
    } else {
      // Sixteen single-byte characters, padded with zeros.
      bool ended = false;
      for (size_t k = 0; k < kMaxChangerName; ++k) {
        uint8_t ch;
        if (int e = r.readU8(ch)) return e;
        // Bytes after the first 0 are read but not kept, so the fixed-size field is always
        // consumed in full.
        if (ch == 0)
          ended = true;
        else if (!ended)
          c.name.push_back(static_cast<char16_t>(ch));
      }
    }
    // A name that nameCore would shorten is refused, since create only ever stores the core. named
    // refuses a name that an earlier record already has.
    if (checkName(c.name, kMaxChangerName) != 0 || nameCore(c.name).size() != c.name.size()) return 3;
    if (named(c.name)) return 3;
    c.rules.resize(length);
    for (uint32_t& word : c.rules) {
      if (wide) {
        if (int e = r.readU32(word)) return e;
      } else {
        uint16_t w16;
        if (int e = r.readU16(w16)) return e;
        word = w16;
      }
    }
    // Rules from before kVersionRuleTriples are converted to the current word layout before the
    // plausibility check.
    if (version < kVersionRuleTriples && !convertOldRuleWords(c.rules)) return 3;
    if (!plausibleRuleValues(c.rules)) return 3;
    list_.push_back(std::move(c));
    index_.add(list_, list_.size() - 1);
  }
  return 0;
}

int TrainChangers::afterLoad(int /*version*/) {
  std::vector<TrainChanger> kept;
  kept.reserve(list_.size());
  for (TrainChanger& c : list_) {
    const uint16_t raw = world_.grid.get(c.x, c.y, c.level);
    // A record is kept while its raw cell word carries a train mark and its symbol reads
    // kCellEmpty; otherwise the symbol must still be a changer cell.
    const bool underTrain = isTrainMark(raw) && world_.grid.symbol(c.x, c.y, c.level) == kCellEmpty;
    if (!underTrain && !isChangerCell(world_.grid.symbol(c.x, c.y, c.level))) {
      hooks_.traced(where(c) + " dropped: no changer cell");
      continue;
    }
    // The form is clamped again, because the cell's symbol may now allow fewer forms than the file
    // stored.
    const uint32_t max = changerFormMax(world_.grid.symbol(c.x, c.y, c.level));
    if (c.form > max) c.form = max;
    kept.push_back(std::move(c));
  }
  const bool dropped = kept.size() != list_.size();
  list_ = std::move(kept);
  // The index is rebuilt only when records were dropped, since the positions in list_ then shift.
  if (dropped) rebuildIndex();
  return 0;
}

// ---- reports ----

std::string TrainChangers::dumpJson() const {
  // One summary object per changer; only the count of rule words is given, not the rules.
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const TrainChanger& c = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.level) + "]";
    out += ", \"name\": " + jsonString(c.name);
    out += ", \"directions\": " + std::to_string(c.directions) + ", \"form\": " + std::to_string(c.form);
    out += ", \"rules\": " + std::to_string(c.rules.size()) + "}";
  }
  return out + "]";
}

// Returns the first broken rule as text, or an empty string when every check passes.
std::string TrainChangers::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  if (indexed != list_.size())
    return "changer index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  if (list_.size() > kMaxChangers) return "more than 10000 changers";
  for (size_t i = 0; i < list_.size(); ++i) {
    const TrainChanger& c = list_[i];
    // indexOf must return this very index; a miss or another index means the list and the index
    // disagree.
    if (indexOf(c.x, c.y, c.level) != static_cast<int>(i)) return where(c) + ": not found by its position (or twice)";
    if (!inGridRange(c.x, c.y, c.level) || !isChangerCell(world_.grid.symbol(c.x, c.y, c.level)))
      return where(c) + ": no changer cell";
    if (c.form > changerFormMax(world_.grid.symbol(c.x, c.y, c.level))) return where(c) + ": form out of range";
    if (checkName(c.name, kMaxChangerName) != 0) return where(c) + ": bad name";
    // named returns the first changer with a name, so a second changer with the same name fails
    // here.
    if (named(c.name) != &c) return where(c) + ": name used twice";
    if (!validRuleWords(c.rules)) return where(c) + ": invalid rule words";
  }
  return {};
}

}  // namespace velk
