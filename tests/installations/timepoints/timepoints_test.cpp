// Time points without trains: the arrival answers, the arrival order, the
// per-second releases with the queue of missed slots, the rule check, reset
// times, and the results of creating places.
#include <gtest/gtest.h>

#include "tp_fixture.h"

namespace velk {
namespace {

using test::kTpX0;
using test::kTpY;
using test::TpWorld;

// Answers seen here: 0 pass, 1 held, 2 halt, 3 close-up, 4 close-up all, and 66 = 0x40 + 2 for a
// halt with kTpMarkReleased. A train with flag 0x8000 set passes even under a rule for any train.
TEST(TimePointArrival, AnswerWords) {
  struct Case {
    const char* what;
    uint32_t flags;
    RuleWords rules;
    uint32_t trainFlags;
    bool lookAhead;
    uint32_t answer;
  } cases[] = {
      {"held", 0, test::anyTrain(), 0, false, 1},
      {"look-ahead holds nothing", 0, test::anyTrain(), 0, true, 1},
      {"no rule matches: pass", 0, {1, 77, 0}, 0, false, 0},
      {"no match, halt", kTpPassHalt, {1, 77, 0}, 0, false, 2},
      {"no match, close-up", kTpPassCloseUp, {1, 77, 0}, 0, false, 3},
      {"no match, close-up all", kTpPassCloseUpAll, {1, 77, 0}, 0, false, 4},
      {"no match, marked halt", kTpMarkReleased | kTpPassHalt, {1, 77, 0}, 0, false, 66},
      {"depot run 0x8000", 0, test::anyTrain(), 0x8001, false, 0},
      {"depot run 0x8000 marked", kTpMarkReleased, test::anyTrain(), 0x8001, false, 66},
  };
  for (const Case& c : cases) {
    TpWorld w;
    TpPlaceValues v = w.place(0);
    v.flags = c.flags;
    v.rules = c.rules;
    ASSERT_EQ(w.tp.createPlace(v), 0) << c.what;
    TrainAttrs a;
    a.line = 5;
    a.number = 3;
    a.flags = c.trainFlags;
    int32_t limit = 0;
    // Direction bit 1 is passed, and the place from w.place has no direction set that turns it
    // away in these cases.
    EXPECT_EQ(w.tp.arrival(kTpX0, kTpY, 0, c.lookAhead, 1, a, limit), c.answer) << c.what;
    // A look-ahead still answers 1, but only a real arrival leaves the place holding the train.
    const bool held = c.answer == 1 && !c.lookAhead;
    EXPECT_EQ(w.tp.placeAt(kTpX0, kTpY, 0)->holds(), held) << c.what;
  }
}

// Only bit 0x02 is in the mask; the call with 0x02 holds the train and hands back the place's
// limit of 40000.
TEST(TimePointArrival, WrongDirectionOrNoPlaceGivesZeroAndLimitGoesWithTheAnswer) {
  TpWorld w;
  TpPlaceValues v = w.place(0);
  v.directions = 0x02;
  v.flags = kTpHasLimit;
  v.limit = 40000;
  ASSERT_EQ(w.tp.createPlace(v), 0);
  int32_t limit = 0;
  EXPECT_EQ(w.arrive(0, 1, 1, false, &limit), 0u);
  EXPECT_EQ(w.arrive(1, 1, 1), 0u);
  TrainAttrs a;
  EXPECT_EQ(w.tp.arrival(kTpX0, kTpY, 0, false, 0x02, a, limit), 1u);
  EXPECT_EQ(limit, 40000);
}

TEST(TimePointArrival, TheRuleChangesTheTrainButTheCheckSeesTheTrainAsItArrived) {
  TpWorld w;
  TpPlaceValues v = w.place(0);
  // Trains of line 5 are held and become line 9.
  v.rules = {1, 5, kRuleNewLine, 9};
  ASSERT_TRUE(validRuleWords(v.rules));
  ASSERT_EQ(w.tp.createPlace(v), 0);
  TrainAttrs a;
  a.line = 5;
  a.number = 12;
  int32_t limit;
  ASSERT_EQ(w.tp.arrival(kTpX0, kTpY, 0, false, 1, a, limit), 1u);
  EXPECT_EQ(a.line, 9u);
  EXPECT_EQ(w.tp.placeAt(kTpX0, kTpY, 0)->line, 5u);
  // The rule check one second later keeps the train.
  w.runTo(makeTime(dayBit(1), 7, 5, 1));
  EXPECT_TRUE(w.released.empty());
  EXPECT_TRUE(w.tp.placeAt(kTpX0, kTpY, 0)->holds());
}

// The number handed back: 0 when the rule keeps it, the rule's number, the
// free number found, and -1 when a free-number search finds none.
TEST(TimePointArrival, TheNumberHandedBack) {
  struct Case {
    const char* what;
    RuleWords rules;
    int32_t freeNumber;  // what the free-number search finds
    int32_t expected;
  } cases[] = {
      {"no number action", {1, 0, 0}, 0, 0},
      {"a fixed number", {1, 0, kRuleNewNumber, 44}, 0, 44},
      {"next free, found", {1, 0, kRuleNewNumber, 0x40000000u | 1}, 3, 3},
      {"next free, none left", {1, 0, kRuleNewNumber, 0x40000000u | 1}, 0, -1},
  };
  for (const Case& c : cases) {
    TpWorld w;
    // Captures c by reference; the function is only called inside this iteration, while c and w
    // both still exist.
    w.tp.actions.nextFreeNumber = [&](uint32_t, int32_t) { return c.freeNumber; };
    TpPlaceValues v = w.place(0);
    v.rules = c.rules;
    ASSERT_TRUE(validRuleWords(v.rules)) << c.what;
    ASSERT_EQ(w.tp.createPlace(v), 0) << c.what;
    TrainAttrs a;
    a.line = 5;
    a.number = 12;
    int32_t limit;
    ASSERT_EQ(w.tp.arrival(kTpX0, kTpY, 0, false, 1, a, limit), 1u) << c.what;
    // On a hold the number is always written back: with no number action the 12 passed in comes
    // back as 0.
    EXPECT_EQ(a.number, c.expected) << c.what;
  }
}

TEST(TimePointArrival, ATrainOfTheHomeLineIsHeldAndKnownByItsOrder) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  ASSERT_EQ(w.arrive(0, 0, 0), 1u);
  const TpPlace* q = w.tp.placeAt(kTpX0, kTpY, 0);
  EXPECT_TRUE(q->holds());
  EXPECT_EQ(q->order, 1u);
  EXPECT_EQ(w.tp.departure(kTpX0, kTpY, 0), 0);
  // The train has already been let go, so asking again gives -2; a cell with no place gives -1.
  EXPECT_EQ(w.tp.departure(kTpX0, kTpY, 0), -2);
  EXPECT_EQ(w.tp.departure(kTpX0 + 3, kTpY, 0), -1);
}

// place(0) and place(1) share the fixture's default name, so both land in one point and share its
// slots.
TEST(TimePointRelease, FirstArrivedGoesAtTheNextSlotAndTheSecondTwentyMinutesLater) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  ASSERT_EQ(w.tp.createPlace(w.place(1)), 0);
  ASSERT_EQ(w.tp.points().size(), 1u);
  ASSERT_EQ(w.arrive(1, 1, 1), 1u);
  // The second train arrives a minute after the first, at 07:06, so it gets order 2 and its
  // estimate is the slot after next, 07:40.
  w.now = makeTime(dayBit(1), 7, 6, 0);
  ASSERT_EQ(w.arrive(0, 1, 2), 1u);
  EXPECT_EQ(w.tp.placeAt(kTpX0 + 1, kTpY, 0)->order, 1u);
  EXPECT_EQ(w.tp.placeAt(kTpX0, kTpY, 0)->order, 2u);
  EXPECT_EQ(w.tp.departureEstimate(kTpX0, kTpY, 0), makeTime(dayBit(1), 7, 40, 0));
  w.runTo(makeTime(dayBit(1), 7, 19, 59));
  EXPECT_TRUE(w.released.empty());
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  ASSERT_EQ(w.released.size(), 1u);
  EXPECT_EQ(w.released[0].x, kTpX0 + 1);
  // Once the first train leaves, the remaining train moves up to order 1.
  EXPECT_EQ(w.tp.placeAt(kTpX0, kTpY, 0)->order, 1u);
  w.runTo(makeTime(dayBit(1), 7, 40, 0));
  ASSERT_EQ(w.released.size(), 2u);
  EXPECT_EQ(w.released[1].x, kTpX0);
  EXPECT_EQ(w.released[1].elapsed, -1);
  EXPECT_TRUE(w.posted.empty());
  EXPECT_EQ(w.tp.checkInvariants(), "");
}

TEST(TimePointRelease, OneSlotReleasesOneTrainEvenWhenItCannotLeave) {
  TpWorld w;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(w.tp.createPlace(w.place(i)), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(w.arrive(i, 1, i + 1), 1u);
  // The train module answers true also for a train that has to wait in the
  // halt queue (dwell left, signal at stop).
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  // Only the first-arrived train is released; the other two stay held, and the slot is used up, so
  // nothing is queued.
  EXPECT_EQ(w.released.size(), 1u);
  EXPECT_EQ(w.tp.points()[0].heldCount(), 2u);
  EXPECT_TRUE(w.tp.points()[0].queue.empty());
  EXPECT_TRUE(w.posted.empty());
}

TEST(TimePointRelease, PlacesWhoseTrainsWentAwayDoNotTakeTheSlot) {
  TpWorld w;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(w.tp.createPlace(w.place(i)), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(w.arrive(i, 1, i + 1), 1u);
  // The release callback now returns false, so each held place gives up its train without using
  // the slot. Both are tried, the slot is queued and event 13 is posted.
  w.trainThere = false;  // both were released by the user meanwhile
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  EXPECT_EQ(w.released.size(), 2u);
  EXPECT_EQ(w.tp.points()[0].heldCount(), 0u);
  EXPECT_EQ(w.tp.points()[0].queue.size(), 1u);
  EXPECT_EQ(w.kinds(), std::vector<int>{13});
}

TEST(TimePointRelease, AMissedSlotIsQueuedAndALateTrainTakesIt) {
  TpWorld w;
  TpPlaceValues v = w.place(0);
  v.rules = {1, 0, 0, 1, 4, 0};  // two rules: every train; line 4
  ASSERT_TRUE(validRuleWords(v.rules));
  ASSERT_EQ(w.tp.createPlace(v), 0);
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  ASSERT_EQ(w.tp.points()[0].queue, std::vector<uint32_t>{7 * 3600 + 20 * 60});
  ASSERT_EQ(w.kinds(), std::vector<int>{13});
  // No train: number 0; the scheduled second is the key.
  EXPECT_EQ(w.posted[0].number, 0);
  EXPECT_EQ(w.posted[0].key, 7 * 3600 + 20 * 60);
  EXPECT_EQ(w.posted[0].line, 0u);  // two rules apply
  uint32_t slot = 0;
  TrainAttrs a;
  a.line = 1;
  int32_t limit;
  // A late train takes the queued slot: 0x10 + 2 + 0x20 = 0x32, and slot is set to 26400, the
  // second of 07:20.
  EXPECT_EQ(w.tp.arrival(kTpX0, kTpY, 0, false, 1, a, limit, &slot), 0x10u + 2 + 0x20);
  EXPECT_EQ(slot, uint32_t(7 * 3600 + 20 * 60));
  EXPECT_FALSE(w.tp.placeAt(kTpX0, kTpY, 0)->holds());
  EXPECT_TRUE(w.tp.points()[0].queue.empty());
}

TEST(TimePointRelease, QueuedSlotAnswersFollowTheFlags) {
  struct Case {
    uint32_t flags;
    uint32_t answer;
  } cases[] = {{0, 0x32}, {kTpQueuedPass, 0x30}, {kTpNoEvent26, 0x12}, {kTpQueuedPass | kTpNoEvent26, 0x10}};
  for (const Case& c : cases) {
    TpWorld w;
    TpPlaceValues v = w.place(0);
    v.flags = c.flags;
    ASSERT_EQ(w.tp.createPlace(v), 0);
    w.runTo(makeTime(dayBit(1), 7, 20, 0));
    EXPECT_EQ(w.arrive(0, 1, 1), c.answer) << c.flags;
  }
}

// kTpNoMissedEvent keeps event 13 away. With capacity 1 the 07:20 slot fills the queue and the
// 07:40 slot posts 27 with key -1; with capacity 0 nothing is queued or posted.
TEST(TimePointRelease, FullQueueReportsEvent27AndCapacityZeroReportsNothing) {
  for (uint16_t capacity : {0, 1}) {
    TpWorld w;
    TpPlaceValues v = w.place(0);
    v.capacity = capacity;
    v.flags = kTpNoMissedEvent;
    ASSERT_EQ(w.tp.createPlace(v), 0);
    w.runTo(makeTime(dayBit(1), 7, 40, 0));
    EXPECT_EQ(w.tp.points()[0].queue.size(), capacity);
    EXPECT_EQ(w.kinds(), capacity ? std::vector<int>{27} : std::vector<int>{}) << capacity;
    if (capacity) {
      EXPECT_EQ(w.posted[0].key, -1);
    }
  }
}

TEST(TimePointRelease, Event13NamesTheLineOfTheOnlyApplyingRule) {
  TpWorld w;
  TpPlaceValues v = w.place(0);
  // Line 4 from 07:00 to 07:30 on day 1, line 6 from 08:00 to 09:00.
  v.rules = {1, 4, kRuleWindows, 1, makeTime(dayBit(1), 7, 0), makeTime(dayBit(1), 7, 30), 0,
             1, 6, kRuleWindows, 1, makeTime(dayBit(1), 8, 0), makeTime(dayBit(1), 9, 0),  0};
  ASSERT_TRUE(validRuleWords(v.rules));
  ASSERT_EQ(w.tp.createPlace(v), 0);
  w.runTo(makeTime(dayBit(1), 7, 40, 0));
  ASSERT_EQ(w.kinds(), (std::vector<int>{13, 13}));
  EXPECT_EQ(w.posted[0].line, 4u);
  EXPECT_EQ(w.posted[1].line, 0u);
}

TEST(TimePointRelease, AClosingWindowReleasesTheTrainAtTheNextSecond) {
  TpWorld w;
  TpPlaceValues v = w.place(0);
  v.flags = kTpMarkReleased | kTpDwellFromArrival;
  v.rules = {1, 0, kRuleWindows, 1, makeTime(dayBit(1), 7, 0), makeTime(dayBit(1), 7, 10), 0};
  ASSERT_EQ(w.tp.createPlace(v), 0);
  ASSERT_EQ(w.arrive(0, 1, 1), 1u);
  w.runTo(makeTime(dayBit(1), 7, 9, 59));
  EXPECT_TRUE(w.released.empty());
  w.runTo(makeTime(dayBit(1), 7, 10, 0));
  ASSERT_EQ(w.released.size(), 1u);
  EXPECT_TRUE(w.released[0].mark);
  // Released as soon as the window closes at 07:10; elapsed is 300, the seconds since the train
  // arrived at 07:05.
  EXPECT_EQ(w.released[0].elapsed, 300);
}

TEST(TimePointRelease, AClockJumpDoesNotSilenceThePoint) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  ASSERT_EQ(w.arrive(0, 1, 1), 1u);
  // The clock was set back to 06:39 without the clock-set step: the stored
  // release time is still 07:20, yet the slot at 06:40 releases the train.
  w.now = makeTime(dayBit(1), 6, 39, 0);
  // The held train goes at the 06:40 slot on the clock as it now stands, not at its stored 07:20.
  w.runTo(makeTime(dayBit(1), 6, 40, 0));
  EXPECT_EQ(w.released.size(), 1u);
}

TEST(TimePointRelease, ResetTimesEmptyTheQueueAndMonday2400IsTuesdayMidnight) {
  uint32_t t = makeTime(dayBit(1), 24, 0);
  ASSERT_TRUE(normalizeResetTime(t));
  // A 24:00 reset moves to 00:00 of the next day, and day 7 wraps to day 1 below.
  EXPECT_EQ(t, makeTime(dayBit(2), 0, 0));
  t = makeTime(dayBit(7), 24, 0);
  ASSERT_TRUE(normalizeResetTime(t));
  EXPECT_EQ(t, makeTime(dayBit(1), 0, 0));
  t = makeTime(0, 7, 30);
  ASSERT_TRUE(normalizeResetTime(t));
  // A reset with no day bits is turned into one for every day.
  EXPECT_EQ(t, makeTime(kEveryDay, 7, 30));
  // 24:01, 25:00, minute 60 and second 60 are all refused.
  for (uint32_t bad : {makeTime(1, 24, 1), makeTime(1, 25, 0), makeTime(1, 7, 60), makeTime(1, 7, 0, 60)}) {
    uint32_t b = bad;
    EXPECT_FALSE(normalizeResetTime(b));
  }

  TpWorld w;
  TpPlaceValues v = w.place(0);
  v.resets[0] = makeTime(dayBit(1), 7, 30);
  ASSERT_EQ(w.tp.createPlace(v), 0);
  w.runTo(makeTime(dayBit(1), 7, 29, 59));
  // The 07:20 slot was missed and queued; the reset at 07:30 empties the queue.
  EXPECT_EQ(w.tp.points()[0].queue.size(), 1u);
  w.runTo(makeTime(dayBit(1), 7, 30, 0));
  EXPECT_TRUE(w.tp.points()[0].queue.empty());
}

TEST(TimePointEdit, CreateResults) {
  TpWorld w;
  struct Case {
    const char* what;
    void (*change)(TpPlaceValues&);
    int result;
  } cases[] = {
      {"empty name", [](TpPlaceValues& v) { v.name.clear(); }, 2},
      {"quote in name", [](TpPlaceValues& v) { v.name = u"a\"b"; }, 2},
      {"name too long", [](TpPlaceValues& v) { v.name = u"12345678901234567"; }, 3},
      {"capacity 61", [](TpPlaceValues& v) { v.capacity = 61; }, 7},
      {"reset 23:60", [](TpPlaceValues& v) { v.resets[2] = makeTime(1, 23, 60); }, 6},
      {"limit 0",
       [](TpPlaceValues& v) {
         v.flags = kTpHasLimit;
         v.limit = 0;
       },
       8},
      {"limit 600001",
       [](TpPlaceValues& v) {
         v.flags = kTpHasLimit;
         v.limit = 600001;
       },
       8},
      {"bad schedule",
       [](TpPlaceValues& v) {
         v.schedule = {0x7F, 24, 0xFE, 0xFF, 0};
       },
       13},
  };
  // Every case here fails, so no point is created (size stays 0).
  for (const Case& c : cases) {
    TpPlaceValues v = w.place(0);
    c.change(v);
    EXPECT_EQ(w.tp.createPlace(v), c.result) << c.what;
  }
  EXPECT_EQ(w.tp.size(), 0u);
  TpPlaceValues off = w.place(0);
  off.x = kTpX0 + 20;  // no time-point cell there
  // Code 12 when the cell is no time-point cell.
  EXPECT_EQ(w.tp.createPlace(off), 12);
  // Eight places fill the point, so a ninth place with the same name fails with 15.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(w.tp.createPlace(w.place(i)), 0);
  EXPECT_EQ(w.tp.createPlace(w.place(8)), 15);
  // Updating a place of a full point is no ninth place.
  EXPECT_EQ(w.tp.createPlace(w.place(3)), 0);
  ASSERT_EQ(w.tp.createPlace(w.place(8, u"T2")), 0);
  EXPECT_EQ(w.tp.size(), 2u);
  // Capacity below the queue length.
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  // Two slots missed by T2, so its queue holds two entries and a capacity of 1 is refused with 5.
  w.runTo(makeTime(dayBit(1), 7, 40, 0));
  TpPlaceValues small = w.place(8, u"T2");
  small.capacity = 1;
  EXPECT_EQ(w.tp.createPlace(small), 5);
  // Duplicate reset times: the later one is dropped.
  TpPlaceValues resets = w.place(8, u"T2");
  resets.resets = {makeTime(1, 6, 0), makeTime(1, 6, 0), 0, 0, 0, 0};
  // The duplicate 06:00 reset is accepted; the second entry is cleared to 0.
  ASSERT_EQ(w.tp.createPlace(resets), 0);
  EXPECT_EQ(w.tp.find(u"T2")->resets[1], 0u);
  EXPECT_EQ(w.tp.checkInvariants(), "");
}

TEST(TimePointEdit, DefaultPlacesGetNumberedNames) {
  TpWorld w;
  w.cell(0);
  w.cell(1);
  // Default places are named TP_ with a five-digit count in creation order.
  ASSERT_EQ(w.tp.createDefault(kTpX0, kTpY, 0), 0);
  ASSERT_EQ(w.tp.createDefault(kTpX0 + 1, kTpY, 0), 0);
  EXPECT_NE(w.tp.find(u"TP_00001"), nullptr);
  EXPECT_NE(w.tp.find(u"TP_00002"), nullptr);
  // No rules: trains pass.
  EXPECT_EQ(w.arrive(0, 1, 1), 0u);
  // Cell 2 was never made a time-point cell, so this fails with 12.
  EXPECT_EQ(w.tp.createDefault(kTpX0 + 2, kTpY, 0), 12);
}

TEST(TimePointEdit, MovingAPlaceToAnotherPointAndDeleting) {
  TpWorld w;
  ASSERT_EQ(w.tp.createPlace(w.place(0)), 0);
  ASSERT_EQ(w.tp.createPlace(w.place(1)), 0);
  ASSERT_EQ(w.arrive(0, 1, 1), 1u);
  ASSERT_EQ(w.arrive(1, 1, 2), 1u);
  // Place 0 joins a new point: its train leaves the first point's order.
  ASSERT_EQ(w.tp.createPlace(w.place(0, u"T2")), 0);
  EXPECT_EQ(w.tp.size(), 2u);
  EXPECT_EQ(w.tp.placeAt(kTpX0 + 1, kTpY, 0)->order, 1u);
  EXPECT_FALSE(w.tp.placeAt(kTpX0, kTpY, 0)->holds());
  EXPECT_EQ(w.tp.checkInvariants(), "");
  EXPECT_EQ(w.tp.removePlace(kTpX0, kTpY, 0), 0);
  EXPECT_EQ(w.tp.size(), 1u);
  EXPECT_TRUE(w.released.empty());  // the removed place held no train
  // Deleting the place of a held train lets the train go.
  EXPECT_EQ(w.tp.removeInBox(CopyBox{kTpX0 + 1, kTpY, 0, kTpX0 + 1, kTpY, 0}), 1);
  ASSERT_EQ(w.released.size(), 1u);
  EXPECT_EQ(w.released[0].x, kTpX0 + 1);
  EXPECT_EQ(w.tp.size(), 0u);
  ASSERT_EQ(w.tp.createPlace(w.place(1)), 0);
  // Only place 1 is left, so removing at kTpX0 finds nothing and gives 1.
  EXPECT_EQ(w.tp.removePlace(kTpX0, kTpY, 0), 1);
  CopyBox box{kTpX0, kTpY, 0, kTpX0 + 5, kTpY, 0};
  w.cell(6);
  // Shifting the box by 5 moves the place from kTpX0 + 1 to kTpX0 + 6, which needs the cell made
  // just above.
  EXPECT_EQ(w.tp.moveInBox(box, 5, 0, 0), 0);
  EXPECT_NE(w.tp.placeAt(kTpX0 + 6, kTpY, 0), nullptr);
  EXPECT_EQ(w.tp.checkInvariants(), "");
  // removeInBox returns how many places it removed: one here.
  EXPECT_EQ(w.tp.removeInBox(CopyBox{kTpX0, kTpY, 0, kTpX0 + 10, kTpY, 0}), 1);
  EXPECT_EQ(w.tp.size(), 0u);
}

}  // namespace
}  // namespace velk
