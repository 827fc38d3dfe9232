// velk-cli clock: the bare clock, paced with a simulated tick source.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf.h"
#include "sim/clock.h"
#include "sim/clock_run.h"

namespace velk {

namespace {

// Succeeds only when the whole string is a base-10 number; an empty string is rejected even though
// strtol then sets out to 0.
bool number(const std::string& s, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && end && *end == 0;
}

}  // namespace

int cliClock(const std::vector<std::string>& args) {
  long seconds = 60, step = 15, brake = 450;
  char mode = 'T';
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    long v = 0;
    // A numeric option needs a following token that parses completely, or it falls through to the
    // usage error; ranges are checked only after the loop, by the Clock setters.
    if ((a == "--seconds" || a == "--step" || a == "--brake") && hasValue && number(args[i + 1], v)) {
      (a == "--seconds" ? seconds : a == "--step" ? step : brake) = v;
      ++i;
    } else if (a == "--mode" && hasValue && (args[i + 1] == "T" || args[i + 1] == "V")) {
      mode = args[++i][0];
    } else if (a == "--answers" && hasValue) {
      // The value of --answers is consumed and ignored.
      ++i;  // the bare clock shows no boxes
    } else {
      std::fprintf(stderr,
                   "velk-cli clock: unknown or incomplete argument '%s'\n"
                   "usage: velk-cli clock [--seconds S] [--step 1..20] [--brake 1..5000] [--mode T|V]\n",
                   a.c_str());
      return 2;
    }
  }
  Clock clock;
  // The upper bound is 100 days in seconds: 100 * 86400 = 8640000.
  if (seconds < 0 || seconds > 100L * 86400) {
    std::fprintf(stderr, "velk-cli clock: --seconds must be 0..8640000\n");
    return 2;
  }
  // Range checking is left to set_speed, which rejects a step with a nonzero return.
  if (clock.set_speed(static_cast<int>(step)) != 0) {
    std::fprintf(stderr, "velk-cli clock: --step must be 1..20\n");
    return 2;
  }
  if (clock.set_brake_factor(static_cast<int>(brake)) != 0) {
    std::fprintf(stderr, "velk-cli clock: --brake must be 1..5000\n");
    return 2;
  }
  // Mode V selects the throttled free-running tick and T the paced one.
  clock.setTimingMode(mode == 'V' ? TimingMode::Free : TimingMode::Paced);
  // Only the flag is set; no running hooks or redraws are involved.
  clock.forceRunning(true);
  // The duration is scaled by 100 to match the clock's hundredth-of-a-second tick.
  const ClockRunResult r = runClockFor(clock, int64_t(seconds) * 100);
  std::printf("speed step %ld, brake factor %ld, timing mode %c\n", step, brake, mode);
  std::printf("simulated time reached: day %d %d:%02d:%02d.%02d\n", clock.day_of_week, clock.hours, clock.minutes,
              clock.seconds, clock.hundredths);
  std::printf("ticks run: %lld\n", static_cast<long long>(r.ticks));
  std::printf("idle steps: %lld\n", static_cast<long long>(r.idleCalls));
  if (r.pacerMessages) {
    // Each pacer message counts as 20 ms of real time. For example, 3000 messages are 60.00 s, and
    // with --seconds 60 the rate prints as 1.00; the rate uses the requested seconds, not the time
    // reached.
    const double real = r.pacerMessages * 0.020;
    std::printf("pacer messages: %lld (%.2f s of real time, %.2f simulated seconds per real second)\n",
                static_cast<long long>(r.pacerMessages), real, real > 0 ? seconds / real : 0.0);
  } else {
    std::printf("pacer messages: 0 (busy loop)\n");
  }
  return 0;
}

}  // namespace velk
