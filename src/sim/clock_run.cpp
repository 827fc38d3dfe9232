/*
 * Runs a clock through a Pacer as the desktop loop would, except that the tick count advances
 * exactly kPeriod per pacer message. BareLoop adapts the clock to PacerHost and never reports a
 * modal or pending input, so every message spends its whole account. In the busy loop the pacer is
 * bypassed and idleStep is called directly. The loop stops when the clock stops, the span is done
 * or maxCalls is reached.
 */
#include "sim/clock_run.h"

#include "sim/pacer.h"

namespace velk {

namespace {

// The main loop as the pacer sees it, counting ticks through the schedule.
class BareLoop : public PacerHost {
 public:
  BareLoop(Clock& clock, ClockRunResult& result) : clock_(clock), result_(result) {}
  bool running() const override { return clock_.running(); }
  bool busyLooping() const override { return clock_.busyLoop(); }
  bool modalOpen() const override { return false; }
  int speedStep() const override { return clock_.speed(); }
  int brakeFactor() const override { return clock_.get_brake_factor(); }
  void idleStep() override {
    ++result_.idleCalls;
    if (clock_.running()) clock_.clock_tick();
  }
  bool inputPending() override { return false; }

 private:
  Clock& clock_;
  ClockRunResult& result_;
};

int64_t simulatedHundredths(const Clock& c) {
  // Folds the clock into one count of hundredths: 2 minutes, 3 seconds and 4 hundredths give
  // (2*60+3)*100+4 = 12304.
  return (int64_t(c.elapsed_minutes) * 60 + c.seconds) * 100 + c.hundredths;
}

}  // namespace

ClockRunResult runClockFor(Clock& clock, int64_t hundredths, int64_t maxCalls) {
  ClockRunResult result;
  const int64_t start = simulatedHundredths(clock);
  BareLoop loop(clock, result);
  Pacer pacer;
  uint32_t now = 0;
  pacer.reset(now);
  while (clock.running() && simulatedHundredths(clock) - start < hundredths && result.idleCalls < maxCalls) {
    if (clock.busyLoop()) {
      loop.idleStep();
    } else {
      now += Pacer::kPeriod;
      ++result.pacerMessages;
      pacer.onMessage(now, loop);
    }
  }
  result.ticks = simulatedHundredths(clock) - start;  // every tick is one hundredth
  return result;
}

}  // namespace velk
