// Runs the bare clock for a stretch of simulated time with a simulated
// system tick count, the way the desktop program paces it. Used by
// velk-cli clock and the tests.
#pragma once
#include <cstdint>

#include "sim/clock.h"

namespace velk {

struct ClockRunResult {
  int64_t ticks = 0;          // clock ticks run (hundredths of simulated time)
  int64_t idleCalls = 0;      // idle steps (busy loop: calls, some thinned by the throttle)
  int64_t pacerMessages = 0;  // 20 ms pacer messages (0 in the busy loop)
};

// Runs until `hundredths` of simulated time have passed (or maxCalls idle
// calls were made). The clock must be running.
ClockRunResult runClockFor(Clock& clock, int64_t hundredths, int64_t maxCalls = INT64_MAX);

}  // namespace velk
