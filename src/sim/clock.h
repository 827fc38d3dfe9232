// The simulation clock: simulated time in hundredths of a second, the fixed
// order of steps that every tick, tenth, 0.4 s, second and minute calls into
// the other modules, speed steps with the brake factor and timing mode, the
// alarm and day and night.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "sim/time_word.h"

namespace velk {

class Messages;

// Points of the tick where modules hook in, in the order they run.
enum class ClockStep {
  // Per second, before the seconds advance.
  DepartureQueue,
  HaltQueue,
  BufferStopQueue,
  // Per second (not at a minute change) and again per minute.
  TimePoints,
  Signals,
  // Per minute, around the two above: departures of lines and timetables,
  // the train timetable step, the switch timers, the position-mark alarms.
  LineDepartures,
  TrainTimetables,
  SwitchTimers,
  PositionMarkAlarms,
  // Per minute when day and night changed nothing: symbols showing the time.
  TimeSymbols,
  // Per tick: the bucket step (argument: bucket phase 0..9) once per tenth
  // of a second, the train sounds per tenth, the signal countdowns every
  // 40 ticks, then the movement of all running trains.
  Bucket,
  TrainSounds,
  SignalCountdown,
  Movement,
  // Not per tick: after the clock dialog set the time, timed installations
  // and signals re-evaluate their states and the followed train redisplays.
  ClockSet,
  Count
};

// Modules register their steps here; each step may have several handlers,
// run in the order they were added.
class ClockSchedule {
 public:
  using Handler = std::function<void(int)>;
  void add(ClockStep step, Handler handler) { steps_[static_cast<int>(step)].push_back(std::move(handler)); }
  void add(ClockStep step, std::function<void()> handler) {
    add(step, Handler([h = std::move(handler)](int) { h(); }));
  }
  void clear(ClockStep step) { steps_[static_cast<int>(step)].clear(); }
  void run(ClockStep step, int argument = 0) const {
    for (const Handler& h : steps_[static_cast<int>(step)]) h(argument);
  }
  bool empty(ClockStep step) const { return steps_[static_cast<int>(step)].empty(); }

 private:
  std::array<std::vector<Handler>, static_cast<size_t>(ClockStep::Count)> steps_;
};

// Which clock displays need redrawing.
enum : unsigned {
  kShowDay = 1,
  kShowHours = 2,
  kShowMinutes = 4,
  kShowSeconds = 8,
  kShowSpeed = 16,
  kShowAlarm = 32,
  kShowCaptions = 64,  // the times in the edit windows' captions
  kShowClockWindow = 128,
  kShowAllClock = kShowDay | kShowHours | kShowMinutes | kShowSeconds | kShowSpeed | kShowCaptions | kShowClockWindow,
};

enum class TimingMode : char { Paced = 'T', Free = 'V' };

struct Alarm {
  uint8_t day = 0;       // 0 every day, else 1..7
  uint8_t hour = 255;    // 255: off
  uint8_t minute = 255;  // 255: off
  int32_t skip = 0;      // matching minutes to pass before it goes off
  bool on() const { return hour != 255; }
};

// Day-and-night settings and the lighting state derived from them.
struct DayNight {
  enum : uint32_t { kSimulated = 1, kOption2 = 2 };
  enum State : uint32_t { kDay = 0, kNight = 1, kDawn = 2, kDusk = 4 };
  uint32_t flags = 0;
  uint16_t dawn = hourMinute(5, 30);
  uint16_t day = hourMinute(7, 0);
  uint16_t dusk = hourMinute(17, 0);
  uint16_t night = hourMinute(18, 30);
  // Derived: state in the low bits plus light bits 0x08..0x70.
  uint32_t light = 0;
  int progress = 0;  // minutes into the current twilight or night
  int length = 0;    // its length in minutes
};

// What the clock asks of the rest of the program; every hook may be empty.
struct ClockHooks {
  std::function<void(unsigned)> redraw;   // kShow... bits
  std::function<void()> runningChanged;   // menus follow the run state
  std::function<void()> resumeFollow;     // set to run: a paused train follow resumes
  std::function<void()> redrawAllViews;   // lighting changed
  std::function<void()> alarmSound;       // sound 4 when sounds and the alarm sound are on
  std::function<void()> openAlarmDialog;  // the alarm question answered Yes
  std::function<void()> simulatedSecond;  // backup countdown in simulated time
};

// Ticks per 20 ms pacer period at speed step >= 2 (n = 2 s^2 / d).
int pacedTicks(int step, int brakeFactor);
// The throttle divisor of the free-running mode for steps 2..19.
int throttleDivisor(int step);

class Clock {
 public:
  Clock() = default;

  // Time.
  uint8_t hundredths = 0;
  uint8_t seconds = 0;
  uint8_t minutes = 0;
  uint8_t hours = 0;
  uint8_t day_of_week = 1;
  int32_t elapsed_minutes = 0;
  int32_t day_fixed = 0;

  Alarm alarm;
  DayNight dayNight;
  ClockSchedule schedule;
  ClockHooks hooks;
  // Question 346 needs the message boxes; without them the alarm only stops.
  Messages* messages = nullptr;

  // One tick. Called by the idle step while the simulation runs.
  void clock_tick();

  int set_speed(int step);
  int speed() const { return speed_; }
  int set_brake_factor(int n);
  int get_brake_factor() const { return brake_; }
  void setTimingMode(TimingMode mode) { mode_ = mode; }
  TimingMode timingMode() const { return mode_; }
  int32_t throttleCountdown() const { return throttle_; }

  // mode 0 toggles, 1 stops (returns 1 when already stopped), 2 starts
  // (returns 2 when already running).
  int set_running(int mode);
  bool running() const { return running_; }
  // Sets the running flag without the refreshes (title window, trace box).
  void forceRunning(bool on) { running_ = on; }

  void refresh_clock_displays() const { redraw(kShowAllClock); }

  uint32_t now() const { return makeTime(dayBit(day_of_week), hours, minutes, seconds); }
  bool now_in_window(uint32_t from, uint32_t to) const { return time_in_window(now(), from, to) != 0; }
  uint32_t time_in_window_from_now(uint32_t t, uint32_t to) const { return time_in_window(t, now(), to); }
  int whole_days_elapsed() const { return (elapsed_minutes - hours * 60 - minutes) / 1440; }

  // The busy loop runs (step 20, or mode V at steps 2..19) while running.
  bool busyLoop() const { return running_ && (speed_ == 20 || (mode_ == TimingMode::Free && speed_ > 1)); }

  // New or loaded layout: 15, day 1 0:00:00.00, alarm off, day and night off.
  void reset();
  // The clock dialog's result: hundredths become 0, displays refresh, the
  // lighting is recomputed and timed objects re-evaluate.
  void setClock(int day, int h, int m, int s, bool dayFixed);

  // Recomputes the lighting; true when views must be redrawn.
  bool day_night_step();
  // Derives the phases of the sub-second steps from the time (after the
  // time was set from a layout).
  void alignPhases();
  void alarm_check();
  // The alarm field of the status window.
  std::u16string alarmDisplay(const TextSource& texts) const;

 private:
  void redraw(unsigned what) const {
    if (hooks.redraw) hooks.redraw(what);
  }
  void perSecond();
  void perMinute();
  void alarmGoesOff();

  int speed_ = 15;
  int brake_ = 450;
  TimingMode mode_ = TimingMode::Paced;
  int32_t throttle_ = 0;
  bool running_ = false;
  int tenth_ = 0, bucket_ = 0, tenth2_ = 0, forty_ = 0;
};

}  // namespace velk
