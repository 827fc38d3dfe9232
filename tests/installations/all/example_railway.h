// The start example with its clock, ready to run: the fixture the tests of
// a whole simulated day share.
#pragma once

#include <algorithm>

#include "installations/installations.h"
#include "installations/railway_example.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk::test {

struct ExampleRailway {
  // Worlds made after this carry trains and installations.
  struct Attach {
    Attach() { attachInstallationsToEveryWorld(); }
  } attach;
  MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  TrainSystem& trains = *trainsOf(world);
  Installations& inst = *installationsOf(world);
  Clock clock;
  const RailwayExamplePlaces& at = railwayExamplePlaces();

  // Builds the example (with the layout's fixed seed) and starts the clock.
  bool start() {
    world.general.flags |= kFlagFixedSeed;
    if (buildRailwayExample(trains, inst) != 0) return false;
    trains.attachClock(clock);
    clock.forceRunning(true);
    return true;
  }
  void seconds(int n) {
    for (int i = 0; i < n * 100; ++i) clock.clock_tick();
  }
  const Train* train(const char16_t* line, int number) const {
    const uint32_t id = static_cast<uint32_t>(std::max(trains.lines.find(line), 0));
    for (const auto& t : trains.trains())
      if (t->homeLine == id && t->number == number) return t.get();
    return nullptr;
  }
};

}  // namespace velk::test
