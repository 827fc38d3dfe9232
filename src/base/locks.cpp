// The recursive lock is header-only: std::recursive_mutex gives enter, leave
// and a try-enter that answers at once on every platform we build for.
#include "base/locks.h"
