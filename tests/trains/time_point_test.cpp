// Train movement at time-point cells (kinds 8 and 9) with a scripted port:
// what the answer word does to the train, the values a rule changes, the
// trains that pass without asking, and letting a held train go.
#include <gtest/gtest.h>

#include <functional>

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
  bool setNumber = false;  // hands back newNumber (0 keep, -1 no free number)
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
    if (setNumber || newNumber) a.number = newNumber;
    if (newCategory) a.category = newCategory;
    l = limit;
    s = slot;
    return answer;
  }
  // As a time point does: answer 3 lets trains close up except behind one
  // that closed up itself, answer 4 behind any.
  bool closeUp(int, int, int, bool behindClosedUp) override {
    return (answer & 0xF) == 3 ? !behindClosedUp : (answer & 0xF) == 4;
  }
  int left = 0, leftAnswer = 0;  // timePointLeft calls; 1 = the point marks
  int timePointLeft(int x, int, int) override {
    EXPECT_EQ(x, kPoint);
    ++left;
    return leftAnswer;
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
    uint32_t flags;  // train flags expected right after the answer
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
  EXPECT_TRUE(posted(29, 0));
  EXPECT_FALSE(posted(28));
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

// The number a time point's rule hands back: 0 keeps the train's number
// without a message, -1 (no free number) is event 28, a number another
// train of the line has is event 29; both events carry key 0.
TEST(TpNumbers, KeepNoFreeNumberAndTaken) {
  struct Case {
    const char* what;
    int32_t handedBack;
    int32_t expected;
    int event;
  } cases[] = {
      {"keep", 0, 5, 0},
      {"no free number", -1, 5, 28},
      {"taken by train 9", 9, 5, 29},
      {"a free number", 12, 12, 0},
  };
  for (const Case& c : cases) {
    TpTrack e;
    Train* other = e.s.train(e.line, 9, e.depot, 1);
    ASSERT_NE(other, nullptr);
    e.port.answer = 0;
    e.port.setNumber = true;
    e.port.newNumber = c.handedBack;
    Train* t = e.start(5);
    ASSERT_TRUE(e.untilPast(t, kPoint + 1)) << c.what;
    EXPECT_EQ(t->number, c.expected) << c.what;
    for (int kind : {28, 29}) EXPECT_EQ(e.posted(kind), kind == c.event) << c.what << " event " << kind;
    if (c.event) {
      EXPECT_TRUE(e.posted(c.event, 0)) << c.what;
    }
  }
}

// A train that runs up behind one halted at a time point halts as well
// (closing up) when the point lets the trains it does not hold close up.
TEST(TpCloseUp, BehindATrainHaltedAtATimePoint) {
  struct Case {
    const char* what;
    uint32_t answer;
    bool closesUp;
  } cases[] = {
      {"halt with close-up", 3, true},
      {"halt with close-up behind any", 4, true},
      {"halt without close-up", 2, false},
      {"held", 1, false},
  };
  for (const Case& c : cases) {
    TpTrack e;
    e.port.answer = c.answer;
    Train* a = e.start(1);
    a->dwellMin = a->dwellMax = 300;
    ASSERT_TRUE(e.until([&] { return e.port.asked > 0; })) << c.what;
    Train* b = e.start(2);
    b->dwellMin = b->dwellMax = 50;
    // b runs up to a's rear and stands there.
    ASSERT_TRUE(
        e.until([&] { return (b->flags & (kTrainHalted | kTrainBlocked)) != 0 && b->cells[0].covers(); }, 60000))
        << c.what;
    e.s.seconds(5);
    EXPECT_EQ((b->flags & kTrainCloseUp) != 0, c.closesUp) << c.what;
    EXPECT_EQ(b->in == Collection::HaltQueue, c.closesUp) << c.what;
    EXPECT_EQ(e.port.asked, 1) << c.what;
    EXPECT_EQ(e.s.trains.checkInvariants(), "") << c.what;
  }
}

// A held train that leaves by a command tells its time point, which
// empties the place; a point that marks the trains it lets go turns a
// released one about, but a reversed one only once.
TEST(TpLeft, CommandsTellThePointTheTrainLeft) {
  struct Case {
    const char* what;
    int leftAnswer;
    std::function<void(TpTrack&, Train*&)> act;
    int dx;  // the direction afterwards (0: not checked)
  } cases[] = {
      {"release", 0, [](TpTrack& e, Train*& t) { e.s.trains.release(*t); }, 1},
      {"release, marking point", 1, [](TpTrack& e, Train*& t) { e.s.trains.release(*t); }, -1},
      {"reverse, marking point", 1, [](TpTrack& e, Train*& t) { EXPECT_EQ(e.s.trains.reverseCommand(*t), 0); }, -1},
      {"send to depot", 0, [](TpTrack& e, Train*& t) { e.s.trains.sendToDepot(*t, -1); }, 0},
      {"store", 0, [](TpTrack& e, Train*& t) { EXPECT_EQ(e.s.trains.storeInHomeDepot(*t), 0); }, 0},
      {"delete", 0,
       [](TpTrack& e, Train*& t) {
         e.s.trains.deleteTrain(*t);
         t = nullptr;
       },
       0},
  };
  for (const Case& c : cases) {
    TpTrack e;
    e.port.answer = 1;
    e.port.leftAnswer = c.leftAnswer;
    Train* t = e.start();
    ASSERT_TRUE(e.until([&] { return (t->flags & kTrainHeld) != 0; })) << c.what;
    c.act(e, t);
    EXPECT_EQ(e.port.left, 1) << c.what;
    if (t) {
      EXPECT_FALSE(t->flags & kTrainHeld) << c.what;
      if (c.dx) {
        EXPECT_EQ(t->dx, c.dx) << c.what;
      }
    }
    EXPECT_EQ(e.s.trains.checkInvariants(), "") << c.what;
  }
}

// A train the user stopped while a time point held it stays in no
// collection whatever happens to it next, until it is continued.
TEST(TpStopped, AStoppedHeldTrainStaysOutOfEveryCollection) {
  struct Case {
    const char* what;
    std::function<void(TpTrack&, Train&)> act;
  } cases[] = {
      {"the point lets it go",
       [](TpTrack& e, Train&) { EXPECT_EQ(e.s.trains.releaseHeld(kPoint, kY, 0, -1, false), 0); }},
      {"the point lets it go, own dwell from arrival",
       [](TpTrack& e, Train&) { EXPECT_EQ(e.s.trains.releaseHeld(kPoint, kY, 0, 0, false), 0); }},
      {"reverse", [](TpTrack& e, Train& t) { EXPECT_EQ(e.s.trains.reverseCommand(t), 0); }},
      {"send to its depot", [](TpTrack& e, Train& t) { e.s.trains.sendToDepot(t, -1); }},
      {"release", [](TpTrack& e, Train& t) { e.s.trains.release(t); }},
  };
  for (const Case& c : cases) {
    TpTrack e;
    e.port.answer = 1;
    Train* t = e.start();
    t->dwellMin = t->dwellMax = 20;
    ASSERT_TRUE(e.until([&] { return (t->flags & kTrainHeld) != 0; })) << c.what;
    ASSERT_EQ(e.s.trains.stop(*t), 0) << c.what;
    c.act(e, *t);
    EXPECT_EQ(t->in, Collection::None) << c.what;
    EXPECT_TRUE(t->flags & kTrainStopped) << c.what;
    EXPECT_FALSE(t->flags & kTrainHeld) << c.what;
    EXPECT_EQ(e.s.trains.checkInvariants(), "") << c.what;
    const CellEntry at = t->cells[0];
    e.s.seconds(30);
    EXPECT_EQ(t->cells[0].x, at.x) << c.what;
    EXPECT_EQ(t->in, Collection::None) << c.what;
    ASSERT_EQ(e.s.trains.continueTrain(*t), 0) << c.what;
    EXPECT_NE(t->in, Collection::None) << c.what;
    e.s.seconds(60);
    EXPECT_NE(t->cells[0].x, at.x) << c.what;
    EXPECT_EQ(e.s.trains.checkInvariants(), "") << c.what;
  }
}

}  // namespace
}  // namespace velk
