#include "program/qt/qt_loop_timers.h"

#include <QElapsedTimer>

#include "program/startup/program.h"

namespace velk {

QtLoopTimers::QtLoopTimers(Program& program) : program_(program) {
  pacer_.setTimerType(Qt::PreciseTimer);
  pacer_.setInterval(20);
  connect(&pacer_, &QTimer::timeout, this, [this] { pacerTick(); });
  busy_.setInterval(0);
  connect(&busy_, &QTimer::timeout, this, [this] { busySlice(); });
  animation_.setInterval(50);
  connect(&animation_, &QTimer::timeout, this, [this] {
    if (program_.options.anyAnimation()) program_.animationRequest = true;
  });
  signalAnimation_.setInterval(100);
  connect(&signalAnimation_, &QTimer::timeout, this, [this] {
    if (program_.options.anyAnimation() && program_.options.signalAnimation()) ++program_.signalAnimationCount;
  });
  backup_.setInterval(1000);
  connect(&backup_, &QTimer::timeout, this, [this] {
    if (!program_.options.autoSaveSimulatedTime) --program_.backupCountdown;
  });
}

void QtLoopTimers::start() {
  pacer_.start();
  animation_.start();
  signalAnimation_.start();
  backup_.start();
}

void QtLoopTimers::stop() {
  pacer_.stop();
  busy_.stop();
  animation_.stop();
  signalAnimation_.stop();
  backup_.stop();
}

void QtLoopTimers::wake() {
  if (program_.busyLooping() && pacer_.isActive() && !busy_.isActive() && !program_.shell.modalOpen()) busy_.start();
}

void QtLoopTimers::pacerTick() {
  if (inside_) return;  // a box shown from inside a step runs its own event loop
  wake();
  inside_ = true;
  program_.pacerMessage();
  inside_ = false;
}

void QtLoopTimers::busySlice() {
  if (inside_) return;
  // A dialog's own event loop pauses the simulation; the pacer wakes the
  // busy loop again afterwards.
  if (!program_.busyLooping() || program_.shell.modalOpen()) {
    busy_.stop();
    return;
  }
  // Idle steps until input arrives (checked after every step) or a short
  // slice is used up, then back to the event loop.
  inside_ = true;
  QElapsedTimer slice;
  slice.start();
  SystemServices& system = program_.platform.system();
  do {
    program_.idleStep();
    if (system.inputPending()) break;
  } while (program_.busyLooping() && slice.nsecsElapsed() < 4000000);
  inside_ = false;
}

}  // namespace velk
