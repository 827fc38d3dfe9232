// A layout with switch cells and a Switches module over it, with hooks that
// record what the module tells the program.
#pragma once
#include <string>
#include <vector>

#include "installations/switches/switches.h"
#include "layout/grid.h"
#include "test_texts.h"

namespace velk::test {

struct SwitchFixture {
  struct Event {
    int kind, x, y, level;
  };
  MapTexts texts;
  World world{texts};
  InstallationHooks hooks;
  uint32_t time = 0;
  uint32_t seed = 12345;
  std::vector<Event> events;
  std::vector<std::string> traces;
  Switches sw{world, hooks};

  SwitchFixture() {
    hooks.now = [this] { return time; };
    hooks.random = [this](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    hooks.post = [this](int kind, int x, int y, int level, const TrainFilter*, int32_t) {
      events.push_back({kind, x, y, level});
    };
    hooks.trace = [this](const std::string& e) { traces.push_back(e); };
  }

  // A cell with a switch symbol and an element with the symbol's legs.
  int place(int x, int y, uint16_t symbol, int type, int32_t number, int index = 0, int level = 0) {
    world.grid.set(x, y, level, symbol);
    return sw.create(x, y, level, 0, defaultSwitchLegs(symbol), number, type, index);
  }
};

// The exit number (1..3) of an answer of the element at a cell, 0 when none.
inline int exitOf(const SwitchElement& e, uint32_t answer) {
  const uint32_t bit = answer & 0xFF;
  for (int k = 0; k < 3; ++k) {
    if (bit && e.exits[k] == bit) return k + 1;
  }
  return 0;
}

}  // namespace velk::test
