// Facts about the running process.
#pragma once
#include <string>

namespace velk {

// The directory of the running executable (the program directory), without
// a trailing '/'; "." when it cannot be found.
std::string executableDirectory();

}  // namespace velk
