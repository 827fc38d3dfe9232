#include "sim/pacer.h"

#include <gtest/gtest.h>

#include "sim/clock.h"
#include "sim/clock_run.h"

namespace velk {
namespace {

// A main loop stand-in: counts idle steps and can report input or an open dialog.
struct FakeLoop : PacerHost {
  bool run = true;
  bool busy = false;
  bool modal = false;
  int step = 1;
  int brake = 450;
  int steps = 0;
  int inputAfter = -1;  // inputPending() turns true once this many steps ran
  int inputQueries = 0;
  bool running() const override { return run; }
  bool busyLooping() const override { return busy; }
  bool modalOpen() const override { return modal; }
  int speedStep() const override { return step; }
  int brakeFactor() const override { return brake; }
  void idleStep() override { ++steps; }
  bool inputPending() override {
    ++inputQueries;
    return inputAfter >= 0 && steps >= inputAfter;
  }
};

TEST(Pacer, StepOneGivesOneHundredStepsPerSecondInBurstsOfTwo) {
  Pacer p;
  FakeLoop loop;
  p.reset(1000);
  for (uint32_t t = 1020; t <= 2000; t += 20) EXPECT_EQ(p.onMessage(t, loop), 2) << t;
  EXPECT_EQ(loop.steps, 100);
  // Uneven message spacing still averages out.
  loop.steps = 0;
  uint32_t t = 2000;
  for (int i = 0; i < 100; ++i) p.onMessage(t += (i % 2 ? 15 : 25), loop);
  EXPECT_EQ(loop.steps, 200);
}

TEST(Pacer, StepsPerPeriod) {
  struct Case {
    bool running;
    int step, brake, perMessage;
  } cases[] = {
      {false, 15, 450, 1},                                           // STOP: one idle step
      {true, 2, 450, 1},                                             // 8 / 6
      {true, 3, 450, 3},   {true, 19, 450, 120}, {true, 2, 100, 8},  // divisor 1
      {true, 10, 5000, 2},                                           // 200 / 71
  };
  for (const Case& c : cases) {
    Pacer p;
    FakeLoop loop;
    loop.run = c.running;
    loop.step = c.step;
    loop.brake = c.brake;
    p.reset(0);
    EXPECT_EQ(p.onMessage(20, loop), c.perMessage) << c.step << " " << c.brake;
  }
}

TEST(Pacer, CatchesUpAtMostTwoHundredMilliseconds) {
  Pacer p;
  FakeLoop loop;
  p.reset(0);
  EXPECT_EQ(p.onMessage(5000, loop), 20);  // 10 periods of two steps
  EXPECT_EQ(p.account(), 0);
  EXPECT_EQ(p.lastTick(), 5000u);
}

TEST(Pacer, TickCounterWrapAddsOnePeriod) {
  Pacer p;
  FakeLoop loop;
  p.reset(0xFFFFFFF0u);
  EXPECT_EQ(p.onMessage(5, loop), 2);  // counted as 20 ms, not 21 or 4 billion
  EXPECT_EQ(p.account(), 0);
  EXPECT_EQ(p.onMessage(25, loop), 2);
}

TEST(Pacer, ModalDialogHoldsTheAccount) {
  Pacer p;
  FakeLoop loop;
  p.reset(0);
  loop.modal = true;
  EXPECT_EQ(p.onMessage(100, loop), 0);
  EXPECT_EQ(p.account(), 80);  // one period taken, the rest stays
  loop.modal = false;
  EXPECT_EQ(p.onMessage(120, loop), 10);  // 80 + 20 ms: five periods
}

TEST(Pacer, InputStopsTheBurstAfterEveryFifthStep) {
  Pacer p;
  FakeLoop loop;
  loop.step = 19;  // 120 steps per period
  loop.inputAfter = 12;
  p.reset(0);
  EXPECT_EQ(p.onMessage(60, loop), 15);  // asked after 5, 10, 15: stops at 15
  EXPECT_EQ(loop.inputQueries, 3);
  EXPECT_EQ(p.account(), 0);
}

TEST(Pacer, IgnoredWhileTheBusyLoopRuns) {
  Pacer p;
  FakeLoop loop;
  loop.busy = true;
  p.reset(0);
  EXPECT_EQ(p.onMessage(40, loop), 0);
  EXPECT_EQ(p.account(), 0);
  EXPECT_EQ(p.lastTick(), 0u);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(ClockRun, PacingOverSimulatedTime) {
  struct Case {
    int step;
    TimingMode mode;
    int brake;
    int64_t messages;  // pacer messages for 60 simulated seconds
  } cases[] = {
      {1, TimingMode::Paced, 450, 3000},  // real time: 60 s
      {2, TimingMode::Paced, 450, 6000},  // half of real time
      {15, TimingMode::Paced, 450, 80},   // 75 ticks per message
      {20, TimingMode::Paced, 450, 0},    // busy loop
      {10, TimingMode::Free, 1, 0},
  };
  for (const Case& c : cases) {
    Clock clock;
    clock.set_speed(c.step);
    clock.set_brake_factor(c.brake);
    clock.setTimingMode(c.mode);
    clock.forceRunning(true);
    const ClockRunResult r = runClockFor(clock, 6000);
    EXPECT_EQ(clock.now(), makeTime(dayBit(1), 0, 1, 0)) << c.step;
    EXPECT_EQ(r.ticks, 6000) << c.step;
    EXPECT_EQ(r.pacerMessages, c.messages) << c.step;
    if (c.mode == TimingMode::Free) {
      EXPECT_EQ(r.idleCalls, 6000 * (125 + 1) - 125) << c.step;
    }
  }
}

}  // namespace
}  // namespace velk
