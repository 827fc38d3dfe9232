// What the installation modules ask of the program around them: the
// clock's time, the simulation's random numbers, dispatcher messages, cell
// redraws and a trace of state changes. The owner of the installations
// fills the hooks; an empty hook answers "nothing" (time 0, random 0).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "trains/installation_port.h"

namespace velk {

struct InstallationHooks {
  // The clock's current time word (one day bit).
  std::function<uint32_t()> now;
  // The simulation's random numbers: 0 .. n-1 for n > 0.
  std::function<uint32_t(uint32_t n)> random;
  // A status event for the dispatcher list (kinds of the dispatcher), at a
  // cell, for a train (may be null), with the key that a later message of
  // the same place may replace it by (0 none).
  std::function<void(int kind, int x, int y, int level, const TrainFilter* train, int32_t key)> post;
  // A cell's look changed (the views redraw it).
  std::function<void(int x, int y, int level)> redraw;
  // A state change worth a line in `velk-cli simulate --events`, such as
  // "switch 12 exit 2" or "signal S12 448->440".
  std::function<void(const std::string& event)> trace;
  // Whether the simulation clock runs (blinking and bells only then).
  std::function<bool()> running;
  // A time point's scheduled slot passed with no train to take it, at the
  // point's first place, for the line the point expected (0 when it cannot
  // tell), the slot's second of the day. Told every time, whatever the
  // point's missed-departure message setting and the dispatcher's kinds.
  std::function<void(int x, int y, int level, uint32_t line, int32_t second)> slotMissed;

  uint32_t timeNow() const { return now ? now() : 0; }
  uint32_t draw(uint32_t n) const { return random && n ? random(n) : 0; }
  void event(int kind, int x, int y, int level, const TrainFilter* t, int32_t key = 0) const {
    if (post) post(kind, x, y, level, t, key);
  }
  void cellChanged(int x, int y, int level) const {
    if (redraw) redraw(x, y, level);
  }
  void missed(int x, int y, int level, uint32_t line, int32_t second) const {
    if (slotMissed) slotMissed(x, y, level, line, second);
  }
  void traced(const std::string& e) const {
    if (trace) trace(e);
  }
};

}  // namespace velk
