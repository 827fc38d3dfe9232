// A reduced soak: twenty loops with two trains each and their yard
// timetables for one simulated day, the invariants checked every minute,
// and the same run twice giving the same state.
#include <gtest/gtest.h>

#include <map>

#include "sim_fixture.h"
#include "trains/start_example.h"

namespace velk {
namespace {

using test::Sim;

uint64_t soak(int seconds, bool check) {
  Sim s;
  EXPECT_EQ(buildLoopField(s.trains, 20, 2, 40, 12), 0);
  int stored = 0;
  for (int t = 0; t < seconds; t += 60) {
    s.seconds(60);
    if (check) {
      std::string e = s.trains.checkInvariants();
      EXPECT_EQ(e, "") << "at " << t + 60 << " s";
      if (!e.empty()) break;
    }
    for (const auto& tr : s.trains.trains()) stored += (tr->flags & kTrainStored) != 0;
  }
  // The yard calls and departures took place.
  EXPECT_GT(stored, 0);
  EXPECT_EQ(s.trains.trainCount(), 40);
  return s.trains.stateHash();
}

TEST(Soak, OneDayOfTwentyLoopsKeepsEveryInvariantAndRepeatsExactly) {
  uint64_t first = soak(86400, true);
  EXPECT_EQ(soak(86400, false), first);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// More trains than train codes: trains sharing a code are told apart by
// their cells (the checker looks up every covered cell).
TEST(Soak, TrainsSharingACodeAreFoundByTheirCells) {
  test::Sim s;
  ASSERT_EQ(buildLoopField(s.trains, 140, 2, 30, 8), 0);
  s.seconds(90);
  std::map<uint16_t, int> perCode;
  for (const auto& t : s.trains.trains()) {
    if (t->coded) ++perCode[t->trainCode];
  }
  int shared = 0;
  for (auto& [code, n] : perCode) shared += n > 1;
  EXPECT_GT(shared, 0);
  EXPECT_EQ(s.trains.checkInvariants(), "");
  for (const auto& t : s.trains.trains()) {
    for (const CellEntry& e : t->cells) {
      if (e.covers()) {
        ASSERT_EQ(s.trains.trainAt(e.x, e.y, e.level), t.get());
      }
    }
  }
}

}  // namespace
}  // namespace velk

#include "net_port.h"

namespace velk {
namespace {

// Two trains on a loop of three block signals and a shuttle crossing the
// loop twice: the invariants, the blocks and the crossings hold for two
// simulated hours, everybody keeps moving, and the run repeats exactly.
uint64_t routingSoak(int seconds, bool check) {
  test::BlockLoop f(true);
  std::map<uint64_t, int> index;
  for (size_t i = 0; i < f.cells.size(); ++i) index[test::cellKey(f.cells[i].x, f.cells[i].y)] = static_cast<int>(i);
  std::map<int32_t, int> steps;
  f.s.trains.onCellStep = [&](const Train& t) { ++steps[t.number]; };
  int reserving = 0;
  for (int tick = 0; tick < seconds * 100; tick += 10) {
    f.s.ticks(10);
    for (const auto& t : f.s.trains.trains()) reserving += (t->flags & kTrainReserving) != 0;
    if (!check) continue;
    std::string e = f.s.trains.checkInvariants();
    EXPECT_EQ(e, "") << "tick " << tick;
    if (!e.empty()) break;
    int holder[3] = {0, 0, 0};
    bool apart = true;
    for (const auto& t : f.s.trains.trains()) {
      if (t->number == 3) continue;  // the shuttle
      for (const CellEntry& c : t->cells) {
        auto it = index.find(test::cellKey(c.x, c.y));
        if (!c.covers() || it == index.end()) continue;
        int b = f.blockOf[static_cast<size_t>(it->second)];
        apart = apart && (holder[b] == 0 || holder[b] == t->number);
        holder[b] = t->number;
      }
    }
    EXPECT_TRUE(apart) << "tick " << tick;
    if (!apart) break;
  }
  // Each train went round or to and fro many times, and the crossings were
  // reserved.
  EXPECT_GT(steps[1], 1000);
  EXPECT_GT(steps[2], 1000);
  EXPECT_GT(steps[3], 1000);
  EXPECT_GT(reserving, 0);
  EXPECT_GT(f.port.stopsShown, 0);
  return f.s.trains.stateHash();
}

TEST(Soak, BlockSignalsCrossingsAndAShuttleForTwoHours) {
  uint64_t first = routingSoak(7200, true);
  EXPECT_EQ(routingSoak(7200, false), first);
}

}  // namespace
}  // namespace velk
