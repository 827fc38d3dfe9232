// The signal section of the layout file ("SIGS" installations, then "SIGE"
// elements), the after-load work, the JSON dump and the consistency check.
#include <algorithm>
#include <set>

#include "base/json_text.h"
#include "base/strings.h"
#include "base/utf.h"
#include "installations/signals/signals.h"
#include "layout/grid_file.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Stores the signal records in the layout file and reads them back, refusing anything out of
// range. write emits the "SIGS" tag and every installation, then "SIGE" and every element;
// optional blocks are present only when their flag bits are set, and read must take fields in
// exactly this order. read returns 3 for bad content and 4 for a number used twice or for old
// rules that cannot be converted. After a good read it drops list references to missing
// installations and bad links, sorts both vectors by name and runs checkInvariants. afterLoad then
// turns signal cells that have no element into track and rebuilds derived state. This constant
// bounds a timer schedule's byte length on reading.
constexpr uint32_t kMaxScheduleBytes = 65536;
// A comment longer than this is no comment of ours: the file is damaged.
constexpr uint32_t kMaxFileComment = 1u << 20;

// Writes only the tag's bytes; no terminator or length follows.
void writeTag(WriteSlot& w, const char* tag) {
  for (const char* t = tag; *t; ++t) w.writeU8(static_cast<uint8_t>(*t));
}

// Stops at the first byte that differs and returns 3, or the reader's own error; 0 only when every
// byte matched.
int readTag(ReadSlot& r, const char* tag) {
  for (const char* t = tag; *t; ++t) {
    uint8_t b;
    if (int e = r.readU8(b)) return e;
    if (b != static_cast<uint8_t>(*t)) return 3;
  }
  return 0;
}

// UTF-16 units followed by one zero unit; the length is not checked here, so readName's 20-unit
// limit decides on reading.
void writeName(WriteSlot& w, const std::u16string& s) {
  for (char16_t c : s) w.writeU16(c);
  w.writeU16(0);
}

// Up to and including the terminator, at most 21 units.
int readName(ReadSlot& r, std::u16string& out) {
  out.clear();
  // Reads at most 21 units: 20 characters and the zero pass, but a 21st unit that is not zero ends
  // the loop and returns 3.
  for (size_t i = 0; i <= kSignalNameMax; ++i) {
    uint16_t c;
    if (int e = r.readU16(c)) return e;
    if (c == 0) return 0;
    out += static_cast<char16_t>(c);
  }
  return 3;
}

// The callers bound count before calling (tokens at most 100, rules at most kMaxRuleWords, depot
// words at most twice the pair limit), so the resize never grows without limit.
int readWords(ReadSlot& r, uint32_t count, std::vector<uint32_t>& out) {
  out.resize(count);
  for (uint32_t& w : out)
    if (int e = r.readU32(w)) return e;
  return 0;
}

// A count above 50 is refused with 3 before anything is allocated; the values are signed, the sign
// choosing add or remove.
int readRefs(ReadSlot& r, std::vector<int32_t>& out) {
  uint32_t n;
  if (int e = r.readU32(n)) return e;
  if (n > kMaxSignalListRefs) return 3;
  out.resize(n);
  for (int32_t& v : out)
    if (int e = r.readI32(v)) return e;
  return 0;
}

// An inactive reversal is just its hour byte (255). An active one adds minute, second, day and
// amount. The due second is never stored; afterLoad derives it again from the clock time.
void writePending(WriteSlot& w, const PendingReversal& p) {
  w.writeU8(p.hour);
  if (!p.active()) return;
  w.writeU8(p.minute);
  w.writeU8(p.second);
  w.writeU8(p.day);
  w.writeU32(p.amount);
}

// p is reset first, so an inactive record leaves all defaults. Any hour other than 255 counts as
// active and must then be 0..23, with minute and second 0..59 and day 1..7, or 3 is returned.
int readPending(ReadSlot& r, PendingReversal& p) {
  p = PendingReversal{};
  if (int e = r.readU8(p.hour)) return e;
  if (!p.active()) return 0;
  if (int e = r.readU8(p.minute)) return e;
  if (int e = r.readU8(p.second)) return e;
  if (int e = r.readU8(p.day)) return e;
  if (int e = r.readU32(p.amount)) return e;
  if (p.hour > 23 || p.minute > 59 || p.second > 59 || p.day < 1 || p.day > 7) return 3;
  return 0;
}

}  // namespace

// Returns 2 when the writer reports a failure, else 0. For timers the schedule length is written
// before the duration and the bytes after both, the same order readInstallation uses.
int Signals::write(WriteSlot& w) const {
  writeTag(w, "SIGS");
  w.writeU32(static_cast<uint32_t>(installations_.size()));
  for (const auto& ip : installations_) {
    const SignalInstallation& i = *ip;
    w.writeU32(i.number);
    writeName(w, i.name);
    w.writeU32(i.flags);
    w.writeU32(i.count);
    w.writeU32(i.capacity);
    w.writeU32(i.threshold);
    if (i.flags & kInstallationTimer) {
      w.writeU32(i.timerFlags);
      w.writeU32(static_cast<uint32_t>(i.schedule.size()));
      w.writeU32(i.duration);
      w.writeBytes(i.schedule.data(), i.schedule.size());
    }
    w.writeU32(static_cast<uint32_t>(i.comment.size()));
    for (char16_t c : i.comment) w.writeU16(c);
  }
  writeTag(w, "SIGE");
  w.writeU32(static_cast<uint32_t>(elements_.size()));
  for (const auto& ep : elements_) {
    const SignalElement& e = *ep;
    w.writeU32(e.flags);
    writeGridPosition(w, e.x, e.y, e.level);
    w.writeU32(e.number);
    writeName(w, e.name);
    w.writeU32(e.form);
    w.writeU32(static_cast<uint32_t>(e.expression.size()));
    for (uint32_t t : e.expression) w.writeU32(t);
    // A reserved zero word; readElement skips it only for versions above 14418.
    w.writeU32(0);
    w.writeU32(e.link);
    // Negative speeds go out as their 32-bit pattern and are read back with readI32.
    w.writeU32(static_cast<uint32_t>(e.cautionSpeed));
    if (e.flags & kElemSpeedLimit) w.writeU32(static_cast<uint32_t>(e.speedLimit));
    for (const auto* l : {&e.listA, &e.listB}) {
      w.writeU32(static_cast<uint32_t>(l->size()));
      for (int32_t v : *l) w.writeU32(static_cast<uint32_t>(v));
    }
    if (e.flags & kElemDelays) {
      w.writeU32(e.delayA);
      w.writeU32(e.delayB);
      writePending(w, e.pendingA);
      writePending(w, e.pendingB);
    }
    if (e.flags & (kElemRules | kElemRulesNegated)) {
      w.writeU32(static_cast<uint32_t>(e.rules.size()));
      for (uint32_t v : e.rules) w.writeU32(v);
    }
    if (e.flags & (kElemDepots | kElemDepotsNegated)) {
      w.writeU32(static_cast<uint32_t>(e.depots.size()));
      for (uint32_t v : e.depots) w.writeU32(v);
    }
  }
  return w.failed() ? 2 : 0;
}

// The version is unused. The record is owned by the unique_ptr until it is pushed, so every early
// return frees it.
int Signals::readInstallation(ReadSlot& r, int) {
  auto i = std::make_unique<SignalInstallation>();
  if (int e = r.readU32(i->number)) return e;
  if (i->number == 0 || i->number > kMaxSignalNumber) return 3;
  if (int e = readName(r, i->name)) return e;
  if (int e = r.readU32(i->flags)) return e;
  // Only the low 8 flag bits survive, and likewise for the timer flags below.
  i->flags &= 0xFF;
  if (int e = r.readU32(i->count)) return e;
  if (int e = r.readU32(i->capacity)) return e;
  if (int e = r.readU32(i->threshold)) return e;
  // The same ranges checkInvariants demands: capacity 1..500, threshold 1..capacity, count at most
  // capacity. For example capacity 4 with threshold 5 is rejected.
  if (i->capacity < 1 || i->capacity > kMaxInstallationCapacity || i->threshold < 1 || i->threshold > i->capacity ||
      i->count > i->capacity)
    return 3;
  if (i->flags & kInstallationTimer) {
    uint32_t length;
    if (int e = r.readU32(i->timerFlags)) return e;
    i->timerFlags &= 0xFF;
    if (int e = r.readU32(length)) return e;
    if (int e = r.readU32(i->duration)) return e;
    // Both limits are checked before the resize, so a damaged length cannot force a huge
    // allocation.
    if (length > kMaxScheduleBytes || i->duration > kMaxTimerDuration) return 3;
    i->schedule.resize(length);
    for (uint8_t& b : i->schedule)
      if (int e = r.readU8(b)) return e;
    if (!validSchedule(i->schedule)) return 3;
  }
  uint32_t n;
  if (int e = r.readU32(n)) return e;
  if (n > kMaxFileComment) return 3;
  // Every unit is consumed to keep the stream aligned, but only the first 10000 are kept; more
  // than 2^20 units means damage and returns 3.
  for (uint32_t k = 0; k < n; ++k) {
    uint16_t c;
    if (int e = r.readU16(c)) return e;
    if (k < kSignalCommentMax) i->comment += static_cast<char16_t>(c);
  }
  // Installations and elements share one number space, so a number already held by either kind is
  // a duplicate (4).
  if (inst(i->number) || elem(i->number)) return 4;
  // The value is derived, not stored: count 2 with threshold 3 gives true, count 3 gives false.
  i->value = i->count < i->threshold ? kSignalTrue : kSignalFalse;
  setNumber(i->number, i.get(), nullptr);
  installations_.push_back(std::move(i));
  return 0;
}

int Signals::readElement(ReadSlot& r, int v, int& lastX, int& lastY, int& lastLevel) {
  auto e = std::make_unique<SignalElement>();
  if (int x = r.readU32(e->flags)) return x;
  // Unknown flag bits are dropped, so later flag tests only see bits this module knows.
  e->flags &= kElemFlagsKnown;
  if (int x = readGridPosition(r, v, e->x, e->y, e->level)) return x;
  if (int x = r.readU32(e->number)) return x;
  if (e->number == 0 || e->number > kMaxSignalNumber) return 3;
  if (int x = readName(r, e->name)) return x;
  if (int x = r.readU32(e->form)) return x;
  uint32_t tokens;
  if (int x = r.readU32(tokens)) return x;
  if (tokens > kMaxExpressionTokens) return 3;
  if (int x = readWords(r, tokens, e->expression)) return x;
  if (v > 14418) {
    uint32_t reserved;
    if (int x = r.readU32(reserved)) return x;
  }
  if (int x = r.readU32(e->link)) return x;
  if (int x = r.readI32(e->cautionSpeed)) return x;
  // Files up to 14397 have no speed-limit word, so the flag is cleared for them rather than
  // trusted.
  if (v > 14397) {
    if (e->flags & kElemSpeedLimit)
      if (int x = r.readI32(e->speedLimit)) return x;
  } else {
    e->flags &= ~kElemSpeedLimit;
  }
  if (int x = readRefs(r, e->listA)) return x;
  if (int x = readRefs(r, e->listB)) return x;
  if (e->flags & kElemDelays) {
    // Files up to 14391 carry one delay and one pending reversal; the delay is copied to B and
    // pendingB stays inactive.
    if (v > 14391) {
      if (int x = r.readU32(e->delayA)) return x;
      if (int x = r.readU32(e->delayB)) return x;
      if (int x = readPending(r, e->pendingA)) return x;
      if (int x = readPending(r, e->pendingB)) return x;
    } else {
      // One delay served both lists; its pending reversal is kept for list A.
      if (int x = r.readU32(e->delayA)) return x;
      e->delayB = e->delayA;
      if (int x = readPending(r, e->pendingA)) return x;
    }
    // Delays above 36000 seconds are damage.
    if (e->delayA > kMaxTimerDuration || e->delayB > kMaxTimerDuration) return 3;
  }
  if (e->flags & (kElemRules | kElemRulesNegated)) {
    uint32_t n;
    if (int x = r.readU32(n)) return x;
    if (n > kMaxRuleWords) return 3;
    if (int x = readWords(r, n, e->rules)) return x;
    // Rule words of files before 14422 are converted first; a failed conversion returns 4, an
    // invalid result 3.
    if (v < 14422 && !convertOldRuleWords(e->rules)) return 4;
    if (!validRuleWords(e->rules)) return 3;
  }
  if (e->flags & (kElemDepots | kElemDepotsNegated)) {
    uint32_t n;
    if (int x = r.readU32(n)) return x;
    if (n > 2 * kMaxDepotTargetPairs) return 3;
    if (int x = readWords(r, n, e->depots)) return x;
    if (!validDepotTargets(e->depots)) return 3;
  }
  // The kind is the cell's; an element on a cell that is no signal cell,
  // or a second one on a cell, is dropped.
  const bool samePlace = e->x == lastX && e->y == lastY && e->level == lastLevel;
  // The last position is updated before any check, so each record compares against the one just
  // read; the start value (-1, -1, 1) means the first record is never a repeat.
  lastX = e->x;
  lastY = e->y;
  lastLevel = e->level;
  // A position outside the grid is damage (3). A cell that is no signal cell, or a repeated
  // position, just drops the record (0) and reading goes on.
  if (!inGridRange(e->x, e->y, e->level)) return 3;
  const uint16_t sym = world_.grid.symbol(e->x, e->y, e->level);
  const int g = signalGroup(sym);
  if (!g || samePlace) return 0;
  e->kind = kindOfGroup(g);
  // Signals and contacts have separate indexes; a second element in the same index at this cell is
  // dropped.
  if (elemAt(e->x, e->y, e->level, e->kind == kSignalContact)) return 0;
  uint32_t lo, hi;
  signalFormRange(e->kind, sym, lo, hi);
  // The stored form is clamped, not refused: on a range of 6..11 a stored form 14 becomes 11.
  e->form = std::clamp(e->form, lo, hi);
  if (inst(e->number) || elem(e->number)) return 4;
  // The pending set must list every element with an active reversal, as checkInvariants checks.
  if (e->pendingA.active() || e->pendingB.active()) pending_.insert(e->number);
  setNumber(e->number, nullptr, e.get());
  indexElement(e.get());
  elements_.push_back(std::move(e));
  return 0;
}

// Versions 14389 and below are refused with 3. displayReady_ stays false while records are read.
int Signals::read(ReadSlot& r, int v) {
  // Older files kept the elements inside their installations.
  if (v <= 14389) return 3;
  displayReady_ = false;
  auto body = [&]() -> int {
    if (int e = readTag(r, "SIGS")) return e;
    uint32_t n;
    if (int e = r.readU32(n)) return e;
    if (n > kMaxSignalNumber) return 3;
    for (uint32_t k = 0; k < n; ++k)
      if (int e = readInstallation(r, v)) return e;
    if (int e = readTag(r, "SIGE")) return e;
    if (int e = r.readU32(n)) return e;
    if (n > kMaxSignalNumber) return 3;
    // Gives the first element a position no record can match.
    int lx = -1, ly = -1, ll = 1;
    for (uint32_t k = 0; k < n; ++k)
      if (int e = readElement(r, v, lx, ly, ll)) return e;
    return 0;
  };
  int result = body();
  if (result == 0) {
    // List references to installations that do not exist would do nothing
    // but confuse the dialogs; links must name an existing main, combined
    // or crossing signal.
    auto missing = [this](int32_t r) { return !inst(static_cast<uint32_t>(r > 0 ? r : -int64_t(r))); };
    for (auto& e : elements_) {
      for (auto* l : {&e->listA, &e->listB}) l->erase(std::remove_if(l->begin(), l->end(), missing), l->end());
      const SignalElement* l = e->link ? elem(e->link) : nullptr;
      // A link is kept only when it names another element that is a main, combined or crossing
      // signal; otherwise it becomes 0.
      if (!l || l == e.get() || !(l->kind == kSignalMain || l->kind == kSignalCombined || l->kind == kSignalCrossing))
        e->link = 0;
    }
  }
  // Sorting and the reset of displayReady_ happen even after an error, so records read so far stay
  // in name order.
  sortInstallations();
  sortElements();
  displayReady_ = true;
  // A record the module's own check rejects (an installation without a
  // name, say) is invalid content, not a layout to run.
  if (result == 0 && !checkInvariants().empty()) result = 3;
  return result;
}

// Repeats read's link check before the cells are swept.
int Signals::afterLoad(int) {
  // Links must name an existing main, combined or crossing signal.
  for (auto& e : elements_) {
    const SignalElement* l = e->link ? elem(e->link) : nullptr;
    if (!l || l == e.get() || !(l->kind == kSignalMain || l->kind == kSignalCombined || l->kind == kSignalCrossing))
      e->link = 0;
  }
  // Signal cells without their element become plain track: older files
  // left such cells behind, and a signal symbol nobody answers for would
  // hold trains for good.
  std::vector<std::tuple<int, int, int>> orphans;
  // Blocks are 32 cells wide: cell 37 lies at x0 + 5, y0 + 1. Under a train mark the kept symbol
  // is examined instead of the mark.
  world_.grid.forEachBlockInFileOrder([&](const TrackGrid::BlockRef& b) {
    for (int i = 0; i < kBlockCells; ++i) {
      const uint16_t raw = b.cells[i];
      const int x = b.x0 + (i & 31), y = b.y0 + (i >> 5);
      const uint16_t sym = isTrainMark(raw) ? world_.grid.symbol(x, y, b.level) : raw;
      const int g = signalGroup(sym);
      if (!g) continue;
      // The cells are only collected here and changed in the second loop, so the walk never sees
      // its own writes.
      if (!elemAt(x, y, b.level, kindOfGroup(g) == kSignalContact)) orphans.emplace_back(x, y, b.level);
    }
  });
  for (auto [x, y, l] : orphans) {
    const uint16_t raw = world_.grid.get(x, y, l);
    const uint16_t sym = isTrainMark(raw) ? world_.grid.symbol(x, y, l) : raw;
    // Bits 1..2 of the symbol choose t: 0 and 1 swap and 2 and 3 stay. The low 9 bits are then
    // replaced by t, so for example 3 keeps 3 and 0 becomes 1.
    uint16_t t = (sym >> 1) & 3;
    if (t < 2) t = 1 - t;
    const uint16_t word = static_cast<uint16_t>((sym & ~0x1FF) | t);
    // A covered cell is changed through the train's kept word; without setSymbolUnderTrain it
    // stays as it was.
    if (isTrainMark(raw)) {
      if (setSymbolUnderTrain) setSymbolUnderTrain(x, y, l, word);
    } else {
      world_.grid.set(x, y, l, word);
    }
  }
  // Pending reversals: their clock times become seconds of this module.
  scheduleFromClock();
  // Runs after scheduleFromClock; dependants, displays and animation follow in this order.
  rebuildDependants();
  displayAll();
  resetAnimation();
  // A nonzero count marks the layout modified and adds a load repair with text 11154 and that
  // count.
  sweptCells_ = static_cast<int>(orphans.size());
  if (sweptCells_) {
    world_.markModified();
    world_.file.repairs.push_back(LoadRepair{11154, sweptCells_});  // "Signal cells ... made plain track:"
  }
  return 0;
}

// Section of tag "SIGS" with error base 80; its count is installations plus elements.
LayoutSection Signals::section() {
  LayoutSection s;
  s.tag = "SIGS";
  s.errorBase = 80;
  s.write = [this](WriteSlot& w, World&) { return write(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return read(r, v); };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

// ---- dump and check ----

std::string Signals::dumpJson() const {
  // A JSON array, installations first, then elements; sep puts ", " before every entry but the
  // first. Rules, depots and pending reversals are left out.
  std::string out = "[";
  bool first = true;
  auto sep = [&]() {
    if (!first) out += ", ";
    first = false;
  };
  auto list = [](const auto& v) {
    std::string s = "[";
    // Formats any vector of numbers as a JSON array.
    for (size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
    return s + "]";
  };
  for (const auto& i : installations_) {
    sep();
    out += "{\"type\": \"installation\", \"number\": " + std::to_string(i->number) +
           ", \"name\": " + jsonString(i->name) + ", \"count\": " + std::to_string(i->count) +
           ", \"capacity\": " + std::to_string(i->capacity) + ", \"threshold\": " + std::to_string(i->threshold) +
           ", \"value\": " + std::to_string(i->value) +
           ", \"timer\": " + ((i->flags & kInstallationTimer) ? "true" : "false");
    // The timer fields appear only when the installation has a timer.
    if (i->flags & kInstallationTimer)
      out += ", \"adds\": " + std::string((i->timerFlags & kTimerAdds) ? "true" : "false") +
             ", \"duration\": " + std::to_string(i->duration);
    out += "}";
  }
  for (const auto& e : elements_) {
    sep();
    out += "{\"type\": \"element\", \"number\": " + std::to_string(e->number) + ", \"name\": " + jsonString(e->name) +
           ", \"at\": [" + std::to_string(e->x) + ", " + std::to_string(e->y) + ", " + std::to_string(e->level) +
           "], \"kind\": " + std::to_string(e->kind) + ", \"flags\": " + std::to_string(e->flags) +
           ", \"form\": " + std::to_string(e->form) + ", \"expression\": " + list(e->expression) +
           ", \"link\": " + std::to_string(e->link) + ", \"caution\": " + std::to_string(e->cautionSpeed) +
           ", \"listA\": " + list(e->listA) + ", \"listB\": " + list(e->listB);
    if (e->flags & kElemSpeedLimit) out += ", \"limit\": " + std::to_string(e->speedLimit);
    if (e->flags & kElemDelays)
      out += ", \"delays\": [" + std::to_string(e->delayA) + ", " + std::to_string(e->delayB) + "]";
    out += "}";
  }
  return out + "]";
}

// Returns the first problem found as text, or an empty string when every check passes.
std::string Signals::checkInvariants() const {
  auto ref = [](int32_t r) { return static_cast<uint32_t>(r > 0 ? r : -int64_t(r)); };
  size_t used = 0;
  // Counting occupied slots against size() catches slots left over from deleted records.
  for (uint32_t n = 0; n < numbers_.size(); ++n)
    if (numbers_[n].inst || numbers_[n].elem) ++used;
  if (used != size()) return "number table holds " + std::to_string(used) + " of " + std::to_string(size());
  for (size_t k = 0; k < installations_.size(); ++k) {
    const SignalInstallation& i = *installations_[k];
    const std::string who = "installation " + std::to_string(i.number);
    if (inst(i.number) != &i) return who + " not in the number table";
    if (i.capacity < 1 || i.capacity > kMaxInstallationCapacity || i.threshold < 1 || i.threshold > i.capacity ||
        i.count > i.capacity)
      return who + " count, capacity or threshold out of range";
    if (i.value != (i.count < i.threshold ? kSignalTrue : kSignalFalse)) return who + " value out of date";
    if (i.name.empty() || i.name.size() > kSignalNameMax) return who + " name length";
    // Name order ignores case; equal names pass because only a greater predecessor fails.
    if (k && compareText(installations_[k - 1]->name, i.name, kIgnoreCase) > 0) return who + " out of name order";
    if (i.comment.size() > kSignalCommentMax) return who + " comment too long";
    for (uint32_t d : i.dependants)
      if (!elem(d)) return who + " dependant " + std::to_string(d) + " missing";
  }
  for (size_t k = 0; k < elements_.size(); ++k) {
    const SignalElement& e = *elements_[k];
    const std::string who = "element " + std::to_string(e.number);
    if (elem(e.number) != &e) return who + " not in the number table";
    // The element must be found by its own position in the index of its kind.
    if (elemAt(e.x, e.y, e.level, e.kind == kSignalContact) != &e) return who + " not in its position index";
    const uint16_t sym = world_.grid.symbolInRange(e.x, e.y, e.level);
    if (kindOfGroup(signalGroup(sym)) != e.kind) return who + " kind differs from its cell";
    uint32_t lo, hi;
    signalFormRange(e.kind, sym, lo, hi);
    if (e.form < lo || e.form > hi) return who + " form out of range";
    if (k && compareText(elements_[k - 1]->name, e.name, kIgnoreCase) > 0) return who + " out of name order";
    if (e.expression.size() > kMaxExpressionTokens) return who + " expression too long";
    if (e.link) {
      const SignalElement* l = elem(e.link);
      if (!l || l == &e || !(l->kind == kSignalMain || l->kind == kSignalCombined || l->kind == kSignalCrossing))
        return who + " link " + std::to_string(e.link) + " invalid";
    }
    for (const auto* l : {&e.listA, &e.listB}) {
      if (l->size() > kMaxSignalListRefs) return who + " list too long";
      for (int32_t r : *l)
        if (!inst(ref(r))) return who + " list names " + std::to_string(r);
    }
    // Only an active reversal without a set entry fails; extra set entries pass.
    if ((e.pendingA.active() || e.pendingB.active()) && !pending_.count(e.number)) return who + " pending untracked";
    if (!validRuleWords(e.rules)) return who + " rule list invalid";
    if (!validDepotTargets(e.depots)) return who + " depot list invalid";
  }
  // Together with the per-element check this means no index holds entries for elements that are
  // gone.
  if (signalIndex_.size() + contactIndex_.size() != elements_.size()) return "position index size";
  return {};
}

}  // namespace velk
