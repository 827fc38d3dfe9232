// A world with its train system and a clock, for the train tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/forms.h"
#include "layout/layout_file.h"
#include "sim/clock.h"
#include "test_texts.h"
#include "trains/train_system.h"

namespace velk::test {

struct Sim {
  MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  World world{texts};
  // The world's own train system when worlds carry one (velk-cli's
  // commands linked in), else one made here.
  std::unique_ptr<TrainSystem> own = trainsOf(world) ? nullptr : std::make_unique<TrainSystem>(world);
  TrainSystem& trains = own ? *own : *trainsOf(world);
  Clock clock;
  Sim() {
    world.general.flags |= kFlagFixedSeed;
    trains.attachClock(clock);
    clock.forceRunning(true);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) clock.clock_tick();
  }
  void seconds(int n) { ticks(n * 100); }
  std::vector<uint8_t> save() {
    clockToGeneral(clock, world.general);
    std::vector<uint8_t> out;
    EXPECT_EQ(writeLayoutMemory(world, out), 0);
    return out;
  }
  int load(const std::vector<uint8_t>& bytes) {
    LoadReport report;
    int r = readLayoutMemory(world, bytes.data(), bytes.size(), report);
    clockFromGeneral(clock, world.general);
    return r;
  }
  // The track word whose form leads a train entering in direction `in` out
  // in direction `out` (8 straight on), with installation kind `kind`.
  static uint16_t form(int in, int out, int kind = 0) {
    for (uint16_t v = 0; v < 512; ++v) {
      ExitInfo e = Exit(v, in);
      if (e.exit == out && e.kind == kind && !e.check && FormIndex(v) != 0) return v;
    }
    return kCellEmpty;
  }
  void put(int x, int y, uint16_t w) { world.grid.set(x, y, 0, w); }
  uint32_t line(const char16_t* name) {
    uint32_t id = 0;
    EXPECT_EQ(trains.lines.create(name, 0, &id), 0);
    return id;
  }
  // A train of `vehicles` vehicles of `length` units, stored at depot:track.
  Train* train(uint32_t line, int number, uint16_t depot, uint16_t track, int vehicles = 1, int length = 64,
               int32_t maxSpeed = 100000, int accel = 0, int decel = 0) {
    auto t = std::make_unique<Train>();
    t->homeLine = line;
    t->number = number;
    t->homeDepot = depot;
    t->homeTrack = track;
    t->maxSpeed = maxSpeed;
    t->acceleration = accel;
    t->deceleration = decel;
    for (int i = 0; i < vehicles; ++i)
      t->vehicles.push_back(VehicleEntry{static_cast<uint32_t>(40310 << 4), 0, 0, length});
    Train* raw = t.get();
    EXPECT_EQ(trains.createTrain(std::move(t)), 0);
    return raw;
  }
};

}  // namespace velk::test
