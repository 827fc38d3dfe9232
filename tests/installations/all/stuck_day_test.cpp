// The start example runs a whole simulated day without a stuck train: its
// two trains take turns on the single track, so the stuck-train check
// finds neither a deadlock nor a train that waits for long.
#include <gtest/gtest.h>

#include <algorithm>

#include "installations/installations.h"
#include "installations/railway_example.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk {
namespace {

TEST(StuckTrains, TheStartExampleRunsADayWithNothingReported) {
  attachInstallationsToEveryWorld();
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  Clock clock;
  world.general.flags |= kFlagFixedSeed;
  ASSERT_EQ(buildRailwayExample(trains, inst), 0);
  trains.attachClock(clock);
  clock.forceRunning(true);
  trains.recordStuck = true;
  // With the default long wait of ten minutes.
  ASSERT_EQ(trains.dispatcher.longWaitSeconds, 600);
  int waited = 0;          // seconds a train waited, summed over the trains
  uint64_t longest = 0;    // the longest wait seen, in ticks
  for (int s = 0; s < 86400; ++s) {
    for (int i = 0; i < 100; ++i) clock.clock_tick();
    for (const auto& t : trains.trains()) {
      if (t->in == Collection::Bucket || (t->in == Collection::HaltQueue && t->waitCount > 0)) {
        ++waited;
        longest = std::max(longest, trains.movementTicks() - t->stuckSince);
      }
    }
  }
  // The trains did wait for each other before the single track (so the
  // check had something to look at), but never for long and never in a
  // cycle.
  EXPECT_GT(waited, 0);
  EXPECT_LT(longest, 600u * 100u);
  RecordProperty("longest_wait_s", static_cast<int>(longest / 100));
  EXPECT_TRUE(trains.stuckFindings.empty()) << trains.stuckFindings.size() << " findings, the first at "
                                            << trains.stuckFindings.front().second << " s";
  for (const DispatcherMessage& m : trains.dispatcher.messages()) {
    EXPECT_NE(m.kind, kEventDeadlock);
    EXPECT_NE(m.kind, kEventLongWait);
  }
  EXPECT_EQ(trains.checkInvariants(), "");
}

}  // namespace
}  // namespace velk
