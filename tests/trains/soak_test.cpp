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
