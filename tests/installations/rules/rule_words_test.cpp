// Rule words: the validating walker, old-list conversion, matching with
// time windows (repeating ones against a step-by-step reference), the
// actions and the edits when lines and depots change.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "installations/rules/rule_list.h"
#include "sim/time_word.h"

namespace velk {
namespace {

// One rule: its line keys, flags and the optional words in stored order.
RuleWords rule(std::initializer_list<uint32_t> keys, uint32_t flags, std::initializer_list<uint32_t> parts = {}) {
  // The braced form builds the rule's first word, the key count. The keys, the flags word and then
  // the optional parts follow it, which is the layout that the index of 4 checked in
  // FirstMatchingRuleCounts relies on.
  RuleWords w{static_cast<uint32_t>(keys.size())};
  w.insert(w.end(), keys);
  w.push_back(flags);
  // The parts are appended as given, with no check against the flags. This lets the cases build
  // rules whose optional words are cut short or do not fit their flags.
  w.insert(w.end(), parts);
  return w;
}

// Rules are joined end to end, with no separator and no total count. A reader finds where each
// rule starts only from the counts inside the rule before it.
RuleWords list(std::initializer_list<RuleWords> rules) {
  RuleWords w;
  for (const RuleWords& r : rules) w.insert(w.end(), r.begin(), r.end());
  return w;
}

// The defaults give group 1 and category 1 rather than 0, so a rule's group or category mask is
// really tested. The Conditions cases show that group 0 or category 0 skips that test.
TrainFilter train(uint32_t line, int32_t number = 1, uint32_t group = 1, uint32_t category = 1, uint32_t flags = 0,
                  uint32_t flags2 = 0) {
  TrainFilter t;
  t.line = line;
  t.number = number;
  t.categoryGroup = group;
  t.category = category;
  t.flags = flags;
  t.flags2 = flags2;
  return t;
}

// These are day bits with Monday as bit 0 and Sunday as 0x40. The cases use 0x7F for every day and
// 0 for a word without days.
constexpr uint32_t kMonday = 1, kTuesday = 2, kWednesday = 4, kThursday = 8, kSunday = 0x40;
// The day mask sits above the 24 low bits that hold the time of day, as repeatingByWalking shows
// by shifting dayBit by 24 and masking with 0xFFFFFF.
uint32_t at(uint32_t days, unsigned h, unsigned m, unsigned s = 0) { return makeTime(days, h, m, s); }
// The period goes in the upper 16 bits and the length in the lower 16 bits, so both must stay
// below 65536 seconds. For example, repeatOf(1200, 300) is 0x04B0012C: a 5-minute window every 20
// minutes.
uint32_t repeatOf(uint32_t periodSeconds, uint32_t lengthSeconds) { return (periodSeconds << 16) | lengthSeconds; }

TEST(RuleWalker, AcceptsOnlyListsWhoseCountsStayInside) {
  struct Case {
    const char* what;
    RuleWords words;
    bool valid;
  };
  // Minimal three-word rules are appended until the size first passes kMaxRuleWords. The list
  // therefore ends on a whole rule and fails only because of its size.
  RuleWords longList;
  while (longList.size() <= kMaxRuleWords) {
    const RuleWords r = rule({0}, 0);
    longList.insert(longList.end(), r.begin(), r.end());
  }
  // Each case is a whole list together with whether the walker must accept it. Most of the
  // refusals are counts that point past the end of the words.
  const Case cases[] = {
      {"empty list", {}, true},
      {"one rule", rule({0}, 0), true},
      {"two rules with every part",
       list({rule({3, 4}, kRuleWindows | kRuleNumbers | kRuleDepotAction | kRuleDepartures,
                  {1, at(0x7F, 6, 0), at(0x7F, 9, 0), 0, 2, 5, 9, 1, at(0x7F, 7, 0), 2, 3, 1, 5, 7, 9}),
             rule({0}, kRuleStateAction | kRuleNewLine, {7, 1})}),
       true},
      {"flags word missing", {1, 0}, false},
      {"key count past the end", {5, 1, 2}, false},
      {"huge key count", {0xFFFFFFFFu, 0}, false},
      {"window count past the end", rule({0}, kRuleWindows, {2, 1, 2, 0}), false},
      {"huge window count", rule({0}, kRuleWindows, {0x55555556u, 1, 2, 3}), false},
      {"number count past the end", rule({0}, kRuleNumbers, {3, 1, 2}), false},
      {"action word missing", rule({0}, kRuleNewLine | kRuleMaxSpeed, {4}), false},
      {"depot action without its depot words", rule({0}, kRuleDepotAction, {5, 1}), false},
      {"depot action without depot", rule({0}, kRuleDepotAction, {1}), true},
      {"call quadruple cut", rule({0}, kRuleCalls, {1, 1, 2, 3}), false},
      {"second rule cut", list({rule({0}, 0), RuleWords{1, 0}}), false},
      {"more than 1500 words", longList, false},
  };
  // The case name is streamed so that a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(validRuleWords(c.words), c.valid) << c.what;
  // The first 1500 words are 500 whole rules, so a list of exactly 1500 words must still be
  // accepted. Together with the longer list being refused, this pins the limit.
  EXPECT_TRUE(validRuleWords(RuleWords(longList.begin(), longList.begin() + 1500)));
}

// Old lists store each window as a from/to pair. Conversion inserts a zero repeat word after each
// pair and leaves every other word where it was.
TEST(RuleWalker, ConvertsOldWindowPairsToTriples) {
  RuleWords old =
      list({rule({2}, kRuleWindows | kRuleNumbers, {2, 10, 20, 30, 40, 1, 5}), rule({0}, kRuleNewLine, {3})});
  // The list is rewritten in place. The numbers after the windows and the following rule must come
  // through unchanged.
  ASSERT_TRUE(convertOldRuleWords(old));
  EXPECT_EQ(old, list({rule({2}, kRuleWindows | kRuleNumbers, {2, 10, 20, 0, 30, 40, 0, 1, 5}),
                       rule({0}, kRuleNewLine, {3})}));
  EXPECT_TRUE(validRuleWords(old));

  // A count of 2 needs four pair words but only three follow. Conversion must fail and leave the
  // words exactly as they were.
  RuleWords cut = rule({2}, kRuleWindows, {2, 10, 20, 30});
  const RuleWords keep = cut;
  EXPECT_FALSE(convertOldRuleWords(cut));
  EXPECT_EQ(cut, keep);

  // 1000 old words grow past 1500 when every pair becomes a triple.
  RuleWords big = rule({0}, kRuleWindows, {499});
  for (int i = 0; i < 499; ++i) big.insert(big.end(), {1, 2});
  // After conversion the list would hold 4 + 499 × 3 = 1501 words. That is one word more than the
  // size accepted in the walker test, so conversion must refuse.
  EXPECT_FALSE(convertOldRuleWords(big));
}

// Rules are tried in stored order and the first one that holds decides. The index points at the
// first optional word behind the flags.
TEST(RuleMatch, FirstMatchingRuleCounts) {
  const RuleWords words = list({rule({3, 4}, kRuleNewLine, {9}), rule({0}, 0), rule({5}, kRuleNewLine, {8})});
  RuleMatch m = matchRules(words, train(4), at(1, 12, 0));
  EXPECT_EQ(m.index, 4);  // behind n, two keys and the flags word
  EXPECT_EQ(m.flags, kRuleNewLine);
  EXPECT_EQ(words[m.index], 9u);
  // The key-0 rule without conditions matches every train and shadows the rule of line 5.
  m = matchRules(words, train(5), at(1, 12, 0));
  // The first rule takes words 0..4, that is n, keys 3 and 4, the flags and 9. The key-0 rule
  // starts at word 5, so its optional words begin at 5 + 3 = 8.
  EXPECT_EQ(m.index, 8);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_TRUE(matchAnyRule(words, train(77), 0));

  const RuleWords lines = rule({3, 4}, 0);
  EXPECT_FALSE(matchAnyRule(lines, train(5), 0));
  EXPECT_FALSE(matchAnyRule(lines, train(0), 0));  // a train without line matches only key 0
  // An index of -1 means that no rule holds.
  EXPECT_EQ(matchRules({}, train(1), 0).index, -1);
  // A damaged list is walked only as far as it is whole.
  EXPECT_FALSE(matchAnyRule({5, 1, 2}, train(1), 0));
}

// Each case is a one-rule list with a single condition, tested against one train and one time. The
// time is 0 where only non-window conditions are involved.
TEST(RuleMatch, Conditions) {
  struct Case {
    const char* what;
    RuleWords words;
    TrainFilter t;
    uint32_t now;
    bool match;
  };
  const uint32_t daily = kRuleWindows;
  // The window runs from 22:00 to 06:00 and crosses midnight. The cases show that 05:59 is inside
  // and 06:00 is not, so the end is exclusive.
  const RuleWords night = rule({0}, daily, {1, at(0x7F, 22, 0), at(0x7F, 6, 0), 0});
  // Starts fall at 06:00, 06:20, 06:40 and so on, and each window lasts 5 minutes. So 06:04 and
  // 06:24 hold but 06:06 does not. The stored end 09:00 is itself a start, which is why 09:04:59
  // still holds.
  const RuleWords rep = rule({0}, daily, {1, at(0x7F, 6, 0), at(0x7F, 9, 0), repeatOf(1200, 300)});
  // The cases expect 5, 7 and 9 to match but not 4 or 10, so the 0xFFFFFFFF word between two
  // numbers joins them into a range. The pair below matches only its two numbers.
  const RuleWords range = rule({0}, kRuleNumbers, {3, 5, 0xFFFFFFFFu, 9});
  const RuleWords pair = rule({0}, kRuleNumbers, {2, 5, 9});
  // The cases expect group n to test bit n-1: mask 0b010 takes group 2 but not group 1. Group 4,
  // or larger, matches no mask, not even all ones.
  const RuleWords groups = rule({0}, kRuleGroupMask, {0b010});
  // Category 10 tests the highest bit of 0x3FF. Categories 11 and above match no mask.
  const RuleWords cats = rule({0}, kRuleCategoryMask, {0x3FF});
  // Each case name gives the state bit that the train's flags are expected to produce. A train
  // whose flags give no state fails every state mask, even 0x1F.
  const RuleWords states = rule({0}, kRuleStateMask, {0x02 | 0x10});
  const Case cases[] = {
      {"night window 23:30", night, train(1), at(kMonday, 23, 30), true},
      {"night window 05:59", night, train(1), at(kMonday, 5, 59), true},
      {"night window 06:00", night, train(1), at(kMonday, 6, 0), false},
      {"night window 12:00", night, train(1), at(kMonday, 12, 0), false},
      {"repeating 06:04", rep, train(1), at(kTuesday, 6, 4), true},
      {"repeating 06:24", rep, train(1), at(kTuesday, 6, 24), true},
      {"repeating 06:06", rep, train(1), at(kTuesday, 6, 6), false},
      {"repeating 05:59", rep, train(1), at(kTuesday, 5, 59), false},
      {"repeating last start 09:00", rep, train(1), at(kTuesday, 9, 4, 59), true},
      {"repeating after the window", rep, train(1), at(kTuesday, 9, 20), false},
      {"range 5", range, train(1, 5), 0, true},
      {"range 7", range, train(1, 7), 0, true},
      {"range 9", range, train(1, 9), 0, true},
      {"range 10", range, train(1, 10), 0, false},
      {"range 4", range, train(1, 4), 0, false},
      {"pair 5", pair, train(1, 5), 0, true},
      {"pair 9", pair, train(1, 9), 0, true},
      {"pair 7", pair, train(1, 7), 0, false},
      {"group 2", groups, train(1, 1, 2), 0, true},
      {"group 1", groups, train(1, 1, 1), 0, false},
      {"group 0 skips the test", groups, train(1, 1, 0), 0, true},
      {"group 4 matches no mask", rule({0}, kRuleGroupMask, {0xFFFFFFFFu}), train(1, 1, 4), 0, false},
      {"group far out of range", rule({0}, kRuleGroupMask, {0xFFFFFFFFu}), train(1, 1, 0x80000000u), 0, false},
      {"category 10", cats, train(1, 1, 1, 10), 0, true},
      {"category 0 skips the test", rule({0}, kRuleCategoryMask, {0}), train(1, 1, 1, 0), 0, true},
      {"category 11 matches no mask", rule({0}, kRuleCategoryMask, {0xFFFFFFFFu}), train(1, 1, 1, 11), 0, false},
      {"category 33", rule({0}, kRuleCategoryMask, {0xFFFFFFFFu}), train(1, 1, 1, 33), 0, false},
      {"state 0x02: left with marker", states, train(1, 1, 1, 1, 0x400 | 0x8000), 0, true},
      {"state 0x01 not in mask", states, train(1, 1, 1, 1, 0x400), 0, false},
      {"state 0x10 from flags2", states, train(1, 1, 1, 1, 0, 0x04), 0, true},
      {"state 0x04 target", rule({0}, kRuleStateMask, {0x04}), train(1, 1, 1, 1, 0x1), 0, true},
      {"state 0x08 target with marker", rule({0}, kRuleStateMask, {0x04}), train(1, 1, 1, 1, 0x8001), 0, false},
      {"no state", rule({0}, kRuleStateMask, {0x1F}), train(1), 0, false},
      {"all conditions hold",
       rule({2}, kRuleWindows | kRuleNumbers | kRuleGroupMask | kRuleCategoryMask,
            {1, at(kMonday, 8, 0), at(kMonday, 9, 0), 0, 1, 12, 1, 1 << 4}),
       train(2, 12, 1, 5), at(kMonday, 8, 30), true},
      {"one condition fails",
       rule({2}, kRuleWindows | kRuleNumbers | kRuleGroupMask | kRuleCategoryMask,
            {1, at(kMonday, 8, 0), at(kMonday, 9, 0), 0, 1, 12, 1, 1 << 4}),
       train(2, 12, 1, 6), at(kMonday, 8, 30), false},
  };
  for (const Case& c : cases) EXPECT_EQ(matchAnyRule(c.words, c.t, c.now), c.match) << c.what;
}

// Two windows are tested in order. The window end that is returned belongs to whichever window
// holds at that time.
TEST(RuleMatch, WindowEndIsThatOfTheWindowThatHolds) {
  const RuleWords words = rule(
      {0}, kRuleWindows, {2, at(0x7F, 6, 0), at(0x7F, 7, 0), 0, at(0x7F, 8, 0), at(0x7F, 10, 0), repeatOf(1200, 300)});
  // The plain window returns its stored end word, with the every-day mask kept.
  EXPECT_EQ(matchRules(words, train(1), at(kMonday, 6, 30)).windowEnd, at(0x7F, 7, 0));
  // The short window 08:20 .. 08:25 of Wednesday.
  EXPECT_EQ(matchRules(words, train(1), at(kWednesday, 8, 21)).windowEnd, at(kWednesday, 8, 25));
  // A rule without windows reports an end of 0.
  EXPECT_EQ(matchRules(rule({0}, 0), train(1), at(kMonday, 6, 30)).windowEnd, 0u);
}

// A start with two or more days opens one base window on each of those days. The end goes on the
// same day if its time is later, and on the next day otherwise. A one-day start needs a one-day
// end and is used as stored.
TEST(RuleMatch, RepeatingWindowsOnDays) {
  struct Case {
    const char* what;
    uint32_t from, to, repeat, now;
    bool holds;
  };
  // Starts are 20 minutes apart, and each window lasts 5 minutes.
  const uint32_t r = repeatOf(1200, 300);
  const Case cases[] = {
      // Several days: one base window per day, over midnight into the next day.
      {"Mo+We 23:00-01:00, Tuesday 00:21", at(kMonday | kWednesday, 23, 0), at(0, 1, 0), r, at(kTuesday, 0, 21), true},
      {"Mo+We 23:00-01:00, Thursday 00:41", at(kMonday | kWednesday, 23, 0), at(0, 1, 0), r, at(kThursday, 0, 41),
       true},
      {"Mo+We 23:00-01:00, Wednesday 00:21", at(kMonday | kWednesday, 23, 0), at(0, 1, 0), r, at(kWednesday, 0, 21),
       false},
      {"to's days are not used", at(kMonday | kWednesday, 8, 0), at(kSunday, 9, 0), r, at(kWednesday, 8, 41), true},
      // One day: the window as stored, only with a one-day end.
      {"Sunday 23:58 to Monday 00:10 reaches over the week's end", at(kSunday, 23, 58), at(kMonday, 0, 10),
       repeatOf(600, 300), at(kMonday, 0, 2), true},
      {"Sunday 23:58 to Monday 00:10, Monday 00:04", at(kSunday, 23, 58), at(kMonday, 0, 10), repeatOf(600, 300),
       at(kMonday, 0, 4), false},
      {"one-day start with every-day end never holds", at(kMonday, 6, 0), at(0x7F, 9, 0), r, at(kMonday, 6, 1), false},
      {"one-day start without end day never holds", at(kMonday, 6, 0), at(0, 9, 0), r, at(kMonday, 6, 1), false},
      {"start without days never holds", at(0, 6, 0), at(0, 9, 0), r, at(kMonday, 6, 1), false},
      {"length not below period never holds", at(0x7F, 6, 0), at(0x7F, 9, 0), repeatOf(300, 300), at(kMonday, 6, 1),
       false},
      {"length 0 never holds", at(0x7F, 6, 0), at(0x7F, 9, 0), repeatOf(300, 0), at(kMonday, 6, 1), false},
      {"period of two seconds, even", at(0x7F, 0, 0), at(0x7F, 23, 59, 59), repeatOf(2, 1), at(kMonday, 12, 0, 0),
       true},
      {"period of two seconds, odd", at(0x7F, 0, 0), at(0x7F, 23, 59, 59), repeatOf(2, 1), at(kMonday, 12, 0, 1),
       false},
      {"every-day now", at(kMonday, 6, 0), at(kMonday, 9, 0), r, at(0x7F, 6, 22), true},
  };
  // Each case becomes a one-rule list with a single window.
  for (const Case& c : cases)
    EXPECT_EQ(matchAnyRule(rule({0}, kRuleWindows, {1, c.from, c.to, c.repeat}), train(1), c.now), c.holds) << c.what;
}

// The repeating window walked start by start, with the time operations.
bool repeatingByWalking(uint32_t from, uint32_t to, uint32_t repeat, uint32_t now) {
  // The low 16 bits give the length and the high 16 bits the period, as repeatOf packs them.
  const uint32_t length = repeat & 0xFFFF, period = repeat >> 16;
  // Windows with a zero length, or a length that reaches the period, hold at no time. This is the
  // same rule the cases expect from the matcher.
  if (length == 0 || length >= period) return false;
  // Starts are stepped from F onward while they stay in [F, T+1), so the end T still counts as a
  // start. A hit needs now to fall in [s, s+length).
  auto walk = [&](uint32_t F, uint32_t T) {
    const uint32_t limit = time_add_seconds(T, 1);
    uint32_t s = F;
    // The step cap allows one week's starts plus one, which bounds the loop even when the
    // additions wrap around.
    for (uint32_t steps = 0; steps <= 7 * 86400 / period + 1 && time_in_window(s, F, limit); ++steps) {
      if (time_in_window(now, s, time_add_seconds(s, length))) return true;
      s = time_add_seconds(s, period);
      // If the starts come back to F, the walk has covered the whole cycle, so it stops.
      if (s == F) break;
    }
    return false;
  };
  const uint32_t fromDays = dayMaskOf(from), toDays = dayMaskOf(to);
  const uint32_t ft = from & 0xFFFFFF, tt = to & 0xFFFFFF;
  if (__builtin_popcount(fromDays) >= 2) {
    for (int i = 1; i <= 7; ++i) {
      if (!(fromDays & dayBit(i))) continue;
      // An end time not later than the start puts the end on the next day, with day 7 wrapping to
      // 1. For example, 23:00 to 01:00 on day 1 ends on day 2. Equal times make the window a full
      // 24 hours.
      const int toDay = ft < tt ? i : i % 7 + 1;
      if (walk((dayBit(i) << 24) | ft, (dayBit(toDay) << 24) | tt)) return true;
    }
    return false;
  }
  // Only a single-day start paired with a single-day end is walked as stored. Every other mix of
  // day masks holds at no time.
  if (__builtin_popcount(fromDays) == 1 && __builtin_popcount(toDays) == 1) return walk(from, to);
  return false;
}

TEST(RuleMatch, RepeatingWindowsAgreeWithWalkingTheStarts) {
  uint64_t seed = 12345;
  // This is a 64-bit linear congruential generator with a fixed seed, so every run draws the same
  // 3000 cases. The high bits are reduced modulo n.
  auto next = [&](uint32_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((seed >> 33) % n);
  };
  // In about one case in four the time also gets nonzero seconds.
  auto randomTime = [&](uint32_t days) { return at(days, next(24), next(60), next(4) == 0 ? next(60) : 0); };
  int holds = 0;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t kind = next(3);
    // Kind 0 gives an every-day start and kind 1 a single-day start and end. Kind 2 gives any
    // nonempty start mask with any end mask, including 0.
    const uint32_t fromDays = kind == 0 ? 0x7F : kind == 1 ? dayBit(1 + next(7)) : 1 + next(127);
    const uint32_t toDays = kind == 1 ? dayBit(1 + next(7)) : next(128);
    // The period lies in 300..7299 and the length in 1..period-1, so both fit 16 bits and the
    // repeat always passes the length check.
    const uint32_t period = 300 + next(7000), length = 1 + next(period - 1);
    const uint32_t from = randomTime(fromDays), to = randomTime(toDays), now = randomTime(dayBit(1 + next(7)));
    const bool expected = repeatingByWalking(from, to, repeatOf(period, length), now);
    holds += expected;
    // ASSERT stops at the first disagreement and prints the raw words in hex.
    ASSERT_EQ(matchAnyRule(rule({0}, kRuleWindows, {1, from, to, repeatOf(period, length)}), train(1), now), expected)
        << std::hex << "from " << from << " to " << to << " period " << std::dec << period << " length " << length
        << std::hex << " now " << now;
  }
  EXPECT_GT(holds, 100);  // the comparison covers both answers
}

}  // namespace
}  // namespace velk
