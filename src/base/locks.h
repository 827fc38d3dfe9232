// The recursive lock of the drawing code: each edit window has a window lock
// and a frame-buffer lock. The UI thread enters them while it draws; a
// painter thread only tries them and skips the frame when either is taken.
#pragma once
#include <mutex>

namespace velk {

class RecursiveLock {
 public:
  RecursiveLock() = default;
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  // Blocks until the calling thread holds the lock (again, when it already
  // does: every enter needs its leave).
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }
  // True when the calling thread now holds the lock (also when it already
  // held it); false when another thread holds it. Never waits.
  bool tryEnter() { return mutex_.try_lock(); }

  // For std::lock_guard / std::unique_lock.
  void lock() { enter(); }
  void unlock() { leave(); }
  bool try_lock() { return tryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a lock for a scope.
class LockHolder {
 public:
  explicit LockHolder(RecursiveLock& lock) : lock_(lock) { lock_.enter(); }
  ~LockHolder() { lock_.leave(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  RecursiveLock& lock_;
};

}  // namespace velk
