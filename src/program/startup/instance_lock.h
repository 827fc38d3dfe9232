// Single-instance detection: a lock file private to the user. The first
// process holds an exclusive lock on it for its lifetime; a second process
// finds the lock taken and runs as the second instance ("(2)" in its title,
// never writes the options file).
#pragma once
#include <string>

namespace velk {

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  // Tries to take the lock at path (default: defaultPath()). True when this
  // process is the first instance. A lock that cannot be created at all
  // counts as first instance: a broken runtime folder must not block the
  // options file forever.
  bool acquire(const std::string& path = {});
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // $XDG_RUNTIME_DIR/velk-3861.lock, else a file in the user's config
  // folder ~/.config/velk/; the folder is created with mode 0700.
  static std::string defaultPath();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace velk
