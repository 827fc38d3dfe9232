// Train movement at time-point cells (kinds 8 and 9) with a scripted port:
// what the answer word does to the train, the values a rule changes, the
// trains that pass without asking, and letting a held train go.
#include <gtest/gtest.h>

#include "installations/rules/rule_list.h"
#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;

constexpr int kY = 16384;
constexpr int kX0 = 16000;
constexpr int kPoint = kX0 + 10;

struct ScriptedPoint : InstallationPort {
  uint32_t answer = 0;
  int32_t limit = -1;
  uint32_t slot = 0;
  int asked = 0, lookAheads = 0;
  int32_t newNumber = 0;
  uint32_t newCategory = 0;
  int departureAnswer = 11;
  uint32_t timePointArrival(int x, int, int, bool lookAhead, unsigned, TrainAttrs& a, int32_t& l,
                            uint32_t& s) override {
    if (lookAhead) {
      ++lookAheads;
      l = -1;
      return answer;
    }
    EXPECT_EQ(x, kPoint);
    ++asked;
    if (newNumber) a.number = newNumber;
    if (newCategory) a.category = newCategory;
    l = limit;
    s = slot;
    return answer;
  }
  int departure(int, int, int, unsigned, const TrainFilter&, int32_t& speed) override {
    speed = 0;
    return departureAnswer;
  }
};

// A straight track from a depot with a time-point cell 10 cells out.
struct TpTrack {
  Sim s;
  ScriptedPoint port;
  uint16_t depot = 0;
  uint32_t line = 0;

  TpTrack() {
    for (int x = kX0 + 1; x < kX0 + 60; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
    s.put(kPoint, kY, Sim::form(3, kExitKeep, 8));
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = 0;
    line = s.line(u"L1");
    s.trains.setInstallations(&port);
    s.trains.dispatcher.settings.fill(1);
  }
  Train* start(int number = 1, uint32_t group = 1) {
    Train* t = s.train(line, number, depot, 1);
    t->categoryGroup = group;
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  bool untilPast(Train* t, int x, int guard = 20000) {
    while (t->cells[0].x <= x && --guard > 0) s.ticks(1);
    return guard > 0;
  }
  bool until(const std::function<bool()>& done, int guard = 20000) {
    while (!done() && --guard > 0) s.ticks(1);
    return guard > 0;
  }
  bool posted(int kind, int32_t key = -1) const {
    for (const DispatcherMessage& m : s.trains.dispatcher.messages())
      if (m.kind == kind && (key < 0 || m.key == key)) return true;
    return false;
  }
};

struct TpMove : ::testing::Test, TpTrack {};

TEST_F(TpMove, HeldTrainWaitsInTheHeldListUntilLetGo) {
  port.answer = 1;
  port.limit = 20000;
  Train* t = start();
  ASSERT_TRUE(until([&] { return (t->flags & kTrainHeld) != 0; }));
  EXPECT_EQ(port.asked, 1);
  EXPECT_EQ(t->in, Collection::Held);
  EXPECT_EQ(t->cells[0].x, kPoint);
  EXPECT_EQ(t->limitTrack, 20000);
  s.seconds(30);
  EXPECT_EQ(t->cells[0].x, kPoint);
  EXPECT_EQ(s.trains.releaseHeld(kPoint + 1, kY, 0, -1, false), 0);
  EXPECT_EQ(s.trains.releaseHeld(kPoint, kY, 0, -1, false), 1);
  EXPECT_FALSE(t->flags & kTrainHeld);
  EXPECT_EQ(t->in, Collection::Running);
  EXPECT_EQ(s.trains.releaseHeld(kPoint, kY, 0, -1, false), 0);
  ASSERT_TRUE(untilPast(t, kPoint + 2));
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(TpMove, AMarkedTrainIsReversedWhenLetGo) {
  port.answer = 1;
  Train* t = start();
  ASSERT_TRUE(until([&] { return (t->flags & kTrainHeld) != 0; }));
  ASSERT_EQ(t->dx, 1);
  EXPECT_EQ(s.trains.releaseHeld(kPoint, kY, 0, -1, true), 1);
  EXPECT_EQ(t->dx, -1);
  EXPECT_FALSE(t->flags & kTrainReverseOnDeparture);
}

TEST_F(TpMove, ALetGoTrainThatCannotLeaveWaitsInTheHaltQueue) {
  port.answer = 1;
  Train* t = start();
  t->dwellMin = t->dwellMax = 100;
  ASSERT_TRUE(until([&] { return (t->flags & kTrainHeld) != 0; }));
  // Its own dwell counted from its arrival 40 seconds ago.
  EXPECT_EQ(s.trains.releaseHeld(kPoint, kY, 0, 40, false), 2);
  EXPECT_EQ(t->in, Collection::HaltQueue);
  EXPECT_EQ(t->delay, 60);
  s.seconds(62);
  EXPECT_NE(t->in, Collection::HaltQueue);
  // A departure signal at stop keeps it in the halt queue as well.
  Train* u = start(2);
  ASSERT_TRUE(until([&] { return (u->flags & kTrainHeld) != 0; }, 40000));
  port.departureAnswer = 5;
  EXPECT_EQ(s.trains.releaseHeld(kPoint, kY, 0, -1, false), 2);
  s.seconds(30);
  EXPECT_EQ(u->in, Collection::HaltQueue);
  port.departureAnswer = 11;
  s.seconds(12);
  EXPECT_NE(u->in, Collection::HaltQueue);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(TpMove, AnswerBits) {
  struct Case {
    const char* what;
    uint32_t answer;
    uint32_t flags;     // train flags expected right after the answer
    bool halted;
    bool event26;
  } cases[] = {
      {"nothing", 0, 0, false, false},
      {"queued slot, passes", 0x10, 0, false, false},
      {"queued slot, halts, event 26", 0x32, kTrainHalted, true, true},
      {"halt with the mark", 0x42, kTrainHalted | kTrainReverseOnDeparture, true, false},
      {"close-up kind", 3, kTrainHalted, true, false},
  };
  for (const Case& c : cases) {
    TpTrack e;
    e.port.answer = c.answer;
    e.port.slot = 7 * 3600;
    Train* t = e.start();
    ASSERT_TRUE(e.until([&] { return e.port.asked > 0; })) << c.what;
    EXPECT_EQ(t->flags & (kTrainHalted | kTrainReverseOnDeparture | kTrainHeld), c.flags) << c.what;
    EXPECT_EQ(t->in == Collection::HaltQueue, c.halted) << c.what;
    EXPECT_EQ(e.posted(26, 7 * 3600), c.event26) << c.what;
  }
}

TEST_F(TpMove, GroupThreePassesWithoutAsking) {
  port.answer = 1;
  Train* t = start(1, 3);
  ASSERT_TRUE(untilPast(t, kPoint + 2));
  EXPECT_EQ(port.asked, 0);
}

TEST_F(TpMove, TheRuleChangesTheTrainAndARefusedNumberIsReported) {
  port.answer = 0;
  port.newCategory = 4;
  port.newNumber = 7;
  Train* t = start(1);
  ASSERT_TRUE(untilPast(t, kPoint + 1));
  EXPECT_EQ(t->category, 4u);
  EXPECT_EQ(t->number, 7);
  EXPECT_EQ(s.trains.find(line, 7), t);
  // Another train has number 7 now: the second train keeps its number.
  Train* u = start(2);
  port.asked = 0;
  ASSERT_TRUE(until([&] { return port.asked > 0; }, 40000));
  EXPECT_EQ(u->number, 2);
  EXPECT_EQ(u->category, 4u);
  EXPECT_TRUE(posted(28));
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

}  // namespace
}  // namespace velk
