// Rule words: the validating walker, the conversion of old lists, matching,
// the actions of the first matching rule and the edits when lines or depots
// change.
#include <algorithm>
#include <bit>

#include "installations/rules/rule_list.h"
#include "installations/rules/rule_walk.h"
#include "sim/time_word.h"
#include "trains/train.h"

namespace velk {

namespace rules {

bool locateRule(const uint32_t* w, size_t count, size_t pos, RuleSpan& r, bool oldWindows) {
  if (!w || pos >= count) return false;
  r = RuleSpan{};
  r.begin = pos;
  const uint64_t n = w[pos];
  // n is widened to 64 bits so n + 1 cannot wrap. The words after the count word must hold the n
  // keys and the flags word: with count 3 and pos 0, n = 1 fits (2 > 2 is false) while n = 2
  // fails.
  if (n + 1 > count - pos - 1) return false;  // n keys and the flags word
  r.keys = pos + 1;
  r.keyCount = static_cast<size_t>(n);
  size_t p = r.keys + r.keyCount;
  r.flagsAt = p;
  r.flags = w[p++];
  // The parts are read in Part order, and only those whose bit is set in flags are taken. Windows,
  // numbers, departures and calls are a count word plus count units of 3 (2 when oldWindows), 1, 4
  // and 4 words. A depot action with bit 4 is three words, and every other part is one word. On
  // false, r may be partly filled.
  for (int k = 0; k < kPartCount; ++k) {
    // Set when the loop reaches the first action part, whether or not the rule has it, so actions
    // is where the actions would begin even in a rule without any.
    if (k == kFirstAction) r.actions = p;
    r.at[k] = kAbsent;
    if (!(r.flags & kPartBits[k])) continue;
    // A present part needs at least its first word inside the list.
    if (p >= count) return false;
    const size_t left = count - p - 1;  // words behind the part's first word
    size_t unit = 0;
    switch (k) {
      case kPartWindows: unit = oldWindows ? 2 : 3; break;
      case kPartNumbers: unit = 1; break;
      case kPartDepartures:
      case kPartCalls: unit = 4; break;
      default: break;
    }
    size_t size = 1;
    if (unit) {
      const uint64_t c = w[p];
      // Compared by division so that c * unit cannot overflow: with left 7 and unit 3, a count of
      // 2 (six words) passes and 3 fails.
      if (c > left / unit) return false;
      size += static_cast<size_t>(c) * unit;
    } else if (k == kPartDepotAction && (w[p] & 4)) {
      if (left < 2) return false;
      size = 3;
    }
    r.at[k] = p;
    p += size;
  }
  // end is also where the next rule begins, so callers chain rules with pos = r.end; p never
  // passes count.
  r.end = p;
  return true;
}

}  // namespace rules

using namespace rules;

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;

int64_t secondsOfDay(uint32_t t) { return int64_t(hoursOf(t)) * 3600 + int64_t(minutesOf(t)) * 60 + secondsOf(t); }

uint32_t timeAtWeekSecond(int64_t s) {
  // Folds s into one week, negative s included, with day 1 starting at second 0: s = 90061 gives
  // day 2 at 01:01:01, and s = -1 gives day 7 at 23:59:59.
  s = ((s % kWeek) + kWeek) % kWeek;
  const int day = static_cast<int>(s / kDay) + 1;
  const int64_t r = s % kDay;
  return makeTime(dayBit(day), static_cast<unsigned>(r / 3600), static_cast<unsigned>(r / 60 % 60),
                  static_cast<unsigned>(r % 60));
}

// One base window of a repeating window, from (dayF, fromTime) to (dayT,
// toTime): short windows of `length` seconds start every `period` seconds
// from its start up to and including its end. Holds when `now` lies in one
// of them; `end` gets that short window's end. Closed form instead of
// walking the starts: a period of one second would otherwise cost up to a
// week of steps per test.
bool repeatingHolds(int dayF, uint32_t fromTime, int dayT, uint32_t toTime, int64_t length, int64_t period,
                    uint32_t now, uint32_t& end) {
  const int64_t F = ((dayF - 1) * kDay + secondsOfDay(fromTime)) % kWeek;
  const int64_t T = ((dayT - 1) * kDay + secondsOfDay(toTime)) % kWeek;
  // The base window may run across the week's end: from day 7 22:00 to day 1 02:00 gives a span of
  // 14400. Short windows start at F + k * period for k from 0 to lastStart, so one starts at T
  // itself when span is a multiple of period.
  const int64_t span = ((T - F) % kWeek + kWeek) % kWeek;
  const int64_t lastStart = span / period;
  // now may carry several day bits, and each of those days is tried as its own moment.
  uint32_t nowDays = dayMaskOf(now);
  for (int j = 1; j <= 7; ++j) {
    if (!(nowDays & dayBit(j))) continue;
    const int64_t X = ((j - 1) * kDay + secondsOfDay(now)) % kWeek;
    const int64_t d = ((X - F) % kWeek + kWeek) % kWeek;
    // A short window near the end of the week may reach over into its start.
    for (int64_t dd : {d, d + kWeek}) {
      const int64_t k = dd / period;
      // k is the last start not after now, and now holds when it lies less than length past it.
      // With period 900, length 300, F at 08:00 and now at 08:47 that day: d = 2820, k = 3, 2820 -
      // 2700 = 120 < 300, so end becomes 08:50.
      if (k <= lastStart && dd - k * period < length) {
        end = timeAtWeekSecond(F + k * period + length);
        return true;
      }
    }
  }
  return false;
}

// One time window (from, to, repeat) at `now`; `end` gets the end of the
// window that holds.
bool windowHolds(uint32_t from, uint32_t to, uint32_t repeat, uint32_t now, uint32_t& end) {
  // Repeat 0 is a plain window, tested as it stands, and its end is to.
  if (repeat == 0) {
    if (!time_in_window(now, from, to)) return false;
    end = to;
    return true;
  }
  // period is the high 16 bits and length the low 16: repeat 0x0384012C gives period 900 and
  // length 300.
  const int64_t length = repeat & 0xFFFF, period = repeat >> 16;
  // Length 0 would make every short window a whole day: such a window (which
  // no dialog writes) holds never, as one not shorter than its period.
  if (length == 0 || length >= period) return false;
  const uint32_t fromDays = dayMaskOf(from), toDays = dayMaskOf(to);
  // Only the low 24 bits of from and to are kept as the time of day; the day bits are read through
  // dayMaskOf.
  const uint32_t fromTime = from & 0xFFFFFF, toTime = to & 0xFFFFFF;
  const int fromCount = std::popcount(fromDays);
  // With several start days, each start day opens its own base window. It ends on the same day
  // when fromTime < toTime and on the next day otherwise, with day 7 wrapping to day 1; the days
  // of to are not used here.
  if (fromCount >= 2) {
    for (int i = 1; i <= 7; ++i) {
      if (!(fromDays & dayBit(i))) continue;
      const int toDay = fromTime < toTime ? i : i % 7 + 1;
      if (repeatingHolds(i, fromTime, toDay, toTime, length, period, now, end)) return true;
    }
    return false;
  }
  // Otherwise, one base window runs from the single start day to the single end day; any other mix
  // of day counts never holds.
  if (fromCount == 1 && std::popcount(toDays) == 1)
    return repeatingHolds(lowestDay(fromDays), fromTime, lowestDay(toDays), toTime, length, period, now, end);
  return false;
}

bool numberListed(const uint32_t* w, size_t c, int32_t number) {
  // The list holds single numbers and ranges written as from, -1, to: [5, 10, -1, 20] lists 5 and
  // 10 through 20. A -1 with no word behind it is read as single numbers.
  for (size_t i = 0; i < c;) {
    const int32_t a = static_cast<int32_t>(w[i]);
    if (i + 2 < c && static_cast<int32_t>(w[i + 1]) == -1) {
      if (a <= number && number <= static_cast<int32_t>(w[i + 2])) return true;
      i += 3;
    } else {
      if (a == number) return true;
      ++i;
    }
  }
  return false;
}

uint32_t trainStates(const TrainFilter& t) {
  // Maps the train's flags to the bits a state mask tests. Left by timetable gives 0x01, or 0x02
  // with the marker; a target gives 0x04, or 0x08 with the marker; flags2 bit 0x04 gives 0x10.
  uint32_t s = 0;
  const bool marker = t.flags & kTrainMarker;
  if (t.flags & kTrainLeftByTimetable) s |= marker ? 0x02 : 0x01;
  if (t.flags & kTrainTarget) s |= marker ? 0x08 : 0x04;
  if (t.flags2 & 0x04) s |= 0x10;
  return s;
}

bool ruleMatches(const uint32_t* w, const RuleSpan& r, const TrainFilter& t, uint32_t now, uint32_t& end) {
  bool line = false;
  // A key of 0 matches any line, and a rule with no keys matches no train.
  for (size_t i = 0; i < r.keyCount && !line; ++i) line = w[r.keys + i] == 0 || w[r.keys + i] == t.line;
  if (!line) return false;
  if (r.has(kPartWindows)) {
    const size_t p = r.at[kPartWindows];
    bool any = false;
    // Windows are stored as (from, to, repeat) triples, and the first that holds sets end.
    for (size_t i = 0; i < w[p] && !any; ++i)
      any = windowHolds(w[p + 1 + 3 * i], w[p + 2 + 3 * i], w[p + 3 + 3 * i], now, end);
    if (!any) return false;
  }
  if (r.has(kPartNumbers)) {
    const size_t p = r.at[kPartNumbers];
    if (!numberListed(w + p + 1, w[p], t.number)) return false;
  }
  // A group outside 1..3 or a category outside 1..10 matches no mask.
  if (r.has(kPartGroupMask) && t.categoryGroup != 0) {
    if (t.categoryGroup > 3 || !(w[r.at[kPartGroupMask]] & (1u << (t.categoryGroup - 1)))) return false;
  }
  if (r.has(kPartCategoryMask) && t.category != 0) {
    if (t.category > 10 || !(w[r.at[kPartCategoryMask]] & (1u << (t.category - 1)))) return false;
  }
  // The mask must share a bit with the train's states, so a train with no state fails every rule
  // that has a state mask.
  if (r.has(kPartStateMask) && !(w[r.at[kPartStateMask]] & trainStates(t))) return false;
  return true;
}

bool firstMatch(const RuleWords& words, const TrainFilter& t, uint32_t now, RuleSpan& r, uint32_t& end) {
  // Rules are tried in stored order and the first match wins, leaving its span in r.
  size_t pos = 0;
  while (pos < words.size()) {
    if (!locateRule(words.data(), words.size(), pos, r)) return false;  // a damaged tail matches nothing
    // Reset per rule: a rule whose window holds but whose later test fails would otherwise pass
    // its end on to a following rule without windows.
    end = 0;
    if (ruleMatches(words.data(), r, t, now, end)) return true;
    pos = r.end;
  }
  return false;
}

}  // namespace

bool validRuleWords(const uint32_t* words, size_t count) {
  if (count > kMaxRuleWords) return false;
  if (count == 0) return true;
  if (!words) return false;
  // Every rule must parse and the last must end exactly at count, since the loop stops only when
  // pos reaches count.
  RuleSpan r;
  for (size_t pos = 0; pos < count; pos = r.end)
    if (!locateRule(words, count, pos, r)) return false;
  return true;
}

bool convertOldRuleWords(RuleWords& words) {
  // Rebuilds the list with each old (from, to) window pair turned into a triple with repeat 0, so
  // a window count of 2 grows from 4 to 6 words after the count word. On any failure, words stays
  // as it was.
  RuleWords out;
  RuleSpan r;
  for (size_t pos = 0; pos < words.size(); pos = r.end) {
    if (!locateRule(words.data(), words.size(), pos, r, true)) return false;
    if (!r.has(kPartWindows)) {
      out.insert(out.end(), words.begin() + r.begin, words.begin() + r.end);
    } else {
      const size_t p = r.at[kPartWindows];
      // Copies the rule up to and including the window count word, whose value stays the same.
      out.insert(out.end(), words.begin() + r.begin, words.begin() + p + 1);
      for (size_t i = 0; i < words[p]; ++i) {
        out.push_back(words[p + 1 + 2 * i]);
        out.push_back(words[p + 2 + 2 * i]);
        out.push_back(0);
      }
      // The words after the old pairs, from the next part on, are copied unchanged.
      out.insert(out.end(), words.begin() + p + 1 + 2 * words[p], words.begin() + r.end);
    }
    // Checked after each rule, as the converted list only grows.
    if (out.size() > kMaxRuleWords) return false;
  }
  words = std::move(out);
  return true;
}

RuleMatch matchRules(const RuleWords& words, const TrainFilter& train, uint32_t now) {
  RuleSpan r;
  uint32_t end = 0;
  if (!firstMatch(words, train, now, r, end)) return {};
  // actions is the index in words of the rule's first action, and end is passed on only when the
  // rule has windows.
  return {static_cast<int>(r.actions), r.flags, r.has(kPartWindows) ? end : 0};
}

bool matchAnyRule(const RuleWords& words, const TrainFilter& train, uint32_t now) {
  // A non-negative actions index is taken as a match.
  return matchRules(words, train, now).index >= 0;
}

namespace {

// Departure or call entries of one quadruple list.
void applyEntries(const uint32_t* w, size_t p, TrainAttrs::Entry* table) {
  // Each quadruple is item, two words kept as 16 bits, and a slot index 1..6. Hours 24 in bits
  // 16..23 of item clears: index 0 clears all six slots, and 1..6 clears that one. Hours below 24
  // with index 1..6 fills the slot with item's low byte zeroed; any other quadruple changes
  // nothing, and later ones overwrite earlier ones.
  for (size_t q = 0; q < w[p]; ++q) {
    const uint32_t* e = w + p + 1 + 4 * q;
    const uint32_t item = e[0], index = e[3];
    const unsigned hours = (item >> 16) & 0xFF;
    if (hours == 24) {
      if (index == 0)
        std::fill(table, table + 6, TrainAttrs::Entry{});
      else if (index <= 6)
        table[index - 1] = {};
    } else if (hours < 24 && index >= 1 && index <= 6) {
      table[index - 1] = {item & 0xFFFFFF00u, static_cast<uint16_t>(e[1]), static_cast<uint16_t>(e[2])};
    }
  }
}

}  // namespace

int applyFirstRule(const RuleWords& words, TrainAttrs& a, uint32_t now, const RuleActionContext& ctx) {
  RuleSpan r;
  uint32_t end = 0;
  // Applies the actions of the first matching rule in Part order and returns 1, or returns 0 with
  // a untouched when no rule matches.
  if (!firstMatch(words, filterOf(a), now, r, end)) return 0;
  const uint32_t* w = words.data();
  auto word = [&](int part) { return w[r.at[part]]; };
  if (r.has(kPartNewLine)) a.line = word(kPartNewLine);
  if (r.has(kPartDwell)) {
    a.dwellMin = static_cast<uint16_t>(word(kPartDwell) & 0xFFFF);
    a.dwellMax = static_cast<uint16_t>(word(kPartDwell) >> 16);
  }
  if (r.has(kPartNewGroup)) a.categoryGroup = word(kPartNewGroup);
  if (r.has(kPartNewCategory)) a.category = word(kPartNewCategory);
  if (r.has(kPartVehicleClass)) a.vehicleClass = static_cast<int32_t>(word(kPartVehicleClass));
  // The number is reset whenever a rule matches, so a rule without a new-number part leaves the
  // train with number 0.
  a.number = 0;
  if (r.has(kPartNewNumber)) {
    const uint32_t v = word(kPartNewNumber);
    // The low 29 bits are the value. Bit 0x40000000 asks for the next free number from the value
    // clamped to 1..99999. Bit 0x20000000 asks for the last free one up to the value, with 99999
    // when the value is out of range. A missing callback gives 0, and with neither bit set the
    // whole word is the number.
    const int32_t value = static_cast<int32_t>(v & 0x1FFFFFFF);
    if (v & 0x40000000) {
      a.number = ctx.nextFreeNumber ? ctx.nextFreeNumber(a.homeLine, std::clamp(value, 1, 99999)) : 0;
    } else if (v & 0x20000000) {
      a.number = ctx.lastFreeNumber ? ctx.lastFreeNumber(a.homeLine, value >= 1 && value <= 99999 ? value : 99999) : 0;
    } else {
      a.number = static_cast<int32_t>(v);
    }
  }
  if (r.has(kPartAcceleration)) a.acceleration = static_cast<int32_t>(word(kPartAcceleration));
  if (r.has(kPartDeceleration)) a.deceleration = static_cast<int32_t>(word(kPartDeceleration));
  // Flag A is inverted: a nonzero word clears flags2 bit 0x08 and zero sets it. Flag B sets bit
  // 0x04 only for a word of exactly 1.
  if (r.has(kPartFlagA)) a.flags2 = word(kPartFlagA) != 0 ? a.flags2 & ~0x08u : a.flags2 | 0x08u;
  if (r.has(kPartFlagB)) a.flags2 = word(kPartFlagB) == 1 ? a.flags2 | 0x04u : a.flags2 & ~0x04u;
  if (r.has(kPartDepartures)) applyEntries(w, r.at[kPartDepartures], a.departures);
  if (r.has(kPartCalls)) applyEntries(w, r.at[kPartCalls], a.calls);
  if (r.has(kPartMaxSpeed)) a.maxSpeed = static_cast<int32_t>(word(kPartMaxSpeed));
  if (r.has(kPartLeadVehicle)) a.leadVehicle = static_cast<int32_t>(word(kPartLeadVehicle));
  if (r.has(kPartWaitLimit)) a.waitLimit = static_cast<int32_t>(word(kPartWaitLimit));
  // A nonzero word with bit 0x01 marks the train left by timetable, with the marker taken from bit
  // 0x02, unless the train has a target. Zero clears that state and its marker. A nonzero word
  // without bit 0x01 changes nothing.
  if (r.has(kPartStateAction)) {
    const uint32_t v = word(kPartStateAction);
    if (v != 0) {
      if (!(a.flags & kTrainTarget) && (v & 0x01)) {
        a.flags |= kTrainLeftByTimetable;
        a.flags = (v & 0x02) ? a.flags | kTrainMarker : a.flags & ~kTrainMarker;
      }
    } else if (a.flags & kTrainLeftByTimetable) {
      a.flags &= ~(kTrainLeftByTimetable | kTrainMarker);
    }
  }
  if (r.has(kPartDepotAction)) {
    // Bit 0x01 sends the train to the stored depot track when bit 0x04 is set, or home when that
    // depot is 0. This happens only if depotTrackExists confirms the track, and it replaces a
    // left-by-timetable state. A word of 0 clears the target, and other words leave it.
    const size_t p = r.at[kPartDepotAction];
    const uint32_t v = w[p];
    if (v & 0x01) {
      uint16_t depot = (v & 0x04) ? static_cast<uint16_t>(w[p + 1]) : 0;
      uint16_t track = (v & 0x04) ? static_cast<uint16_t>(w[p + 2]) : 0;
      if (depot == 0) {
        depot = a.homeDepot;
        track = a.homeTrack;
      }
      if (ctx.depotTrackExists && ctx.depotTrackExists(depot, track)) {
        if (a.flags & kTrainLeftByTimetable) a.flags &= ~(kTrainLeftByTimetable | kTrainMarker);
        a.flags |= kTrainTarget;
        a.targetDepot = depot;
        a.targetTrack = track;
        a.flags = (v & 0x02) ? a.flags | kTrainMarker : a.flags & ~kTrainMarker;
      }
    } else if (v == 0 && (a.flags & kTrainTarget)) {
      a.flags &= ~(kTrainTarget | kTrainMarker);
    }
  }
  return 1;
}

// ---- maintenance ----

namespace {

// Rewrites every rule: `keys` may edit the line keys (a rule whose keys
// all go is dropped), `part` may edit a part's words (count word first)
// or return false to drop the part. A damaged tail is kept as it is.
template <typename KeyEdit, typename PartEdit>
bool rewriteRules(RuleWords& words, KeyEdit keys, PartEdit part) {
  // Each rule is rebuilt as key count, keys, flags and its kept parts, where a part runs from its
  // start to the next present part or the rule's end. words is replaced only when something
  // changed, and the result says whether it did.
  RuleWords out;
  bool changed = false;
  RuleSpan r;
  size_t pos = 0;
  for (; pos < words.size(); pos = r.end) {
    // The first rule that does not parse stops the rebuild; from pos on, the words are copied as
    // they are.
    if (!locateRule(words.data(), words.size(), pos, r)) break;
    std::vector<uint32_t> k(words.begin() + r.keys, words.begin() + r.keys + r.keyCount);
    const size_t before = k.size();
    changed |= keys(k);
    // Only a rule that had keys and lost them all is dropped; a rule stored without keys is kept.
    if (k.empty() && before > 0) {
      changed = true;
      continue;
    }
    uint32_t flags = r.flags;
    std::vector<uint32_t> body;
    for (int p = 0; p < kPartCount; ++p) {
      if (!r.has(p)) continue;
      const size_t next = [&] {
        for (int q = p + 1; q < kPartCount; ++q)
          if (r.has(q)) return r.at[q];
        return r.end;
      }();
      std::vector<uint32_t> pw(words.begin() + r.at[p], words.begin() + next);
      const std::vector<uint32_t> old = pw;
      if (!part(p, pw)) {
        // Clearing the part's bit keeps flags in step with the body, so locateRule can read the
        // rebuilt rule.
        flags &= ~kPartBits[p];
        changed = true;
        continue;
      }
      changed |= pw != old;
      body.insert(body.end(), pw.begin(), pw.end());
    }
    out.push_back(static_cast<uint32_t>(k.size()));
    out.insert(out.end(), k.begin(), k.end());
    out.push_back(flags);
    out.insert(out.end(), body.begin(), body.end());
  }
  out.insert(out.end(), words.begin() + std::min(pos, words.size()), words.end());
  if (changed) words = std::move(out);
  return changed;
}

bool sameDepotTrack(uint32_t depot, uint32_t track, uint16_t d, uint16_t t) {
  // Track 0 stands for every track of the depot, and only the low 15 bits of the stored track are
  // compared.
  return depot == d && (t == 0 || (track & 0x7FFF) == t);
}

// Drops or edits the quadruples of a departure or call list that name a
// depot track; a list left empty is dropped.
template <typename Edit>
bool editEntries(std::vector<uint32_t>& pw, Edit edit) {
  // Rebuilds the list with its count word first, keeping the quadruples edit accepts, which it may
  // change. False, when none is left, tells rewriteRules to drop the part.
  std::vector<uint32_t> kept{0};
  for (size_t q = 0; q < pw[0]; ++q) {
    uint32_t e[4] = {pw[1 + 4 * q], pw[2 + 4 * q], pw[3 + 4 * q], pw[4 + 4 * q]};
    if (!edit(e)) continue;
    kept.insert(kept.end(), e, e + 4);
    ++kept[0];
  }
  pw = std::move(kept);
  return pw[0] > 0;
}

}  // namespace

bool rulesContainLine(const RuleWords& words, uint32_t line) {
  RuleSpan r;
  // True when the line is a key of a rule or the line a new-line action sets. A rule that does not
  // parse ends the search with false.
  for (size_t pos = 0; pos < words.size(); pos = r.end) {
    if (!locateRule(words.data(), words.size(), pos, r)) return false;
    for (size_t i = 0; i < r.keyCount; ++i)
      if (words[r.keys + i] == line) return true;
    if (r.has(kPartNewLine) && words[r.at[kPartNewLine]] == line) return true;
  }
  return false;
}

void removeRuleLine(RuleWords& words, uint32_t line) {
  if (line == 0) return;  // 0 is no line but "any line"
  // Every key equal to the line goes, dropping rules left without keys, and a new-line action
  // setting the line is dropped.
  rewriteRules(
      words,
      [&](std::vector<uint32_t>& k) {
        const size_t n = k.size();
        std::erase(k, line);
        return k.size() != n;
      },
      [&](int p, std::vector<uint32_t>& pw) { return !(p == kPartNewLine && pw[0] == line); });
}

void renumberRuleLine(RuleWords& words, uint32_t oldLine, uint32_t newLine) {
  if (oldLine == 0 || oldLine == newLine) return;
  // Keys and new-line actions naming oldLine get newLine; 0, the any-line key, is never renamed.
  rewriteRules(
      words,
      [&](std::vector<uint32_t>& k) {
        bool c = false;
        for (uint32_t& key : k)
          if (key == oldLine) {
            key = newLine;
            c = true;
          }
        return c;
      },
      [&](int p, std::vector<uint32_t>& pw) {
        if (p == kPartNewLine && pw[0] == oldLine) pw[0] = newLine;
        return true;
      });
}

void removeRuleDepot(RuleWords& words, uint16_t depot, uint16_t track) {
  if (depot == 0) return;
  // Keys stay as they are. Departure and call quadruples naming the depot track go, and a list
  // left empty is dropped.
  rewriteRules(
      words, [](std::vector<uint32_t>&) { return false; },
      [&](int p, std::vector<uint32_t>& pw) {
        if (p == kPartDepartures || p == kPartCalls)
          return editEntries(pw, [&](uint32_t* e) { return !sameDepotTrack(e[1], e[2], depot, track); });
        // A depot action aimed at the removed track goes as a whole: sending
        // the train home instead would change what the rule does.
        if (p == kPartDepotAction && (pw[0] & 4)) return !sameDepotTrack(pw[1], pw[2], depot, track);
        return true;
      });
}

void renumberRuleDepot(RuleWords& words, uint16_t depot, uint16_t oldTrack, uint16_t newTrack) {
  // oldTrack 0 is refused, as sameDepotTrack reads track 0 as every track of the depot.
  if (depot == 0 || oldTrack == 0) return;
  auto renumber = [&](uint32_t d, uint32_t& track) {
    // Only the low 15 bits of the stored track are replaced; the top bit is kept.
    if (d == depot && (track & 0x7FFF) == oldTrack) track = (track & ~0x7FFFu) | (newTrack & 0x7FFFu);
  };
  rewriteRules(
      words, [](std::vector<uint32_t>&) { return false; },
      [&](int p, std::vector<uint32_t>& pw) {
        // In each quadruple, the second and third words are the depot and track, the same words
        // removeRuleDepot tests.
        if (p == kPartDepartures || p == kPartCalls)
          for (size_t q = 0; q < pw[0]; ++q) renumber(pw[2 + 4 * q], pw[3 + 4 * q]);
        if (p == kPartDepotAction && (pw[0] & 4)) renumber(pw[1], pw[2]);
        return true;
      });
}

}  // namespace velk
