/*
 * Implements the semaphore as a count guarded by a mutex and a condition variable. The worker
 * follows the same pattern: controlling threads set suspendRequested_ or stopRequested_ and
 * notify. The worker counts itself in resting_ while inside a rest and then parks in
 * parkIfSuspended, so suspend() can return as soon as resting_ is positive. Both sides wait on the
 * one condition variable, which is why every change of state calls notify_all.
 */
#include "base/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velk {

bool Semaphore::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  // At the maximum the release is refused and the count stays unchanged. With a maximum of 1, for
  // example, a second release before any acquire returns false.
  if (count_ >= maximum_) return false;
  ++count_;
  cv_.notify_one();
  return true;
}

bool Semaphore::acquire(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers spurious wake-ups. On a time-out the count is left untouched.
  if (!cv_.wait_for(lock, timeout, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

void Semaphore::acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

int Semaphore::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

std::unique_ptr<WorkerThread> WorkerThread::start(Body body, bool running) {
  std::unique_ptr<WorkerThread> w(new WorkerThread);
  // This is set before the thread exists, so the thread's first checkpoint already parks it when
  // started with running false.
  w->suspendRequested_ = !running;
  WorkerThread* self = w.get();
  try {
    w->thread_ = std::thread([self, body = std::move(body)] {
      // If stop comes before the body begins, the body is skipped. finished_ is set in either
      // case, which wakes any suspend() still waiting.
      if (self->checkpoint()) body(*self);
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->finished_ = true;
      self->cv_.notify_all();
    });
  } catch (const std::system_error&) {
    // std::thread throws std::system_error when it cannot create a thread. The half-built worker
    // is then destroyed, and its stop() finds nothing to join.
    return nullptr;
  }
  return w;
}

WorkerThread::~WorkerThread() { stop(); }

void WorkerThread::suspend() {
  std::unique_lock<std::mutex> lock(mutex_);
  suspendRequested_ = true;
  cv_.notify_all();
  // On the worker's own thread, waiting here would never end, because the thread rests only after
  // returning. It parks at its next rest instead.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  cv_.wait(lock, [this] { return resting_ > 0 || finished_ || stopRequested_; });
}

void WorkerThread::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  suspendRequested_ = false;
  cv_.notify_all();
}

bool WorkerThread::suspended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspendRequested_;
}

void WorkerThread::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
    cv_.notify_all();
  }
  // Joining from the worker's own thread would raise an error, so stop() called from the body only
  // sets the flag, and the body must return.
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

bool WorkerThread::parkIfSuspended(std::unique_lock<std::mutex>& lock) {
  // A stop request wins over a suspend request, so a stopped thread never parks and can leave its
  // body.
  if (suspendRequested_ && !stopRequested_) {
    ++resting_;
    // Wakes a suspend() that is waiting for resting_ to become positive.
    cv_.notify_all();
    cv_.wait(lock, [this] { return !suspendRequested_ || stopRequested_; });
    --resting_;
  }
  return !stopRequested_;
}

bool WorkerThread::checkpoint() {
  std::unique_lock<std::mutex> lock(mutex_);
  return parkIfSuspended(lock);
}

bool WorkerThread::sleepFor(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++resting_;
  cv_.notify_all();
  // Only a stop ends the sleep early. A suspend request waits for the full period, but suspend()
  // returns at once because resting_ is already raised.
  cv_.wait_for(lock, d, [this] { return stopRequested_; });
  --resting_;
  return parkIfSuspended(lock);
}

bool WorkerThread::rest(const std::function<bool()>& wait, bool* ok) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++resting_;
    cv_.notify_all();
  }
  // The wait runs without the mutex, so suspend() and stop() can proceed meanwhile. Neither of
  // them interrupts the wait itself.
  bool result = wait();
  if (ok) *ok = result;
  std::unique_lock<std::mutex> lock(mutex_);
  --resting_;
  return parkIfSuspended(lock);
}

bool WorkerThread::lowerPriority() {
  // On Linux the nice value is per thread: raise this thread's by one step.
  const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
  // getpriority may return -1 as a real nice value, so only a changed errno marks a failure.
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  // A larger nice value means lower priority; for example, 0 becomes 1.
  return ::setpriority(PRIO_PROCESS, tid, current + 1) == 0;
}

}  // namespace velk
