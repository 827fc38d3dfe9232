/*
 * onMessage adds the milliseconds since the last message to the account, capped at kCap, and
 * spends it kPeriod at a time, running the idle steps that stepsPerPeriod owes for each period. An
 * open modal defers the rest of the account; pending input, checked every fifth step, drops it.
 */
#include "sim/pacer.h"

#include "sim/clock.h"

namespace velk {

int Pacer::stepsPerPeriod(bool running, int step, int brakeFactor) {
  if (!running) return 1;
  if (step <= 1) {
    // At step 1 each 20 ms period yields 2 steps of 10 ms and leaves remainder 0.
    remainder_ += kPeriod;
    const int n = remainder_ / 10;
    remainder_ %= 10;
    return n;
  }
  return pacedTicks(step, brakeFactor);
}

int Pacer::onMessage(uint32_t now, PacerHost& host) {
  if (host.running() && host.busyLooping()) return 0;
  // The counter wraps after 49.7 days; that message counts one period.
  account_ += now < last_ ? kPeriod : static_cast<int>(now - last_ > uint32_t(kCap) ? kCap + 1 : now - last_);
  last_ = now;
  if (account_ > kCap) account_ = kCap;
  int done = 0;
  while (account_ > 0) {
    account_ -= kPeriod;
    if (host.modalOpen()) return done;  // the rest waits for the next message
    const int n = stepsPerPeriod(host.running(), host.speedStep(), host.brakeFactor());
    for (int i = 1; i <= n; ++i) {
      host.idleStep();
      ++done;
      if (i % 5 == 0 && host.inputPending()) {
        account_ = 0;
        return done;
      }
    }
  }
  return done;
}

}  // namespace velk
