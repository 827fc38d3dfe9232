// The "TKTP" section of the layout file: time points with their places,
// held trains, queues, rule lists and schedules.
#include <set>

#include "base/utf.h"
#include "installations/timepoints/timepoints.h"
#include "layout/grid.h"
#include "layout/grid_file.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Files before this version keep time points in a form with one place per
// point and narrower fields; only their empty sections are read.
constexpr int kVersionPlaces = 14418;
// Rule lists of older files carry time windows as (from, to) pairs.
constexpr int kVersionRuleTriples = 14422;
constexpr uint32_t kMaxScheduleBytes = 65536;

constexpr uint32_t kTag = 0x50544B54;  // "TKTP"

}  // namespace

// Writes the fields in exactly the order readRecords reads them: number, flags, rule count, the
// name as 16-bit units ended by a zero unit, the limit only when kTpHasLimit is set, schedule
// length, then the place, queue and reset counts, resets, capacity, queue entries, places, rule
// words and schedule bytes.
int TimePoints::writeSection(WriteSlot& w) const {
  w.writeU32(kTag);
  w.writeU32(static_cast<uint32_t>(list_.size()));
  for (const TimePoint& p : list_) {
    w.writeU32(p.number);
    w.writeU32(p.flags);
    w.writeU32(static_cast<uint32_t>(p.rules.size()));
    for (char16_t c : p.name) w.writeU16(static_cast<uint16_t>(c));
    w.writeU16(0);
    if (p.flags & kTpHasLimit) w.writeU32(static_cast<uint32_t>(p.limit));
    w.writeU32(static_cast<uint32_t>(p.schedule.size()));
    w.writeU16(static_cast<uint16_t>(p.places.size()));
    w.writeU16(static_cast<uint16_t>(p.queue.size()));
    // The reset count written is the constant kTpResets, not a size taken from the point; every
    // entry of p.resets follows it.
    w.writeU16(kTpResets);
    for (uint32_t r : p.resets) w.writeU32(r);
    w.writeU16(p.capacity);
    for (uint32_t q : p.queue) w.writeU32(q);
    for (const TpPlace& q : p.places) {
      writeGridPosition(w, q.x, q.y, q.level);
      for (uint32_t v : {q.directions, q.form, q.line, q.number, q.category, q.categoryGroup, q.flags2, q.flags,
                         q.arrival, q.order, q.departureSignal})
        w.writeU32(v);
    }
    for (uint32_t word : p.rules) w.writeU32(word);
    if (!p.schedule.empty()) w.writeBytes(p.schedule.data(), p.schedule.size());
  }
  // Single writes are not checked one by one; the writer's failed state is looked at once at the
  // end and gives 2.
  return w.failed() ? 2 : 0;
}

int TimePoints::readSection(ReadSlot& r, int version) {
  // A section that fails leaves no half-read records behind.
  const int e = readRecords(r, version);
  if (e) clear();
  return e;
}

int TimePoints::readRecords(ReadSlot& r, int version) {
  // Clearing first means every read starts from an empty list, whatever was loaded before.
  clear();
  uint32_t tag, count;
  if (int e = r.readU32(tag)) return e;
  if (tag != kTag) return 3;
  if (int e = r.readU32(count)) return e;
  if (count > kMaxTimePoints) return 3;
  // Files older than kVersionPlaces are accepted only when they hold no time points; any record
  // count there gives 3 without reading further.
  if (version < kVersionPlaces) return count == 0 ? 0 : 3;
  // Shared by all points of the section, so one grid cell can be a place of only one time point; a
  // repeated cell gives 4.
  std::set<uint64_t> cells;
  for (uint32_t n = 0; n < count; ++n) {
    TimePoint p;
    uint32_t ruleCount;
    if (int e = r.readU32(p.number)) return e;
    if (int e = r.readU32(p.flags)) return e;
    if (int e = r.readU32(ruleCount)) return e;
    if (ruleCount > kMaxRuleWords) return 3;
    for (size_t k = 0;; ++k) {
      uint16_t c;
      if (int e = r.readU16(c)) return e;
      if (c == 0) break;
      // The zero unit is tested before the length, so a name of exactly kMaxTpName units is
      // accepted and one unit more gives 3.
      if (k >= kMaxTpName) return 3;
      p.name += static_cast<char16_t>(c);
    }
    if (checkTimePointName(p.name)) return 3;
    // A name that find already resolves gives 4, the same code as a repeated cell, not the format
    // error 3.
    if (find(p.name)) return 4;
    if (p.flags & kTpHasLimit) {
      uint32_t v;
      if (int e = r.readU32(v)) return e;
      // The limit must lie in 1..kMaxTpLimit; a stored 0 is rejected.
      if (v < 1 || v > static_cast<uint32_t>(kMaxTpLimit)) return 3;
      p.limit = static_cast<int32_t>(v);
    }
    uint32_t scheduleLength;
    if (int e = r.readU32(scheduleLength)) return e;
    if (scheduleLength > kMaxScheduleBytes) return 3;
    uint16_t placeCount, queueLength, resetCount;
    if (int e = r.readU16(placeCount)) return e;
    if (int e = r.readU16(queueLength)) return e;
    if (int e = r.readU16(resetCount)) return e;
    // A point holds one to eight places, at most six reset times and a
    // queue of at most 60 entries within its capacity.
    if (placeCount == 0 || placeCount > kMaxTpPlaces || resetCount > kTpResets || queueLength > kMaxTpQueue) return 3;
    for (uint16_t k = 0; k < resetCount; ++k) {
      uint32_t t;
      if (int e = r.readU32(t)) return e;
      // normalizeResetTime works on t before it is stored, and a false result rejects the whole
      // section.
      if (!normalizeResetTime(t)) return 3;
      p.resets[k] = t;
    }
    if (int e = r.readU16(p.capacity)) return e;
    // Capacity comes after the queue length in the file, so here it can be checked that the queue
    // fits: a queue of 5 needs a capacity of 5 or more.
    if (p.capacity > kMaxTpQueue || p.capacity < queueLength) return 3;
    p.queue.resize(queueLength);
    for (uint32_t& q : p.queue) {
      if (int e = r.readU32(q)) return e;
      // Each queue entry, with its kTpSecondSort bits masked off, must be below 86400.
      if ((q & ~kTpSecondSort) >= 86400) return 3;
    }
    p.places.resize(placeCount);
    // Slot 0 is never set: an order of 0 marks a place holding no train, orders 1..placeCount mark
    // held positions.
    std::vector<bool> orders(placeCount + 1u, false);
    size_t held = 0;
    for (TpPlace& q : p.places) {
      if (int e = readGridPosition(r, version, q.x, q.y, q.level)) return e;
      if (!inGridRange(q.x, q.y, q.level)) return 3;
      // Packs the level into bits 48 and up, y into bits 24..47 and x into bits 0..23; x 5, y 3,
      // level 1 gives (1 << 48) | (3 << 24) | 5.
      const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(q.level) & 0xFF) << 48) |
                           (static_cast<uint64_t>(static_cast<uint32_t>(q.y) & 0xFFFFFF) << 24) |
                           (static_cast<uint32_t>(q.x) & 0xFFFFFF);
      if (!cells.insert(key).second) return 4;
      for (uint32_t* v : {&q.directions, &q.form, &q.line, &q.number, &q.category, &q.categoryGroup, &q.flags2,
                          &q.flags, &q.arrival, &q.order, &q.departureSignal}) {
        if (int e = r.readU32(*v)) return e;
      }
      if (q.form > 18) return 3;
      // An order must not exceed the place count and must not repeat within the point.
      if (q.order > placeCount || (q.order && orders[q.order])) return 3;
      if (q.order) {
        orders[q.order] = true;
        ++held;
      }
    }
    // The used orders must run 1..held with no gap; orders 1 and 3 give held 2, slot 2 is false,
    // and the result is 3.
    for (size_t o = 1; o <= held; ++o) {
      if (!orders[o]) return 3;
    }
    p.rules.resize(ruleCount);
    for (uint32_t& word : p.rules) {
      if (int e = r.readU32(word)) return e;
    }
    // Rule words of older files are converted first, so validRuleWords always checks the current
    // form.
    if (version < kVersionRuleTriples && !convertOldRuleWords(p.rules)) return 3;
    if (!validRuleWords(p.rules)) return 3;
    p.schedule.resize(scheduleLength);
    // A short schedule read returns 1, unlike the format errors that return 3.
    if (scheduleLength && r.readBytes(p.schedule.data(), scheduleLength) != scheduleLength) return 1;
    if (scheduleLength && !validSchedule(p.schedule)) return 3;
    list_.push_back(std::move(p));
  }
  // The index is rebuilt once, only after every record was accepted.
  rebuildIndex();
  return 0;
}

int TimePoints::afterLoad(int /*version*/) {
  bool changedAny = false;
  // Points and places are walked from the back so erasing one does not shift those still to be
  // visited.
  for (size_t i = list_.size(); i-- > 0;) {
    TimePoint& p = list_[i];
    for (size_t k = p.places.size(); k-- > 0;) {
      TpPlace& q = p.places[k];
      // A cell under a train whose word the train module does not give yet
      // keeps its place.
      const bool underTrain =
          isTrainMark(world_.grid.get(q.x, q.y, q.level)) && world_.grid.symbol(q.x, q.y, q.level) == kCellEmpty;
      // Any other place whose cell symbol is not a time-point cell is traced, emptied through
      // emptyPlace and then erased.
      if (!underTrain && !isTimePointCell(world_.grid.symbol(q.x, q.y, q.level))) {
        hooks_.traced("time point " + u8(p.name) + " place " + std::to_string(q.x) + "," + std::to_string(q.y) + "," +
                      std::to_string(q.level) + " dropped: no time-point cell");
        emptyPlace(p, k);
        p.places.erase(p.places.begin() + static_cast<std::ptrdiff_t>(k));
        changedAny = true;
        continue;
      }
      // The departure signal is cleared only when a checker is set and rejects it; with no checker
      // the signal stays.
      if (q.departureSignal && departureSignalValid && !departureSignalValid(q.departureSignal)) q.departureSignal = 0;
    }
    // readRecords never yields a point without places, so a point removed here lost its last place
    // in the loop above.
    if (p.places.empty()) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (changedAny) rebuildIndex();
  // clockSet runs on every load, whether or not anything was dropped.
  clockSet();
  return 0;
}

LayoutSection TimePoints::section() {
  LayoutSection s;
  s.tag = "TKTP";
  s.errorBase = 70;
  // The lambdas keep the this pointer, so the TimePoints object must outlive the returned section.
  s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

}  // namespace velk
