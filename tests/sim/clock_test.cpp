/*
 * Exercises Clock directly: the hundredths tick and its rollover through midnight and the week,
 * the schedule of steps run at tick, second and minute rates, speed and brake-factor rules and the
 * throttle they drive, running modes, alarm matching and its question, the day/night states, and
 * reset. Tests write the time fields with setTime, advance with ticks, and observe the hooks and
 * schedule callbacks the clock fires. Entries are added by ClockStep, and the order they run in
 * comes from the clock rather than from the order of adding.
 */
#include "sim/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

// Each call is one hundredth of a simulated second, unless the free-running throttle skips it.
void ticks(Clock& c, long n) {
  for (long i = 0; i < n; ++i) c.clock_tick();
}

// Writes the time fields directly, without ticking; hundredths default to 0.
void setTime(Clock& c, int day, int h, int m, int s, int hundredths = 0) {
  c.day_of_week = static_cast<uint8_t>(day);
  c.hours = static_cast<uint8_t>(h);
  c.minutes = static_cast<uint8_t>(m);
  c.seconds = static_cast<uint8_t>(s);
  c.hundredths = static_cast<uint8_t>(hundredths);
}

TEST(ClockTick, MidnightAndTheWeek) {
  Clock c;
  c.forceRunning(true);
  setTime(c, 3, 23, 59, 59, 99);
  // From day 3 23:59:59.99, one tick reaches day 4 0:00:00.00 and counts one elapsed minute.
  ticks(c, 1);
  EXPECT_EQ(c.now(), makeTime(dayBit(4), 0, 0, 0));
  EXPECT_EQ(c.hundredths, 0);
  EXPECT_EQ(c.elapsed_minutes, 1);

  setTime(c, 7, 23, 59, 59, 99);
  ticks(c, 1);
  EXPECT_EQ(c.day_of_week, 1);

  // With day_fixed set, midnight keeps the weekday, so day 7 stays 7 while the hours wrap to 0;
  // without it, day 7 wraps to 1.
  c.day_fixed = 1;
  setTime(c, 7, 23, 59, 59, 99);
  ticks(c, 1);
  EXPECT_EQ(c.day_of_week, 7);
  EXPECT_EQ(c.hours, 0);
}

TEST(ClockTick, ScheduleRunsInItsFixedOrderAndRates) {
  Clock c;
  std::vector<std::string> log;
  // rec returns a callback that appends its name, so log shows the order in which the steps ran.
  auto rec = [&](const char* name) { return [&log, name] { log.push_back(name); }; };
  for (auto [step, name] :
       std::initializer_list<std::pair<ClockStep, const char*>>{{ClockStep::DepartureQueue, "dq"},
                                                                {ClockStep::HaltQueue, "hq"},
                                                                {ClockStep::BufferStopQueue, "bq"},
                                                                {ClockStep::TimePoints, "tp"},
                                                                {ClockStep::Signals, "sig"},
                                                                {ClockStep::LineDepartures, "dep"},
                                                                {ClockStep::TrainTimetables, "tt"},
                                                                {ClockStep::SwitchTimers, "sw"},
                                                                {ClockStep::TimeSymbols, "sym"},
                                                                {ClockStep::PositionMarkAlarms, "pos"},
                                                                {ClockStep::TrainSounds, "snd"},
                                                                {ClockStep::SignalCountdown, "cd"},
                                                                {ClockStep::Movement, "mv"}})
    c.schedule.add(step, rec(name));
  std::vector<int> buckets;
  // Bucket gets a phase; from the counts below it runs every tenth tick, with the phase cycling 0
  // to 9 (20 calls over 200 ticks, the last with 9).
  c.schedule.add(ClockStep::Bucket, [&](int phase) {
    buckets.push_back(phase);
    log.push_back("b");
  });

  // One simulated second from 0:00:58.00: 100 ticks, one per-second block.
  setTime(c, 1, 0, 0, 58);
  // The 99 ticks stay inside second 58: Movement runs on every tick, SignalCountdown twice and
  // Bucket nine times.
  ticks(c, 99);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("mv")), 99);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("cd")), 2);  // ticks 40 and 80
  EXPECT_EQ(buckets, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  log.clear();
  ticks(c, 1);  // the 100th tick: second 59
  // The per-second block puts the queues, time points and signals before Bucket, and sounds and
  // movement close the tick.
  EXPECT_EQ(log, (std::vector<std::string>{"dq", "hq", "bq", "tp", "sig", "b", "snd", "mv"}));
  log.clear();
  ticks(c, 100);  // minute change
  // A minute change adds departures after the queues, timetables after time points, and symbols,
  // switch timers and position alarms after signals; tick 200 also brings the countdown.
  const std::vector<std::string> minute = {"dq",  "hq", "bq",  "dep", "tp",  "tt", "sig",
                                           "sym", "sw", "pos", "b",   "snd", "cd", "mv"};
  // Only the final entries are compared, since the 99 earlier ticks of this batch also log.
  std::vector<std::string> tail(log.end() - minute.size(), log.end());
  EXPECT_EQ(tail, minute);
  EXPECT_EQ(buckets.size(), 20u);
  EXPECT_EQ(buckets.back(), 9);
}

TEST(ClockTick, AClockSetFromASavedTimeContinuesWithTheSamePhases) {
  // A clock run for a while, and a second one given only its time (as a
  // layout read again gives it): from there both run the same steps.
  auto record = [](Clock& c, std::vector<std::string>& log) {
    c.schedule.add(ClockStep::Bucket, [&log](int phase) { log.push_back("b" + std::to_string(phase)); });
    c.schedule.add(ClockStep::SignalCountdown, [&log] { log.push_back("cd"); });
    c.schedule.add(ClockStep::TrainSounds, [&log] { log.push_back("snd"); });
    c.schedule.add(ClockStep::Movement, [&log] { log.push_back("mv"); });
  };
  for (int start : {0, 37, 1234, 6151}) {
    Clock a, b;
    std::vector<std::string> logA, logB;
    ticks(a, start);
    record(a, logA);
    record(b, logB);
    b.day_of_week = a.day_of_week;
    b.hours = a.hours;
    b.minutes = a.minutes;
    b.seconds = a.seconds;
    b.hundredths = a.hundredths;
    // alignPhases sets b's phases from its time, so its steps fall on the same ticks as a's; start
    // 6151 leaves a partway through a second and a bucket.
    b.alignPhases();
    ticks(a, 250);
    ticks(b, 250);
    EXPECT_EQ(logA, logB) << start;
  }
}

TEST(ClockSpeed, StepsAndRefusals) {
  Clock c;
  int refreshes = 0;
  c.hooks.redraw = [&](unsigned) { ++refreshes; };
  struct Case {
    int start, arg, result, after;
  } cases[] = {{15, 7, 0, 7},  {20, -1, 0, 20}, {1, -2, 0, 1},   {10, -1, 0, 11},
               {10, -2, 0, 9}, {10, 0, 1, 10},  {10, 21, 1, 10}, {10, -4, 1, 10}};
  for (const Case& k : cases) {
    c.set_speed(k.start);
    refreshes = 0;
    EXPECT_EQ(c.set_speed(k.arg), k.result) << k.arg;
    EXPECT_EQ(c.speed(), k.after) << k.arg;
    EXPECT_EQ(refreshes, k.result == 0 ? 1 : 0) << k.arg;  // even unchanged -1 at 20 refreshes
  }
  c.set_speed(3);
  refreshes = 0;
  // -3 restores the default 15 without a redraw.
  EXPECT_EQ(c.set_speed(-3), 0);
  EXPECT_EQ(c.speed(), 15);
  EXPECT_EQ(refreshes, 0);

  // Factors 1 to 5000 are accepted, while 0 and 5001 return 1; -1 returns 0 and restores the
  // default 450.
  EXPECT_EQ(c.set_brake_factor(0), 1);
  EXPECT_EQ(c.set_brake_factor(5001), 1);
  EXPECT_EQ(c.get_brake_factor(), 450);
  EXPECT_EQ(c.set_brake_factor(5000), 0);
  EXPECT_EQ(c.set_brake_factor(-1), 0);
  EXPECT_EQ(c.get_brake_factor(), 450);
}

TEST(ClockSpeed, PacedTicksTableWithDefaultBrakeFactor) {
  // Indexed by speed; only speeds 2 to 19 are checked.
  const int expected[] = {0, 0, 1, 3, 5, 8, 12, 16, 21, 27, 33, 40, 48, 56, 65, 75, 85, 96, 108, 120};
  for (int s = 2; s <= 19; ++s) EXPECT_EQ(pacedTicks(s, 450), expected[s]) << s;
  EXPECT_EQ(pacedTicks(2, 1), 8);     // divisor below 2 counts as 1
  EXPECT_EQ(pacedTicks(2, 5000), 1);  // at least one
}

TEST(ClockSpeed, FreeRunningThrottle) {
  Clock c;
  c.forceRunning(true);
  c.setTimingMode(TimingMode::Free);
  c.set_brake_factor(2);
  c.set_speed(19);  // divisor 5: one tick per 5 * 2 + 1 calls
  int moves = 0;
  c.schedule.add(ClockStep::Movement, [&] { ++moves; });
  ticks(c, 33);
  EXPECT_EQ(moves, 3);
  c.set_speed(20);  // no throttle at 20
  moves = 0;
  ticks(c, 50);
  EXPECT_EQ(moves, 50);
  c.setTimingMode(TimingMode::Paced);
  c.set_speed(19);  // paced: every call is a tick
  moves = 0;
  ticks(c, 10);
  EXPECT_EQ(moves, 10);
}

TEST(ClockRun, SetRunningModes) {
  Clock c;
  int changes = 0, resumes = 0;
  c.hooks.runningChanged = [&] { ++changes; };
  c.hooks.resumeFollow = [&] { ++resumes; };
  // set_running(1) on a stopped clock returns 1; 2 starts it, and a second 2 returns 2; 0 toggles,
  // stopping and then starting it. runningChanged fires for the three real changes.
  EXPECT_EQ(c.set_running(1), 1);  // already stopped
  EXPECT_EQ(c.set_running(2), 0);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(c.set_running(2), 2);
  EXPECT_EQ(c.set_running(0), 0);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.set_running(0), 0);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(resumes, 2);
  // busyLoop turns true only once the speed is 20 here.
  EXPECT_TRUE(c.busyLoop() == false);
  c.set_speed(20);
  EXPECT_TRUE(c.busyLoop());
}

TEST(ClockAlarm, SkipCountEveryDayAndQuestion) {
  HeadlessPlatform platform;
  test::MapTexts texts{{18491, u"Alarm at %d:%02d"}, {18490, u"Alarm"}, {18486, u"STOP"}, {17023, u"We"}};
  Messages messages(platform, texts);
  Clock c;
  c.messages = &messages;
  int dialogs = 0;
  c.hooks.openAlarmDialog = [&] { ++dialogs; };
  // Fields are day, hour, minute and skip: day 0 matches every day, at 8:15, and the first two
  // matches are skipped.
  c.alarm = {0, 8, 15, 2};
  c.forceRunning(true);
  // The display is skip, day name (blank for every day) and time.
  EXPECT_EQ(c.alarmDisplay(texts), u"  2:   : 8:15");
  for (int day = 1; day <= 2; ++day) {  // two matching minutes on days 1 and 2 are skipped
    setTime(c, day, 8, 15, 0);
    c.alarm_check();
    EXPECT_TRUE(c.running());
  }
  EXPECT_EQ(c.alarm.skip, 0);
  EXPECT_EQ(c.alarmDisplay(texts), u"---:   : 8:15");
  setTime(c, 3, 8, 14, 0);
  c.alarm_check();
  EXPECT_TRUE(c.running());
  // The queued yes answers alarm question 346, which stops the clock and opens the alarm dialog.
  platform.script().answerBox(kBoxYes);
  setTime(c, 3, 8, 15, 0);
  c.alarm_check();  // the third matching minute
  EXPECT_FALSE(c.running());
  const ShownItem* q = platform.script().findMessage(346);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->message.kind, MessageKind::Question);
  EXPECT_EQ(u8(q->caption), "Alarm");  // no number in the caption
  EXPECT_EQ(dialogs, 1);
  // Once the alarm has gone off, the display shows the STOP text 18486.
  EXPECT_EQ(c.alarmDisplay(texts), u"STOP");

  // A day-bound alarm matches only its day; the alarm goes off from the tick too.
  platform.script().shown.clear();
  c.alarm = {3, 9, 0, 0};
  c.forceRunning(true);
  setTime(c, 2, 8, 59, 59, 99);
  // Day 2 does not match a day-3 alarm; on day 3 the tick into 9:00 stops the clock and asks
  // again.
  ticks(c, 1);
  EXPECT_TRUE(c.running());
  setTime(c, 3, 8, 59, 59, 99);
  ticks(c, 1);
  EXPECT_FALSE(c.running());
  EXPECT_NE(platform.script().findMessage(346), nullptr);
  EXPECT_EQ(dialogs, 1);  // closed: no dialog
  c.forceRunning(true);
  // Skip 0 shows as dashes, and the bound day shows its name.
  EXPECT_EQ(c.alarmDisplay(texts), u"---: We: 9:00");
  c.alarm = Alarm{};
  // A default Alarm shows dashes in every field.
  EXPECT_EQ(c.alarmDisplay(texts), u"---:---:--:--");
}

TEST(ClockDayNight, StatesAndLightBits) {
  Clock c;
  // From the cases, dawn runs 5:30-7:00, dusk 17:00-18:30 and night 18:30-5:30 across midnight.
  // progress is minutes into the phase and length its span, e.g. 5:20 is 650 of 660; day reports 0
  // for both. The low three light bits hold the state.
  c.dayNight.flags = DayNight::kSimulated;
  struct Case {
    int h, m;
    uint32_t light;
    int progress, length;
  } cases[] = {
      {6, 0, DayNight::kDawn | 0x70 | 0x08, 30, 90},  // 30 < 37 and 30 < 67
      {6, 35, DayNight::kDawn | 0x08, 65, 90},
      {6, 59, DayNight::kDawn, 89, 90},
      {12, 0, DayNight::kDay, 0, 0},
      {17, 20, DayNight::kDusk, 20, 90},  // 20 < 90 / 4: no light yet
      {18, 0, DayNight::kDusk | 0x70 | 0x08, 60, 90},
      {18, 30, DayNight::kNight | 0x10 | 0x20 | 0x40 | 0x08, 0, 660},
      {23, 0, DayNight::kNight | 0x10 | 0x20 | 0x08, 270, 660},
      {23, 30, DayNight::kNight | 0x10 | 0x08, 300, 660},
      {5, 20, DayNight::kNight | 0x10 | 0x20 | 0x08, 650, 660},
  };
  for (const Case& k : cases) {
    setTime(c, 1, k.h, k.m, 0);
    c.day_night_step();
    EXPECT_EQ(c.dayNight.light, k.light) << k.h << ":" << k.m;
    EXPECT_EQ(c.dayNight.progress, k.progress) << k.h << ":" << k.m;
    EXPECT_EQ(c.dayNight.length, k.length) << k.h << ":" << k.m;
  }
  // Change reporting: same state in the day is no change; dawn progress is.
  setTime(c, 1, 12, 0, 0);
  // day_night_step returns whether the light changed. Another minute of day is no change, each
  // dawn minute is one through progress, and with flags cleared it reports none.
  c.day_night_step();
  setTime(c, 1, 12, 1, 0);
  EXPECT_FALSE(c.day_night_step());
  setTime(c, 1, 6, 0, 0);
  EXPECT_TRUE(c.day_night_step());
  setTime(c, 1, 6, 1, 0);
  EXPECT_TRUE(c.day_night_step());
  c.dayNight.flags = 0;
  EXPECT_FALSE(c.day_night_step());
}

TEST(ClockReset, RestoresDefaults) {
  Clock c;
  c.set_speed(3);
  setTime(c, 5, 13, 14, 15, 16);
  c.elapsed_minutes = 5000;
  c.day_fixed = 1;
  c.alarm = {2, 3, 4, 5};
  c.dayNight.flags = 3;
  c.dayNight.dawn = 0;
  // reset restores speed 15, day 1 0:00, and dawn 5:30, and clears the alarm, day flags, elapsed
  // minutes and day_fixed.
  c.reset();
  EXPECT_EQ(c.speed(), 15);
  EXPECT_EQ(c.now(), makeTime(1, 0, 0, 0));
  EXPECT_EQ(c.hundredths, 0);
  EXPECT_EQ(c.elapsed_minutes, 0);
  EXPECT_EQ(c.day_fixed, 0);
  EXPECT_FALSE(c.alarm.on());
  EXPECT_EQ(c.dayNight.flags, 0u);
  EXPECT_EQ(c.dayNight.dawn, hourMinute(5, 30));
  // Whole days: 2 days and 3 hours after the reset.
  c.elapsed_minutes = 2 * 1440 + 180 + 7;
  c.hours = 3;
  c.minutes = 7;
  // 3067 elapsed minutes with the clock at 3:07 count as 2 whole days.
  EXPECT_EQ(c.whole_days_elapsed(), 2);
}

}  // namespace
}  // namespace velk
