// Stops and buffer stops answering a running train: a halt for the drawn
// dwell time, the train's own dwell range (also when it is upside down), a
// passing train, and a buffer stop with time 0 that turns the train at once.
#include <gtest/gtest.h>

#include "../../trains/sim_fixture.h"
#include "installations/speed/speed.h"
#include "installations/stops/stops.h"

namespace velk {
namespace {

using test::Sim;

constexpr int kY = 16384;
constexpr int kX0 = 16000;

// The installation port of these modules, as the program forwards it.
struct Port : InstallationPort {
  Stops& stops;
  BufferStops& buffers;
  SpeedLimits& limits;
  Port(Stops& s, BufferStops& b, SpeedLimits& l) : stops(s), buffers(b), limits(l) {}
  bool stop(int x, int y, int l, unsigned d, const TrainFilter& f, int32_t& dwell, int32_t& limit) override {
    return stops.stop(x, y, l, d, f, dwell, limit);
  }
  int departure(int x, int y, int l, unsigned d, const TrainFilter& f, int32_t& speed) override {
    return stops.departure(x, y, l, d, f, speed);
  }
  bool closeUp(int x, int y, int l, bool behindClosedUp) override { return stops.closeUp(x, y, l, behindClosedUp); }
  int32_t bufferStop(int x, int y, int l) override { return buffers.bufferStop(x, y, l); }
  int32_t speedLimit(int x, int y, int l, unsigned d, const TrainFilter& f) override {
    return limits.speedLimit(x, y, l, d, f);
  }
};

// A straight track to the right from a depot at kX0, with a stop at kX0+10
// and a speed-limit board at kX0+5.
struct Line : ::testing::Test {
  Sim s;
  InstallationHooks hooks;
  Stops stops{s.world, hooks};
  BufferStops buffers{s.world, hooks};
  SpeedLimits limits{s.world, hooks};
  Port port{stops, buffers, limits};
  uint16_t depot = 0;
  uint32_t line = 0;
  uint32_t drawn = 0;

  void build(int length, uint16_t end = kCellEmpty) {
    hooks.random = [this](uint32_t n) { return drawn % n; };
    for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
    s.put(kX0 + 10, kY, Sim::form(3, kExitKeep, 6));
    s.put(kX0 + 5, kY, Sim::form(3, kExitKeep, 15));
    if (end != kCellEmpty) s.put(kX0 + length - 1, kY, end);
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = 0;
    line = s.line(u"L1");
    s.trains.setInstallations(&port);
  }
  Stop stopAt() {
    Stop st;
    st.x = kX0 + 10;
    st.y = kY;
    st.categories = 0x3FF;
    st.directions = 0xFF;
    return st;
  }
  Train* start() {
    Train* t = s.train(line, 1, depot, 1);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  // Ticks until the train halts (or the guard runs out).
  bool untilHalted(Train* t, int guard = 20000) {
    while (!(t->flags & kTrainHalted) && --guard > 0) s.ticks(1);
    return guard > 0;
  }
};

TEST_F(Line, HaltsForTheDrawnDwellAndTakesTheLimit) {
  build(30);
  ASSERT_TRUE(isStopCell(Sim::form(3, kExitKeep, 6)));
  Stop st = stopAt();
  st.flags = kStopHasDwells | kStopHasLimit;
  st.dwells = {{30, 1}, {60, 3}};
  st.limit = 20000;
  ASSERT_EQ(stops.create(st), 0);
  drawn = 0;
  Train* t = start();
  ASSERT_TRUE(untilHalted(t));
  EXPECT_EQ(t->cells[0].x, kX0 + 10);
  EXPECT_EQ(t->delay, 30);
  EXPECT_EQ(t->limitTrack, 20000);
  s.seconds(29);
  EXPECT_TRUE(t->flags & kTrainHalted);
  s.seconds(3);
  EXPECT_FALSE(t->flags & kTrainHalted);
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(Line, AHaltedTrainKeepsItsStopThroughSaveAndLoad) {
  build(30);
  Stop st = stopAt();
  st.flags = kStopHasDwells;
  st.dwells = {{300, 1}};
  st.departureSignal = 3;
  ASSERT_EQ(stops.create(st), 0);
  *s.world.section("HSTP") = stops.section();
  Train* t = start();
  ASSERT_TRUE(untilHalted(t));
  const std::vector<uint8_t> saved = s.save();
  ASSERT_EQ(s.load(saved), 0);
  EXPECT_EQ(stops.afterLoad(s.world.file.version), 0);
  ASSERT_NE(stops.at(kX0 + 10, kY, 0), nullptr);
  EXPECT_EQ(*stops.at(kX0 + 10, kY, 0), st);
  EXPECT_EQ(stops.checkInvariants(), "");
}

TEST_F(Line, OwnDwellRangeEvenWhenUpsideDown) {
  build(30);
  ASSERT_EQ(stops.create(stopAt()), 0);
  Train* t = s.train(line, 1, depot, 1);
  t->dwellMin = 50;
  t->dwellMax = 10;
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  ASSERT_TRUE(untilHalted(t));
  EXPECT_GE(t->delay, 10);
  EXPECT_LE(t->delay, 50);
}

TEST_F(Line, ATrainOfAnotherGroupPassesAndABoardLimitsIt) {
  build(30);
  ASSERT_EQ(stops.create(stopAt()), 0);
  SpeedLimit board;
  board.x = kX0 + 5;
  board.y = kY;
  board.directions = 0xFF;
  board.speeds[1].fill(40000);
  ASSERT_EQ(limits.create(board), 0);
  Train* t = s.train(line, 1, depot, 1);
  t->categoryGroup = 2;
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  for (int i = 0; i < 56 * 20; ++i) {
    s.ticks(1);
    ASSERT_FALSE(t->flags & kTrainHalted);
  }
  EXPECT_GT(t->cells[0].x, kX0 + 10);
  EXPECT_EQ(t->limitTrack, 40000);
}

TEST_F(Line, BufferStopWithTimeZeroTurnsAtOnce) {
  const uint16_t end = Sim::form(3, kExitNone, 14);
  ASSERT_TRUE(isBufferStopCell(end));
  build(20, end);
  ASSERT_EQ(buffers.create({kX0 + 19, kY, 0, 0, 0}), 0);
  Train* t = start();
  int guard = 20000;
  while (!(t->flags & kTrainReversed) && --guard > 0) s.ticks(1);
  ASSERT_GT(guard, 0);
  EXPECT_EQ(t->in, Collection::Running);
  EXPECT_EQ(t->dx, -1);
}

// A second train that comes to stand behind the first, halted at the stop,
// halts as well only where the stop lets trains close up.
TEST_F(Line, ClosingUpBehindAHaltedTrainFollowsTheStopsFlags) {
  for (uint32_t flags : {0u, uint32_t(kStopCloseUpHalted)}) {
    SCOPED_TRACE(flags);
    struct Fresh : Line {
      void TestBody() override {}
    } f;
    f.build(40);
    Stop st = f.stopAt();
    st.flags = kStopHasDwells | flags;
    st.dwells = {{900, 1}};
    ASSERT_EQ(f.stops.create(st), 0);
    Train* first = f.start();
    ASSERT_TRUE(f.untilHalted(first));
    Train* second = f.s.train(f.line, 2, f.depot, 1);
    ASSERT_EQ(f.s.trains.putOnLayout(*second, 0, 0, false), 0);
    f.s.seconds(120);
    ASSERT_TRUE(first->flags & kTrainHalted);
    EXPECT_EQ((second->flags & kTrainHalted) != 0, flags != 0);
    EXPECT_EQ((second->flags & kTrainCloseUp) != 0, flags != 0);
  }
}

}  // namespace
}  // namespace velk
