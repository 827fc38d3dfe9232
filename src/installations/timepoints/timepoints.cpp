/*
 * Keeps the time points: named groups of places on grid cells, each place able to hold one train,
 * with the point holding its rules, schedule, reset times, speed limit and a queue of missed
 * departure slots. An index in chains_ maps a cell to its point and place by list position, so
 * every edit that adds, erases or moves points or places ends with rebuildIndex before locate is
 * used again. arrival lets a point's rules take a train at a place or answers how it should pass,
 * departure and releasePlace empty a place, and perSecond releases held trains on the schedule,
 * queues missed slots, clears queues at reset times and lets go of held trains no rule matches any
 * more. Held places carry arrival orders 1..n without gaps, kept by emptyPlace and checked by
 * checkInvariants.
 */
#include "installations/timepoints/timepoints.h"

#include <algorithm>

#include "base/format.h"
#include "base/json_text.h"
#include "installations/rules/rule_walk.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "sim/clock.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Only words from kReservationMark to kTrackMax lose the reservation bit; any other word comes
// back unchanged.
uint16_t baseWord(uint16_t word) {
  return word >= kReservationMark && word <= kTrackMax ? static_cast<uint16_t>(word & ~kReservationMark) : word;
}

// The three coordinates are combined with XOR, and y shifted by 16 reaches into x's bits from bit
// 40 up, so two cells can share a key; locate therefore rechecks the coordinates.
uint64_t cellKey(int x, int y, int level) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 40) ^
         (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 16) ^
         static_cast<uint64_t>(static_cast<uint32_t>(level) & 0xFFFF);
}

// Adding this minus one second to a time word steps it back one second, and it bounds the dwell
// arithmetic in releasePlace.
constexpr int64_t kWeekSeconds = 7 * 86400;

// For example 13:05:07 gives 13*3600 + 5*60 + 7 = 47107.
uint32_t secondOfDay(uint32_t t) { return hoursOf(t) * 3600 + minutesOf(t) * 60 + secondsOf(t); }

// The time word one second before `t`.
uint32_t secondBefore(uint32_t t) { return time_add_seconds(t, kWeekSeconds - 1); }

}  // namespace

// Rebuilds the filter from the train data stored at the place, so perSecond's rule check sees the
// held train as it arrived; number is stored unsigned and cast back.
TrainFilter TpPlace::heldFilter() const {
  TrainFilter f;
  f.line = line;
  f.number = static_cast<int32_t>(number);
  f.category = category;
  f.categoryGroup = categoryGroup;
  f.flags = flags;
  f.flags2 = flags2;
  return f;
}

size_t TimePoint::heldCount() const {
  size_t n = 0;
  for (const TpPlace& p : places) n += p.holds();
  return n;
}

// Words from 30984 up are refused before the reservation bit is stripped; the rest must be a track
// form whose type lies in 152..159.
bool isTimePointCell(uint16_t word) {
  if (word >= 30984) return false;
  const uint16_t w = static_cast<uint16_t>(word & ~kReservationMark);
  if (!isTrackForm(w)) return false;
  const int type = trackForm(w);
  return type >= 152 && type <= 159;
}

// createPlace uses this range to clamp the requested form: base words in 6144..8191 allow only
// form 2, any other word forms 0..18, and an out-of-range form falls back to lo.
void timePointFormRange(uint16_t word, uint32_t& lo, uint32_t& hi) {
  const uint16_t w = baseWord(word);
  if (w >= 6144 && w <= 8191) {
    lo = hi = 2;
  } else {
    lo = 0;
    hi = 18;
  }
}

// Zero means an unused slot and is accepted as is; an empty day mask means every day. On false t
// is left unchanged. Exactly 24:00:00 becomes 00:00:00 with the day mask rotated by one, so it
// compares equal to a reset given as midnight of the next day.
bool normalizeResetTime(uint32_t& t) {
  if (t == 0) return true;
  uint32_t days = dayMaskOf(t);
  if (days == 0) days = kEveryDay;
  const unsigned h = hoursOf(t), m = minutesOf(t), s = secondsOf(t);
  if (m > 59 || s > 59) return false;
  if (h == 24 && m == 0 && s == 0) {
    // The end of a day is the start of the next one.
    t = makeTime(rotateDays(days, 1), 0, 0, 0);
    return true;
  }
  if (h > 23) return false;
  t = makeTime(days, h, m, s);
  return true;
}

// Returns 0 for a valid name, 2 for an empty one or one with a control character, double quote or
// DEL, and 3 for one longer than kMaxTpName code units; the character check comes first, so a long
// name with a quote gives 2.
int checkTimePointName(std::u16string_view name) {
  if (name.empty()) return 2;
  for (char16_t c : name) {
    if (c < 0x20 || c == u'"' || c == 0x7F) return 2;
  }
  return name.size() > kMaxTpName ? 3 : 0;
}

TimePoints::TimePoints(World& world, const InstallationHooks& hooks) : world_(world), hooks_(hooks) {}

// Points and index are cleared together so locate cannot return positions into an empty list.
void TimePoints::clear() {
  list_.clear();
  for (auto& c : chains_) c.clear();
}

// Buckets by the low 8 bits of x; each entry packs the point index above bit 8 and the place index
// in the low 8 bits, e.g. point 3, place 2 gives 0x302, so place indices must fit in 8 bits for
// the packing to round-trip.
void TimePoints::rebuildIndex() {
  for (auto& c : chains_) c.clear();
  for (size_t i = 0; i < list_.size(); ++i) {
    for (size_t k = 0; k < list_[i].places.size(); ++k) {
      const TpPlace& p = list_[i].places[k];
      chains_[static_cast<size_t>(p.x) & 0xFF].emplace_back(cellKey(p.x, p.y, p.level),
                                                            static_cast<uint32_t>(i << 8 | k));
    }
  }
}

// Scans only x's bucket and returns the first entry whose key and coordinates both match; point
// and place may be overwritten even when false is returned.
bool TimePoints::locate(int x, int y, int level, size_t& point, size_t& place) const {
  const uint64_t key = cellKey(x, y, level);
  for (const auto& [k, v] : chains_[static_cast<size_t>(x) & 0xFF]) {
    if (k != key) continue;
    point = v >> 8;
    place = v & 0xFF;
    const TpPlace& p = list_[point].places[place];
    if (p.x == x && p.y == y && p.level == level) return true;
  }
  return false;
}

// Exact name comparison; the first point with that name is returned.
const TimePoint* TimePoints::find(std::u16string_view name) const {
  for (const TimePoint& p : list_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const TimePoint* TimePoints::pointAt(int x, int y, int level) const {
  size_t i, k;
  return locate(x, y, level, i, k) ? &list_[i] : nullptr;
}

const TpPlace* TimePoints::placeAt(int x, int y, int level) const {
  size_t i, k;
  return locate(x, y, level, i, k) ? &list_[i].places[k] : nullptr;
}

void TimePoints::redrawPoint(const TimePoint& p) const {
  for (const TpPlace& q : p.places) hooks_.cellChanged(q.x, q.y, q.level);
}

// ---- train movement ----

void TimePoints::emptyPlace(TimePoint& p, size_t place) {
  // Order 0 means the place holds nothing and nothing changes. Otherwise the stored train is
  // cleared and every later arrival moves up one, e.g. orders 1,2,3 with place 2 emptied become
  // 1,0,2, so order 1 is always the train that waited longest.
  TpPlace& q = p.places[place];
  const uint32_t order = q.order;
  if (order == 0) return;
  q.order = 0;
  q.line = q.number = q.category = q.categoryGroup = q.flags2 = q.flags = 0;
  q.arrival = 0;
  for (TpPlace& o : p.places) {
    if (o.order > order) --o.order;
  }
  hooks_.cellChanged(q.x, q.y, q.level);
}

uint32_t TimePoints::arrival(int x, int y, int level, bool lookAhead, unsigned dirBit, TrainAttrs& train,
                             int32_t& limit, uint32_t* slot) {
  // Returns 0 with limit -1 when the cell has no place or this direction bit is not enabled at the
  // place; otherwise limit is the point's limit or -1 without kTpHasLimit.
  limit = -1;
  if (slot) *slot = 0;
  size_t i, k;
  if (!locate(x, y, level, i, k)) return 0;
  TimePoint& p = list_[i];
  TpPlace& place = p.places[k];
  if (!(place.directions & dirBit)) return 0;
  limit = (p.flags & kTpHasLimit) ? p.limit : -1;
  // A train with both flag bits 0x0001 and 0x8000 set is never held: the answer is 66 with
  // kTpMarkReleased, else 0.
  if ((train.flags & 0x0001) && (train.flags & 0x8000)) return (p.flags & kTpMarkReleased) ? 66 : 0;
  const uint32_t now = hooks_.timeNow();
  // The rule check later compares the train as it arrived, not as the
  // rule's actions left it.
  const TrainFilter before = filterOf(train);
  const RuleMatch match = matchRules(p.rules, before, now);
  // When applyFirstRule reports false the train passes: the answer is 0 or kTpAnswerMark, plus 2,
  // 3 or 4 for halt, close up behind halted and close up behind all.
  if (!applyFirstRule(p.rules, train, now, actions)) {
    uint32_t answer = (p.flags & kTpMarkReleased) ? uint32_t{kTpAnswerMark} : 0u;
    if (p.flags & kTpPassHalt)
      answer += 2;
    else if (p.flags & kTpPassCloseUp)
      answer += 3;
    else if (p.flags & kTpPassCloseUpAll)
      answer += 4;
    return answer;
  }
  // A rule without a number action keeps the number (0); one whose free
  // number search found nothing reports -1.
  if ((match.flags & kRuleNewNumber) && train.number == 0) train.number = -1;
  // A look-ahead answers as if held but leaves the point and queue untouched.
  if (lookAhead) return kTpAnswerHeld;
  // The place is emptied first, so a train recorded here earlier is dropped and orders are closed
  // up before heldCount is taken.
  emptyPlace(p, k);
  // A queued missed slot is used before holding: the oldest entry is taken and passed out through
  // slot, and the answer gets the mark bit for a second-sort slot, the halt part unless
  // kTpQueuedPass, and the event part unless kTpNoEvent26.
  if (!p.queue.empty()) {
    const uint32_t entry = p.queue.front();
    p.queue.erase(p.queue.begin());
    if (slot) *slot = entry;
    uint32_t answer = kTpAnswerQueued;
    if (entry & kTpSecondSort) answer |= kTpAnswerMark;
    if (!(p.flags & kTpQueuedPass)) answer += kTpAnswerHalt;
    if (!(p.flags & kTpNoEvent26)) answer += kTpAnswerEvent26;
    hooks_.traced(u8(u"time point " + p.name) + " queued slot taken");
    world_.markModified();
    return answer;
  }
  // The place stores the train as it arrived, not as the rule's actions changed it, so heldFilter
  // matches the rules the same way later.
  place.line = before.line;
  place.number = static_cast<uint32_t>(before.number);
  place.category = before.category;
  place.categoryGroup = before.categoryGroup;
  place.flags2 = before.flags2;
  place.flags = before.flags;
  // The lowest day number goes into the top 8 bits and the time of day stays in the low 24 bits;
  // releasePlace reads it back that way.
  place.arrival = (static_cast<uint32_t>(lowestDay(dayMaskOf(now))) << 24) | (now & 0xFFFFFF);
  // Counted after emptying, so the new train gets the next order and leaves after every train
  // already held.
  place.order = static_cast<uint32_t>(p.heldCount() + 1);
  hooks_.cellChanged(x, y, level);
  hooks_.traced(u8(u"time point " + p.name) + " holds train " + std::to_string(place.number));
  world_.markModified();
  return kTpAnswerHeld;
}

// Returns -1 when the cell has no place, -2 when it holds nothing, otherwise empties it and
// returns 1 with kTpMarkReleased, else 0.
int TimePoints::departure(int x, int y, int level) {
  size_t i, k;
  if (!locate(x, y, level, i, k)) return -1;
  TimePoint& p = list_[i];
  if (!p.places[k].holds()) return -2;
  emptyPlace(p, k);
  world_.markModified();
  return (p.flags & kTpMarkReleased) ? 1 : 0;
}

int TimePoints::departureAnswer(int x, int y, int level, unsigned dirBit, const TrainFilter& train,
                                int32_t& speed) const {
  // 11 is returned when the cell has no place, the place has no departure signal, or
  // departureSignal is not set; otherwise the callback decides and sets speed.
  speed = 0;
  const TpPlace* q = placeAt(x, y, level);
  if (!q || q->departureSignal == 0 || !departureSignal) return 11;
  return departureSignal(q->departureSignal, dirBit, train, speed);
}

// Halt mode or no point gives false; close up behind halted trains is refused when the train ahead
// itself closed up, and close up behind all always closes up; plain passing gives false.
bool TimePoints::closeUp(int x, int y, int level, bool behindClosedUp) const {
  const TimePoint* p = pointAt(x, y, level);
  if (!p || (p->flags & kTpPassHalt)) return false;
  if (p->flags & kTpPassCloseUp) return !behindClosedUp;
  return (p->flags & kTpPassCloseUpAll) != 0;
}

// The train with order n leaves at the n-th coming release: starting at nextRelease the schedule
// is stepped n-1 times, e.g. order 3 takes two steps; 0 when nothing is held, no release is known
// or the schedule runs out.
uint32_t TimePoints::departureEstimate(int x, int y, int level) const {
  const TimePoint* p = pointAt(x, y, level);
  const TpPlace* q = placeAt(x, y, level);
  if (!p || !q || !q->holds() || p->nextRelease == 0) return 0;
  uint32_t t = p->nextRelease;
  for (uint32_t n = 1; n < q->order; ++n) {
    t = nextScheduled(p->schedule, t);
    if (t == 0) return 0;
  }
  return t;
}

// ---- clock ----

void TimePoints::computeNext(TimePoint& p, uint32_t now) const {
  // Both values are cleared first so an empty schedule or a zero time leaves no stale release;
  // nextSort is never left 0 after the lookup, so perSecond can use it directly.
  p.nextRelease = 0;
  p.nextSort = 0;
  if (p.schedule.empty() || now == 0) return;
  p.nextRelease = nextScheduled(p.schedule, now) & ~kTimeMarker;
  p.nextSort = p.nextRelease ? scheduled(p.schedule, p.nextRelease) : 0;
  if (p.nextSort == 0) p.nextSort = 1;
}

// Returns true when the train left; with no releaseTrain callback the train counts as departed.
bool TimePoints::releasePlace(TimePoint& p, size_t place, bool mark, uint32_t now, bool scheduled) {
  TpPlace& q = p.places[place];
  int32_t elapsed = -1;
  if (p.flags & kTpDwellFromArrival) {
    // Seconds since the stored arrival, within one week.
    const uint32_t arrivedDay = q.arrival >> 24;
    // Day numbers start at 1 and 0 is read as the first day; the difference is taken modulo a
    // week, e.g. arrival day 2 23:59:00 (172740) and now day 3 00:01:00 (172860) give 120 seconds.
    const int64_t a = (static_cast<int64_t>(arrivedDay ? arrivedDay - 1 : 0)) * 86400 + secondOfDay(q.arrival);
    const int64_t n = static_cast<int64_t>(std::max(lowestDay(dayMaskOf(now)), 1) - 1) * 86400 + secondOfDay(now);
    elapsed = static_cast<int32_t>(((n - a) % kWeekSeconds + kWeekSeconds) % kWeekSeconds);
  }
  // Coordinates and number are copied because emptyPlace clears the place.
  const int x = q.x, y = q.y, level = q.level;
  const uint32_t number = q.number;
  emptyPlace(p, place);
  world_.markModified();
  // The second of the day is passed only for a scheduled release; a release by the rule check gets
  // -1.
  const int32_t second = scheduled ? static_cast<int32_t>(secondOfDay(now)) : -1;
  const bool gone = releaseTrain && !releaseTrain(x, y, level, elapsed, mark, second);
  hooks_.traced(u8(u"time point " + p.name) + (gone ? " forgets train " : " releases train ") + std::to_string(number));
  return !gone;
}

uint32_t TimePoints::missedLine(const TimePoint& p, uint32_t now) const {
  // The line of the only rule that applies now: a rule without time
  // windows always does, one with windows when a window holds now.
  uint32_t line = 0;
  // Counts applying rules so that two or more applying rules report no line.
  int applying = 0;
  const RuleWords& w = p.rules;
  size_t pos = 0;
  while (pos < w.size()) {
    rules::RuleSpan r;
    if (!rules::locateRule(w.data(), w.size(), pos, r)) break;
    bool applies = true;
    if (r.has(rules::kPartWindows)) {
      // The windows alone, tried for any train.
      const size_t at = r.at[rules::kPartWindows];
      // A one-rule word list built from 1, 0, kRuleWindows and the rule's windows part, which is
      // its count word followed by three words per window.
      RuleWords only{1, 0, kRuleWindows};
      only.insert(only.end(), w.begin() + static_cast<std::ptrdiff_t>(at),
                  w.begin() + static_cast<std::ptrdiff_t>(at + 1 + 3 * w[at]));
      TrainFilter any;
      applies = matchAnyRule(only, any, now);
    }
    if (applies) {
      ++applying;
      // A line is taken only from a rule with exactly one key; any other count gives 0.
      line = r.keyCount == 1 ? w[r.keys] : 0;
    }
    pos = r.end;
  }
  return applying == 1 ? line : 0;
}

void TimePoints::perSecond(uint32_t now) {
  // The marker bit is stripped so comparisons with schedule and reset times see only day mask and
  // time.
  now &= ~kTimeMarker;
  const uint32_t today = dayMaskOf(now);
  for (TimePoint& p : list_) {
    if (p.places.empty()) continue;
    const TpPlace& first = p.places.front();
    // Queue reset.
    if (!p.queue.empty()) {
      // The queue is cleared at the first reset whose day mask includes today and whose low 24
      // bits equal now's.
      for (uint32_t r : p.resets) {
        if (r != 0 && (dayMaskOf(r) & today) && (r & 0xFFFFFF) == (now & 0xFFFFFF)) {
          p.queue.clear();
          redrawPoint(p);
          world_.markModified();
          break;
        }
      }
    }
    // A point without a known release, e.g. created while the time was 0, is caught up; passing
    // the second before now lets a release at now compare equal below.
    if (p.nextRelease == 0 && !p.schedule.empty()) computeNext(p, secondBefore(now));
    // Release: one train per scheduled time. The schedule itself is asked
    // as well, so that a release time left behind by a jump of the clock
    // does not silence the point for a week.
    const int due = p.schedule.empty() ? 0 : scheduled(p.schedule, now);
    if ((p.nextRelease != 0 && p.nextRelease == now) || due != 0) {
      // The sort value comes from the schedule when due now, else the stored nextSort, else 1;
      // sort 2 marks the released train and flags a queued slot with kTpSecondSort.
      const int sort = due ? due : (p.nextSort ? p.nextSort : 1);
      // Recomputed before releasing so nextRelease moves past now and the same second is not taken
      // twice.
      computeNext(p, now);
      // The train that waited longest goes; one that cannot leave yet waits
      // in the halt queue and still counts as departed. A place whose train
      // went away by other means (released by the user, reversed, sent to a
      // depot) is emptied and the next train takes the slot.
      bool departed = false;
      // Each pass takes the train with order 1; releasePlace empties it and moves the others up,
      // so when that train was already gone the next one becomes order 1 and is tried, until one
      // departs or none is held.
      while (!departed) {
        size_t k = 0;
        while (k < p.places.size() && p.places[k].order != 1) ++k;
        if (k == p.places.size()) break;
        departed = releasePlace(p, k, sort == 2, now, true);
      }
      if (!departed) {
        const uint32_t entry = secondOfDay(now) | (sort == 2 ? kTpSecondSort : 0);
        // A full queue raises event 27 only when capacity is non-zero; with capacity 0 nothing is
        // queued and no event is raised.
        if (p.queue.size() < p.capacity) {
          p.queue.push_back(entry);
          world_.markModified();
          redrawPoint(p);
        } else if (p.capacity != 0) {
          hooks_.event(27, first.x, first.y, first.level, nullptr, -1);
        }
        // No train: the line the point expected; keyed by the second of
        // the day, so that a late train's report replaces it.
        const uint32_t expected = missedLine(p, now);
        hooks_.missed(first.x, first.y, first.level, expected, static_cast<int32_t>(secondOfDay(now)));
        if (!(p.flags & kTpNoMissedEvent)) {
          TrainFilter info;
          info.line = expected;
          info.number = 0;
          hooks_.event(13, first.x, first.y, first.level, &info, static_cast<int32_t>(secondOfDay(now)));
        }
        hooks_.traced(u8(u"time point " + p.name) + " missed slot " + std::to_string(secondOfDay(now)));
      }
    }
    // Rule check: a held train that no rule matches any more goes.
    for (size_t k = 0; k < p.places.size(); ++k) {
      const TpPlace& q = p.places[k];
      if (!q.holds() || q.number == 0) continue;
      if (!matchAnyRule(p.rules, q.heldFilter(), now)) releasePlace(p, k, (p.flags & kTpMarkReleased) != 0, now, false);
    }
  }
}

void TimePoints::addClockSteps(ClockSchedule& schedule, const Clock& clock) {
  // The lambda keeps a reference to clock, so clock must outlive the schedule; clockSet runs once
  // at once so every point starts with a release time.
  schedule.add(ClockStep::TimePoints, std::function<void()>([this, &clock] { perSecond(clock.now()); }));
  schedule.add(ClockStep::ClockSet, std::function<void()>([this] { clockSet(); }));
  clockSet();
}

void TimePoints::clockSet() {
  // After the clock is set every point's next release is recomputed from the second before now; a
  // time of 0 clears them.
  const uint32_t now = hooks_.timeNow() & ~kTimeMarker;
  for (TimePoint& p : list_) computeNext(p, now ? secondBefore(now) : 0);
}

// ---- display ----

int TimePoints::displayState(int x, int y, int level) const {
  const TpPlace* q = placeAt(x, y, level);
  // The place's form, or 2 for a cell with no place.
  return q ? static_cast<int>(q->form) : 2;
}

bool TimePoints::look(int x, int y, int level, uint16_t word, CellLook& look) const {
  if (!isTimePointCell(word)) return false;
  const int state = displayState(x, y, level);
  look.state = state;
  look.variant = state;
  return true;
}

// ---- editing ----

uint32_t TimePoints::freeNumber() const {
  // One more than the largest point number, at least 1, so numbers below the largest are not
  // reused.
  uint32_t n = 1;
  for (const TimePoint& p : list_) n = std::max(n, p.number + 1);
  return n;
}

int TimePoints::createPlace(const TpPlaceValues& v) {
  // Error codes: name codes 2 or 3, 7 capacity, 6 reset time, 8 limit, 12 cell, 13 rules or
  // schedule, 5 queue over capacity, 15 too many places, 10 too many points; on any error nothing
  // has changed.
  if (int e = checkTimePointName(v.name)) return e;
  if (v.capacity > kMaxTpQueue) return 7;
  std::array<uint32_t, kTpResets> resets = v.resets;
  for (uint32_t& r : resets) {
    if (!normalizeResetTime(r)) return 6;
  }
  // A reset time equal to an earlier one is dropped.
  for (size_t a = 0; a < resets.size(); ++a) {
    for (size_t b = 0; b < a; ++b) {
      if (resets[a] != 0 && resets[a] == resets[b]) resets[a] = 0;
    }
  }
  if ((v.flags & kTpHasLimit) && (v.limit < 1 || v.limit > kMaxTpLimit)) return 8;
  if (!inGridRange(v.x, v.y, v.level) || !isTimePointCell(world_.grid.symbol(v.x, v.y, v.level))) return 12;
  if (!validRuleWords(v.rules) || (!v.schedule.empty() && !validSchedule(v.schedule))) return 13;
  size_t oldPoint = 0, oldPlace = 0;
  const bool existing = locate(v.x, v.y, v.level, oldPoint, oldPlace);
  int target = -1;
  // The last point with the name wins; names are unique by checkInvariants.
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].name == v.name) target = static_cast<int>(i);
  }
  if (target >= 0) {
    const TimePoint& t = list_[static_cast<size_t>(target)];
    // The queue size after trimming to queueLength (negative keeps all) must fit the new capacity,
    // e.g. queue 5, queueLength 3, capacity 2 gives 5.
    const size_t kept =
        v.queueLength >= 0 ? std::min(t.queue.size(), static_cast<size_t>(v.queueLength)) : t.queue.size();
    if (v.capacity < kept) return 5;
    // A place staying with its own point does not count against the place limit.
    const bool samePoint = existing && oldPoint == static_cast<size_t>(target);
    if (!samePoint && t.places.size() >= kMaxTpPlaces) return 15;
  } else if (list_.size() >= kMaxTimePoints) {
    return 10;
  }
  uint32_t lo = 0, hi = 0;
  timePointFormRange(world_.grid.symbol(v.x, v.y, v.level), lo, hi);
  TpPlace place;
  place.x = v.x;
  place.y = v.y;
  place.level = v.level;
  place.directions = v.directions;
  place.form = v.form < lo || v.form > hi ? lo : v.form;
  place.departureSignal = v.departureSignal;
  // The place keeps the train it holds when it stays with its point.
  if (existing) {
    TimePoint& old = list_[oldPoint];
    if (static_cast<int>(oldPoint) == target) {
      const TpPlace& was = old.places[oldPlace];
      place.line = was.line;
      place.number = was.number;
      place.category = was.category;
      place.categoryGroup = was.categoryGroup;
      place.flags2 = was.flags2;
      place.flags = was.flags;
      place.arrival = was.arrival;
      place.order = was.order;
    } else {
      emptyPlace(old, oldPlace);
    }
    // The place is taken out and, when it stays, put back at its old index below, so the order of
    // places in the point is kept.
    old.places.erase(old.places.begin() + static_cast<std::ptrdiff_t>(oldPlace));
    // An old point left without places is erased unless it is the target; erasing shifts later
    // indices, so target is adjusted.
    if (old.places.empty() && static_cast<int>(oldPoint) != target) {
      list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(oldPoint));
      if (target > static_cast<int>(oldPoint)) --target;
    }
  }
  if (target < 0) {
    TimePoint p;
    p.number = freeNumber();
    p.name = v.name;
    list_.push_back(std::move(p));
    target = static_cast<int>(list_.size() - 1);
  }
  TimePoint& p = list_[static_cast<size_t>(target)];
  // These settings belong to the point and so change for all its places.
  p.flags = v.flags;
  p.limit = (v.flags & kTpHasLimit) ? v.limit : 0;
  p.rules = v.rules;
  p.schedule = v.schedule;
  p.capacity = v.capacity;
  // Trimming keeps the oldest entries, which arrival takes first.
  if (v.queueLength >= 0 && static_cast<size_t>(v.queueLength) < p.queue.size())
    p.queue.resize(static_cast<size_t>(v.queueLength));
  p.resets = resets;
  if (existing && static_cast<int>(oldPoint) == target) {
    p.places.insert(p.places.begin() + static_cast<std::ptrdiff_t>(std::min(oldPlace, p.places.size())), place);
  } else {
    p.places.push_back(place);
  }
  computeNext(p, hooks_.timeNow() & ~kTimeMarker);
  // Indices in list_ may have shifted, so the whole index is rebuilt before locate is used again.
  rebuildIndex();
  redrawPoint(p);
  world_.markModified();
  return 0;
}

void TimePoints::letGo(TimePoint& p, size_t place) {
  // Copied because emptyPlace clears the fields needed for releaseTrain; the train is released
  // with no elapsed time, no mark and no second.
  const TpPlace q = p.places[place];
  if (!q.holds()) return;
  emptyPlace(p, place);
  // A train held at a place that goes away is let go, not left waiting.
  if (releaseTrain) releaseTrain(q.x, q.y, q.level, -1, false, -1);
}

int TimePoints::createDefault(int x, int y, int level, uint16_t) {
  if (list_.size() >= kMaxTimePoints) return 10;
  TpPlaceValues v;
  v.x = x;
  v.y = y;
  v.level = level;
  uint32_t n = freeNumber();
  // Five digits from the free number, e.g. 7 gives TP_00007; a name already taken moves on to the
  // next number, trying at most 100000 names.
  v.name = format(u"TP_%05u", n % 100000);
  // A name taken by a renamed point moves on to the next number.
  for (int tries = 0; find(v.name) && tries < 100000; ++tries) v.name = format(u"TP_%05u", ++n % 100000);
  // All eight direction bits set, so every direction stops at the new place.
  v.directions = 0xFF;
  v.form = buildForm;
  return createPlace(v);
}

int TimePoints::removePlace(int x, int y, int level) {
  size_t i, k;
  // Returns 1 when the cell has no place; the point disappears with its last place.
  if (!locate(x, y, level, i, k)) return 1;
  TimePoint& p = list_[i];
  letGo(p, k);
  p.places.erase(p.places.begin() + static_cast<std::ptrdiff_t>(k));
  if (p.places.empty()) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  rebuildIndex();
  hooks_.cellChanged(x, y, level);
  world_.markModified();
  return 0;
}

int TimePoints::removeInBox(const CopyBox& box) {
  int n = 0;
  // Points and places are walked backwards so erasing does not skip entries; returns the number of
  // places removed.
  for (size_t i = list_.size(); i-- > 0;) {
    TimePoint& p = list_[i];
    for (size_t k = p.places.size(); k-- > 0;) {
      const TpPlace q = p.places[k];
      if (!box.contains(q.x, q.y, q.level)) continue;
      letGo(p, k);
      p.places.erase(p.places.begin() + static_cast<std::ptrdiff_t>(k));
      hooks_.cellChanged(q.x, q.y, q.level);
      ++n;
    }
    if (p.places.empty()) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (n) {
    rebuildIndex();
    world_.markModified();
  }
  return n;
}

int TimePoints::moveInBox(const CopyBox& box, int dx, int dy, int dlevel) {
  for (const TimePoint& p : list_) {
    for (const TpPlace& q : p.places) {
      // Fails with 1 before any change when a moved place would leave the grid.
      if (box.contains(q.x, q.y, q.level) && !inGridRange(q.x + dx, q.y + dy, q.level + dlevel)) return 1;
    }
  }
  // Places inside the destination but not in the source block are let go and removed first, so no
  // two places end on one cell.
  const CopyBox target{box.x1 + dx, box.y1 + dy, box.level1 + dlevel, box.x2 + dx, box.y2 + dy, box.level2 + dlevel};
  // Places covered by the moved block go first.
  bool any = false;
  for (size_t i = list_.size(); i-- > 0;) {
    TimePoint& p = list_[i];
    for (size_t k = p.places.size(); k-- > 0;) {
      const TpPlace q = p.places[k];
      if (box.contains(q.x, q.y, q.level) || !target.contains(q.x, q.y, q.level)) continue;
      letGo(p, k);
      p.places.erase(p.places.begin() + static_cast<std::ptrdiff_t>(k));
      hooks_.cellChanged(q.x, q.y, q.level);
      any = true;
    }
    if (p.places.empty()) list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (TimePoint& p : list_) {
    for (TpPlace& q : p.places) {
      if (!box.contains(q.x, q.y, q.level)) continue;
      // Both the old and the new cell are redrawn.
      hooks_.cellChanged(q.x, q.y, q.level);
      q.x += dx;
      q.y += dy;
      q.level += dlevel;
      hooks_.cellChanged(q.x, q.y, q.level);
      any = true;
    }
  }
  // Coordinates changed, so keys and buckets are rebuilt even when nothing was moved.
  rebuildIndex();
  if (any) world_.markModified();
  return 0;
}

int TimePoints::renamePoint(std::u16string_view oldName, std::u16string_view newName) {
  // Returns the name code, 1 when no point has oldName, or 4 when another point has newName;
  // renaming a point to its own name is allowed.
  if (int e = checkTimePointName(newName)) return e;
  TimePoint* p = nullptr;
  for (TimePoint& q : list_) {
    if (q.name == oldName) p = &q;
  }
  if (!p) return 1;
  for (const TimePoint& q : list_) {
    if (&q != p && q.name == newName) return 4;
  }
  p->name = std::u16string(newName);
  world_.markModified();
  return 0;
}

void TimePoints::dropSignal(uint32_t number) {
  // Zero means no signal, so it is ignored.
  if (number == 0) return;
  for (TimePoint& p : list_) {
    for (TpPlace& q : p.places) {
      if (q.departureSignal == number) {
        q.departureSignal = 0;
        world_.markModified();
      }
    }
  }
}

// ---- maintenance ----

int TimePoints::countLine(uint32_t line) const {
  // Adds rulesContainLine's result for each point.
  int n = 0;
  for (const TimePoint& p : list_) n += rulesContainLine(p.rules, line);
  return n;
}

// Index of the first point at or after from whose rules mention the line, or -1; calling again
// with the result plus one finds the next.
int TimePoints::findLine(uint32_t line, size_t from) const {
  for (size_t i = from; i < list_.size(); ++i) {
    if (rulesContainLine(list_[i].rules, line)) return static_cast<int>(i);
  }
  return -1;
}

void TimePoints::removeLine(uint32_t line) {
  for (TimePoint& p : list_) {
    if (rulesContainLine(p.rules, line)) {
      removeRuleLine(p.rules, line);
      world_.markModified();
    }
  }
}

void TimePoints::renumberLine(uint32_t oldLine, uint32_t newLine) {
  for (TimePoint& p : list_) {
    if (rulesContainLine(p.rules, oldLine)) {
      renumberRuleLine(p.rules, oldLine, newLine);
      world_.markModified();
    }
    // Held trains keep the line they are known by.
    for (TpPlace& q : p.places) {
      // Held trains carry a stored line too; it follows the renumbering so the rule check still
      // matches them.
      if (q.holds() && q.line == oldLine) q.line = newLine;
    }
  }
}

void TimePoints::removeDepot(uint16_t depot, uint16_t track) {
  for (TimePoint& p : list_) {
    // The rules are compared with a copy to know whether anything changed and the world must be
    // marked modified.
    const RuleWords before = p.rules;
    removeRuleDepot(p.rules, depot, track);
    if (p.rules != before) world_.markModified();
  }
}

void TimePoints::renumberDepot(uint16_t depot, uint16_t oldTrack, uint16_t newTrack) {
  for (TimePoint& p : list_) {
    const RuleWords before = p.rules;
    renumberRuleDepot(p.rules, depot, oldTrack, newTrack);
    if (p.rules != before) world_.markModified();
  }
}

// ---- reports ----

std::string TimePoints::dumpJson() const {
  // Limit is written as -1 without kTpHasLimit; rules and schedule are given only as word counts.
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const TimePoint& p = list_[i];
    if (i) out += ", ";
    out += "{\"number\": " + std::to_string(p.number) + ", \"name\": " + jsonString(p.name);
    out += ", \"flags\": " + std::to_string(p.flags);
    out += ", \"limit\": " + std::to_string((p.flags & kTpHasLimit) ? p.limit : -1);
    out += ", \"rules\": " + std::to_string(p.rules.size()) + ", \"schedule\": " + std::to_string(p.schedule.size());
    out += ", \"nextRelease\": " + std::to_string(p.nextRelease) + ", \"capacity\": " + std::to_string(p.capacity);
    out += ", \"queue\": [";
    for (size_t k = 0; k < p.queue.size(); ++k) out += (k ? ", " : "") + std::to_string(p.queue[k]);
    out += "], \"resets\": [";
    for (size_t k = 0; k < p.resets.size(); ++k) out += (k ? ", " : "") + std::to_string(p.resets[k]);
    out += "], \"places\": [";
    for (size_t k = 0; k < p.places.size(); ++k) {
      const TpPlace& q = p.places[k];
      if (k) out += ", ";
      out +=
          "{\"position\": [" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " + std::to_string(q.level) + "]";
      out += ", \"directions\": " + std::to_string(q.directions) + ", \"form\": " + std::to_string(q.form);
      out += ", \"order\": " + std::to_string(q.order) + ", \"line\": " + std::to_string(q.line);
      out += ", \"number\": " + std::to_string(q.number) + ", \"arrival\": " + std::to_string(q.arrival);
      out += ", \"departureSignal\": " + std::to_string(q.departureSignal) + "}";
    }
    out += "]}";
  }
  return out + "]";
}

std::string TimePoints::checkInvariants() const {
  // Returns an empty string when all rules hold, otherwise the first broken one.
  size_t indexed = 0, places = 0;
  for (const auto& c : chains_) indexed += c.size();
  for (const TimePoint& p : list_) places += p.places.size();
  // Each place must have exactly one index entry.
  if (indexed != places) return "time point index holds " + std::to_string(indexed) + " of " + std::to_string(places);
  if (list_.size() > kMaxTimePoints) return "more than 20000 time points";
  for (size_t i = 0; i < list_.size(); ++i) {
    const TimePoint& p = list_[i];
    const std::string what = "time point " + u8(p.name);
    if (checkTimePointName(p.name)) return what + ": invalid name";
    for (size_t j = 0; j < i; ++j) {
      if (list_[j].name == p.name) return what + ": name used twice";
    }
    if (p.places.empty() || p.places.size() > kMaxTpPlaces) return what + ": place count";
    if (p.capacity > kMaxTpQueue || p.queue.size() > p.capacity) return what + ": queue beyond its capacity";
    if ((p.flags & kTpHasLimit) && (p.limit < 1 || p.limit > kMaxTpLimit)) return what + ": limit out of range";
    if (!validRuleWords(p.rules)) return what + ": invalid rule words";
    if (!p.schedule.empty() && !validSchedule(p.schedule)) return what + ": invalid schedule";
    // Held orders must be distinct and at most the place count, and together run 1..held with no
    // gaps, as emptyPlace and arrival keep them.
    std::vector<bool> orders(p.places.size() + 1, false);
    size_t held = 0;
    for (size_t k = 0; k < p.places.size(); ++k) {
      const TpPlace& q = p.places[k];
      const std::string where =
          what + " place " + std::to_string(q.x) + "," + std::to_string(q.y) + "," + std::to_string(q.level);
      size_t pi, pk;
      // The index must lead back to this exact point and place.
      if (!locate(q.x, q.y, q.level, pi, pk) || pi != i || pk != k) return where + ": not found by its position";
      if (!inGridRange(q.x, q.y, q.level) || !isTimePointCell(world_.grid.symbol(q.x, q.y, q.level)))
        return where + ": no time-point cell";
      if (q.form > 18) return where + ": form out of range";
      if (q.order > p.places.size() || (q.order && orders[q.order])) return where + ": arrival order";
      if (q.order) {
        orders[q.order] = true;
        ++held;
      }
      if (q.departureSignal && departureSignalValid && !departureSignalValid(q.departureSignal))
        return where + ": departure signal " + std::to_string(q.departureSignal) + " is no element";
    }
    for (size_t o = 1; o <= held; ++o) {
      if (!orders[o]) return what + ": arrival orders are not 1.." + std::to_string(held);
    }
  }
  return {};
}

}  // namespace velk
