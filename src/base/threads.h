// Worker threads that can be started suspended and suspended and resumed
// later, and the counting semaphore the view pacers and painters share.
//
// Linux cannot stop a thread from outside at an arbitrary instruction, so a
// worker is suspended cooperatively: its body rests only in rest(),
// sleepFor() and the checkpoint(), and suspend() returns once the thread is
// resting there. A suspended worker stays parked until resume() (or stop()).
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velk {

class Semaphore {
 public:
  Semaphore(int initial, int maximum) : count_(initial), maximum_(maximum) {}
  // Adds one to the count unless it is at the maximum; false then.
  bool release();
  // Waits until the count is positive and takes one; false on time-out.
  bool acquire(std::chrono::milliseconds timeout);
  void acquire();
  int count() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  int count_;
  int maximum_;
};

class WorkerThread {
 public:
  // The body runs once on the new thread; a periodic worker loops inside it
  // (while (self.sleepFor(period)) work();). It must return when
  // sleepFor/checkpoint/rest report that the thread is to end.
  using Body = std::function<void(WorkerThread& self)>;

  // Starts the thread; with running false it is parked before its body
  // begins until resume(). Returns nullptr when no thread could be created.
  static std::unique_ptr<WorkerThread> start(Body body, bool running);
  ~WorkerThread();  // stops and joins

  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Asks the thread to park and waits until it rests (or has ended). Called
  // from another thread; the thread itself may call it too (it then parks
  // at its next rest).
  void suspend();
  void resume();
  bool suspended() const;
  // Ends the thread: wakes it from any rest and joins it.
  void stop();

  // For the body. Each returns false when the thread is to end.
  bool checkpoint();                           // parks here while suspended
  bool sleepFor(std::chrono::milliseconds d);  // sleeps; wakes early on stop
  // Runs a blocking wait (for example on a Semaphore with a time-out) as a
  // rest: suspend() does not wait for it to finish; the thread parks right
  // after it returns. ok receives the wait's own result.
  bool rest(const std::function<bool()>& wait, bool* ok = nullptr);
  // Runs the calling thread below normal priority (the timer and painter
  // threads do, so the UI thread wins when the machine is busy). False when
  // the system refused.
  static bool lowerPriority();

 private:
  WorkerThread() = default;
  bool parkIfSuspended(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool suspendRequested_ = false;
  bool stopRequested_ = false;
  int resting_ = 0;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace velk
