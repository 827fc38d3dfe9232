/*
 * Drives the clock's speed, set-clock, alarm and day/night dialogs through the headless platform,
 * queuing scripted control actions and checking the Clock state they leave and the messages shown
 * when input is refused. The fixture builds Messages and TimeText over a small text table of
 * weekday abbreviations, and a ClockDialogContext whose modify callback counts into modified,
 * while the clock's redraw hook counts into redrawn. Each test queues answerDialog before calling
 * a run function. A refused OK keeps the dialog open, and with no further answer queued it ends as
 * cancel.
 */
#include "sim/clock_dialogs.h"

#include <gtest/gtest.h>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "sim/clock.h"
#include "sim/time_text.h"
#include "test_texts.h"

namespace velk {
namespace {

using Act = DialogAction;
// Shorthands that build DialogAction values: set a control's text, press a control, or check or
// uncheck it.
Act set(int id, std::u16string text) { return {Act::Kind::SetText, id, std::move(text), 0}; }
Act press(int id) { return {Act::Kind::Press, id, u"", 0}; }
Act check(int id, bool on) { return {on ? Act::Kind::Check : Act::Kind::Uncheck, id, u"", 0}; }

struct ClockDialogs : ::testing::Test {
  HeadlessPlatform platform;
  // Texts 17021 to 17027 are the day names Mo to Su that typed days are matched against, without
  // regard to case, since "th" selects day 4 and "Sa" day 6.
  test::MapTexts texts{{17021, u"Mo"}, {17022, u"Tu"}, {17023, u"We"}, {17024, u"Th"},
                       {17025, u"Fr"}, {17026, u"Sa"}, {17027, u"Su"}};
  Messages messages{platform, texts};
  TimeText timeText{texts, &messages};
  Clock clock;
  int modified = 0, redrawn = 0;
  ClockDialogContext ctx{platform, messages, texts, timeText, clock, [this] { ++modified; }, {}};
  void SetUp() override {
    // Counts view redraws so tests can tell that a set clock or changed day/night times redrew the
    // views.
    clock.hooks.redrawAllViews = [this] { ++redrawn; };
  }
};

TEST_F(ClockDialogs, SpeedAppliesAndRefuses) {
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(c.text(140), u"15");
        EXPECT_EQ(c.text(141), u"450");
        EXPECT_TRUE(c.checked(160));
      },
      {set(140, u"7"), set(141, u"900"), check(160, false), press(kCtlOk)});
  EXPECT_EQ(runSpeedDialog(ctx), kDialogOk);
  EXPECT_EQ(clock.speed(), 7);
  EXPECT_EQ(clock.get_brake_factor(), 900);
  // Unchecking 160 switches the timing mode to Free.
  EXPECT_EQ(clock.timingMode(), TimingMode::Free);

  struct Case {
    const char16_t *step, *brake;
    int message, textNumber;
  } cases[] = {
      {u"x", u"450", 331, 8006}, {u"21", u"450", 332, 18052}, {u"5", u"", 333, 8006}, {u"5", u"5001", 334, 18005}};
  for (const Case& k : cases) {
    // Clears the record so wasShown looks only at this run.
    platform.script().shown.clear();
    platform.script().answerDialog({set(140, k.step), set(141, k.brake), press(kCtlOk)});
    EXPECT_EQ(runSpeedDialog(ctx), kDialogCancel);  // stays open after the refusal; the user cancels
    EXPECT_TRUE(platform.script().wasShown(k.message, k.textNumber)) << platform.script().describe();
  }
  EXPECT_EQ(clock.get_brake_factor(), 900);  // refused factors changed nothing
}

TEST_F(ClockDialogs, SetClockChecksTheDayName) {
  // Xx matches no day text, so message 819 is shown and the clock keeps day 1, 0:00:00.
  platform.script().answerDialog({set(140, u"Xx"), set(141, u"8"), press(kCtlOk)});
  EXPECT_EQ(runSetClockDialog(ctx), kDialogCancel);
  EXPECT_TRUE(platform.script().findMessage(819));
  EXPECT_EQ(clock.now(), makeTime(dayBit(1), 0, 0, 0));

  clock.hundredths = 55;
  int reevaluated = 0;
  // The ClockSet step must run exactly once when the dialog sets the clock.
  clock.schedule.add(ClockStep::ClockSet, [&] { ++reevaluated; });
  platform.script().answerDialog(
      {set(140, u"th"), set(141, u"13"), set(142, u"45"), set(143, u"10"), check(160, true), press(kCtlOk)});
  EXPECT_EQ(runSetClockDialog(ctx), kDialogOk);
  EXPECT_EQ(clock.now(), makeTime(dayBit(4), 13, 45, 10));
  // Setting the clock zeroes the hundredths, and with 160 checked it fixes the day.
  EXPECT_EQ(clock.hundredths, 0);
  EXPECT_EQ(clock.day_fixed, 1);
  EXPECT_GE(redrawn, 1);
  EXPECT_EQ(reevaluated, 1);

  // Minute 75 is out of range and is refused with 344/18011.
  platform.script().answerDialog({set(141, u"13"), set(142, u"75"), press(kCtlOk)});
  EXPECT_EQ(runSetClockDialog(ctx), kDialogCancel);
  EXPECT_TRUE(platform.script().wasShown(344, 18011));
}

TEST_F(ClockDialogs, AlarmSetAndSwitchedOff) {
  // Leading spaces in the skip field are accepted, so "  2" gives skip 2, and Sa gives day 6.
  platform.script().answerDialog({set(141, u"6"), set(142, u"30"), set(140, u"Sa"), set(144, u"  2"), press(kCtlOk)});
  EXPECT_EQ(runAlarmDialog(ctx), kDialogOk);
  EXPECT_EQ(clock.alarm.hour, 6);
  EXPECT_EQ(clock.alarm.minute, 30);
  EXPECT_EQ(clock.alarm.day, 6);
  EXPECT_EQ(clock.alarm.skip, 2);

  platform.script().answerDialog(
      [](DialogControls& c) {
        // The reopened dialog shows the hour padded to two places along with the day name.
        EXPECT_EQ(c.text(141), u" 6");
        EXPECT_EQ(c.text(140), u"Sa");
      },
      {set(141, u""), press(kCtlOk)});
  EXPECT_EQ(runAlarmDialog(ctx), kDialogOk);
  EXPECT_FALSE(clock.alarm.on());

  // An hour without minutes is refused with 343/8006, and the alarm stays off.
  platform.script().answerDialog({set(141, u"7"), set(142, u""), set(140, u""), press(kCtlOk)});
  EXPECT_EQ(runAlarmDialog(ctx), kDialogCancel);  // minutes missing: refused
  EXPECT_TRUE(platform.script().wasShown(343, 8006));
  EXPECT_FALSE(clock.alarm.on());
}

TEST_F(ClockDialogs, DayNightOrderIsChecked) {
  // Fills all eight fields: hour and minute for dawn, day, dusk and night, with every minute 00.
  auto times = [](const char16_t* dawnH, const char16_t* dayH, const char16_t* duskH, const char16_t* nightH) {
    return std::vector<Act>{set(140, dawnH), set(141, u"00"), set(142, dayH),   set(143, u"00"),
                            set(144, duskH), set(145, u"00"), set(146, nightH), set(147, u"00")};
  };
  std::vector<Act> bad = times(u"5", u"18", u"17", u"19");  // day start after dusk start
  bad.push_back(press(kCtlOk));
  platform.script().answerDialog(bad);
  EXPECT_EQ(runDayNightDialog(ctx), kDialogCancel);
  EXPECT_TRUE(platform.script().wasShown(340, 18001));
  EXPECT_EQ(modified, 0);

  // A day start equal to dawn is refused as well.
  std::vector<Act> same = times(u"5", u"5", u"17", u"19");
  same.push_back(press(kCtlOk));
  platform.script().answerDialog(same);
  EXPECT_EQ(runDayNightDialog(ctx), kDialogCancel);

  // Over midnight is a valid cyclic order: night 23:00, dawn 04:00.
  std::vector<Act> good = times(u"4", u"6", u"20", u"23");
  good.push_back(check(160, true));
  good.push_back(press(kCtlOk));
  platform.script().answerDialog(good);
  const int before = redrawn;
  EXPECT_EQ(runDayNightDialog(ctx), kDialogOk);
  EXPECT_EQ(clock.dayNight.dawn, hourMinute(4, 0));
  EXPECT_EQ(clock.dayNight.night, hourMinute(23, 0));
  // With 160 checked, flags becomes exactly kSimulated.
  EXPECT_EQ(clock.dayNight.flags, uint32_t(DayNight::kSimulated));
  EXPECT_EQ(modified, 1);
  EXPECT_GT(redrawn, before);
  EXPECT_EQ(clock.dayNight.light & 7, uint32_t(DayNight::kNight));  // 0:00 is night now

  // Unchanged times: not modified.
  platform.script().answerDialog({check(160, true), press(kCtlOk)});
  EXPECT_EQ(runDayNightDialog(ctx), kDialogOk);
  EXPECT_EQ(modified, 1);
}

}  // namespace
}  // namespace velk
