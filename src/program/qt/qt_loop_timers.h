// The main loop's timing on the Qt event loop: the 20 ms pacer, the busy
// loop at speed step 20 (and timing mode V) as a zero-interval timer that
// gives way to input after every idle step, and the animation, signal
// animation and backup counters.
#pragma once
#include <QObject>
#include <QTimer>

namespace velk {

class Program;

class QtLoopTimers : public QObject {
  Q_OBJECT
 public:
  explicit QtLoopTimers(Program& program);
  void start();
  void stop();
  // Starts the busy loop at once when the run state or speed asks for it.
  void wake();

 private:
  void pacerTick();
  void busySlice();

  Program& program_;
  QTimer pacer_, busy_, animation_, signalAnimation_, backup_;
  bool inside_ = false;
};

}  // namespace velk
