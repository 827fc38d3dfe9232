// Punctuality at the start example's time point "Halt", which holds each
// train until the next full ten minutes: every departure is on a slot of
// ten minutes and on time, and the table and its CSV say so.
#include <gtest/gtest.h>

#include "installations/installations.h"
#include "installations/railway_example.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/punctuality.h"
#include "trains/train_system.h"

namespace velk {
namespace {

TEST(Punctuality, TheStartExamplesTimePointReleasesOnItsSlots) {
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
  Punctuality p(trains);
  for (int i = 0; i < 2 * 3600 * 100; ++i) clock.clock_tick();
  ASSERT_GE(p.departures().size(), 6u);
  for (const SlotDeparture& d : p.departures()) {
    EXPECT_EQ(d.place, u"Halt");
    EXPECT_EQ(d.slot % 600, 0) << d.slot;
    EXPECT_GE(d.departed, 0);
    EXPECT_EQ(d.lateSeconds, (d.departed - d.slot + 86400) % 86400);
    EXPECT_LT(d.lateSeconds, 60) << "slot " << d.slot;
    EXPECT_NE(d.line, 0u);
  }
  const std::vector<Punctuality::Summary> s = p.summary();
  ASSERT_EQ(s.size(), 1u);  // one place, one line
  EXPECT_EQ(s[0].departures, static_cast<int>(p.departures().size()));
  EXPECT_EQ(s[0].missed, 0);
  const std::string csv = p.csv();
  EXPECT_EQ(csv.rfind("line,place,slot,departed,late_s\n", 0), 0u);
  EXPECT_NE(csv.find("S1,Halt,00:10:00,00:10:00,0\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace velk
