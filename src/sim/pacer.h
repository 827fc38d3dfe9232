// The pacer: every 20 ms of real time the program owes the simulation a
// number of idle steps. The account keeps what is owed (at most 200 ms), the
// tick count of the last message and, at speed step 1, the remainder that
// gives exactly 100 steps per real second in bursts of two.
#pragma once
#include <cstdint>

namespace velk {

// What the pacer drives; the main loop implements it.
class PacerHost {
 public:
  virtual ~PacerHost() = default;
  virtual bool running() const = 0;
  virtual bool busyLooping() const = 0;  // the busy loop runs the simulation itself
  virtual bool modalOpen() const = 0;    // a dialog or context menu is open
  virtual int speedStep() const = 0;
  virtual int brakeFactor() const = 0;
  virtual void idleStep() = 0;
  virtual bool inputPending() = 0;  // key, mouse or paint input since the last query
};

class Pacer {
 public:
  static constexpr int kPeriod = 20;  // ms between pacer messages
  static constexpr int kCap = 200;    // at most this much is caught up

  // One pacer message at system tick count `now`. Returns the idle steps run.
  int onMessage(uint32_t now, PacerHost& host);

  // Idle steps owed for one 20 ms period (updates the step-1 remainder).
  int stepsPerPeriod(bool running, int step, int brakeFactor);

  void reset(uint32_t now) {
    account_ = 0;
    last_ = now;
    remainder_ = 0;
  }
  int account() const { return account_; }
  uint32_t lastTick() const { return last_; }
  int remainder() const { return remainder_; }

 private:
  int account_ = 0;
  uint32_t last_ = 0;
  int remainder_ = 0;
};

}  // namespace velk
