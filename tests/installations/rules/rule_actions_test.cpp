// The actions of the first matching rule and the edits of rule lists when
// lines and depots are deleted or renumbered.
#include <gtest/gtest.h>

#include <initializer_list>

#include "installations/rules/rule_list.h"
#include "sim/time_word.h"
#include "trains/train.h"

namespace velk {
namespace {

// Builds one rule as words: the key count, the keys, one flag word, then the part words as given,
// so rule({4, 6}, kRuleNewLine, {7}) is {2, 4, 6, kRuleNewLine, 7}.
RuleWords rule(std::initializer_list<uint32_t> keys, uint32_t flags, std::initializer_list<uint32_t> parts = {}) {
  RuleWords w{static_cast<uint32_t>(keys.size())};
  w.insert(w.end(), keys);
  w.push_back(flags);
  w.insert(w.end(), parts);
  return w;
}

// Joins rules end to end with no header or separator, so a rule's extent follows only from its own
// key count, flags and parts.
RuleWords list(std::initializer_list<RuleWords> rules) {
  RuleWords w;
  for (const RuleWords& r : rules) w.insert(w.end(), r.begin(), r.end());
  return w;
}

TrainAttrs someTrain() {
  TrainAttrs a;
  a.line = 0;
  a.homeLine = 3;
  a.number = 17;
  a.homeDepot = 2;
  a.homeTrack = 4;
  a.category = 2;
  a.categoryGroup = 1;
  return a;
}

RuleActionContext context() {
  RuleActionContext c;
  c.nextFreeNumber = [](uint32_t line, int32_t from) { return line == 3 ? from + 100 : 0; };
  c.lastFreeNumber = [](uint32_t line, int32_t from) { return line == 3 ? from - 100 : 0; };
  c.depotTrackExists = [](uint16_t depot, uint16_t track) {
    return (depot == 2 && track == 4) || (depot == 5 && track == 1);
  };
  return c;
}

TEST(RuleActions, AttributesFromATrainAndItsFilter) {
  Train t;
  t.homeLine = 3;
  t.line = 0;
  t.number = 12;
  t.category = 4;
  t.flags2 = 8;
  // Call entries are time, depot, track; attrsOf has to carry depot 5 of index 2 over.
  t.calls[2] = {makeTime(1, 7, 0), 5, 1};
  TrainAttrs a = attrsOf(t);
  EXPECT_EQ(a.calls[2].depot, 5);
  EXPECT_EQ(a.dwellMin, 20);
  TrainFilter f = filterOf(a);
  EXPECT_EQ(f.line, 3u);  // the effective line: the home line while no current line is set
  EXPECT_EQ(f.number, 12);
  EXPECT_EQ(f.category, 4u);
  // Once a current line is set, the filter takes it instead of the home line.
  a.line = 6;
  EXPECT_EQ(filterOf(a).line, 6u);
}

TEST(RuleActions, WritesEachAction) {
  struct Case {
    const char* what;
    RuleWords words;
    void (*check)(const TrainAttrs&);
  };
  // Every-day time; one case below ORs 0x3F into its low byte, and the written departure time
  // shows that byte dropped.
  const uint32_t depart = makeTime(0x7F, 6, 30, 0);
  const Case cases[] = {
      {"new line", rule({3}, kRuleNewLine, {8}), [](const TrainAttrs& a) { EXPECT_EQ(a.line, 8u); }},
      {"dwell pair", rule({3}, kRuleDwellPair, {(40u << 16) | 25}),
       [](const TrainAttrs& a) {
         // The word (40 << 16) | 25 splits into the minimum 25 from the low half and the maximum
         // 40 from the high half.
         EXPECT_EQ(a.dwellMin, 25);
         EXPECT_EQ(a.dwellMax, 40);
       }},
      {"group and category", rule({3}, kRuleNewGroup | kRuleNewCategory, {3, 9}),
       [](const TrainAttrs& a) {
         // Parts are taken in flag order, group before category, so {3, 9} gives group 3 and
         // category 9.
         EXPECT_EQ(a.categoryGroup, 3u);
         EXPECT_EQ(a.category, 9u);
       }},
      {"vehicle class, speeds, lead vehicle, wait limit",
       rule({3},
            kRuleVehicleClass | kRuleAcceleration | kRuleDeceleration | kRuleMaxSpeed | kRuleLeadVehicle |
                kRuleWaitLimit,
            {4, 120, 80, 90000, 0xFFFFFFFEu, 600}),
       [](const TrainAttrs& a) {
         // Six flags take six parts in order; the lead vehicle word 0xFFFFFFFE reads as the signed
         // value -2.
         EXPECT_EQ(a.vehicleClass, 4);
         EXPECT_EQ(a.acceleration, 120);
         EXPECT_EQ(a.deceleration, 80);
         EXPECT_EQ(a.maxSpeed, 90000);
         EXPECT_EQ(a.leadVehicle, -2);
         EXPECT_EQ(a.waitLimit, 600);
       }},
      {"no number word passes 0 back", rule({3}, 0), [](const TrainAttrs& a) { EXPECT_EQ(a.number, 0); }},
      {"plain number", rule({3}, kRuleNewNumber, {4711}), [](const TrainAttrs& a) { EXPECT_EQ(a.number, 4711); }},
      {"next free number of the home line", rule({3}, kRuleNewNumber, {0x40000000u | 50}),
       [](const TrainAttrs& a) { EXPECT_EQ(a.number, 150); }},
      {"last free number of the home line", rule({3}, kRuleNewNumber, {0x20000000u | 500}),
       [](const TrainAttrs& a) { EXPECT_EQ(a.number, 400); }},
      {"flag words 0 and 1", rule({3}, kRuleFlagWordA | kRuleFlagWordB, {0, 1}),
       [](const TrainAttrs& a) { EXPECT_EQ(a.flags2, 0x0Cu); }},
      {"flag words 1 and 0", rule({3}, kRuleFlagWordA | kRuleFlagWordB, {1, 0}),
       [](const TrainAttrs& a) { EXPECT_EQ(a.flags2, 0u); }},
      {"departure entry set, call cleared, bad index ignored",
       rule({3}, kRuleDepartures | kRuleCalls,
            {2, depart | 0x3F, 5, 0x8001, 2, depart, 5, 1, 7, 1, 24u << 16, 0, 0, 1}),
       [](const TrainAttrs& a) {
         // Departure and call entries are time, depot, track, index: the first departure names
         // index 2 and lands in departures[1], the second names index 7 and changes nothing, and
         // the one call entry with hour 24 clears index 1, which is calls[0].
         EXPECT_EQ(a.departures[1].time, makeTime(0x7F, 6, 30));  // the low byte is not part of the time
         EXPECT_EQ(a.departures[1].depot, 5);
         EXPECT_EQ(a.departures[1].track, 0x8001);
         EXPECT_EQ(a.calls[0].time, 0u);
         EXPECT_EQ(a.calls[1].time, makeTime(1, 8, 0));  // untouched
       }},
      {"index 0 with hour 24 clears all six", rule({3}, kRuleCalls, {1, 24u << 16, 0, 0, 0}),
       [](const TrainAttrs& a) {
         // Index 0 with hour 24 reaches all six calls, including the two set before each case.
         for (const auto& e : a.calls) EXPECT_EQ(e.time, 0u);
       }},
  };
  // Each case starts from a fresh train with calls at 7:00 and 8:00, so both a cleared call and an
  // untouched one can be seen; applyFirstRule returns 1 when a rule matched.
  for (const Case& c : cases) {
    TrainAttrs a = someTrain();
    a.calls[0] = {makeTime(1, 7, 0), 2, 4};
    a.calls[1] = {makeTime(1, 8, 0), 2, 4};
    ASSERT_EQ(applyFirstRule(c.words, a, 0, context()), 1) << c.what;
    SCOPED_TRACE(c.what);
    c.check(a);
  }
  TrainAttrs a = someTrain();
  EXPECT_EQ(applyFirstRule(rule({4}, kRuleNewLine, {8}), a, 0, context()), 0);
  EXPECT_EQ(a.line, 0u);
  EXPECT_EQ(a.number, 17);  // untouched when no rule matched
}

// Key 0 matches every train. A train that starts with the target flag first gets target depot and
// track 9, so an expected 9, 9 shows that the action left the target fields as they were.
TEST(RuleActions, StateAndDepotActions) {
  struct Case {
    const char* what;
    uint32_t flags;
    RuleWords words;
    uint32_t flagsAfter;
    uint16_t targetDepot, targetTrack;
  };
  const uint32_t left = kTrainLeftByTimetable, marker = kTrainMarker, target = kTrainTarget;
  const Case cases[] = {
      {"state 1 sets left-by-timetable", 0, rule({0}, kRuleStateAction, {1}), left, 0, 0},
      {"state 3 adds the marker", 0, rule({0}, kRuleStateAction, {3}), left | marker, 0, 0},
      {"state 1 clears the marker", left | marker, rule({0}, kRuleStateAction, {1}), left, 0, 0},
      {"state 1 not for a train with a target", target, rule({0}, kRuleStateAction, {1}), target, 9, 9},
      {"state 0 clears", left | marker, rule({0}, kRuleStateAction, {0}), 0, 0, 0},
      {"state 0 keeps a target's marker", target | marker, rule({0}, kRuleStateAction, {0}), target | marker, 9, 9},
      {"depot 1 without depot takes the home depot", left | marker, rule({0}, kRuleDepotAction, {1}), target, 2, 4},
      {"depot 3 with a depot", 0, rule({0}, kRuleDepotAction, {7, 5, 1}), target | marker, 5, 1},
      {"depot that does not exist", 0, rule({0}, kRuleDepotAction, {7, 5, 2}), 0, 0, 0},
      {"depot 0 clears the target", target | marker, rule({0}, kRuleDepotAction, {0}), 0, 9, 9},
  };
  for (const Case& c : cases) {
    TrainAttrs a = someTrain();
    a.flags = c.flags;
    if (c.flags & target) a.targetDepot = a.targetTrack = 9;
    ASSERT_EQ(applyFirstRule(c.words, a, 0, context()), 1) << c.what;
    EXPECT_EQ(a.flags, c.flagsAfter) << c.what;
    EXPECT_EQ(a.targetDepot, c.targetDepot) << c.what;
    EXPECT_EQ(a.targetTrack, c.targetTrack) << c.what;
  }
}

TEST(RuleActions, ConditionsSeeTheEffectiveLine) {
  TrainAttrs a = someTrain();  // line 0, home line 3
  EXPECT_EQ(applyFirstRule(list({rule({4}, kRuleNewLine, {1}), rule({3}, kRuleNewLine, {2})}), a, 0, context()), 1);
  EXPECT_EQ(a.line, 2u);
}

// rulesContainLine finds a line among the keys and in a new-line part; 5 appears only as a train
// number, not as a line.
TEST(RuleMaintenance, LinesDeletedAndRenumbered) {
  const RuleWords words = list({rule({4}, kRuleNumbers, {1, 5}), rule({4, 6}, kRuleNewLine, {7}),
                                rule({0}, kRuleNewLine | kRuleMaxSpeed, {4, 50000}), rule({7}, 0)});
  EXPECT_TRUE(rulesContainLine(words, 4));
  EXPECT_TRUE(rulesContainLine(words, 7));  // as a key and as a new line
  EXPECT_TRUE(rulesContainLine(words, 6));
  EXPECT_FALSE(rulesContainLine(words, 5));

  RuleWords removed = words;
  removeRuleLine(removed, 4);
  // The rule whose only key was 4 goes; the other keeps line 6; the new
  // line 4 of the third rule goes with its flag.
  EXPECT_EQ(removed, list({rule({6}, kRuleNewLine, {7}), rule({0}, kRuleMaxSpeed, {50000}), rule({7}, 0)}));
  // The lowered key count and the dropped flag keep the words readable as rules.
  EXPECT_TRUE(validRuleWords(removed));
  EXPECT_FALSE(rulesContainLine(removed, 4));

  removeRuleLine(removed, 7);
  EXPECT_EQ(removed, list({rule({6}, 0), rule({0}, kRuleMaxSpeed, {50000})}));

  RuleWords renumbered = words;
  renumberRuleLine(renumbered, 4, 9);
  EXPECT_EQ(renumbered, list({rule({9}, kRuleNumbers, {1, 5}), rule({9, 6}, kRuleNewLine, {7}),
                              rule({0}, kRuleNewLine | kRuleMaxSpeed, {9, 50000}), rule({7}, 0)}));

  RuleWords any = rule({0}, 0);
  removeRuleLine(any, 0);
  EXPECT_EQ(any, rule({0}, 0));
}

// Rule 1 has departures at depot 5 track 1 and depot 6 track 1 and one call at depot 5 track
// 0x8002; rule 2 has a depot action naming depot 5 track 1; rule 3 names no depot.
TEST(RuleMaintenance, DepotsDeletedAndRenumbered) {
  const uint32_t t = makeTime(0x7F, 6, 0);
  const RuleWords words =
      list({rule({1}, kRuleDepartures | kRuleCalls, {2, t, 5, 1, 1, t, 6, 1, 2, 1, t, 5, 0x8002, 3}),
            rule({2}, kRuleDepotAction, {5, 5, 1}), rule({3}, kRuleDepotAction, {1})});

  RuleWords removed = words;
  // Track 1 of depot 5 goes: the departure count falls from 2 to 1, the call at 0x8002 stays, and
  // the depot action is dropped with its flag while its rule remains.
  removeRuleDepot(removed, 5, 1);
  EXPECT_EQ(removed, list({rule({1}, kRuleDepartures | kRuleCalls, {1, t, 6, 1, 2, 1, t, 5, 0x8002, 3}), rule({2}, 0),
                           rule({3}, kRuleDepotAction, {1})}));
  EXPECT_TRUE(validRuleWords(removed));

  RuleWords wholeDepot = words;
  // Track 0 takes in every track, so the call goes as well, and with no call left the calls flag
  // is cleared.
  removeRuleDepot(wholeDepot, 5, 0);  // every track of depot 5
  EXPECT_EQ(wholeDepot,
            list({rule({1}, kRuleDepartures, {1, t, 6, 1, 2}), rule({2}, 0), rule({3}, kRuleDepotAction, {1})}));

  RuleWords renumbered = words;
  // Track 2 becomes 9: the call's 0x8002 turns into 0x8009 with its high bit kept, and entries on
  // track 1 stay.
  renumberRuleDepot(renumbered, 5, 2, 9);
  EXPECT_EQ(renumbered, list({rule({1}, kRuleDepartures | kRuleCalls, {2, t, 5, 1, 1, t, 6, 1, 2, 1, t, 5, 0x8009, 3}),
                              rule({2}, kRuleDepotAction, {5, 5, 1}), rule({3}, kRuleDepotAction, {1})}));
  renumberRuleDepot(renumbered, 5, 1, 3);
  // Word 6 is, in order after key count, key, flags, departure count, time and depot, the first
  // departure's track, so renumbering 5/1 to 3 shows there.
  EXPECT_EQ(renumbered[6], 3u);  // the first departure's track
}

}  // namespace
}  // namespace velk
