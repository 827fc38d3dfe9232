/*
 * Advances simulated time by one hundredth of a second per tick and calls the registered schedule
 * steps at fixed points: every tick, every 10 ticks, every 40 ticks, each second and each minute.
 * clock_tick calls perSecond when the hundredths roll over, and perSecond calls perMinute when the
 * seconds do; perMinute also advances hours and days, recomputes the lighting and checks the
 * alarm. Speed, brake factor and running state change through setters that return a nonzero code
 * and leave the state alone on rejected input. Displays and views are reached only through the
 * hooks, and each hook is tested before it is called.
 */
#include "sim/clock.h"

#include <cstdlib>

#include "base/format.h"
#include "frame/dialogs/messages.h"

namespace velk {

namespace {

// Calls of the free-running loop per tick at steps 2..19, times the brake factor.
constexpr uint16_t kDivisor[21] = {0,  0,  570, 480, 400, 330, 270, 220, 180, 145, 125,
                                   90, 70, 55,  40,  30,  22,  15,  10,  5,   0};

// The argument packs the hour in the high byte and the minute in the low byte: 0x111E gives 17 *
// 60 + 30 = 1050.
int minuteOfDay(uint16_t hm) { return (hm >> 8) * 60 + (hm & 0xFF); }

}  // namespace

// Steps 1 and 20 lie outside 2..19, so they get 0 and are never throttled.
int throttleDivisor(int step) { return step >= 2 && step <= 19 ? kDivisor[step] : 0; }

// For step 15 and brake 450: d = 450 / 70 = 6 and n = 2 * 225 / 6 = 75. A quotient below 2 is
// raised to 1, so it never divides by zero, and the result is at least 1 (step 1 with brake 5000
// gives 0, which becomes 1).
int pacedTicks(int step, int brakeFactor) {
  int d = brakeFactor / 70;
  if (d < 2) d = 1;
  int n = 2 * step * step / d;
  return n < 1 ? 1 : n;
}

// In Free mode at steps 2..19 most calls only count down; when the countdown reaches 0 the tick
// runs and reloads it with divisor times brake factor. So one tick runs every divisor * brake + 1
// calls.
void Clock::clock_tick() {
  if (mode_ == TimingMode::Free && speed_ >= 2 && speed_ <= 19) {
    if (throttle_ != 0) {
      --throttle_;
      return;
    }
    throttle_ = kDivisor[speed_] * brake_;
  }
  // The second rolls over before the sub-second counters advance, so the per-second and per-minute
  // steps run ahead of this tick's bucket and movement steps.
  if (++hundredths >= 100) {
    hundredths = 0;
    perSecond();
  }
  // The bucket phase cycles 0..9, once per tenth, so each bucket handler sees every phase once per
  // simulated second.
  if (++tenth_ >= 10) {
    tenth_ = 0;
    schedule.run(ClockStep::Bucket, bucket_);
    bucket_ = (bucket_ + 1) % 10;
  }
  // tenth2_ advances in step with tenth_; it is kept as its own counter so alignPhases can set
  // both.
  if (++tenth2_ >= 10) {
    tenth2_ = 0;
    schedule.run(ClockStep::TrainSounds);
  }
  if (++forty_ >= 40) {
    forty_ = 0;
    schedule.run(ClockStep::SignalCountdown);
  }
  // Movement runs on every tick, after all the periodic steps.
  schedule.run(ClockStep::Movement);
}

// The three queues run before the seconds advance. At the 59-to-60 change, TimePoints and Signals
// are left to perMinute, which runs them with the new minute.
void Clock::perSecond() {
  schedule.run(ClockStep::DepartureQueue);
  schedule.run(ClockStep::HaltQueue);
  schedule.run(ClockStep::BufferStopQueue);
  if (++seconds < 60) {
    schedule.run(ClockStep::TimePoints);
    schedule.run(ClockStep::Signals);
    if (speed_ < 15) redraw(kShowSeconds | kShowCaptions | kShowClockWindow);
  } else {
    perMinute();
  }
  // This runs after any minute handling, so the hook sees the updated time.
  if (hooks.simulatedSecond) hooks.simulatedSecond();
}

// The seconds are redrawn once more at zero below step 15. The field bits then gather whatever
// changed: minutes always, hours on an hour change, day only when the day is not fixed.
void Clock::perMinute() {
  ++elapsed_minutes;
  seconds = 0;
  if (speed_ < 15) redraw(kShowSeconds | kShowCaptions | kShowClockWindow);
  unsigned fields = kShowMinutes | kShowCaptions | kShowClockWindow;
  if (++minutes >= 60) {
    minutes = 0;
    if (++hours >= 24) {
      hours = 0;
      if (!day_fixed) {
        // The day counts 1..7 and wraps: day 7 becomes 1.
        day_of_week = day_of_week >= 7 ? 1 : day_of_week + 1;
        fields |= kShowDay;
      }
    }
    fields |= kShowHours;
  }
  redraw(fields);
  schedule.run(ClockStep::LineDepartures);
  schedule.run(ClockStep::TimePoints);
  schedule.run(ClockStep::TrainTimetables);
  schedule.run(ClockStep::Signals);
  // When the lighting changed, all views are redrawn and the TimeSymbols step is skipped.
  if (day_night_step()) {
    if (hooks.redrawAllViews) hooks.redrawAllViews();
  } else {
    schedule.run(ClockStep::TimeSymbols);
  }
  schedule.run(ClockStep::SwitchTimers);
  // The alarm is checked after every other minute step, against the new hour and minute.
  alarm_check();
  schedule.run(ClockStep::PositionMarkAlarms);
}

// 1..20 sets the step directly. -1 and -2 move it up or down, capped at 20 and 1. -3 sets 15
// without refreshing the displays, as reset uses it. Anything else returns 1 and leaves the speed
// unchanged.
int Clock::set_speed(int step) {
  int s = speed_;
  if (step >= 1 && step <= 20)
    s = step;
  else if (step == -1)
    s = speed_ < 20 ? speed_ + 1 : 20;
  else if (step == -2)
    s = speed_ > 1 ? speed_ - 1 : 1;
  else if (step == -3)
    s = 15;
  else
    return 1;
  speed_ = s;
  // Clearing the countdown lets the next free-running call tick at once with the new divisor.
  if (mode_ == TimingMode::Free) throttle_ = 0;
  if (step != -3) refresh_clock_displays();
  return 0;
}

// -1 restores 450. The throttle countdown in progress keeps its old length until it is next
// reloaded.
int Clock::set_brake_factor(int n) {
  if (n == -1)
    n = 450;
  else if (n < 1 || n > 5000)
    return 1;
  brake_ = n;
  return 0;
}

// The two 'already' checks come before the range check. Mode 0 flips the flag; resumeFollow fires
// only when the result is running.
int Clock::set_running(int mode) {
  if (mode == 1 && !running_) return 1;
  if (mode == 2 && running_) return 2;
  if (mode < 0 || mode > 2) return 3;
  running_ = mode == 0 ? !running_ : mode == 2;
  if (running_ && hooks.resumeFollow) hooks.resumeFollow();
  if (hooks.runningChanged) hooks.runningChanged();
  redraw(kShowAlarm | kShowAllClock);
  return 0;
}

// Brake factor, timing mode, running flag and throttle countdown keep their values.
void Clock::reset() {
  set_speed(-3);
  day_of_week = 1;
  hours = minutes = seconds = hundredths = 0;
  elapsed_minutes = 0;
  day_fixed = 0;
  alarm = Alarm{};
  dayNight = DayNight{};
  tenth_ = bucket_ = tenth2_ = forty_ = 0;
}

void Clock::alignPhases() {
  // The phases of the tenth, 0.4-second and bucket steps as a clock that
  // ran from 0:00:00.00 has them: a layout saved and read again continues
  // with the same steps at the same ticks.
  tenth_ = tenth2_ = hundredths % 10;
  bucket_ = hundredths / 10;
  // A clock started at 0:00:00.00 has made 100 * s + h ticks within the minute, and 100 * s mod 40
  // = 20 * (s mod 2). For example, s = 3, h = 25 gives 325 mod 40 = 5, and the formula gives (20 +
  // 25) mod 40 = 5.
  forty_ = (20 * (seconds % 2) + hundredths) % 40;
}

// A day outside 1..7 becomes 1. Hours, minutes and seconds are stored unchecked. With hundredths
// at 0, alignPhases leaves every phase at 0 except forty_, which is 20 at an odd second.
void Clock::setClock(int day, int h, int m, int s, bool dayFixed) {
  day_of_week = static_cast<uint8_t>(day >= 1 && day <= 7 ? day : 1);
  hours = static_cast<uint8_t>(h);
  minutes = static_cast<uint8_t>(m);
  seconds = static_cast<uint8_t>(s);
  hundredths = 0;
  alignPhases();
  day_fixed = dayFixed ? 1 : 0;
  refresh_clock_displays();
  // Its result is ignored because every view is redrawn on the next line anyway.
  day_night_step();
  if (hooks.redrawAllViews) hooks.redrawAllViews();
  schedule.run(ClockStep::ClockSet);
}

// The day state covers day..dusk and leaves progress and length at 0; night, dawn and dusk measure
// minutes from their own start. With the defaults, 6:00 is dawn: progress = 360 - 330 = 30, length
// = 90, and both 30 < 37 and 30 < 67 hold, so light = 2 | 0x78 = 0x7A.
bool Clock::day_night_step() {
  if (!(dayNight.flags & DayNight::kSimulated)) {
    // Switched off: plain daylight for the drawing, and no change to report.
    dayNight.light = DayNight::kDay;
    dayNight.progress = dayNight.length = 0;
    return false;
  }
  const uint32_t t = makeTime(kEveryDay, hours, minutes, seconds);
  auto in = [&](uint16_t a, uint16_t b) { return time_in_window(t, fromHourMinute(a), fromHourMinute(b)) != 0; };
  const int nowMin = hours * 60 + minutes;
  uint32_t state;
  int progress = 0, length = 0;
  auto span = [&](uint16_t start, uint16_t end) {
    progress = nowMin - minuteOfDay(start);
    length = minuteOfDay(end) - minuteOfDay(start);
    // Spans that cross midnight wrap: night 18:30 to dawn 5:30 has length 330 - 1110 + 1440 = 660,
    // and at 1:00 progress is 60 - 1110 + 1440 = 390.
    if (progress < 0) progress += 1440;
    if (length < 0) length += 1440;
  };
  if (in(dayNight.day, dayNight.dusk)) {
    state = DayNight::kDay;
  } else if (in(dayNight.night, dayNight.dawn)) {
    state = DayNight::kNight;
    span(dayNight.night, dayNight.dawn);
  } else if (in(dayNight.dawn, dayNight.day)) {
    state = DayNight::kDawn;
    span(dayNight.dawn, dayNight.day);
  } else {
    state = DayNight::kDusk;
    span(dayNight.dusk, dayNight.night);
  }
  // The fraction is taken in integer division before abs, so 660 * 5 / 12 = 275.
  auto frac = [&](int num, int den) { return std::abs(length * num / den); };
  switch (state) {
    case DayNight::kDawn:
      if (progress < frac(5, 12)) state |= 0x70;
      if (progress < frac(3, 4)) state |= 0x08;
      break;
    case DayNight::kDusk:
      if (progress >= frac(7, 12)) state |= 0x70;
      if (progress >= frac(1, 4)) state |= 0x08;
      break;
    case DayNight::kNight:
      state |= 0x10 | 0x08;
      // With length 660 the limits are 275, 605 and 220. At progress 390 neither extra bit is set,
      // so light = 1 | 0x18 = 0x19.
      if (progress < frac(5, 12) || progress > frac(11, 12)) state |= 0x20;
      if (progress < frac(1, 3)) state |= 0x40;
      break;
    default: break;
  }
  const uint32_t kind = state & 7;
  // During dawn or dusk a change of progress alone counts as a change, so views are redrawn every
  // twilight minute; at night only the state bits count.
  const bool changed = state != dayNight.light ||
                       ((kind == DayNight::kDawn || kind == DayNight::kDusk) && progress != dayNight.progress);
  dayNight.light = state;
  dayNight.progress = progress;
  dayNight.length = length;
  return changed;
}

// The alarm needs the exact hour and minute, and a matching weekday unless day is 0. Each match
// while skip is positive uses up one skip. It goes off only when skip is exactly 0 and stays
// armed, so it fires at every later match.
void Clock::alarm_check() {
  if (!alarm.on()) return;
  if (hours != alarm.hour || minutes != alarm.minute) return;
  if (alarm.day != 0 && alarm.day != day_of_week) return;
  if (alarm.skip > 0) {
    --alarm.skip;
    redraw(kShowAlarm);
    return;
  }
  if (alarm.skip == 0) alarmGoesOff();
}

void Clock::alarmGoesOff() {
  redraw(kShowAlarm);
  // The clock is stopped first; if it is already stopped, set_running returns 1 and nothing else
  // changes.
  set_running(1);
  if (hooks.alarmSound) hooks.alarmSound();
  if (!messages) return;
  const std::u16string text = format(messages->texts().text(18491), alarm.hour, alarm.minute);
  if (messages->questionWithCaption(346, 18490, text) == kAnswerYes && hooks.openAlarmDialog) hooks.openAlarmDialog();
}

// A stopped clock shows text 18486 whatever the alarm is. Otherwise the field shows the skip count
// or dashes, the day name or nothing, then the hour and a two-digit minute.
std::u16string Clock::alarmDisplay(const TextSource& texts) const {
  if (!running_) return texts.text(18486);
  if (!alarm.on()) return u"---:---:--:--";
  const std::u16string skip = alarm.skip == 0 ? std::u16string(u"---") : format(u"%3d", alarm.skip);
  const std::u16string day = alarm.day == 0 ? std::u16string() : texts.text(17020 + alarm.day);
  return format(u"%s:%3s:%2d:%02d", skip, day, int(alarm.hour), int(alarm.minute));
}

}  // namespace velk
