#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace velk {
namespace {

using test::Sim;

// Installations for the tests: a speed limit and a buffer-stop wait.
struct TestPort : InstallationPort {
  int32_t limit = -1;
  int32_t bufferWait = -1;
  int32_t speedLimit(int, int, int, unsigned, const TrainFilter&) override { return limit; }
  int32_t bufferStop(int, int, int) override { return bufferWait; }
};

constexpr int kY = 16384;
constexpr int kX0 = 16000;

// A straight horizontal track from kX0 (a depot track leading right) to
// kX0 + length - 1; `end` is the word of the last cell (plain track when 0).
struct Straight {
  Sim s;
  uint32_t line = 0;
  uint16_t depot = 0;
  std::vector<std::pair<uint64_t, Train*>> steps;  // tick and train of every cell step
  explicit Straight(int length, uint16_t end = kCellEmpty, uint32_t depotOptions = kTrackOnlyWithTarget) {
    for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, kY, Sim::form(3, kExitKeep));
    if (end != kCellEmpty) s.put(kX0 + length - 1, kY, end);
    s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
    EXPECT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = depotOptions;
    line = s.line(u"L1");
    s.trains.onCellStep = [this](const Train& t) { steps.push_back({s.trains.ticks(), const_cast<Train*>(&t)}); };
  }
  Train* start(int number, int vehicles = 1, int length = 64, int32_t speed = 100000, int accel = 0, int decel = 0) {
    Train* t = s.train(line, number, depot, 1, vehicles, length, speed, accel, decel);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  std::vector<uint64_t> stepTicks(const Train* t) const {
    std::vector<uint64_t> out;
    for (auto& [tick, tr] : steps) {
      if (tr == t) out.push_back(tick);
    }
    return out;
  }
  void runChecked(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      s.ticks(1);
      ASSERT_EQ(s.trains.checkInvariants(), "") << "tick " << s.trains.ticks();
    }
  }
};

TEST(Movement, CellTimingAtScale64FollowsTheCountdown) {
  // 100 km/h at scale 64: an eighth of a cell every 7 ticks, a cell every
  // 56 ticks on straight track and every 80 ticks on diagonal track.
  Straight f(60);
  ASSERT_EQ(f.s.world.general.scaleFactor(), 7031250u);
  Train* t = f.start(1);
  f.runChecked(1500);
  EXPECT_EQ(t->cellInterval, 70);
  std::vector<uint64_t> ticks = f.stepTicks(t);
  ASSERT_GT(ticks.size(), 20u);
  for (size_t i = 2; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 56u) << i;

  Sim d;
  for (int i = 1; i < 40; ++i) d.put(kX0 + i, kY + i, Sim::form(4, kExitKeep));
  d.put(kX0, kY, Sim::form(4, kExitKeep, 11));
  ASSERT_EQ(d.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
  uint16_t depot = static_cast<uint16_t>(d.trains.depots.find(u"D", 1));
  d.trains.depots.track(depot, 1)->options = kTrackOnlyWithTarget;
  Train* dt = d.train(d.line(u"L"), 1, depot, 1);
  ASSERT_EQ(d.trains.putOnLayout(*dt, 0, 0, false), 0);
  std::vector<uint64_t> diag;
  d.trains.onCellStep = [&](const Train&) { diag.push_back(d.trains.ticks()); };
  d.ticks(2000);
  ASSERT_GT(diag.size(), 10u);
  for (size_t i = 2; i < diag.size(); ++i) EXPECT_EQ(diag[i] - diag[i - 1], 80u) << i;
}

TEST(Movement, AcceleratesAndBrakesByTheirSteps) {
  TestPort port;
  port.limit = 40000;
  // A speed limit installation 40 cells out.
  uint16_t limitWord = kCellEmpty;
  for (uint16_t v = 0; v < 512; ++v) {
    if (Exit(v, 3).kind == 15) {
      limitWord = v;
      break;
    }
  }
  ASSERT_NE(limitWord, kCellEmpty);
  Straight f(400);
  f.s.put(kX0 + 120, kY, limitWord);
  f.s.trains.setInstallations(&port);
  Train* t = f.start(1, 1, 64, 100000, 50, 80);
  std::vector<int32_t> speeds;
  for (int i = 0; i < 12000; ++i) {
    f.s.ticks(1);
    if (t->in == Collection::Running) speeds.push_back(t->speed);
  }
  ASSERT_GT(speeds.size(), 10u);
  // 0.50 m/s² is 18 units per tick.
  EXPECT_EQ(speeds[0], 18);
  EXPECT_EQ(speeds[1], 36);
  EXPECT_EQ(*std::max_element(speeds.begin(), speeds.end()), 100000);
  // Braking with 0.80 m/s² (28 units per tick) ends exactly at the limit.
  EXPECT_EQ(speeds.back(), 40000);
  EXPECT_EQ(t->limitTrack, 40000);
  bool braked = false;
  for (size_t i = 1; i < speeds.size(); ++i) {
    if (speeds[i] < speeds[i - 1]) {
      braked = true;
      EXPECT_TRUE(speeds[i - 1] - speeds[i] == 28 || speeds[i] == 40000);
    }
  }
  EXPECT_TRUE(braked);
}

TEST(Movement, ClosesUpBehindAStoppedTrainAndFollowsWhenItGoes) {
  Straight f(80);
  Train* a = f.start(1);
  f.runChecked(56 * 30);
  ASSERT_EQ(f.s.trains.stop(*a), 0);
  Train* b = f.start(2);
  f.runChecked(56 * 30);
  // b stands right behind a's rear cell, waiting in a bucket.
  EXPECT_EQ(b->flags & kTrainBlocked, kTrainBlocked);
  EXPECT_EQ(b->in, Collection::Bucket);
  int rearX = a->cells[0].x;
  for (const CellEntry& e : a->cells) {
    if (e.covers()) rearX = std::min(rearX, e.x);
  }
  EXPECT_EQ(b->cells[0].x + 1, rearX);
  // Running into a train stopped by the user is reported once per place.
  ASSERT_EQ(f.s.trains.dispatcher.messages().size(), 1u);
  EXPECT_EQ(f.s.trains.dispatcher.messages()[0].kind, 12);
  // A standing train tries once per second: no cell step while a stands.
  size_t stepsBefore = f.stepTicks(b).size();
  f.runChecked(500);
  EXPECT_EQ(f.stepTicks(b).size(), stepsBefore);
  ASSERT_EQ(f.s.trains.continueTrain(*a), 0);
  f.runChecked(300);
  EXPECT_GT(f.stepTicks(b).size(), stepsBefore);
  EXPECT_EQ(b->in, Collection::Running);
}

TEST(Movement, TurnsAtABufferStopAtOnceOrAfterItsWait) {
  const uint16_t buffer = Sim::form(3, kExitNone, 14);
  ASSERT_NE(buffer, kCellEmpty);
  for (int wait : {-1, 5}) {
    TestPort port;
    port.bufferWait = wait;
    Straight f(20, buffer, 0);
    f.s.trains.setInstallations(&port);
    Train* t = f.start(1, 2, 64);
    // Until the head stands in front of the buffer stop.
    int guard = 0;
    while (!(t->flags & kTrainReversed) && ++guard < 20000) f.runChecked(1);
    ASSERT_LT(guard, 20000);
    EXPECT_EQ(t->dx, -1);
    EXPECT_EQ(t->cells[0].x, kX0 + 18 - (t->cellCount() - 1));
    if (wait < 1) {
      EXPECT_EQ(t->in, Collection::Running);
    } else {
      EXPECT_EQ(t->in, Collection::BufferQueue);
      f.runChecked(100 * wait);
      EXPECT_EQ(t->in, Collection::BufferQueue);
      f.runChecked(100);
      EXPECT_EQ(t->in, Collection::Running);
    }
    // Back along the track into its depot (its home track).
    f.runChecked(56 * 40);
    EXPECT_EQ(t->in, Collection::Depot);
    EXPECT_EQ(t->flags & kTrainStored, kTrainStored);
    for (int x = kX0 + 1; x < kX0 + 19; ++x) EXPECT_EQ(f.s.world.grid.get(x, kY, 0), Sim::form(3, kExitKeep));
  }
}

TEST(Movement, TrainsMeetingHeadOnReportOnceAndRetryEverySecond) {
  Straight f(40, Sim::form(2, kExitKeep, 11));
  // A second depot at the far end, leading left.
  ASSERT_EQ(f.s.trains.createDepotTrack(kX0 + 39, kY, 0, 1, u"E"), 0);
  uint16_t e = static_cast<uint16_t>(f.s.trains.depots.find(u"E", 1));
  f.s.trains.depots.track(e, 1)->direction = 4;
  f.s.trains.depots.track(e, 1)->options = kTrackOnlyWithTarget;
  f.s.trains.dispatcher.traceEvents = true;
  Train* a = f.start(1);
  Train* b = f.s.train(f.line, 2, e, 1);
  ASSERT_EQ(f.s.trains.putOnLayout(*b, 0, 0, false), 0);
  f.runChecked(100 * 30);
  EXPECT_EQ(a->in, Collection::Bucket);
  EXPECT_EQ(b->in, Collection::Bucket);
  auto retries = [&] {
    int n = 0;
    for (const PostedEvent& p : f.s.trains.dispatcher.trace) n += p.message.kind == 7 && p.result == 2;
    return n;
  };
  int before = retries();
  f.runChecked(100 * 20);
  // Each of the two tries once per second and is reported again.
  EXPECT_EQ(retries() - before, 40);
  int sevens = 0;
  for (const DispatcherMessage& m : f.s.trains.dispatcher.messages()) sevens += m.kind == 7;
  EXPECT_EQ(sevens, 2);  // one message per place: each train meets the other's head
}

TEST(Movement, OnlyTheOwnerEntersAReservedCrossing) {
  // A horizontal and a vertical track cross at (kX0 + 20, kY).
  Sim s;
  const uint16_t h = Sim::form(3, kExitKeep), v = Sim::form(1, kExitKeep);
  uint16_t cross = kCellEmpty;
  for (uint16_t w = 0; w < 512 && cross == kCellEmpty; ++w) {
    if (FormIndex(w) == 17) cross = w;
  }
  ASSERT_NE(cross, kCellEmpty);
  for (int x = kX0 + 1; x < kX0 + 45; ++x) s.put(x, kY, h);
  for (int y = kY - 20; y < kY + 25; ++y) s.put(kX0 + 20, y, v);
  s.put(kX0 + 20, kY, cross);
  s.put(kX0, kY, Sim::form(3, kExitKeep, 11));
  s.put(kX0 + 20, kY - 21, Sim::form(1, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"H"), 0);
  ASSERT_EQ(s.trains.createDepotTrack(kX0 + 20, kY - 21, 0, 1, u"V"), 0);
  uint16_t hd = static_cast<uint16_t>(s.trains.depots.find(u"H", 1));
  uint16_t vd = static_cast<uint16_t>(s.trains.depots.find(u"V", 1));
  s.trains.depots.track(hd, 1)->options = kTrackOnlyWithTarget;
  s.trains.depots.track(vd, 1)->options = kTrackOnlyWithTarget;
  uint32_t line = s.line(u"L");
  Train* a = s.train(line, 1, hd, 1, 2, 64);
  Train* b = s.train(line, 2, vd, 1, 2, 64);
  ASSERT_EQ(s.trains.putOnLayout(*a, 0, 0, false), 0);
  ASSERT_EQ(s.trains.putOnLayout(*b, 0, 0, false), 0);
  bool sawReservation = false, oneWaited = false;
  for (int i = 0; i < 6000; ++i) {
    s.ticks(1);
    ASSERT_EQ(s.trains.checkInvariants(), "") << i;
    for (Train* t : {a, b}) {
      if (t->flags & kTrainReserving) {
        sawReservation = true;
        // No other train stands on a cell it reserved.
        for (const GridKey& k : t->reservation) EXPECT_EQ(s.trains.trainAt(k.x, k.y, k.level), nullptr);
      }
      if (t->flags & kTrainBlocked) oneWaited = true;
    }
  }
  EXPECT_TRUE(sawReservation);
  EXPECT_TRUE(oneWaited);
  // Both passed: a runs to the end of its track, b to the end of its.
  EXPECT_GT(a->cells[0].x, kX0 + 30);
  EXPECT_GT(b->cells[0].y, kY + 10);
  // No reservation mark is left behind.
  for (int x = kX0 + 1; x < kX0 + 45; ++x) EXPECT_EQ(s.world.grid.get(x, kY, 0) & kReservationMark, 0) << x;
}

}  // namespace
}  // namespace velk
