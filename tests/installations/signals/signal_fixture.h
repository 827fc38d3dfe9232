// A small world for signal tests: a grid, a fake clock, recorded events,
// redraws, bells and trace lines.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf.h"
#include "installations/signals/signals.h"
#include "layout/world.h"
#include "sim/time_word.h"
#include "test_texts.h"

namespace velk::test {

// Gives each signal test a World over one text table, and a Signals object wired through
// InstallationHooks to this fixture's clock and recorders. It also provides helpers that create
// installations and elements, advance the clock, and move a Signals set through memory bytes.
// Every hook only reads `now` and `running` or appends to the vectors here, so a test checks what
// Signals posted, redrew, traced or rang by inspecting them after the call.
struct SignalFixture : ::testing::Test {
  MapTexts texts{{14140, u"ICMDKX"}};
  World world{texts};
  InstallationHooks hooks;
  // Day 1 at 8:00:00. tick() advances this value and hooks.now reads it back, so Signals sees each
  // step.
  uint32_t now = makeTime(dayBit(1), 8, 0, 0);
  bool running = false;
  std::vector<std::tuple<int, int, int, int>> events;  // kind, x, y, level
  std::vector<std::tuple<int, int, int>> redraws;
  std::vector<int> bells;
  std::vector<std::string> traces;
  std::unique_ptr<Signals> sig;

  SignalFixture() {
    hooks.now = [this] { return now; };
    // Only kind, position and level are kept; the filter pointer and the last argument are
    // dropped.
    hooks.post = [this](int kind, int x, int y, int level, const TrainFilter*, int32_t) {
      events.emplace_back(kind, x, y, level);
    };
    hooks.redraw = [this](int x, int y, int level) { redraws.emplace_back(x, y, level); };
    hooks.trace = [this](const std::string& s) { traces.push_back(s); };
    hooks.running = [this] { return running; };
    // The hooks are filled before Signals is built from them. bell is set afterwards because it is
    // a field of the constructed Signals.
    sig = std::make_unique<Signals>(world, hooks);
    sig->bell = [this](int slot, int, int, int) { bells.push_back(slot); };
  }

  // A signal cell word of a group and direction index.
  static uint16_t cell(int group, int dir = 0) { return static_cast<uint16_t>(group * 8 + dir); }
  int groupAt(int x, int y, int level = 0) const { return signalGroup(world.grid.get(x, y, level)); }

  uint32_t installation(const std::u16string& name, uint32_t capacity = 1, uint32_t threshold = 1, uint32_t count = 0) {
    InstallationData d;
    d.name = name;
    d.capacity = capacity;
    d.threshold = threshold;
    d.count = count;
    uint32_t n = 0;
    // Every call passes 0 and receives the new number in n. A failing result is recorded by
    // EXPECT_EQ, and the returned 0 lets the test go on.
    EXPECT_EQ(sig->setInstallation(0, d, &n), 0);
    return n;
  }

  // Places a cell and its element; returns the element number.
  uint32_t element(int x, int y, int group, const ElementData& d = {}, int level = 0) {
    // The cell goes on the grid first, with direction 0, because creating an element depends on
    // the cell already there. updateElement then applies the data.
    world.grid.set(x, y, level, cell(group));
    uint32_t n = 0;
    EXPECT_EQ(sig->createElement(x, y, level, 0, &n), 0);
    EXPECT_EQ(sig->updateElement(x, y, level, d), 0);
    return n;
  }

  static ElementData expr(std::vector<uint32_t> tokens, uint32_t link = 0) {
    ElementData d;
    d.expression = std::move(tokens);
    d.link = link;
    return d;
  }

  // The clock moves on second by second, running the per-second step.
  void tick(int seconds) {
    for (int k = 0; k < seconds; ++k) {
      // The clock moves before perSecond, so each step sees the new second: tick(20) from 8:00:00
      // runs its last step at 8:00:20.
      now = time_add_seconds(now, 1);
      sig->perSecond();
    }
  }

  // The lookup is dereferenced without a check, so n must name an existing installation.
  uint32_t count(uint32_t n) const { return sig->installation(n)->count; }

  std::vector<uint8_t> writeBytes(const Signals& s) const {
    WriteSlot w;
    w.openMemory(0);
    EXPECT_EQ(s.write(w), 0);
    w.close();
    return w.take();
  }
  int readBytes(Signals& s, const std::vector<uint8_t>& bytes, int version = 14432) const {
    ReadSlot r;
    r.openMemory(bytes.data(), bytes.size(), 0);
    // Clearing first lets one Signals object be read again and again, as the case table in the
    // file tests does. The default version is the one the fuzz tests read with.
    s.clear();
    return s.read(r, version);
  }
};

}  // namespace velk::test
