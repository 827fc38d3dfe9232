/*
 * Finds the executable's directory by reading the /proc/self/exe link and cutting at its last '/';
 * a failed read gives ".".
 */
#include "base/process.h"

#include <unistd.h>

namespace velk {

std::string executableDirectory() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace velk
