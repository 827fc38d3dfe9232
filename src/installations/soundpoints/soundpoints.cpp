/*
 * Keeps the sound points of the layout in a list with a position index from RecordKind. Free
 * functions classify cell words and check flag combinations. pass answers train queries, and look
 * and displayState feed the display. create is the one path for edits from the dialog, from
 * createDefault and from paste. The file section and the clipboard block write the same fields,
 * with rule words only when a rule flag is set. readRecords refills the list after clear(), and
 * afterLoad then drops points whose cell lost its sound-point symbol and reclamps forms.
 */
#include "installations/soundpoints/soundpoints.h"

#include <algorithm>

#include "base/format.h"
#include "installations/rules/copy_fields.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/grid_file.h"

namespace velk {

namespace {

// The reservation mark is stripped only for words from kReservationMark to kTrackMax; other words
// come back unchanged, so a reserved cell gets the same form maximum as an unreserved one.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

// Prefix for trace and invariant messages.
std::string where(const SoundPoint& p) {
  return "sound point " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.level);
}

// Below the first version the section holds no records; below the second, stored rule words are
// converted on read.
constexpr int kVersionPresent = 14401;
constexpr int kVersionRuleTriples = 14422;
constexpr uint32_t kTag = 0x50444E53;  // "SNDP"

}  // namespace

// Words above kTrackMax are refused. After the mark is cleared, the word must be a track form of
// type 128 to 135.
bool isSoundPointCell(uint16_t word) {
  if (word > kTrackMax) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= 128 && type <= 135;
}

uint32_t soundPointFormMax(uint16_t word) {
  const uint16_t w = baseWord(word);
  return w >= 7168 && w <= 8191 ? 5 : 13;
}

// Refuses unknown bits, hold without horn, more than one bell bit and both rule flags together,
// then requires a horn or a bell. For example, 0x06 fails (hold without horn), 0x0C fails (two
// bell bits), 0x81 passes, and 0x181 fails.
bool validSoundPointFlags(uint32_t flags) {
  if (flags & ~kSoundPointKnownFlags) return false;
  if ((flags & kSoundPointHornHold) && !(flags & kSoundPointHorn)) return false;
  const uint32_t bell = flags & (kSoundPointBell | kSoundPointBellStop | kSoundPointBellEndless);
  if (bell != 0 && bell != kSoundPointBell && bell != kSoundPointBellStop && bell != kSoundPointBellEndless)
    return false;
  if ((flags & kSoundPointRuleFlags) == kSoundPointRuleFlags) return false;
  return (flags & kSoundPointHorn) || bell != 0;
}

SoundPoints::SoundPoints(World& world, const InstallationHooks& hooks) : RecordKind(world, hooks) {}

// ---- trains ----

bool SoundPoints::pass(int x, int y, int level, unsigned dirBit, const TrainFilter& train,
                       SoundPointAction& out) const {
  // Reset first, so a false return leaves no action from an earlier call.
  out = SoundPointAction{};
  const SoundPoint* p = at(x, y, level);
  if (!p || !(p->directions & dirBit)) return false;
  // An empty rule list counts as no match. With empty rules, only-matching never fires and
  // not-matching always does.
  if (p->flags & kSoundPointRuleFlags) {
    const bool match = !p->rules.empty() && matchAnyRule(p->rules, train, hooks_.timeNow());
    if (match && (p->flags & kSoundPointNotMatching)) return false;
    if (!match && (p->flags & kSoundPointOnlyMatching)) return false;
  }
  out.horn = p->flags & kSoundPointHorn;
  // Hold is reported only together with a horn.
  out.hold = out.horn && (p->flags & kSoundPointHornHold);
  out.bell = p->flags & kSoundPointBell;
  out.bellEndless = p->flags & kSoundPointBellEndless;
  out.bellStop = p->flags & kSoundPointBellStop;
  return true;
}

// ---- display ----

int SoundPoints::displayState(int x, int y, int level) const {
  const SoundPoint* p = at(x, y, level);
  // A missing point shows as 0, the same as form 0.
  return p ? static_cast<int>(p->form) : 0;
}

bool SoundPoints::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isSoundPointCell(word)) return false;
  const int state = displayState(x, y, level);
  look.state = state;
  look.variant = state;
  return true;
}

// ---- editing ----

int SoundPoints::create(const SoundPoint& in) {
  // The order of the checks decides the code: cell 5, flags 6, rules 3, capacity 1.
  if (!inGridRange(in.x, in.y, in.level) || !isSoundPointCell(world_.grid.symbol(in.x, in.y, in.level))) return 5;
  if (!validSoundPointFlags(in.flags)) return 6;
  if (!in.rules.empty() && !validRuleWords(in.rules)) return 3;
  SoundPoint p = in;
  // The form is clamped to the maximum for this cell word, and directions keep only the 8
  // direction bits.
  p.form = std::min(p.form, soundPointFormMax(world_.grid.symbol(p.x, p.y, p.level)));
  p.directions &= 0xFF;
  const int i = indexOf(p.x, p.y, p.level);
  // Replacing an existing point keeps its list slot and index entry and skips the capacity check.
  if (i >= 0) {
    SoundPoint& old = list_[static_cast<size_t>(i)];
    old = std::move(p);
    changed(old);
    return 0;
  }
  if (list_.size() >= kMaxSoundPoints) return 1;
  list_.push_back(std::move(p));
  // The new point is indexed at its slot, the last one, so at and indexOf find it at once.
  index_.add(list_, list_.size() - 1);
  changed(list_.back());
  return 0;
}

// A new cell gets a horn for all 8 directions; the word is ignored.
int SoundPoints::createDefault(int x, int y, int level, uint16_t) {
  SoundPoint p;
  p.x = x;
  p.y = y;
  p.level = level;
  p.flags = kSoundPointHorn;
  p.directions = 0xFF;
  p.form = buildForm;
  return create(p);
}

// ---- line and depot maintenance ----

int SoundPoints::ruleLists(SoundPoint& p, RuleWords* out[2]) const {
  // Exposes the point's single rule list for the shared maintenance code, even when no rule flag
  // is set.
  out[0] = &p.rules;
  return 1;
}

// ---- file ----

int SoundPoints::writeSection(WriteSlot& w) const {
  // Layout: tag, count, then for each point its position, flags, directions and form, followed by
  // the rule length and words only when a rule flag is set. Rule words of points without a rule
  // flag are not written.
  w.writeU32(kTag);
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const SoundPoint& p : list_) {
    writeGridPosition(w, p.x, p.y, p.level);
    w.writeU32(p.flags);
    w.writeU32(p.directions);
    w.writeU32(p.form);
    if (p.flags & kSoundPointRuleFlags) {
      w.writeU32(static_cast<uint32_t>(p.rules.size()));
      for (uint32_t word : p.rules) w.writeU32(word);
    }
  }
  return w.failed() ? 2 : 0;
}

// Clearing first means that on an error the list holds only the points read so far. Files older
// than kVersionPresent give an empty list without reading.
int SoundPoints::readRecords(ReadSlot& r, int version) {
  clear();
  if (version < kVersionPresent) return 0;
  uint32_t tag = 0, count = 0;
  if (int e = r.readU32(tag)) return e;
  if (tag != kTag) return 3;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxSoundPoints) return 4;
  for (uint32_t n = 0; n < count; ++n) {
    SoundPoint p;
    if (int e = readGridPosition(r, version, p.x, p.y, p.level)) return e;
    if (int e = r.readU32(p.flags)) return e;
    if (int e = r.readU32(p.directions)) return e;
    if (int e = r.readU32(p.form)) return e;
    if (p.flags & kSoundPointRuleFlags) {
      uint32_t length = 0;
      if (int e = r.readU32(length)) return e;
      // The length is capped before resize, so a damaged count cannot force a huge allocation.
      if (length > kMaxRuleWords) return 3;
      p.rules.resize(length);
      for (uint32_t& word : p.rules)
        if (int e = r.readU32(word)) return e;
      if (version < kVersionRuleTriples && !convertOldRuleWords(p.rules)) return 3;
      if (!validRuleWords(p.rules)) return 3;
    }
    // A point that cannot be made: a place outside the grid or taken, or
    // flags that do nothing.
    if (!inGridRange(p.x, p.y, p.level) || indexOf(p.x, p.y, p.level) >= 0 || !validSoundPointFlags(p.flags) ||
        p.form > 13 || (p.directions & ~0xFFu))
      return 4;
    list_.push_back(std::move(p));
    index_.add(list_, list_.size() - 1);
  }
  return 0;
}

// Keeps a point whose cell is a sound-point cell, or whose cell carries a train mark over an empty
// symbol.
int SoundPoints::afterLoad(int /*version*/) {
  std::vector<SoundPoint> kept;
  kept.reserve(list_.size());
  for (SoundPoint& p : list_) {
    const uint16_t raw = world_.grid.get(p.x, p.y, p.level);
    const bool underTrain = isTrainMark(raw) && world_.grid.symbol(p.x, p.y, p.level) == kCellEmpty;
    if (!underTrain && !isSoundPointCell(world_.grid.symbol(p.x, p.y, p.level))) {
      hooks_.traced(where(p) + " dropped: no sound-point cell");
      continue;
    }
    p.form = std::min(p.form, soundPointFormMax(world_.grid.symbol(p.x, p.y, p.level)));
    kept.push_back(std::move(p));
  }
  const bool dropped = kept.size() != list_.size();
  list_ = std::move(kept);
  // Dropping points shifts the later slots (dropping slot 2 of 5 moves the last two), so the index
  // is rebuilt then.
  if (dropped) rebuildIndex();
  return 0;
}

// ---- clipboard ----

int SoundPoints::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                                std::vector<std::u16string>& out, std::u16string&) const {
  // Writes "SOUNDP_A", one hex line per point inside the box, a rule-text line after it when a
  // rule flag is set, and "SOUNDP_E". The level uses %i, so x 63, y 10, level 0 and flags 0x81
  // start "3f,a,0,81,".
  out.push_back(u"SOUNDP_A");
  for (const SoundPoint& p : list_) {
    if (!box.contains(p.x, p.y, p.level)) continue;
    out.push_back(format(u"%x,%x,%i,%x,%x,%x", static_cast<unsigned>(p.x), static_cast<unsigned>(p.y), p.level, p.flags,
                         p.directions, p.form));
    if (p.flags & kSoundPointRuleFlags) out.push_back(rulesText(p.rules, rules));
  }
  out.push_back(u"SOUNDP_E");
  return 0;
}

CopyRead SoundPoints::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                    const RuleTextContext& rules) {
  std::u16string line;
  if (!in.next(line) || line != u"SOUNDP_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  std::vector<int64_t> f;
  for (;;) {
    if (!in.next(line)) return CopyRead::Damaged;
    if (line == u"SOUNDP_E") break;
    // A line that is neither a point line nor the end tag ends the paste as damaged.
    if (!hexFields(line, 6, 2, f)) return CopyRead::Damaged;
    SoundPoint p;
    p.x = static_cast<int>(f[0]) + dx;
    p.y = static_cast<int>(f[1]) + dy;
    p.level = static_cast<int>(f[2]) + dlevel;
    p.flags = static_cast<uint32_t>(f[3]);
    // Directions and form are bounded here; create then clamps the form per cell.
    p.directions = static_cast<uint32_t>(f[4]) & 0xFF;
    p.form = static_cast<uint32_t>(std::clamp<int64_t>(f[5], 0, 13));
    if (p.flags & kSoundPointRuleFlags) {
      std::u16string text;
      if (!in.next(text)) return CopyRead::Damaged;
      // Unreadable rule text still places the point, with an empty rule list, and marks the result
      // refused. Empty text is accepted without a refusal.
      if (!text.empty() && (readRulesText(text, kRulesCondition, rules, p.rules) != 0 || !validRuleWords(p.rules))) {
        p.rules.clear();
        in.refuse(kPasteIssueRefused, text);
        result = CopyRead::Refused;
      }
    }
    // Placement goes through create, so pasted points pass the same checks as edited ones.
    placePasted(
        in, f, dx, dy, dlevel, p, [this](const SoundPoint& r) { return create(r); }, result);
  }
  return result;
}

// ---- reports ----

std::string SoundPoints::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const SoundPoint& p = list_[i];
    if (i) out += ", ";
    out += "{\"position\": [" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.level) + "]";
    out += ", \"flags\": " + std::to_string(p.flags) + ", \"directions\": " + std::to_string(p.directions);
    // Rules are reported only as a word count.
    out += ", \"form\": " + std::to_string(p.form) + ", \"rules\": " + std::to_string(p.rules.size()) + "}";
  }
  return out + "]";
}

// Returns the first problem found, or an empty string. Each point's position must look up its own
// slot in the index.
std::string SoundPoints::checkInvariants() const {
  for (size_t i = 0; i < list_.size(); ++i) {
    const SoundPoint& p = list_[i];
    if (indexOf(p.x, p.y, p.level) != static_cast<int>(i)) return where(p) + ": index out of step";
    if (!validSoundPointFlags(p.flags)) return where(p) + ": flags do nothing";
  }
  return {};
}

}  // namespace velk
