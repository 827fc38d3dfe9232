// A world with time-point cells and a time-point module whose clock, events
// and releases are recorded, for the time-point tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "../../trains/sim_fixture.h"
#include "installations/timepoints/timepoints.h"
#include "sim/time_word.h"

namespace velk::test {

constexpr int kTpY = 16384;
constexpr int kTpX0 = 16000;

// Every day, every hour at minutes 0, 20 and 40.
inline ScheduleBytes everyTwentyMinutes() { return {0x7F, 0, 0x80 | 23, 0, 20, 40, 0xFE, 0xFF, 0x00}; }
// A rule list whose one rule matches every train.
inline RuleWords anyTrain() { return {1, 0, 0}; }

struct Released {
  int x, y, level;
  int32_t elapsed;
  bool mark;
};
struct Posted {
  int kind, x, y;
  uint32_t line;
  int32_t number, key;
};

struct TpWorld {
  Sim s;
  InstallationHooks hooks;
  TimePoints tp{s.world, hooks};
  uint32_t now = makeTime(dayBit(1), 7, 5, 0);
  std::vector<Released> released;
  std::vector<Posted> posted;
  bool trainThere = true;

  TpWorld() {
    hooks.now = [this] { return now; };
    hooks.post = [this](int kind, int x, int y, int, const TrainFilter* f, int32_t key) {
      posted.push_back({kind, x, y, f ? f->line : 0, f ? f->number : 0, key});
    };
    tp.releaseTrain = [this](int x, int y, int level, int32_t elapsed, bool mark, int32_t) {
      released.push_back({x, y, level, elapsed, mark});
      return trainThere;
    };
  }
  static uint16_t cellWord() { return Sim::form(3, kExitKeep, 8); }
  // A time-point cell at kTpX0 + i.
  void cell(int i) { s.put(kTpX0 + i, kTpY, cellWord()); }
  TpPlaceValues place(int i, const char16_t* name = u"T1") {
    cell(i);
    TpPlaceValues v;
    v.x = kTpX0 + i;
    v.y = kTpY;
    v.name = name;
    v.directions = 0xFF;
    v.capacity = 5;
    v.rules = anyTrain();
    v.schedule = everyTwentyMinutes();
    return v;
  }
  // A train arriving at place i.
  uint32_t arrive(int i, uint32_t line, int32_t number, bool lookAhead = false, int32_t* limit = nullptr) {
    TrainAttrs a;
    a.line = line;
    a.number = number;
    int32_t l = 0;
    return tp.arrival(kTpX0 + i, kTpY, 0, lookAhead, 0x01, a, limit ? *limit : l);
  }
  // Runs the per-second step from `now` to the given time (inclusive).
  void runTo(uint32_t to) {
    while (now != to) {
      now = time_add_seconds(now, 1);
      tp.perSecond(now);
    }
  }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const Posted& p : posted) k.push_back(p.kind);
    return k;
  }
};

}  // namespace velk::test
