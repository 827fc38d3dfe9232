/*
 * Keeps the layout's speed-limit installations and buffer stops as records indexed by position,
 * each kind built on RecordKind. create and createDefault check the grid cell and force the form
 * into the range that the cell word allows. readRecords and writeSection carry the records through
 * the layout file, and afterLoad then drops any record whose cell no longer fits.
 * SpeedLimits::speed answers train movement by finding the installation under the train, checking
 * direction and rule list, then picking a table by category group and category. BufferStops also
 * moves its records through the clipboard as hex lines and, for older files, builds missing
 * records from the buffer-stop cells.
 */
#include "installations/speed/speed.h"

#include <algorithm>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/rules/copy_fields.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

// Clears the reservation mark only for words in kReservationMark..kTrackMax and returns every
// other word unchanged, so the form-range bands below compare the unmarked word.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

// True when the word, with its reservation mark cleared, is a track form whose type lies in
// first..last inclusive; a word at or above 30984 never counts.
bool cellOfTypes(uint16_t word, int first, int last) {
  if (word >= 30984) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= first && type <= last;
}

// File versions at which the formats changed. From kVersionFormChecked on, a stored form out of
// range is refused; before it, the form is forced into range.
constexpr int kVersionRuleTriples = 14422;
constexpr int kVersionSpeedSection = 14344;  // older files hold speed symbols
constexpr int kVersionWide = 14389;          // u32 tags and times
constexpr int kVersionBufferForm = 14345;
constexpr int kVersionBufferObjects = 14374;  // older files: buffer stops made from the cells
constexpr int kVersionFormChecked = 14407;

// Writes exactly four bytes of the tag, without its terminator, for readTag to compare on load.
void writeTag4(WriteSlot& w, const char* tag) {
  for (int i = 0; i < 4; ++i) w.writeU8(static_cast<uint8_t>(tag[i]));
}

// Returns a read error unchanged, 3 on the first byte that differs, and 0 when all match; bytes
// read before a mismatch stay consumed.
int readTag(ReadSlot& r, const char* tag, int length) {
  for (int i = 0; i < length; ++i) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(tag[i])) return 3;
  }
  return 0;
}

// For example, kind "buffer stop" at 3,7,0 gives "buffer stop 3,7,0", used in trace and invariant
// messages.
std::string where(const char* kind, int x, int y, int level) {
  return std::string(kind) + " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(level);
}

// A cell under a train whose word the train module does not give yet: its
// object is kept.
bool hiddenByTrain(const TrackGrid& g, int x, int y, int level) {
  // afterLoad keeps records on such cells instead of dropping them as cells of the wrong kind.
  return isTrainMark(g.get(x, y, level)) && g.symbol(x, y, level) == kCellEmpty;
}

// The rule flags decide each record's file layout: only with one of them does writeSection write a
// rule list and readRecords read one.
bool hasRules(const SpeedLimit& s) { return (s.flags & (kLimitRulesOnly | kLimitRulesNot)) != 0; }

// Puts a form into its range: a value outside becomes the range's minimum.
template <typename Range>
uint32_t forced(uint32_t form, uint16_t word, Range range) {
  // For example, a speed-limit word in the 4096..6143 band gives 4..17, so form 2 becomes 4 while
  // form 9 is kept.
  uint32_t lo = 0, hi = 0;
  range(word, lo, hi);
  return form < lo || form > hi ? lo : form;
}

}  // namespace

bool isSpeedLimitCell(uint16_t word) { return cellOfTypes(word, 176, 183); }
bool isBufferStopCell(uint16_t word) { return cellOfTypes(word, 168, 175); }

// Bands of the unmarked word: below 4096 forms 0..17, 4096..6143 forms 4..17, 6144 and up forms
// 0..3; word 5000 gives lo 4, hi 17.
void speedLimitFormRange(uint16_t word, uint32_t& lo, uint32_t& hi) {
  const uint16_t w = baseWord(word);
  if (w < 4096) {
    lo = 0;
    hi = 17;
  } else if (w < 6144) {
    lo = 4;
    hi = 17;
  } else {
    lo = 0;
    hi = 3;
  }
}

// lo is always 0; hi is 11 for 4096..6143, 7 for 6144..8191, and 3 for every other word, including
// those below 4096.
void bufferStopFormRange(uint16_t word, uint32_t& lo, uint32_t& hi) {
  const uint16_t w = baseWord(word);
  lo = 0;
  if (w >= 4096 && w < 6144)
    hi = 11;
  else if (w >= 6144 && w < 8192)
    hi = 7;
  else
    hi = 3;
}

// ==== speed-limit installations ====

SpeedLimits::SpeedLimits(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

// Checks go in order. With no record the answer is kSpeedNone, and with a direction bit outside
// the record's directions it is kSpeedWrongDirection. A rule-list miss under RulesOnly, or a hit
// under RulesNot, gives kSpeedExcluded; only after all these is a table chosen.
int32_t SpeedLimits::speed(int x, int y, int level, unsigned dirBit, const TrainFilter& t) const {
  const SpeedLimit* s = at(x, y, level);
  if (!s) return kSpeedNone;
  if (!(s->directions & dirBit)) return kSpeedWrongDirection;
  // The rule list applies only to trains with a line and a number.
  if (hasRules(*s) && t.line != 0 && t.number != 0) {
    const bool match = matchAnyRule(s->rules, t, hooks_.timeNow());
    if (!match && (s->flags & kLimitRulesOnly)) return kSpeedExcluded;
    if (match && (s->flags & kLimitRulesNot)) return kSpeedExcluded;
  }
  // Groups 2 and 3 are taken as they are; any other group, 0 included, falls back to table 1.
  uint32_t group = t.categoryGroup == 2 ? 2 : t.categoryGroup == 3 ? 3 : 1;
  const bool marked = t.flags & 0x8000;
  // Either record flag switches to the group-3 table, but only for a train whose 0x8000 bit is set
  // together with 0x0400 or 0x0001 respectively.
  if (((s->flags & kLimitStateGroup3) && (t.flags & 0x0400) && marked) ||
      ((s->flags & kLimitDepotGroup3) && (t.flags & 0x0001) && marked)) {
    group = 3;
  }
  // A category outside 1..10 yields kSpeedNone, and the stored value is capped at kMaxSpeedValue;
  // group 2, category 4 reads speeds[1][3].
  if (t.category < 1 || t.category > 10) return kSpeedNone;
  return static_cast<int32_t>(std::min(s->speeds[group - 1][t.category - 1], kMaxSpeedValue));
}

// All three negative answers collapse to -1, so movement cannot tell a wrong direction from an
// excluded train; 0 still passes through as a lifted limit.
int32_t SpeedLimits::speedLimit(int x, int y, int level, unsigned dirBit, const TrainFilter& t) {
  const int32_t v = speed(x, y, level, dirBit, t);
  return v >= 0 ? v : -1;
}

int SpeedLimits::displayState(int x, int y, int level) const {
  const SpeedLimit* s = at(x, y, level);
  if (!s) return 0;
  // A hidden record shows as 100 or 101 by the form's lowest bit, so look gives it variant 0.
  if ((s->flags & kLimitHidden) && !settings.showHidden) return 100 + static_cast<int>(s->form & 1);
  return static_cast<int>(s->form);
}

bool SpeedLimits::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isSpeedLimitCell(word)) return false;
  const int state = displayState(x, y, level);
  look.state = state;
  look.variant = state < 100 ? state : 0;
  return true;
}

// Every check runs before any change: outside the grid or not a speed-limit cell gives 2, and a
// speed above kMaxSpeedValue or an invalid rule list under a rule flag gives 3. An existing record
// at the position is replaced in place, so the kMaxSpeedLimits limit applies only to new
// positions.
int SpeedLimits::create(const SpeedLimit& s) {
  if (!inGridRange(s.x, s.y, s.level)) return 2;
  const uint16_t word = world_.grid.symbol(s.x, s.y, s.level);
  if (!isSpeedLimitCell(word)) return 2;
  for (const auto& g : s.speeds)
    for (uint32_t v : g)
      if (v > kMaxSpeedValue) return 3;
  if (hasRules(s) && !validRuleWords(s.rules)) return 3;
  SpeedLimit v = s;
  // The form is forced rather than refused, so an out-of-range form becomes its band's minimum.
  v.form = forced(v.form, word, speedLimitFormRange);
  // checkInvariants requires an empty rule list whenever neither rule flag is set.
  if (!hasRules(v)) v.rules.clear();
  const int i = indexOf(s.x, s.y, s.level);
  if (i >= 0) {
    list_[static_cast<size_t>(i)] = std::move(v);
  } else {
    if (list_.size() >= kMaxSpeedLimits) return 1;
    add(std::move(v));
  }
  // Only a successful change marks the world modified and reports the cell; the early returns
  // leave both untouched.
  world_.markModified();
  hooks_.cellChanged(s.x, s.y, s.level);
  return 0;
}

// Speeds, flags and directions all stay 0, so speed answers kSpeedWrongDirection for every
// direction until the record is edited.
int SpeedLimits::createDefault(int x, int y, int level, uint16_t word) {
  SpeedLimit s;
  s.x = x;
  s.y = y;
  s.level = level;
  uint32_t lo = 0, hi = 0;
  speedLimitFormRange(word, lo, hi);
  s.form = lo;
  return create(s);
}

// At most one rule list per installation: out[1] is never set, and the returned count tells how
// many entries of out are filled.
int SpeedLimits::ruleLists(SpeedLimit& s, RuleWords* out[2]) const {
  if (!hasRules(s)) return 0;
  out[0] = &s.rules;
  return 1;
}

// Each record is its grid position, 30 speeds in group-then-category order, flags, directions and
// form, then the rule count and words only under a rule flag. Write errors are checked once at the
// end, giving 2.
int SpeedLimits::writeSection(WriteSlot& w) const {
  writeTag4(w, "LFST");
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const SpeedLimit& s : list_) {
    writeGridPosition(w, s.x, s.y, s.level);
    for (const auto& g : s.speeds)
      for (uint32_t v : g) w.writeU32(v);
    w.writeU32(s.flags);
    w.writeU16(s.directions);
    w.writeU32(s.form);
    if (hasRules(s)) {
      w.writeU32(static_cast<uint32_t>(s.rules.size()));
      for (uint32_t word : s.rules) w.writeU32(word);
    }
  }
  return w.failed() ? 2 : 0;
}

// Any failing record ends the read with its error, and the records added before it stay in the
// list.
int SpeedLimits::readRecords(ReadSlot& r, int version) {
  clear();
  // Files older than 14344 carry speed limits as grid symbols whose
  // conversion is unknown here: refused rather than silently dropped.
  if (version < kVersionSpeedSection) {
    hooks_.traced("speed limits of files older than 14344 cannot be read");
    return 3;
  }
  if (int e = readTag(r, "LFST", 4)) return e;
  uint32_t count;
  if (int e = r.readU32(count)) return e;
  // The count is checked before any record is read; a position outside the grid or already taken
  // gives 3.
  if (count > kMaxSpeedLimits) return 3;
  for (uint32_t n = 0; n < count; ++n) {
    SpeedLimit s;
    if (int e = readGridPosition(r, version, s.x, s.y, s.level)) return e;
    if (!inGridRange(s.x, s.y, s.level) || indexOf(s.x, s.y, s.level) >= 0) return 3;
    for (auto& g : s.speeds) {
      for (uint32_t& v : g) {
        if (int e = r.readU32(v)) return e;
        // Speeds above the maximum are capped here, whereas create refuses them.
        v = std::min(v, kMaxSpeedValue);
      }
    }
    if (int e = r.readU32(s.flags)) return e;
    if (int e = r.readU16(s.directions)) return e;
    if (int e = r.readU32(s.form)) return e;
    // Older files get the form forced by the cell's word band. Newer files are refused only for a
    // form over 17, so a form in 0..17 outside its band is kept.
    if (version < kVersionFormChecked)
      s.form = forced(s.form, world_.grid.symbol(s.x, s.y, s.level), speedLimitFormRange);
    else if (s.form > 17)
      return 3;
    if (hasRules(s)) {
      uint32_t length;
      if (int e = r.readU32(length)) return e;
      if (length > kMaxRuleWords) return 3;
      s.rules.resize(length);
      for (uint32_t& word : s.rules) {
        if (int e = r.readU32(word)) return e;
      }
      // Rule words from files before kVersionRuleTriples are converted first, then validated like
      // new ones.
      if (version < kVersionRuleTriples && !convertOldRuleWords(s.rules)) return 3;
      if (!validRuleWords(s.rules)) return 3;
    }
    add(std::move(s));
  }
  return 0;
}

// Since erase_if shifts the records, the position index is rebuilt whenever one was removed.
int SpeedLimits::afterLoad(int) {
  const size_t before = list_.size();
  std::erase_if(list_, [&](const SpeedLimit& s) {
    if (isSpeedLimitCell(world_.grid.symbol(s.x, s.y, s.level)) || hiddenByTrain(world_.grid, s.x, s.y, s.level))
      return false;
    hooks_.traced(where("speed limit", s.x, s.y, s.level) + " dropped: no speed-limit cell");
    return true;
  });
  if (list_.size() != before) rebuildIndex();
  return 0;
}

// The JSON array gives rules only as their word count, not their contents.
std::string SpeedLimits::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const SpeedLimit& s = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " + std::to_string(s.level) + "]";
    out += ", \"flags\": " + std::to_string(s.flags) + ", \"directions\": " + std::to_string(s.directions);
    out += ", \"form\": " + std::to_string(s.form) + ", \"speeds\": [";
    for (size_t g = 0; g < 3; ++g) {
      out += g ? ", [" : "[";
      for (size_t k = 0; k < 10; ++k) out += (k ? ", " : "") + std::to_string(s.speeds[g][k]);
      out += "]";
    }
    out += "], \"rules\": " + std::to_string(s.rules.size()) + "}";
  }
  return out + "]";
}

// Returns an empty string when every rule holds, else the first one broken. The index size must
// match the list, each record must be found at its own index and stand on a speed-limit cell,
// speeds and form must be in range, and a rule list must exist exactly when a rule flag is set.
std::string SpeedLimits::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  if (indexed != list_.size())
    return "speed-limit index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    const SpeedLimit& s = list_[i];
    const std::string w = where("speed limit", s.x, s.y, s.level);
    if (indexOf(s.x, s.y, s.level) != static_cast<int>(i)) return w + ": not found by its position (or twice)";
    if (!inGridRange(s.x, s.y, s.level) || !isSpeedLimitCell(world_.grid.symbol(s.x, s.y, s.level)))
      return w + ": no speed-limit cell";
    for (const auto& g : s.speeds)
      for (uint32_t v : g)
        if (v > kMaxSpeedValue) return w + ": speed above 600 km/h";
    if (s.form > 17) return w + ": form out of range";
    if (hasRules(s) ? !validRuleWords(s.rules) : !s.rules.empty()) return w + ": rule list";
  }
  return {};
}

// ==== buffer stops ====

BufferStops::BufferStops(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

// The stored time is returned as is, including 0 or a negative value.
int32_t BufferStops::bufferStop(int x, int y, int level) {
  const BufferStop* b = at(x, y, level);
  return b ? b->time : -1;
}

int BufferStops::displayState(int x, int y, int level) const {
  const BufferStop* b = at(x, y, level);
  return b ? static_cast<int>(b->form) : 0;
}

// Variant equals state, so the form selects the drawing directly.
bool BufferStops::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isBufferStopCell(word)) return false;
  look.state = displayState(x, y, level);
  look.variant = look.state;
  return true;
}

// Unlike SpeedLimits::create, no value is checked here, so the time is not held to kMaxBufferTime
// and result 3 never occurs.
int BufferStops::create(const BufferStop& b) {
  if (!inGridRange(b.x, b.y, b.level)) return 2;
  const uint16_t word = world_.grid.symbol(b.x, b.y, b.level);
  if (!isBufferStopCell(word)) return 2;
  BufferStop v = b;
  v.form = forced(v.form, word, bufferStopFormRange);
  const int i = indexOf(b.x, b.y, b.level);
  if (i >= 0) {
    list_[static_cast<size_t>(i)] = v;
  } else {
    if (list_.size() >= kMaxBufferStops) return 1;
    add(v);
  }
  world_.markModified();
  hooks_.cellChanged(b.x, b.y, b.level);
  return 0;
}

int BufferStops::createDefault(int x, int y, int level, uint16_t word) {
  BufferStop b;
  b.x = x;
  b.y = y;
  b.level = level;
  uint32_t lo = 0, hi = 0;
  bufferStopFormRange(word, lo, hi);
  b.form = lo;
  return create(b);
}

int BufferStops::writeSection(WriteSlot& w) const {
  writeTag4(w, "PRLB");
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const BufferStop& b : list_) {
    writeGridPosition(w, b.x, b.y, b.level);
    w.writeU32(static_cast<uint32_t>(b.time));
    w.writeU32(b.form);
  }
  return w.failed() ? 2 : 0;
}

// Files before 14166 have no section and read as an empty list. kVersionWide selects the four-byte
// tag "PRLB" with a u32 time, while older files use "PB" with a u16 time.
int BufferStops::readRecords(ReadSlot& r, int version) {
  clear();
  if (version < 14166) return 0;
  const bool wide = version >= kVersionWide;
  if (int e = wide ? readTag(r, "PRLB", 4) : readTag(r, "PB", 2)) return e;
  uint32_t count;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxBufferStops) return 3;
  for (uint32_t n = 0; n < count; ++n) {
    BufferStop b;
    if (int e = readGridPosition(r, version, b.x, b.y, b.level)) return e;
    if (!inGridRange(b.x, b.y, b.level) || indexOf(b.x, b.y, b.level) >= 0) return 3;
    if (wide) {
      uint32_t time;
      if (int e = r.readU32(time)) return e;
      b.time = static_cast<int32_t>(time);
    } else {
      uint16_t time;
      if (int e = r.readU16(time)) return e;
      b.time = time;
    }
    // Before kVersionBufferForm no form is stored, so the default 0 is forced into the cell's band
    // below.
    if (version >= kVersionBufferForm) {
      if (int e = r.readU32(b.form)) return e;
    }
    const uint16_t word = world_.grid.symbol(b.x, b.y, b.level);
    if (version < kVersionFormChecked)
      b.form = forced(b.form, word, bufferStopFormRange);
    else if (b.form > 11)
      return 3;
    add(b);
  }
  return 0;
}

int BufferStops::afterLoad(int version) {
  const size_t before = list_.size();
  std::erase_if(list_, [&](const BufferStop& b) {
    if (isBufferStopCell(world_.grid.symbol(b.x, b.y, b.level)) || hiddenByTrain(world_.grid, b.x, b.y, b.level))
      return false;
    hooks_.traced(where("buffer stop", b.x, b.y, b.level) + " dropped: no buffer-stop cell");
    return true;
  });
  if (list_.size() != before) rebuildIndex();
  // Files before kVersionBufferObjects store no records for plain buffer-stop cells, so after the
  // drop every block is scanned for such cells.
  if (version >= kVersionBufferObjects) return 0;
  // Older files knew buffer stops only as cells: each gets its object with
  // time 0 (the train is turned at once).
  std::vector<BufferStop> found;
  world_.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& block) {
    for (int i = 0; i < kBlockCells; ++i) {
      // A block holds kBlockCells cells in rows of 32, with i & 31 the column and i >> 5 the row;
      // i = 70 gives x0 + 6, y0 + 2.
      const int x = block.x0 + (i & 31), y = block.y0 + (i >> 5);
      if (isBufferStopCell(world_.grid.symbol(x, y, block.level)) && !at(x, y, block.level))
        found.push_back({x, y, block.level, 0, 0});
    }
  });
  // Records are collected first and added afterwards, so at() during the scan sees only loaded
  // ones; cells beyond kMaxBufferStops are skipped without a message.
  for (BufferStop& b : found) {
    if (list_.size() >= kMaxBufferStops) break;
    b.form = forced(0, world_.grid.symbol(b.x, b.y, b.level), bufferStopFormRange);
    add(b);
  }
  return 0;
}

// Each buffer stop inside the box becomes one line between PRELL_A and PRELL_E, with level in
// decimal and the other fields in hex; tag and why are unused.
int BufferStops::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext&,
                                std::vector<std::u16string>& out, std::u16string&) const {
  out.push_back(u"PRELL_A");
  for (const BufferStop& b : list_) {
    if (!box.contains(b.x, b.y, b.level)) continue;
    out.push_back(format(u"%x,%x,%i,%x,%x", static_cast<unsigned>(b.x), static_cast<unsigned>(b.y), b.level,
                         static_cast<uint32_t>(b.time), b.form));
  }
  out.push_back(u"PRELL_E");
  return 0;
}

// Positions are shifted by dx, dy and dlevel, and the time field goes back through uint32 so that
// a negative time written as its 32-bit pattern returns.
CopyRead BufferStops::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                    const RuleTextContext&) {
  std::u16string line;
  if (!in.next(line) || line != u"PRELL_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  for (;;) {
    // Running out of lines before PRELL_E, or a line that fails hexFields, ends the paste as
    // Damaged.
    if (!in.next(line)) return CopyRead::Damaged;
    if (line == u"PRELL_E") break;
    std::vector<int64_t> f;
    if (!hexFields(line, 5, 2, f)) return CopyRead::Damaged;
    BufferStop b;
    b.x = static_cast<int>(f[0]) + dx;
    b.y = static_cast<int>(f[1]) + dy;
    b.level = static_cast<int>(f[2]) + dlevel;
    b.time = static_cast<int32_t>(static_cast<uint32_t>(f[3]));
    b.form = static_cast<uint32_t>(f[4]);
    // placePasted is given create as the way to place each record, along with result to update.
    placePasted(
        in, f, dx, dy, dlevel, b, [this](const BufferStop& r) { return create(r); }, result);
  }
  return result;
}

std::string BufferStops::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const BufferStop& b = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.level) +
           "], \"time\": " + std::to_string(b.time) + ", \"form\": " + std::to_string(b.form) + "}";
  }
  return out + "]";
}

// The same checks as SpeedLimits::checkInvariants without speeds or rules, with forms allowed up
// to 11.
std::string BufferStops::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  if (indexed != list_.size())
    return "buffer-stop index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    const BufferStop& b = list_[i];
    const std::string w = where("buffer stop", b.x, b.y, b.level);
    if (indexOf(b.x, b.y, b.level) != static_cast<int>(i)) return w + ": not found by its position (or twice)";
    if (!inGridRange(b.x, b.y, b.level) || !isBufferStopCell(world_.grid.symbol(b.x, b.y, b.level)))
      return w + ": no buffer-stop cell";
    if (b.form > 11) return w + ": form out of range";
  }
  return {};
}

}  // namespace velk
