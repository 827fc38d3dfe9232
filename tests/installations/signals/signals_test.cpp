/*
 * Tests the signal logic through evaluateExpression, the cell-word helpers and the fixture's
 * signal system `sig`. Token lists evaluate to true, false or 0 for refused input. Installations
 * keep a count against a capacity and threshold, and the count decides their value. Elements on
 * grid cells follow expressions and rewrite their aspect group, while contacts, depot tracks and
 * timers add or take back counts, also across delays and clock jumps. Fixture helpers such as
 * installation, element, expr, cell, count, groupAt and tick build the state, and its events,
 * traces, redraws and bells vectors record what the system reported.
 */
#include <gtest/gtest.h>

#include "signal_fixture.h"
#include "trains/depots.h"

namespace velk::test {
namespace {

// Short aliases for the token kinds (or, and, not, open, close) keep the case table readable.
constexpr uint32_t O = kTokenOr, A = kTokenAnd, N = kTokenNot, L = kTokenOpen, R = kTokenClose;

// An empty token list counts as true, and a known operand gives its own value. Wrong syntax or an
// operand that names nothing gives 0 for the whole expression.
TEST(SignalExpression, EvaluatesByPrecedenceAndRefusesMalformedInput) {
  // 1 and 3 are true, 2 false, everything else names nothing.
  auto value = [](uint32_t n) { return n == 1 || n == 3 ? kSignalTrue : n == 2 ? kSignalFalse : 0; };
  // Each case pairs a token list with the expected result, where 0 stands for refusal rather than
  // a truth value.
  struct Case {
    std::vector<uint32_t> tokens;
    int expected;
  } cases[] = {
      {{}, kSignalTrue},
      {{1}, kSignalTrue},
      {{2}, kSignalFalse},
      {{99}, 0},
      {{1, O, 2}, kSignalTrue},
      {{2, O, 2}, kSignalFalse},
      {{1, A, 2}, kSignalFalse},
      {{1, A, 3}, kSignalTrue},
      {{N, L, 1, A, 3, R}, kSignalFalse},  // false only when both are true
      {{N, L, 1, A, 2, R}, kSignalTrue},
      {{1, O, 2, A, 2}, kSignalTrue},  // "&" binds tighter than "|"
      {{L, 1, O, 2, R, A, 2}, kSignalFalse},
      {{N, 2}, kSignalTrue},
      {{N, N, 1}, 0},  // one "!" per operand
      {{L, 1}, 0},
      {{1, R}, 0},  // not consumed completely
      {{1, 3}, 0},
      {{O}, 0},
      {{1, O}, 0},
      {{1, O, 99}, 0},  // any part 0 makes the whole 0
      {{L, R}, 0},
  };
  // Worked case {1, O, 2, A, 2}: the "&" is taken first, 2 & 2 is false, then 1 | false is true,
  // so kSignalTrue is expected.
  for (const Case& c : cases) {
    // The token list is printed on failure because the cases carry no names of their own.
    EXPECT_EQ(evaluateExpression(c.tokens, value), c.expected) << ::testing::PrintToString(c.tokens);
  }
  // Deep nesting stays bounded.
  std::vector<uint32_t> deep(5000, L);
  // The expression is balanced (5000 opens, one operand, 5000 closes), so the expected 0 comes
  // from the nesting limit and not from a syntax error.
  deep.push_back(1);
  deep.insert(deep.end(), 5000, R);
  // Five thousand levels would otherwise recurse that deep, so the refusal keeps the evaluation
  // bounded.
  EXPECT_EQ(evaluateExpression(deep, value), 0);
}

// signalGroup maps a cell word to a group number, or to 0 if the word is no signal. kindOfGroup
// and aspectOfGroup classify a group, and signalFormRange writes the allowed form bounds into lo
// and hi.
TEST(SignalCells, GroupsKindsAndFormRanges) {
  // 392 and 471 are the outermost words that still give a group; 391 and 472 just outside them
  // give 0.
  EXPECT_EQ(signalGroup(392), 49);
  EXPECT_EQ(signalGroup(471), 58);
  EXPECT_EQ(signalGroup(391), 0);
  EXPECT_EQ(signalGroup(472), 0);
  // The reservation mark bit does not change the group: 448 gives 56 with or without it.
  EXPECT_EQ(signalGroup(448 | kReservationMark), 56);
  // The same low bits 12800 higher no longer count as a signal word.
  EXPECT_EQ(signalGroup(12800 + 448), 0);
  EXPECT_EQ(signalGroup(kCellEmpty), 0);
  EXPECT_EQ(kindOfGroup(49), kSignalContact);
  EXPECT_EQ(kindOfGroup(51), kSignalCombined);
  EXPECT_EQ(aspectOfGroup(54), AspectClass::Caution);
  uint32_t lo, hi;
  // Only the upper bound is checked for this word; lo is left unchecked.
  signalFormRange(kSignalMain, 448, lo, hi);
  EXPECT_EQ(hi, 191u);
  // 7168 + 448 - 384 is 7232, inside the second word range, where the main form range is 6..11.
  signalFormRange(kSignalMain, 7168 + 448 - 384, lo, hi);  // a code in 7168..8191
  EXPECT_EQ(lo, 6u);
  EXPECT_EQ(hi, 11u);
}

using Signals_ = SignalFixture;

// Each case makes a fresh installation with the given capacity, threshold and starting count, then
// adds or removes n. Return codes from the table: 0 turns false, 1 still below, 3 already false, 6
// turns false clamped, 12 already at the limit and clamped; for removal 1 still at or above, 0
// turns true, 3 already true, 7 turns true clamped.
TEST_F(Signals_, AddAndRemoveReportTheirCodes) {
  struct Case {
    uint32_t capacity, threshold, count;
    bool add;
    int n;
    int expected;
    uint32_t after;
  } cases[] = {
      {1, 1, 0, true, 1, 0, 1},    // value turns false
      {1, 1, 1, true, 1, 12, 1},   // already false, clamped
      {3, 2, 0, true, 1, 1, 1},    // still below the threshold
      {3, 2, 0, true, 5, 6, 3},    // turns false, clamped
      {3, 2, 2, true, 1, 3, 3},    // already false
      {3, 2, 3, false, 1, 1, 2},   // still at or above the threshold
      {3, 2, 2, false, 1, 0, 1},   // turns true
      {3, 2, 1, false, 1, 3, 0},   // already true
      {3, 2, 0, false, 1, 12, 0},  // already true, clamped
      {3, 2, 3, false, 5, 7, 0},   // turns true, clamped
  };
  int k = 0;
  for (const Case& c : cases) {
    // The letter after "I" moves on with k, so every case gets its own installation name.
    const uint32_t n = installation(u"I" + std::u16string(1, char16_t(u'a' + k++)), c.capacity, c.threshold, c.count);
    const int r = c.add ? sig->addTo(n, c.n) : sig->removeFrom(n, c.n);
    EXPECT_EQ(r, c.expected) << k;
    // Example {3, 2, 0, add 5}: 0 + 5 is clamped to the capacity 3, which reaches the threshold 2,
    // so code 6 and count 3.
    EXPECT_EQ(count(n), c.after) << k;
    // The value is derived from the count alone: true while the count is below the threshold,
    // false from the threshold up.
    EXPECT_EQ(sig->installationValue(n), c.after < c.threshold ? kSignalTrue : kSignalFalse) << k;
  }
  // An installation number that does not exist gives code 13.
  EXPECT_EQ(sig->addTo(99999, 1), 13);
  EXPECT_EQ(sig->checkInvariants(), "");
}

// Codes for setInstallation. A new installation (number 0) whose name is already used by an
// installation gives 3, and one whose name is used by an element gives 4. An element number, or a
// number past kMaxSignalNumber, in place of an installation gives 2.
TEST_F(Signals_, InstallationEditsReportTheirCodes) {
  const uint32_t a = installation(u"Block");
  // The element needs a signal cell under it before createElement can accept the position.
  world.grid.set(5, 5, 0, cell(56));
  uint32_t e = 0;
  ASSERT_EQ(sig->createElement(5, 5, 0, 0, &e), 0);
  InstallationData d;
  d.capacity = 2;
  d.threshold = 1;
  d.name = u"block";  // case is ignored
  EXPECT_EQ(sig->setInstallation(0, d), 3);
  d.name = sig->element(e)->name;
  EXPECT_EQ(sig->setInstallation(0, d), 4);
  d.name = u"New";
  EXPECT_EQ(sig->setInstallation(e, d), 2);
  EXPECT_EQ(sig->setInstallation(kMaxSignalNumber + 1, d), 2);
  // Capacity 0 and 501 give 11, threshold 0 gives 12, a count above the capacity gives 13, and a
  // threshold above the capacity gives 14. {2, 2, 2} is accepted.
  struct Case {
    uint32_t capacity, threshold, count;
    int expected;
  } cases[] = {{0, 1, 0, 11}, {501, 1, 0, 11}, {2, 0, 0, 12}, {2, 1, 3, 13}, {2, 3, 0, 14}, {2, 2, 2, 0}};
  for (const Case& c : cases) {
    d.capacity = c.capacity;
    d.threshold = c.threshold;
    d.count = c.count;
    EXPECT_EQ(sig->setInstallation(a, d), c.expected) << c.capacity << "/" << c.threshold << "/" << c.count;
  }
  // The refused cases changed nothing, and the last, accepted case carried the name "New" in.
  EXPECT_EQ(sig->installation(a)->name, u"New");
  // The accepted case stored count 2 at threshold 2, so the value is false.
  EXPECT_EQ(sig->installationValue(a), kSignalFalse);
  // A new installation without a name gets the letter and its number.
  uint32_t n = 0;
  // A default InstallationData has an empty name, and setInstallation fills it in from the new
  // number.
  ASSERT_EQ(sig->setInstallation(0, InstallationData{}, &n), 0);
  EXPECT_EQ(sig->installation(n)->name, u"I" + std::u16string(u16(std::to_string(n))));
}

// Main, distant, combined and crossing signals are placed side by side, and m and s are toggled
// through five steps.
TEST_F(Signals_, AspectGroupsFollowTheExpressionsPerKind) {
  const uint32_t s = installation(u"S"), m = installation(u"M");
  // Main, crossing and combined signals follow their own expression; the
  // distant and combined ones show caution while the linked main is false.
  const uint32_t main = element(0, 10, 56, expr({m}));
  // This distant signal has no expression of its own and follows only the main signal it links to.
  const uint32_t distant = element(1, 10, 53, expr({}, main));
  const uint32_t combined = element(2, 10, 52, expr({s}, main));
  element(3, 10, 58, expr({s}));
  struct Step {
    bool mFull, sFull;
    int main, distant, combined, crossing;
  } steps[] = {
      {false, false, 55, 53, 50, 57}, {true, false, 56, 54, 51, 57},  {true, true, 56, 54, 52, 58},
      {false, true, 55, 53, 52, 58},  {false, false, 55, 53, 50, 57},
  };
  for (const Step& st : steps) {
    // setInstallations with 1 fills the installation to its capacity and with 0 empties it, which
    // drives the value false or true.
    st.mFull ? sig->setInstallations(m, 1) : sig->setInstallations(m, 0);
    st.sFull ? sig->setInstallations(s, 1) : sig->setInstallations(s, 0);
    EXPECT_EQ(groupAt(0, 10), st.main);
    EXPECT_EQ(groupAt(1, 10), st.distant);
    EXPECT_EQ(groupAt(2, 10), st.combined);
    EXPECT_EQ(groupAt(3, 10), st.crossing);
  }
  (void)distant;
  (void)combined;
  // After repeated redraws, the element and installation cross-references must still agree.
  EXPECT_EQ(sig->checkInvariants(), "");
}

// Rewriting a signal cell changes only its group. The direction and the reservation mark in the
// same word stay as they were.
TEST_F(Signals_, DisplayKeepsDirectionAndReservationAndSkipsUnknownValues) {
  const uint32_t s = installation(u"S");
  // The cast is needed because OR-ing the mark into a uint16_t word promotes the result to int.
  world.grid.set(4, 4, 0, static_cast<uint16_t>(cell(56, 5) | kReservationMark));
  uint32_t e = 0;
  ASSERT_EQ(sig->createElement(4, 4, 0, 0, &e), 0);
  ElementData d = expr({s});
  ASSERT_EQ(sig->updateElement(4, 4, 0, d), 0);
  // s starts true, so the group goes from 56 to 55, while direction 5 and the mark carry over.
  EXPECT_EQ(world.grid.get(4, 4, 0), cell(55, 5) | kReservationMark);
  // An expression naming nothing leaves the aspect as it is.
  d.expression = {4711};
  // With an expression that evaluates to 0, filling s no longer changes the cell.
  ASSERT_EQ(sig->updateElement(4, 4, 0, d), 0);
  sig->setInstallations(s, 1);
  EXPECT_EQ(world.grid.get(4, 4, 0), cell(55, 5) | kReservationMark);
  ASSERT_FALSE(traces.empty());
  EXPECT_NE(traces.back().find("453->445"), std::string::npos) << traces.back();
}

// When a train word covers the cell, the new signal word goes through setSymbolUnderTrain and not
// into the grid.
TEST_F(Signals_, ACoveredCellIsChangedThroughTheTrain) {
  const uint32_t s = installation(u"S");
  uint16_t saved = cell(56);
  // The grid asks savedWord for the word kept under a train. Returning `saved` lets the hook's
  // writes be read back.
  world.grid.savedWord = [&](int, int, int) { return saved; };
  std::vector<uint16_t> written;
  sig->setSymbolUnderTrain = [&](int, int, int, uint16_t w) {
    written.push_back(w);
    saved = w;
    return true;
  };
  world.grid.set(6, 6, 0, cell(56));
  uint32_t e = 0;
  ASSERT_EQ(sig->createElement(6, 6, 0, 0, &e), 0);
  world.grid.set(6, 6, 0, kTrainFirst + 3);  // a train covers it now
  ASSERT_EQ(sig->updateElement(6, 6, 0, expr({s})), 0);
  // The grid still shows the train, and the signal change went only to the saved word.
  EXPECT_EQ(world.grid.get(6, 6, 0), kTrainFirst + 3);
  ASSERT_EQ(written.size(), 1u);
  // Exactly one write, with the cell turned from 56 to 55 as s is true.
  EXPECT_EQ(written[0], cell(55));
}

// Drawing a signal also redraws cells above it, so an element in row 0 must not request negative
// rows.
TEST_F(Signals_, RedrawsStayInsideTheGrid) {
  const uint32_t s = installation(u"S");
  element(7, 0, 56, expr({s}));
  for (auto [x, y, l] : redraws) EXPECT_GE(y, 0);
  redraws.clear();
  element(8, 5, 56, expr({s}));
  EXPECT_EQ(redraws.size(), 3u);  // the cell and the two above it
}

// Contact with delays: each contact adds 1 at once and schedules taking it back delayA (30 s)
// later. A later contact moves the due time for both.
TEST_F(Signals_, ContactCountsAndTakesBackAfterItsDelay) {
  const uint32_t s = installation(u"S", 5, 1);
  ElementData d;
  d.flags = kElemDelays;
  d.listA = {static_cast<int32_t>(s)};
  d.delayA = 30;
  element(10, 10, 49, d);
  TrainFilter train;
  train.line = 3;
  const unsigned along = kContactContacts | kContactAlong;
  EXPECT_EQ(sig->contact(10, 10, 0, along, 1, train), kContactDone);
  tick(10);
  EXPECT_EQ(sig->contact(10, 10, 0, along, 1, train), kContactDone);
  EXPECT_EQ(count(s), 2u);
  // The first contact is already 39 s old here, yet both counts are still held because the second
  // one restarted the delay.
  tick(29);  // 39 s after the first train, 29 after the second
  EXPECT_EQ(count(s), 2u);
  tick(1);  // 30 s after the later one: both are taken back
  EXPECT_EQ(count(s), 0u);
  // Once the reversal ran, no pending reversal is left on list A.
  EXPECT_FALSE(sig->element(sig->contactAt(10, 10, 0)->number)->pendingA.active());
  // List B (against the element) is empty: nothing changes.
  EXPECT_EQ(sig->contact(10, 10, 0, kContactContacts | 8, 1, train), kContactDone);
  EXPECT_EQ(count(s), 0u);
}

// Contact return codes. The amount counts as 1 unless the element has kElemCountUnits, which adds
// the whole amount and also adds kContactCountUnits to the code.
TEST_F(Signals_, ContactResults) {
  const uint32_t s = installation(u"S", 5, 5);
  ElementData d;
  d.listA = {static_cast<int32_t>(s)};
  element(10, 10, 49, d);
  ElementData units = d;
  units.flags = kElemCountUnits;
  element(11, 10, 49, units);
  ElementData none = d;
  none.flags = kElemRulesNegated;  // a negated empty rule list: no train with a line
  element(12, 10, 49, none);
  TrainFilter train;
  train.line = 3;
  const unsigned along = kContactContacts | kContactAlong;
  EXPECT_EQ(sig->contact(13, 10, 0, along, 1, train), kContactNoElement);
  // A signal element is looked for at a contact cell, so no element matches.
  EXPECT_EQ(sig->contact(10, 10, 0, kContactSignals | kContactAlong, 1, train), kContactNoElement);
  EXPECT_EQ(sig->contact(12, 10, 0, along, 1, train), kContactNotApplies);
  EXPECT_EQ(sig->contact(10, 10, 0, along, 0, train), kContactAmountZero);
  EXPECT_EQ(sig->contact(10, 10, 0, along, 3, train), kContactDone);  // counts one
  EXPECT_EQ(count(s), 1u);
  // With units, 3 is added to the earlier 1, giving 4.
  EXPECT_EQ(sig->contact(11, 10, 0, along, 3, train), kContactDone + kContactCountUnits);
  EXPECT_EQ(count(s), 4u);
  EXPECT_EQ(sig->contact(11, 10, 0, along, 0, train), kContactAmountZero + kContactCountUnits);
  TrainFilter lineless;
  EXPECT_EQ(sig->contact(12, 10, 0, along, 1, lineless), kContactDone);  // line 0 always applies
  // 4 + 2 is clamped to the capacity 5, and this clamp is what posts the event below.
  EXPECT_EQ(sig->contact(11, 10, 0, along, 2, train), kContactDone + kContactCountUnits);
  EXPECT_EQ(count(s), 5u);
  ASSERT_EQ(events.size(), 1u);  // the count hit the capacity
  EXPECT_EQ(events[0], std::make_tuple(1, 11, 10, 0));
}

// The first contact reaches the capacity without being clamped and posts nothing. The second is
// clamped and posts event 1. The two contacts against the element then remove through the negative
// entry in list B, and the second of them, clamped at 0, posts event 2.
TEST_F(Signals_, ContactAtCapacityPostsEventOne) {
  const uint32_t s = installation(u"S");
  ElementData d;
  d.listA = {static_cast<int32_t>(s)};
  d.listB = {-static_cast<int32_t>(s)};
  element(10, 10, 49, d);
  TrainFilter train;
  sig->contact(10, 10, 0, kContactContacts | kContactAlong, 1, train);
  EXPECT_TRUE(events.empty());
  sig->contact(10, 10, 0, kContactContacts | kContactAlong, 1, train);
  EXPECT_EQ(count(s), 1u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<0>(events[0]), 1);
  sig->contact(10, 10, 0, kContactContacts | 8, 1, train);
  sig->contact(10, 10, 0, kContactContacts | 8, 1, train);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<0>(events[1]), 2);
}

// A train heading for a depot track uses that track's entry list, or its exit list with
// kContactDepotExit, in place of an element. As with elements, the amount counts as 1 unless
// kTrackCountVehicles is set.
TEST_F(Signals_, DepotTrackContactLists) {
  Depots depots;
  sig->depots = &depots;
  ASSERT_EQ(depots.createTrack(50, 50, 0, 1, u"Yard", 1), 0);
  ASSERT_EQ(depots.createTrack(51, 50, 0, 2, u"Yard", 1), 0);
  // find returns a wider integer, and the depot id fits the train filter's 16-bit field.
  const uint16_t id = static_cast<uint16_t>(depots.find(u"Yard", 0));
  const uint32_t s = installation(u"S", 9, 9);
  DepotTrack& one = *depots.track(id, 1);
  one.entryList = {s};
  // A negative entry means "remove". It is kept in a uint32_t list through the two's-complement
  // cast.
  one.exitList = {static_cast<uint32_t>(-static_cast<int32_t>(s))};
  TrainFilter train;
  train.targetDepot = id;
  train.targetTrack = 1;
  EXPECT_EQ(sig->contact(0, 0, 0, 0, 3, train), kContactDone);  // entry list, amount 1 without the option
  EXPECT_EQ(count(s), 1u);
  one.options = kTrackCountVehicles;
  EXPECT_EQ(sig->contact(0, 0, 0, 0, 3, train), kContactDone + kContactCountUnits);
  EXPECT_EQ(count(s), 4u);
  // The exit list removes the amount: 4 - 2 = 2.
  EXPECT_EQ(sig->contact(0, 0, 0, kContactDepotExit, 2, train), kContactDone + kContactCountUnits);
  EXPECT_EQ(count(s), 2u);
  EXPECT_EQ(sig->contact(0, 0, 0, kContactDepotExit, 0, train), kContactAmountZero + kContactCountUnits);
  train.targetTrack = 2;
  // Track 2 exists but both its lists are empty.
  EXPECT_EQ(sig->contact(0, 0, 0, 0, 1, train), kContactDepotListEmpty);
  train.targetTrack = 3;
  // Track 3 was never created.
  EXPECT_EQ(sig->contact(0, 0, 0, 0, 1, train), kContactNoDepotTrack);
  // Deleting an installation removes it from the depot lists.
  EXPECT_EQ(sig->deleteInstallation(s), 0);
  EXPECT_TRUE(one.entryList.empty());
  EXPECT_TRUE(one.exitList.empty());
}

// Pending reversals are checked against the clock when it is set, both forward past their due time
// and backward.
TEST_F(Signals_, PendingReversalsSurviveAClockJump) {
  const uint32_t s = installation(u"S", 5, 5);
  ElementData d;
  d.flags = kElemDelays;
  d.listA = {static_cast<int32_t>(s)};
  d.listB = {-static_cast<int32_t>(s)};
  d.delayA = 30;
  d.delayB = 600;
  element(10, 10, 49, d);
  TrainFilter train;
  sig->contact(10, 10, 0, kContactContacts | kContactAlong, 1, train);
  EXPECT_EQ(count(s), 1u);
  // Forward past the due time: taken back as soon as the clock is set.
  now = makeTime(dayBit(1), 9, 0, 0);
  sig->clockSet();
  EXPECT_EQ(count(s), 0u);
  // Backward: the reversal does not wait for the old time to come round.
  sig->setInstallations(s, 1);
  sig->contact(10, 10, 0, kContactContacts | 8, 1, train);
  EXPECT_EQ(count(s), 4u);
  now = makeTime(dayBit(1), 7, 0, 0);
  sig->clockSet();
  EXPECT_EQ(count(s), 5u);
  EXPECT_EQ(sig->checkInvariants(), "");
}

// Timer installations add 1 at each scheduled time. With a duration they take it back that many
// seconds later; with duration 0 nothing is taken back.
TEST_F(Signals_, TimerAddsAndTakesBackAfterItsDuration) {
  InstallationData d;
  d.name = u"T";
  d.capacity = 5;
  d.threshold = 5;
  d.flags = kInstallationTimer;
  d.timerFlags = kTimerAdds;
  d.duration = 60;
  d.schedule = {0x7F, 8, 0x00, 0x8A, 0xFE, 0xFF, 0x00};  // every day at 8:00:10
  uint32_t t = 0;
  ASSERT_EQ(sig->setInstallation(0, d, &t), 0);
  // d is reused, so U gets the same schedule and flags as T and differs only in name and duration.
  d.name = u"U";
  d.duration = 0;
  uint32_t u = 0;
  ASSERT_EQ(sig->setInstallation(0, d, &u), 0);
  tick(9);
  EXPECT_EQ(count(t), 0u);
  tick(1);  // 8:00:10
  EXPECT_EQ(count(t), 1u);
  EXPECT_EQ(count(u), 1u);
  // 59 s after the add, one second before the 60 s duration ends.
  tick(59);
  EXPECT_EQ(count(t), 1u);
  tick(1);  // 8:01:10
  EXPECT_EQ(count(t), 0u);
  EXPECT_EQ(count(u), 1u);  // duration 0 only adds
  // The next day again.
  now = makeTime(dayBit(2), 8, 0, 0);
  sig->clockSet();
  tick(10);
  EXPECT_EQ(count(t), 1u);
  EXPECT_EQ(count(u), 2u);
}

// Movement queries. The numbers returned are codes, and a speed limit is written into `speed` only
// where the test checks it.
TEST_F(Signals_, QueriesOfTheTrainMovement) {
  // Count 1 at threshold 1 makes s false, so elements following it show their stop state.
  const uint32_t s = installation(u"S", 1, 1, 1);  // false
  ElementData stop = expr({s});
  stop.flags = kElemRulesNegated;  // applies only to trains without a line
  const uint32_t main = element(20, 20, 55, stop);
  ElementData limited = expr({s});
  limited.flags = kElemSpeedLimit;
  limited.speedLimit = 40000;
  const uint32_t slow = element(21, 20, 55, limited);
  ElementData distant = expr({}, main);
  distant.cautionSpeed = 60000;
  const uint32_t dist = element(22, 20, 53, distant);
  const uint32_t go = element(23, 20, 56, expr({}));
  const uint32_t contact = element(24, 20, 49);
  TrainFilter lined, lineless;
  lined.line = 7;
  // Starting at -5 makes a written limit easy to tell from an untouched value.
  int32_t speed = -5;
  // Departure: at stop 5 for a train it applies to, else 1.
  EXPECT_EQ(sig->elementDeparture(main, lineless, speed), 5);
  EXPECT_EQ(sig->elementDeparture(main, lined, speed), 1);
  EXPECT_EQ(sig->elementDeparture(slow, lined, speed), 2);
  EXPECT_EQ(speed, 40000);
  // go has an empty expression, which counts as true.
  EXPECT_EQ(sig->elementDeparture(go, lined, speed), 0);
  // A contact is not a signal, so it gives 12; a number with no element gives 11.
  EXPECT_EQ(sig->elementDeparture(contact, lined, speed), 12);
  EXPECT_EQ(sig->elementDeparture(4711, lined, speed), 11);
  // The distant signal shows caution; its linked main applies only to trains without a line.
  EXPECT_EQ(groupAt(22, 20), 54);
  EXPECT_EQ(sig->elementDeparture(dist, lineless, speed), 3);
  EXPECT_EQ(speed, 60000);
  EXPECT_EQ(sig->elementDeparture(dist, lined, speed), 1);
  // caution returns the caution speed when the distant signal applies to the train, and -1
  // otherwise or when no element is there.
  EXPECT_EQ(sig->caution(22, 20, 0, 22, 1, lineless), 60000);
  EXPECT_EQ(sig->caution(22, 20, 0, 22, 1, lined), -1);
  EXPECT_EQ(sig->caution(30, 20, 0, 22, 1, lined), -1);
  // Stop aspect: 0 stop, 1 pass, 2 with the limit; no element passes too.
  EXPECT_EQ(sig->stopAspect(20, 20, 0, lineless, speed), 0);
  EXPECT_EQ(sig->stopAspect(20, 20, 0, lined, speed), 1);
  EXPECT_EQ(sig->stopAspect(21, 20, 0, lined, speed), 2);
  EXPECT_EQ(speed, 40000);
  EXPECT_EQ(sig->stopAspect(30, 20, 0, lined, speed), 11);
  // With no element, mainAspect lets the train pass.
  EXPECT_EQ(sig->mainAspect(30, 20, 0, 1, lined, speed), 1);
  EXPECT_EQ(sig->signalPass(24, 20, 0, 1, lined), 0);
  EXPECT_EQ(sig->signalPass(20, 20, 0, 1, lined), 1);
  EXPECT_EQ(sig->signalPass(30, 20, 0, 1, lined), 11);
}

// applies checks a train against an element. If the element has a depot list and the train's
// target depot is listed, the list decides; otherwise the rule words decide.
TEST_F(Signals_, RulesAndDepotListsDecideWhetherAnElementApplies) {
  ElementData d;
  d.flags = kElemRules;
  d.rules = {1, 7, 0};  // line 7
  element(1, 1, 56, d);
  // e is read again after each updateElement, so the test relies on updates changing the element
  // in place.
  const SignalElement& e = *sig->signalAt(1, 1, 0);
  TrainFilter t;
  t.line = 7;
  EXPECT_TRUE(sig->applies(e, t));
  t.line = 8;
  EXPECT_FALSE(sig->applies(e, t));
  d.flags = kElemRules | kElemRulesNegated;
  sig->updateElement(1, 1, 0, d);
  EXPECT_TRUE(sig->applies(e, t));
  // A depot list decides first for trains heading for a depot.
  d.flags = kElemDepots;
  d.depots = {3, 0};
  sig->updateElement(1, 1, 0, d);
  t.targetDepot = 3;
  t.targetTrack = 2;
  EXPECT_TRUE(sig->applies(e, t));
  d.flags = kElemDepotsNegated;
  sig->updateElement(1, 1, 0, d);
  // kElemDepotsNegated turns a listed depot into a refusal.
  EXPECT_FALSE(sig->applies(e, t));
  t.targetDepot = 4;
  EXPECT_TRUE(sig->applies(e, t));  // not listed: the rule test (none) decides
}

// Deleting an element must clear the link of every distant signal that pointed to it, drop it from
// installation dependant lists and report it once through onElementDeleted.
TEST_F(Signals_, DeletingAnElementClearsEveryReferenceToIt) {
  const uint32_t s = installation(u"S");
  const uint32_t main = element(0, 5, 56, expr({s}));
  const uint32_t distant = element(1, 5, 53, expr({}, main));
  std::vector<uint32_t> dropped;
  sig->onElementDeleted = [&](uint32_t n) { dropped.push_back(n); };
  // s counts two dependants: main through its expression and the distant signal through its link
  // to main.
  EXPECT_EQ(sig->installation(s)->dependants.size(), 2u);
  ASSERT_EQ(sig->deleteElement(0, 5, 0), 0);
  EXPECT_EQ(sig->element(distant)->link, 0u);
  EXPECT_EQ(dropped, std::vector<uint32_t>{main});
  EXPECT_EQ(sig->installation(s)->dependants, std::vector<uint32_t>{});
  EXPECT_EQ(sig->element(main), nullptr);
  // Deleting again at the same place finds no element and gives 1.
  EXPECT_EQ(sig->deleteElement(0, 5, 0), 1);
  EXPECT_EQ(sig->checkInvariants(), "");
  // A contact loses the references to it when it is updated, too.
  const uint32_t contact = element(2, 5, 49);
  dropped.clear();
  // Updating a contact with empty data also reports its number, as the references to it are
  // cleared.
  sig->updateElement(2, 5, 0, ElementData{});
  EXPECT_EQ(dropped, std::vector<uint32_t>{contact});
}

// deleteInstallation gives 2 while an element or a switch still uses the installation, 0 once it
// is deleted, and 1 when it no longer exists.
TEST_F(Signals_, InstallationsInUseCannotBeDeleted) {
  const uint32_t s = installation(u"S"), t = installation(u"T");
  element(0, 5, 56, expr({s}));
  EXPECT_EQ(sig->deleteInstallation(s), 2);
  int switches = 1;
  // switchReferences reports uses outside the signal system; a non-zero count blocks deletion just
  // like an element does.
  sig->switchReferences = [&](uint32_t n) { return n == t ? switches : 0; };
  EXPECT_EQ(sig->deleteInstallation(t), 2);
  switches = 0;
  EXPECT_EQ(sig->deleteInstallation(t), 0);
  EXPECT_EQ(sig->deleteInstallation(t), 1);
  EXPECT_EQ(sig->usage(s).elements, 1);
  // Replacing s with 0 takes it out of the element's expression, so it is no longer in use.
  sig->replaceInstallation(s, 0);
  EXPECT_EQ(sig->deleteInstallation(s), 0);
  EXPECT_EQ(sig->checkInvariants(), "");
}

// createElement gives 3 on a cell that is no signal and 1 where an element already stands. A form
// above the range is clamped, and the name is "M" followed by the number.
TEST_F(Signals_, CreateElementCodesAndNumbers) {
  world.grid.set(1, 1, 0, 100);
  EXPECT_EQ(sig->createElement(1, 1, 0, 0), 3);
  world.grid.set(1, 1, 0, cell(55));
  uint32_t n = 0;
  EXPECT_EQ(sig->createElement(1, 1, 0, 999, &n), 0);
  // 999 is above the main range's upper bound 191, so 191 is stored.
  EXPECT_EQ(sig->element(n)->form, 191u);  // clamped into the main range
  EXPECT_EQ(sig->element(n)->name, u"M" + u16(std::to_string(n)));
  EXPECT_EQ(sig->createElement(1, 1, 0, 0), 1);
  // Numbers rotate: a freed number is not given out again at once.
  ASSERT_EQ(sig->deleteElement(1, 1, 0), 0);
  uint32_t m = 0;
  EXPECT_EQ(sig->createElement(1, 1, 0, 0, &m), 0);
  // Numbers are handed out in rotation, so the number just freed is not reused at once.
  EXPECT_NE(m, n);
}

// setInstallations on an element acts on its lists when it has them, and otherwise on its
// expression when that is a single installation. The second argument is 1 to fill, 0 to empty and
// 2 to toggle.
TEST_F(Signals_, SetInstallationsOfAnElement) {
  const uint32_t s = installation(u"S", 3, 3), t = installation(u"T", 3, 3);
  ElementData d = expr({s});
  d.listA = {static_cast<int32_t>(t)};
  const uint32_t main = element(0, 5, 56, d);
  EXPECT_EQ(sig->setInstallations(main, 1), 0);
  EXPECT_EQ(count(t), 3u);
  EXPECT_EQ(count(s), 0u);  // the lists, not the expression
  const uint32_t other = element(1, 5, 56, expr({s}));
  // Toggling s, which is empty, fills it to 3; toggling again empties it.
  EXPECT_EQ(sig->setInstallations(other, 2), 0);  // the single token
  EXPECT_EQ(count(s), 3u);
  EXPECT_EQ(sig->setInstallations(other, 2), 0);
  EXPECT_EQ(count(s), 0u);
  // A distant signal stands for the main signal it announces.
  const uint32_t distant = element(2, 5, 53, expr({}, main));
  // The distant signal acts through main's list, so 0 empties t.
  EXPECT_EQ(sig->setInstallations(distant, 0), 0);
  EXPECT_EQ(count(t), 0u);
  const uint32_t lone = element(3, 5, 53);
  // A distant signal with no link has nothing to act on and gives 1.
  EXPECT_EQ(sig->setInstallations(lone, 1), 1);
}

// While the simulation is running and animation is on, animationOf decides per cell word whether a
// group blinks and how long its change countdown runs. Here group 58 blinks and 55 counts down
// from 20.
TEST_F(Signals_, AnimationBlinksAndRingsTheCrossingBell) {
  running = true;
  sig->options.animation = true;
  sig->animationOf = [](uint16_t word, uint32_t) {
    SignalAnimation a;
    a.blinks = signalGroup(word) == 58;
    a.countdown = signalGroup(word) == 55 ? 20 : 0;
    return a;
  };
  const uint32_t s = installation(u"S");
  element(0, 5, 57, expr({s}));
  sig->setInstallations(s, 1);
  EXPECT_EQ(groupAt(0, 5), 58);
  // The crossing moving from 57 to 58 rings bell 10 once.
  EXPECT_EQ(bells, std::vector<int>{10});  // leaving the go group
  int form = 0, phase = 0;
  sig->displayState(0, 5, 0, form, phase);
  EXPECT_EQ(phase, 1);  // counter 9: dark half
  for (int k = 0; k < 5; ++k) sig->blinkStep();
  sig->displayState(0, 5, 0, form, phase);
  // Five blink steps move the phase from 1 to 4.
  EXPECT_EQ(phase, 4);
  for (int k = 0; k < 5; ++k) sig->blinkStep();  // restart at 9 rings again
  // Five more steps reach the restart of the blink cycle, and the bell rings a second time.
  EXPECT_EQ(bells, (std::vector<int>{10, 10}));
  // A main signal turning to go runs its change countdown.
  const uint32_t m = installation(u"M", 1, 1, 1);
  element(1, 5, 56, expr({m}));
  sig->setInstallations(m, 0);
  sig->displayState(1, 5, 0, form, phase);
  // The countdown of 20 shows phase 3, and every 10 steps move it one phase lower.
  EXPECT_EQ(phase, 3);
  for (int k = 0; k < 10; ++k) sig->countdownStep();
  sig->displayState(1, 5, 0, form, phase);
  EXPECT_EQ(phase, 2);
  for (int k = 0; k < 10; ++k) sig->countdownStep();
  sig->displayState(1, 5, 0, form, phase);
  EXPECT_EQ(phase, 1);
  sig->displayState(9, 9, 0, form, phase);
  // No element at 9, 9 gives phase 6.
  EXPECT_EQ(phase, 6);
}

// A hidden element reports a placeholder form to the display unless options.showHidden is set;
// then its real form 4 is shown.
TEST_F(Signals_, HiddenSignalsShowTheirPlaceholderUnlessShown) {
  ElementData d;
  d.flags = kElemHidden;
  d.form = 4;
  element(0, 5, 55, d);
  sig->sideMarkOf = [](SignalKind, uint32_t form) { return form == 4 ? 2 : 0; };
  int form = 0, phase = 0;
  sig->displayState(0, 5, 0, form, phase);
  EXPECT_EQ(form, 244);
  sig->options.showHidden = true;
  sig->displayState(0, 5, 0, form, phase);
  EXPECT_EQ(form, 4);
}

}  // namespace
}  // namespace velk::test
