/*
 * Takes an exclusive, non-blocking flock on a lock file private to the user and keeps the
 * descriptor open until release or destruction. acquire returns false only when another process
 * already holds the lock.
 */
#include "program/startup/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velk {

std::string InstanceLock::defaultPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used as it is; only the fallback folders are created below, and an mkdir
  // failure is ignored here.
  if (runtime && *runtime) return std::string(runtime) + "/velk-3861.lock";
  std::string dir;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config)
    dir = std::string(config) + "/velk";
  else if (home && *home)
    dir = std::string(home) + "/.config/velk";
  else
    dir = "/tmp/velk-" + std::to_string(getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir + "/instance.lock";
}

bool InstanceLock::acquire(const std::string& path) {
  release();
  path_ = path.empty() ? defaultPath() : path;
  // O_NOFOLLOW: a planted symbolic link must not redirect the open.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // When the file cannot be opened, fd_ stays -1, so held() is false even though the caller is
  // told it is the first instance.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return errno != EWOULDBLOCK;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace velk
