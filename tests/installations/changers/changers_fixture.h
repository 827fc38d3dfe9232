// A straight track to the right from a depot, with the installation port
// of train changers and reversing points as the program forwards it.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "../../trains/sim_fixture.h"
#include "installations/changers/changers.h"
#include "installations/reversing/reversing.h"
#include "sim/time_text.h"
#include "trains/lines.h"

namespace velk::test {

constexpr int kY = 16384;
constexpr int kX0 = 16000;

struct ChangerPort : InstallationPort {
  TrainChangers& changers;
  ReversingPoints& points;
  ChangerPort(TrainChangers& c, ReversingPoints& p) : changers(c), points(p) {}
  int trainChanger(int x, int y, int l, unsigned d, TrainAttrs& v) override { return changers.pass(x, y, l, d, v); }
  uint32_t reversingPoint(int x, int y, int l, unsigned d, const TrainFilter& f, ReversingValues& v) override {
    return points.reversingPoint(x, y, l, d, f, v);
  }
};

// Rule words: the line keys, the flags and the parts in their order.
inline RuleWords rule(std::initializer_list<uint32_t> keys, uint32_t flags,
                      std::initializer_list<uint32_t> parts = {}) {
  RuleWords w{static_cast<uint32_t>(keys.size())};
  w.insert(w.end(), keys);
  w.push_back(flags);
  w.insert(w.end(), parts);
  return w;
}

inline RuleWords rules(std::initializer_list<RuleWords> list) {
  RuleWords w;
  for (const RuleWords& r : list) w.insert(w.end(), r.begin(), r.end());
  return w;
}

// The rule text forms in pastes (no messages).
struct RulesTexts {
  MapTexts texts{{21700, u"TLHKUVABXYDRMOEZNPWGCS"},
                 {21701, u"RBW"},
                 {21702, u"-"},
                 {21703, u"NYM"},
                 {21704, u"NYM"},
                 {21705, u"next"},
                 {21706, u"last"},
                 {21707, u"/DRU"}};
  TimeText time{texts};
  RuleTextContext context(const LineTable& lines) { return RuleTextContext{texts, time, lines, nullptr, nullptr, {}}; }
};

struct Track : ::testing::Test {
  Sim s;
  InstallationHooks hooks;
  TrainChangers changers{s.world, hooks};
  ReversingPoints points{s.world, hooks};
  ChangerPort port{changers, points};
  uint16_t depot = 0;
  uint32_t line = 0;

  static uint16_t straight(int kind = 0) { return Sim::form(3, kExitKeep, kind); }
  // Track kX0+1 .. kX0+length-1, the depot at kX0.
  void build(int length) {
    for (int x = kX0 + 1; x < kX0 + length; ++x) s.put(x, kY, straight());
    s.put(kX0, kY, straight(11));
    ASSERT_EQ(s.trains.createDepotTrack(kX0, kY, 0, 1, u"D"), 0);
    depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
    s.trains.depots.track(depot, 1)->options = 0;
    line = s.line(u"L3");
    s.trains.setInstallations(&port);
    changers.actions.nextFreeNumber = [this](uint32_t l, int32_t from) { return s.trains.nextFreeNumber(l, from); };
    changers.actions.lastFreeNumber = [this](uint32_t l, int32_t from) { return s.trains.lastFreeNumber(l, from); };
    changers.actions.depotTrackExists = [this](uint16_t d, uint16_t t) {
      return s.trains.depots.track(d, t) != nullptr;
    };
  }
  Train* start(int number = 1, int vehicles = 1) {
    Train* t = s.train(line, number, depot, 1, vehicles);
    EXPECT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
    return t;
  }
  // Ticks until the condition holds (false when the guard runs out).
  template <class F>
  bool until(F done, int guard = 40000) {
    while (!done() && --guard > 0) s.ticks(1);
    return guard > 0;
  }
};

}  // namespace velk::test
