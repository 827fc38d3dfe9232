/*
 * Drives the switch table's decisions through a SwitchFixture, one test per switch type: counting
 * cycles, random draws, fixed and manual exits, category masks, signal-state expressions with
 * conflict rules, and rule lists with depot targets. Each test places an element, configures it
 * with the matching set* call, then checks the leg bit returned by decideFacing or decideCrossing.
 * exitOf maps that bit back to exit 1 to 3. lookAheadFacing is called before the pass and, with
 * remember set, can store an answer in the element's decision field until a decision clears it.
 * Further tests show setters refusing a third exit on a two-way symbol, and minuteStep resetting a
 * counter.
 */
#include <gtest/gtest.h>

#include <set>

#include "layout/forms.h"
#include "sim/time_word.h"
#include "switch_fixture.h"

namespace velk::test {
namespace {

// Cell symbols the fixture places. The trailing comments list their default legs with the entry
// first, so on kTwoWay exit 1 is leg 8 and exit 2 is leg 16, and on kThreeWay exits 1 to 3 are
// legs 1, 32 and 128. That is how raw results such as 16u or 128u below read.
constexpr uint16_t kTwoWay = 48;    // legs 4, 8, 16
constexpr uint16_t kThreeWay = 72;  // legs 2, 1, 32, 128
constexpr uint16_t kCrossing = 16;  // kind 3: legs 1, 16, 2, 32

// A counting switch sends weights[k] trains in a row to exit k+1, skips zero weights, and starts
// over after the last exit. For example {1, 2, 1} yields 1, 2, 2, 3 and then repeats, as the
// second case lists.
TEST(SwitchDecide, CountingCycleAndLookAhead) {
  struct Case {
    std::array<int32_t, 3> weights;
    uint16_t symbol;
    std::vector<int> exits;
  };
  const Case cases[] = {
      {{2, 1, 0}, kTwoWay, {1, 1, 2, 1, 1, 2, 1}},
      {{1, 2, 1}, kThreeWay, {1, 2, 2, 3, 1, 2, 2, 3}},
      {{0, 3, 1}, kThreeWay, {2, 2, 2, 3, 2}},
  };
  for (const Case& c : cases) {
    SwitchFixture f;
    ASSERT_EQ(f.place(5, 5, c.symbol, kSwitchCounting, 1), 0);
    ASSERT_EQ(f.sw.setCounting(5, 5, 0, 0, c.weights, {}, {}, 0), 0);
    const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
    TrainFilter t;
    for (size_t i = 0; i < c.exits.size(); ++i) {
      int32_t limit;
      // The look-ahead runs before each decision and must not advance the cycle. If it did, the
      // decision after it would already be one train further on and miss the expected exit.
      uint32_t ahead = f.sw.lookAheadFacing(t, 5, 5, 0, true, limit);
      EXPECT_FALSE(ahead & kSwitchWait) << "counting look-ahead is final";
      uint32_t a = f.sw.decideFacing(t, 5, 5, 0, limit);
      EXPECT_EQ(exitOf(e, a), c.exits[i]) << "train " << i;
      // Only the low byte of the two results is compared, so any higher bits are left out.
      EXPECT_EQ(ahead & 0xFF, a & 0xFF) << "look-ahead names the next decision";
    }
  }
}

// passed = 2 marks both exit-1 trains of the {2, 1, 0} cycle as counted, so the first decision
// already falls on exit 2. setLimits takes one facing and one trailing limit per exit.
// decideFacing writes the chosen exit's facing limit into limit, replacing the -1.
TEST(SwitchDecide, CountingPassedStartsMidCycleAndFacingLimit) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kTwoWay, kSwitchCounting, 1), 0);
  ASSERT_EQ(f.sw.setCounting(5, 5, 0, 0, {2, 1, 0}, {}, {}, 2), 0);
  ASSERT_EQ(f.sw.setLimits(5, 5, 0, 0, {0, 40000, 0}, {70000, 0, 0}), 0);
  TrainFilter t;
  int32_t limit = -1;
  uint32_t a = f.sw.decideFacing(t, 5, 5, 0, limit);
  EXPECT_EQ(a, 16u);  // exit 2 after two counted trains
  EXPECT_EQ(limit, 40000);
  EXPECT_EQ(f.sw.trailingLimit(5, 5, 0, 4), 70000);  // moving left: entering from exit 1 (side 8)
  // The trailing limit depends on the direction passed in; direction 8 does not reach exit 1's
  // 70000 and yields 0.
  EXPECT_EQ(f.sw.trailingLimit(5, 5, 0, 8), 0);
  EXPECT_EQ(f.sw.decideFacing(t, 6, 5, 0, limit), 0u) << "no element";
}

// With weights {1, 1, 0}, exit 3 has no share and exits 1 and 2 have equal ones, so over 2000
// draws each should land near 1000. The margin of 120 leaves room for chance, and count[0] staying
// zero shows that every draw names a real exit.
TEST(SwitchDecide, RandomOneOneZeroNeverExitThreeAndHalves) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchRandom, 1), 0);
  ASSERT_EQ(f.sw.setRandom(5, 5, 0, 0, {1, 1, 0}), 0);
  const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
  TrainFilter t;
  int count[4] = {};
  for (int i = 0; i < 2000; ++i) {
    int32_t limit;
    uint32_t ahead = f.sw.lookAheadFacing(t, 5, 5, 0, false, limit);
    uint32_t a = f.sw.decideFacing(t, 5, 5, 0, limit);
    // ahead equals a on every iteration, so the decision must use the draw the look-ahead made,
    // even with remember false.
    ASSERT_EQ(ahead, a) << "the look-ahead of a random switch names the draw";
    ++count[exitOf(e, a)];
  }
  EXPECT_EQ(count[3], 0);
  EXPECT_EQ(count[0], 0);
  EXPECT_NEAR(count[1], 1000, 120);
  EXPECT_NEAR(count[2], 1000, 120);
}

// A fixed switch answers its set exit whatever the train. The manual one, for a train without the
// manual-switching flag, takes exit 1 (leg 8) and posts an event of kind 8.
TEST(SwitchDecide, FixedAndManual) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchFixed3, 1), 0);
  ASSERT_EQ(f.place(7, 5, kTwoWay, kSwitchManual, 2), 0);
  TrainFilter t;
  t.number = 17;
  int32_t limit;
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 128u);
  EXPECT_EQ(f.sw.decideFacing(t, 7, 5, 0, limit), 8u);
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].kind, 8);
  EXPECT_EQ(f.sw.lookAheadFacing(t, 7, 5, 0, false, limit), 8u);
  EXPECT_EQ(f.events.size(), 1u) << "the look-ahead posts nothing";
  t.flags = 0x0200;  // manual switching: the dialog, no event
  EXPECT_EQ(f.sw.decideFacing(t, 7, 5, 0, limit), 8u);
  EXPECT_EQ(f.events.size(), 1u);
}

TEST(SwitchDecide, ManualDialogAnswers) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchManual, 1), 0);
  ASSERT_EQ(f.place(7, 5, kThreeWay, kSwitchFixed2, 2), 0);
  TrainFilter t;
  t.flags = 0x0200;
  ManualSwitchChoice next;
  int asked = 0, computed = 0;
  bool openInside = false;
  uint32_t cleared = 0, set = 0;
  // The hook returns whatever next holds at the time of each call, because the lambda captures it
  // by reference. It also records the exit the switch computed and whether the dialog flag is
  // raised while asking.
  f.sw.askManual = [&](const ManualSwitchQuestion& q) {
    ++asked;
    computed = q.computedExit;
    openInside = f.sw.manualDialogOpen();
    return next;
  };
  f.sw.changeTrainFlags = [&](uint32_t c, uint32_t s) {
    cleared = c;
    set = s;
  };
  int32_t limit;
  // Choosing exit 3 overrides the computed exit 1 and returns leg 128. The open flag is raised
  // only while the hook runs.
  next = {ManualSwitchChoice::Exit, 3};
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 128u);
  EXPECT_EQ(computed, 1);
  EXPECT_TRUE(openInside);
  EXPECT_FALSE(f.sw.manualDialogOpen());
  // StopAsking keeps the computed exit and has changeTrainFlags clear 0x0200 and set 0x0100.
  // EndManualControl also keeps it but clears 0x0300. t.flags itself is untouched, so later
  // decisions still ask.
  next = {ManualSwitchChoice::StopAsking, 0};
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 1u);
  EXPECT_EQ(cleared, 0x0200u);
  EXPECT_EQ(set, 0x0100u);
  next = {ManualSwitchChoice::EndManualControl, 0};
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 1u);
  EXPECT_EQ(cleared, 0x0300u);
  // Pause returns kSwitchPause instead of a leg bit.
  next = {ManualSwitchChoice::Pause, 0};
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), kSwitchPause);
  const int before = asked;
  EXPECT_EQ(f.sw.decideFacing(t, 7, 5, 0, limit), 32u) << "fixed switches ask nobody";
  EXPECT_EQ(asked, before);
}

// Each exit's row in g holds one category mask per group, plus state bits in its last word.
// Category c uses bit c-1, so 0x3 means categories 1 and 2, 0x10 means category 5, and 0x3FF means
// categories 1 to 10. A matching train gets a final answer; a train matching no exit gets a random
// exit, and the look-ahead carries kSwitchWait.
TEST(SwitchDecide, CategoryTable) {
  struct Case {
    uint32_t category, group, flags;
    int exit;  // 0: random among the exits
  };
  // Exit 1: categories 1, 2 of group 1; exit 2: every category of group 2
  // and depot runs marked; exit 3: category 5 of group 1 and trains after a
  // depot departure.
  const Case cases[] = {
      {1, 1, 0, 1},      {2, 1, 0, 1}, {5, 1, 0, 3},
      {3, 2, 0, 2},      {5, 2, 0, 2}, {1, 1, 0x0001 | 0x8000, 2},  // depot run, marked: state bit 2
      {1, 1, 0x0400, 3},                                            // after a depot departure, not marked: state bit 4
      {0, 1, 0, 0},                                                 // category 0 matches no mask
      {11, 1, 0, 0},                                                // nor does 11
      {4, 1, 0, 0},
  };
  // Both symbols run the same table. On the two-way switch g[2] stays zero, because setCategory
  // refuses exit-3 data there.
  for (bool threeWay : {true, false}) {
    SwitchFixture f;
    ASSERT_EQ(f.place(5, 5, threeWay ? kThreeWay : kTwoWay, kSwitchCategory, 1), 0);
    std::array<std::array<uint32_t, 4>, 3> g{};
    g[0] = {0x3, 0, 0, 0};
    g[1] = {0, 0x3FF, 0, 2};
    if (threeWay) g[2] = {0x10, 0, 0, 4};
    ASSERT_EQ(f.sw.setCategory(5, 5, 0, 0, g), 0);
    const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
    for (const Case& c : cases) {
      TrainFilter t;
      t.category = c.category;
      t.categoryGroup = c.group;
      t.flags = c.flags;
      int32_t limit;
      // Cases expecting exit 3 take neither branch on the two-way switch, since those trains match
      // no exit there and would draw at random.
      if (c.exit && (threeWay || c.exit != 3)) {
        EXPECT_EQ(exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit)), c.exit) << c.category << "/" << c.group;
        EXPECT_FALSE(f.sw.lookAheadFacing(t, 5, 5, 0, false, limit) & kSwitchWait);
      } else if (!c.exit) {
        int seen[4] = {};
        // 200 draws make it all but certain that each allowed exit shows up at least once.
        for (int i = 0; i < 200; ++i) ++seen[exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit))];
        EXPECT_EQ(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
        if (threeWay)
          EXPECT_GT(seen[3], 0);
        else
          EXPECT_EQ(seen[3], 0) << "a two-way switch chooses between exits 1 and 2 only";
        EXPECT_TRUE(f.sw.lookAheadFacing(t, 5, 5, 0, false, limit) & kSwitchWait) << "a random pick is not final";
      }
    }
  }
}

// An expression counts for its exit when it evaluates true or is empty; false and not-evaluable
// ones do not. With no counting exit the train waits. With several, the conflict-rule byte narrows
// them and any that remain are drawn at random: {3, 3, 2, 0} gives exits 1 and 2.
TEST(SwitchDecide, SignalStateWithConflictRules) {
  struct Case {
    int v1, v2, v3;  // evaluator answers: 3 true, 2 false, 0 not evaluable, -1 empty expression
    uint8_t rules;
    std::vector<int> possible;  // exits seen over many trains; empty: wait
  };
  const Case cases[] = {
      {2, 2, 2, 0, {}},
      {-1, 2, 2, 0, {1}},
      {3, 0, 2, 0, {1}},
      {3, 3, 2, 0, {1, 2}},
      {3, 3, 2, 0x02, {2}},
      {3, 3, 2, 0x20, {2}},
      {3, 3, 2, 0x01 | 0x02, {1}},
      {3, 2, 3, 0x40, {3}},
      {2, 3, 3, 0x20 | 0x40, {2}},
      {3, 3, 3, 0x04, {3}},
      {3, 3, 3, 0x10, {1, 2, 3}},
      {-1, -1, -1, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SwitchFixture f;
    ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchSignalState, 1), 0);
    std::array<std::vector<uint32_t>, 3> x;
    const int v[3] = {c.v1, c.v2, c.v3};
    for (int k = 0; k < 3; ++k) {
      // Each expression gets the single token 100 + k, so the evaluate hook can map it back to
      // v[k]. A negative answer leaves the expression empty, and the hook's size check requires
      // that such expressions never reach it.
      if (v[k] >= 0) x[k] = {uint32_t(100 + k)};
    }
    ASSERT_EQ(f.sw.setSignalState(5, 5, 0, 0, x, c.rules), 0);
    f.sw.evaluate = [&](const std::vector<uint32_t>& tokens) {
      EXPECT_EQ(tokens.size(), 1u);
      return v[tokens[0] - 100];
    };
    const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
    TrainFilter t;
    int32_t limit;
    // Even when only one exit can result, the look-ahead still sets kSwitchWait.
    uint32_t ahead = f.sw.lookAheadFacing(t, 5, 5, 0, true, limit);
    EXPECT_TRUE(ahead & kSwitchWait) << "signal-state answers are never final";
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
      uint32_t a = f.sw.decideFacing(t, 5, 5, 0, limit);
      // With no possible exit, every decision must be exactly kSwitchWait; seen then stays empty
      // and matches the empty list.
      if (c.possible.empty()) {
        ASSERT_EQ(a, kSwitchWait);
      } else {
        seen.insert(exitOf(e, a));
      }
    }
    // std::set yields the exits in ascending order, so each possible list must be written sorted.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.end()), c.possible) << c.v1 << c.v2 << c.v3 << " " << int(c.rules);
  }
}

// On a two-way switch the empty third expression is not counted, although an empty expression
// counts on a three-way switch. Both false expressions leave no exit, and the manual-switching
// flag 0x0200 still brings no question.
TEST(SwitchDecide, SignalStateTwoWayIgnoresThirdExpression) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kTwoWay, kSwitchSignalState, 1), 0);
  ASSERT_EQ(f.sw.setSignalState(5, 5, 0, 0, {std::vector<uint32_t>{1}, std::vector<uint32_t>{1}, {}}, 0), 0);
  f.sw.evaluate = [](const std::vector<uint32_t>&) { return kExprFalse; };
  int asked = 0;
  f.sw.askManual = [&](const ManualSwitchQuestion&) {
    ++asked;
    return ManualSwitchChoice{};
  };
  TrainFilter t;
  t.flags = 0x0200;
  int32_t limit;
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), kSwitchWait);
  EXPECT_EQ(asked, 0) << "no exit: the train waits without a question";
}

// Crossing sub-elements are told apart by the side a train enters: sub-element 1 has entry leg 1,
// sub-element 2 entry leg 2. The legs argument lists the entry, then exits 1 to 3, and the number
// is 4 for both.
TEST(SwitchDecide, CrossingSubElements) {
  SwitchFixture f;
  f.world.grid.set(5, 5, 0, kCrossing);
  // Sub-element 1 switches trains entering from side 1, sub-element 2
  // trains entering from side 2 (fixed to its exit 3: no switching).
  ASSERT_EQ(f.sw.create(5, 5, 0, 1, {1, 16, 32, 0}, 4, kSwitchFixed2, 1), 0);
  ASSERT_EQ(f.sw.create(5, 5, 0, 2, {2, 32, 16, 1}, 4, kSwitchFixed3, 2), 0);
  // Both create calls pass a form, and sub-element 1 now reads the second call's 2.
  EXPECT_EQ(f.sw.find(5, 5, 0, 1)->form, 2) << "sub-elements share the form";
  TrainFilter t;
  int32_t limit;
  // Sub-element 1 is fixed to exit 2, which is leg 32.
  EXPECT_EQ(f.sw.decideCrossing(t, 5, 5, 0, 2 /* moving down, entering at side 1 */, limit), 32u);
  EXPECT_EQ(f.sw.decideCrossing(t, 5, 5, 0, 1, limit), 0u) << "exit 3 of a crossing means no switching";
  EXPECT_EQ(f.sw.decideCrossing(t, 5, 5, 0, 4, limit), 0u) << "no element for that side";
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 0u) << "no index 0 element";
}

// Exit 1 has no depot pairs, exit 2 has depot 3 track 2, and exit 3 has depot 4 track 0. Each list
// is read as depot/track pairs, and a train with no matching pair gets the type's default exit.
TEST(SwitchDecide, RuleListsRememberAndDepotTargets) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchRules1, 1), 0);
  // Depot targets: depot 3 track 2 -> exit 2, depot 4 any track -> exit 3.
  ASSERT_EQ(f.sw.setRuleLists(5, 5, 0, 0, {}, {std::vector<uint32_t>{}, {3, 2}, {4, 0}}), 0);
  const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
  TrainFilter t;
  int32_t limit;
  EXPECT_EQ(exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit)), 1) << "default exit of type 21";
  t.flags = 0x0001;
  t.targetDepot = 3;
  t.targetTrack = 2;
  // The look-ahead remembers exit 2 for this train ...
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(t, 5, 5, 0, true, limit)), 2);
  // With remember set, the look-ahead stores kRememberExit2 in the element. Later answers for this
  // element return that exit until a decision clears it.
  EXPECT_EQ(e.decision, kRememberExit2);
  // ... which holds even when the train's target changes before it passes,
  t.targetDepot = 4;
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(t, 5, 5, 0, true, limit)), 2);
  EXPECT_EQ(exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit)), 2);
  // and the pass clears it.
  EXPECT_EQ(e.decision, 0u);
  // With the memory gone, target depot 4 matches the {4, 0} pair of exit 3, where track 0 accepts
  // any track.
  EXPECT_EQ(exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit)), 3);
  t.targetTrack = 0;
  t.targetDepot = 3;
  EXPECT_EQ(exitOf(e, f.sw.decideFacing(t, 5, 5, 0, limit)), 2) << "track 0 of the train matches any";
  // A look-ahead without remember forgets and answers the memory once.
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(t, 5, 5, 0, true, limit)), 2);
  t.targetDepot = 9;
  // With remember false, the look-ahead returns the exit 2 stored just before and clears it, even
  // though depot 9 matches no pair. The next look-ahead computes afresh and falls back to the
  // default exit 1.
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(t, 5, 5, 0, false, limit)), 2);
  EXPECT_EQ(e.decision, 0u);
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(t, 5, 5, 0, false, limit)), 1);
}

TEST(SwitchDecide, GivingUpARouteForgetsItsMemory) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchRules2, 1), 0);
  ASSERT_EQ(f.sw.setRuleLists(5, 5, 0, 0, {}, {std::vector<uint32_t>{7, 0}, {}, {}}), 0);
  const SwitchElement& e = *f.sw.find(5, 5, 0, 0);
  TrainFilter first;
  first.flags = 0x0001;
  first.targetDepot = 7;
  int32_t limit;
  EXPECT_EQ(exitOf(e, f.sw.lookAheadFacing(first, 5, 5, 0, true, limit)), 1);
  // forgetAt drops the memory stored by a look-ahead with remember. Without it, the next train,
  // which has no target, would get the remembered exit 1 rather than the exit 2 its own rules
  // give.
  f.sw.forgetAt(5, 5, 0);  // the first train was sent elsewhere
  TrainFilter next;
  EXPECT_EQ(exitOf(e, f.sw.decideFacing(next, 5, 5, 0, limit)), 2) << "the next train follows its own rules";
}

// A two-way symbol has no exit 3. Placing a type fixed to it returns 1. Each setter returns 3 when
// its data gives exit 3 a share: a weight, a category mask or a depot pair.
TEST(SwitchDecide, TwoWaySwitchNeverNamesAThirdExit) {
  SwitchFixture f;
  EXPECT_EQ(f.place(5, 5, kTwoWay, kSwitchFixed3, 1), 1);
  EXPECT_EQ(f.place(5, 5, kTwoWay, kSwitchRules3, 1), 1);
  ASSERT_EQ(f.place(5, 5, kTwoWay, kSwitchCounting, 1), 0);
  EXPECT_EQ(f.sw.setCounting(5, 5, 0, 0, {1, 1, 1}, {}, {}, 0), 3);
  EXPECT_EQ(f.sw.setType(5, 5, 0, 0, kSwitchFixed3), 3);
  ASSERT_EQ(f.sw.setType(5, 5, 0, 0, kSwitchRandom), 0);
  EXPECT_EQ(f.sw.setRandom(5, 5, 0, 0, {0, 1, 1}), 3);
  ASSERT_EQ(f.sw.setType(5, 5, 0, 0, kSwitchCategory), 0);
  std::array<std::array<uint32_t, 4>, 3> g{};
  g[2][0] = 1;
  EXPECT_EQ(f.sw.setCategory(5, 5, 0, 0, g), 3);
  ASSERT_EQ(f.sw.setType(5, 5, 0, 0, kSwitchRules1), 0);
  EXPECT_EQ(f.sw.setRuleLists(5, 5, 0, 0, {}, {std::vector<uint32_t>{}, {}, {1, 0}}), 3);
  // Taking the third leg from a switch whose settings use it is refused.
  ASSERT_EQ(f.place(9, 5, kThreeWay, kSwitchFixed3, 2), 0);
  // A zero third leg is refused with 3 while the element is fixed to exit 3.
  EXPECT_EQ(f.sw.setLegsAndIndex(9, 5, 0, 0, 0, {2, 1, 32, 0}), 3);
  // An element that still names the missing exit makes the train wait.
  SwitchElement* e = f.sw.find(5, 5, 0, 0);
  // Writing the type field directly bypasses those checks. The decision then makes the train wait
  // and writes one trace naming the missing exit.
  e->type = kSwitchFixed3;
  TrainFilter t;
  int32_t limit;
  f.traces.clear();
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), kSwitchWait);
  ASSERT_EQ(f.traces.size(), 1u);
  EXPECT_NE(f.traces[0].find("missing"), std::string::npos);
}

// Reset times match on day bit, hour and minute, ignoring seconds: 06:30:20 fires at the Monday
// 06:30:00 step but not on day 2 or at 06:31. The counter starts at the weight sum 3, and the
// reset value 1 leaves only the exit-2 train of the {2, 1, 0} cycle.
TEST(SwitchDecide, MinuteResetComparesDayHourMinute) {
  SwitchFixture f;
  ASSERT_EQ(f.place(5, 5, kTwoWay, kSwitchCounting, 1), 0);
  // A reset on Mondays at 06:30:20 to a counter of 1 (two trains counted).
  ASSERT_EQ(f.sw.setCounting(5, 5, 0, 0, {2, 1, 0}, {makeTime(dayBit(1), 6, 30, 20), 0, 0}, {1, 0, 0}, 0), 0);
  std::vector<std::array<int, 3>> released;
  // The hook checks the counter inside the call, so releaseThrough must run before the reset
  // changes the counter.
  f.sw.releaseThrough = [&](int x, int y, int l) {
    released.push_back({x, y, l});
    // Reserved paths go before the counter changes.
    EXPECT_EQ(f.sw.find(5, 5, 0, 0)->counter, 3);
  };
  f.sw.minuteStep(makeTime(dayBit(2), 6, 30, 0));
  f.sw.minuteStep(makeTime(dayBit(1), 6, 31, 0));
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(f.sw.find(5, 5, 0, 0)->counter, 3);
  f.sw.minuteStep(makeTime(dayBit(1), 6, 30, 0));
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(f.sw.find(5, 5, 0, 0)->counter, 1);
  TrainFilter t;
  int32_t limit;
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, 0, limit), 16u) << "the cycle's last train";
}

}  // namespace
}  // namespace velk::test
