// Time points holding running trains: a line from a depot with a time point
// whose slots at :00, :20 and :40 release one train each, a missed slot
// once no train is left, and the held state through save and load.
#include <gtest/gtest.h>

#include "tp_fixture.h"

namespace velk {
namespace {

using test::kTpX0;
using test::kTpY;
using test::Sim;

// The port as the program forwards it.
struct Port : InstallationPort {
  // Every forwarded call goes to this reference, so a Port must not outlive the TimePoints it was
  // built with.
  TimePoints& tp;
  explicit Port(TimePoints& t) : tp(t) {}
  // The slot is handed through as a pointer, so arrival can write back which queued slot a late
  // train took; the late-train test expects 07:20, i.e. 26400 seconds.
  uint32_t timePointArrival(int x, int y, int l, bool lookAhead, unsigned d, TrainAttrs& a, int32_t& limit,
                            uint32_t& slot) override {
    return tp.arrival(x, y, l, lookAhead, d, a, limit, &slot);
  }
  // In the arrival-order test this returns 0 for a held train, -2 when the same place is asked
  // again, and -1 for a cell with no place.
  int timePointLeft(int x, int y, int l) override { return tp.departure(x, y, l); }
  int departure(int x, int y, int l, unsigned d, const TrainFilter& f, int32_t& speed) override {
    return tp.departureAnswer(x, y, l, d, f, speed);
  }
  bool closeUp(int x, int y, int l, bool behindClosedUp) override { return tp.closeUp(x, y, l, behindClosedUp); }
};

// Members are built in declaration order: tp needs s.world and hooks to exist first, and port
// needs tp, so this order must be kept.
struct TpLine : ::testing::Test {
  Sim s;
  InstallationHooks hooks;
  TimePoints tp{s.world, hooks};
  Port port{tp};
  uint16_t depot = 0;
  uint32_t line = 0;
  std::vector<std::string> trace;
  // Kinds posted through hooks.post; the tests compare it with {13} for a missed slot.
  std::vector<int> events;

  // A straight track of 200 cells to the right of a depot, with a time
  // point place 10 cells out.
  void build(uint32_t flags = 0) {
    hooks.now = [this] { return s.clock.now(); };
    hooks.trace = [this](const std::string& e) { trace.push_back(e); };
    hooks.post = [this](int kind, int, int, int, const TrainFilter*, int32_t) { events.push_back(kind); };
    // The time points release a train through the train module; a nonzero result from releaseHeld
    // counts as released.
    tp.releaseTrain = [this](int x, int y, int l, int32_t elapsed, bool mark, int32_t scheduled) {
      return s.trains.releaseHeld(x, y, l, elapsed, mark, scheduled) != 0;
    };
    // perSecond runs in the TimePoints step of the clock schedule, so every simulated second gets
    // one release check.
    s.clock.schedule.add(ClockStep::TimePoints, std::function<void()>([this] { tp.perSecond(s.clock.now()); }));
    // Starts on day 1 at 07:05:00, so the first slot of the twenty-minute schedule the trains meet
    // is 07:20.
    s.clock.setClock(1, 7, 5, 0, true);
    for (int x = kTpX0 + 1; x < kTpX0 + 200; ++x) s.put(x, kTpY, Sim::form(3, kExitKeep));
    // The cell ten out gets its own form, and it is the cell the place below is created on; the
    // depot cell at kTpX0 is set on the next line.
    s.put(kTpX0 + 10, kTpY, Sim::form(3, kExitKeep, 8));
    s.put(kTpX0, kTpY, Sim::form(3, kExitKeep, 11));
    ASSERT_EQ(s.trains.createDepotTrack(kTpX0, kTpY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = 0;
    line = s.line(u"L1");
    s.trains.setInstallations(&port);
    TpPlaceValues v;
    v.x = kTpX0 + 10;
    v.y = kTpY;
    v.name = u"Clockface";
    // Every direction bit from 0x01 to 0x80 is in the mask, so a train arriving from either side
    // is answered.
    v.directions = 0xFF;
    // At most three missed slots can wait in the queue.
    v.capacity = 3;
    v.flags = flags;
    v.rules = test::anyTrain();
    v.schedule = test::everyTwentyMinutes();
    ASSERT_EQ(tp.createPlace(v), 0);
  }
  Train* start(int number) {
    Train* t = s.train(line, number, depot, 1, 1, 64, 100000);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  // Ticks one at a time until done() holds; gives false when the guard runs out first. The tests
  // pass guards as minutes*60*100.
  bool until(const std::function<bool()>& done, int guard = 200000) {
    while (!done() && --guard > 0) s.ticks(1);
    return guard > 0;
  }
  // Only the low 24 bits are kept, so the tests compare against makeTime(0, h, m) under the same
  // mask and any day bits above play no part.
  uint32_t clock() const { return s.clock.now() & 0xFFFFFF; }
};

TEST_F(TpLine, SlotsAtTwentyAndFortyReleaseOneTrainEachThenASlotIsMissed) {
  build();
  Train* a = start(1);
  // With the clock at 07:05 the first train reaches the point before the 07:20 slot and is held
  // there.
  ASSERT_TRUE(until([&] { return (a->flags & kTrainHeld) != 0; }));
  EXPECT_EQ(a->cells[0].x, kTpX0 + 10);
  EXPECT_EQ(a->in, Collection::Held);
  // The second train follows once the first stands at the point.
  Train* b = start(2);
  // The train is released at the 07:20 slot, so b now has a clear way to the point.
  ASSERT_TRUE(until([&] { return !(a->flags & kTrainHeld); }, 30 * 60 * 100));
  EXPECT_EQ(clock(), makeTime(0, 7, 20) & 0xFFFFFF);
  ASSERT_TRUE(until([&] { return (b->flags & kTrainHeld) != 0; }, 5 * 60 * 100));
  EXPECT_GT(a->cells[0].x, kTpX0 + 10);
  ASSERT_TRUE(until([&] { return !(b->flags & kTrainHeld); }, 30 * 60 * 100));
  EXPECT_EQ(clock(), makeTime(0, 7, 40) & 0xFFFFFF);
  EXPECT_TRUE(events.empty());
  // No train at 08:00: the slot is queued and reported.
  ASSERT_TRUE(until([&] { return !events.empty(); }, 30 * 60 * 100));
  EXPECT_EQ(clock(), makeTime(0, 8, 0) & 0xFFFFFF);
  EXPECT_EQ(events, std::vector<int>{13});
  // 8 * 3600 = 28800, the 08:00 slot in seconds of the day.
  EXPECT_EQ(tp.points()[0].queue, std::vector<uint32_t>{8 * 3600});
  EXPECT_EQ(tp.checkInvariants(), "");
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(TpLine, ALateTrainTakesTheQueuedSlotAndHaltsForItsDwell) {
  build();
  s.trains.dispatcher.settings[26] = 1;
  s.clock.setClock(1, 7, 19, 50, true);
  // 07:19:50 plus 15 seconds passes 07:20 with no train at the point, so that slot is queued and
  // event 13 is posted.
  s.seconds(15);
  ASSERT_EQ(tp.points()[0].queue.size(), 1u);
  Train* a = start(1);
  // A 30-second dwell, so the halt is over after the 31 seconds waited below.
  a->dwellMin = a->dwellMax = 30;
  ASSERT_TRUE(until([&] { return (a->flags & (kTrainHalted | kTrainHeld)) != 0; }));
  EXPECT_TRUE(a->flags & kTrainHalted);
  EXPECT_EQ(events, std::vector<int>{13});
  // Event 26 comes from the train.
  bool reported26 = false;
  for (const DispatcherMessage& m : s.trains.dispatcher.messages())
    reported26 |= m.kind == 26 && m.key == 7 * 3600 + 20 * 60;
  EXPECT_TRUE(reported26);
  EXPECT_TRUE(tp.points()[0].queue.empty());
  s.seconds(31);
  EXPECT_FALSE(a->flags & kTrainHalted);
}

TEST_F(TpLine, DwellFromArrivalKeepsAReleasedTrainInTheHaltQueue) {
  build(kTpDwellFromArrival);
  // Started at 07:19:00 with a 300-second dwell counted from arrival, the train still has most of
  // its dwell left when the 07:20 slot releases it.
  s.clock.setClock(1, 7, 19, 0, true);
  Train* a = start(1);
  a->dwellMin = a->dwellMax = 300;
  ASSERT_TRUE(until([&] { return (a->flags & kTrainHeld) != 0; }));
  ASSERT_TRUE(until([&] { return !(a->flags & kTrainHeld); }, 5 * 60 * 100));
  // Released at 07:20 with most of its five minutes still to wait.
  EXPECT_TRUE(a->flags & kTrainHalted);
  EXPECT_EQ(a->in, Collection::HaltQueue);
  EXPECT_FALSE(tp.placeAt(kTpX0 + 10, kTpY, 0)->holds());
  EXPECT_GT(a->delay, 200);
  // The next slot finds no train: the released one counted as departed.
  s.seconds(20 * 60);
  EXPECT_EQ(events, std::vector<int>{13});
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

TEST_F(TpLine, ATrainReleasedByTheUserLeavesTheSlotToTheQueue) {
  build();
  Train* a = start(1);
  ASSERT_TRUE(until([&] { return (a->flags & kTrainHeld) != 0; }));
  // Released by hand before 07:20, so the slot finds no held train and goes to the queue.
  s.trains.release(*a);
  EXPECT_FALSE(a->flags & kTrainHeld);
  ASSERT_TRUE(until([&] { return !events.empty(); }, 30 * 60 * 100));
  EXPECT_EQ(clock(), makeTime(0, 7, 20) & 0xFFFFFF);
  EXPECT_EQ(events, std::vector<int>{13});
  EXPECT_FALSE(tp.placeAt(kTpX0 + 10, kTpY, 0)->holds());
  EXPECT_EQ(tp.points()[0].queue.size(), 1u);
}

TEST_F(TpLine, AHeldTrainStaysHeldThroughSaveAndLoad) {
  build();
  *s.world.section("TKTP") = tp.section();
  Train* a = start(1);
  ASSERT_TRUE(until([&] { return (a->flags & kTrainHeld) != 0; }));
  const TimePoint before = tp.points()[0];
  const std::vector<uint8_t> saved = s.save();
  ASSERT_EQ(s.load(saved), 0);
  // afterLoad must follow the load and takes the version the file was read with.
  ASSERT_EQ(tp.afterLoad(s.world.file.version), 0);
  ASSERT_EQ(tp.size(), 1u);
  EXPECT_EQ(tp.points()[0], before);
  Train* again = s.trains.find(line, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->in, Collection::Held);
  ASSERT_TRUE(until([&] { return !(again->flags & kTrainHeld); }, 30 * 60 * 100));
  // The reloaded train is still released at the same 07:20 slot as before saving.
  EXPECT_EQ(clock(), makeTime(0, 7, 20) & 0xFFFFFF);
}

}  // namespace
}  // namespace velk
