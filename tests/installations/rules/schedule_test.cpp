// Time schedules: validation of the bytes, the scheduled test, the next
// scheduled time, and one day's 24 hour lines both ways.
#include <gtest/gtest.h>

#include "installations/rules/rule_list.h"
#include "rules_fixture.h"
#include "sim/time_word.h"

namespace velk {
namespace {

// The day bits are the same as in the rule tests: Monday is bit 0 and Sunday is 0x40.
constexpr uint32_t kMonday = 1, kTuesday = 2, kWednesday = 4, kSunday = 0x40;

TEST(ScheduleBytes, Validation) {
  struct Case {
    const char* what;
    ScheduleBytes bytes;
    bool valid;
  };
  // From the case names, 0xFE closes an hour, 0xFF closes a day block and 0x00 closes the
  // schedule. Hours and minutes must rise, and nothing may follow the final byte.
  const Case cases[] = {
      {"empty schedule", emptySchedule(), true},
      {"no day block", {0x00}, true},
      {"two blocks, range and seconds",
       {0x01, 8, 15, 0xFE, 9, 0x8B, 0, 0x80, 0x9E | 0x40, 30 | 0x40, 0xFE, 0xFF, 0x06, 0, 0, 0xFE, 0xFF, 0x00},
       true},
      {"nothing", {}, false},
      {"end of schedule missing", {0x7F, 0xFF}, false},
      {"end of block missing", {0x7F, 8, 0xFE, 0x00}, false},
      {"end of hour missing", {0x7F, 8, 15, 0xFF, 0x00}, false},
      {"hour 24", {0x7F, 24, 0xFE, 0xFF, 0x00}, false},
      {"hours not ascending", {0x7F, 9, 0xFE, 8, 0xFE, 0xFF, 0x00}, false},
      {"hour inside the range before", {0x7F, 8, 0x8A, 0xFE, 9, 0xFE, 0xFF, 0x00}, false},
      {"range ends before it starts", {0x7F, 8, 0x87, 0xFE, 0xFF, 0x00}, false},
      {"range past 23", {0x7F, 8, 0x98, 0xFE, 0xFF, 0x00}, false},
      {"minute 60", {0x7F, 8, 60, 0xFE, 0xFF, 0x00}, false},
      {"minutes not ascending", {0x7F, 8, 20, 10, 0xFE, 0xFF, 0x00}, false},
      {"second 60", {0x7F, 8, 20, 0x80 | 60, 0xFE, 0xFF, 0x00}, false},
      {"seconds not ascending", {0x7F, 8, 20, 0x90, 0x85, 0xFE, 0xFF, 0x00}, false},
      {"second byte without a minute", {0x7F, 8, 0x8A, 0x85, 0xFE, 0xFF, 0x00}, false},
      {"day mask with bit 7", {0x80, 0xFF, 0x00}, false},
      {"bytes behind the end", {0x7F, 0xFF, 0x00, 0x00}, false},
  };
  // The case name is streamed so that a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(validSchedule(c.bytes), c.valid) << c.what;
}

// The result is 0 when nothing is scheduled at that time, otherwise 1 or 2 for the sort of the
// entry. Blocks are searched in order, and the first block containing the day decides.
TEST(ScheduleBytes, Scheduled) {
  // Monday: 08:15, 08:40 of the second sort; 10..12 at :05:00 and :05:30 (second sort).
  // Monday and Tuesday: 09:00 in a later block, which Monday never reaches.
  const ScheduleBytes s = {0x01, 8,    15,   40 | 0x40, 0xFE, 10,   0x8C, 5,   0x80, 0x80 | 0x40 | 30,
                           0xFE, 0xFF, 0x03, 9,         0,    0xFE, 0xFF, 0x00};
  ASSERT_TRUE(validSchedule(s));
  struct Case {
    uint32_t time;
    int expected;
  } cases[] = {
      {makeTime(kMonday, 8, 15), 1},    {makeTime(kMonday, 8, 15, 30), 0}, {makeTime(kMonday, 8, 40), 2},
      {makeTime(kMonday, 11, 5), 1},    {makeTime(kMonday, 12, 5, 30), 2}, {makeTime(kMonday, 12, 5, 15), 0},
      {makeTime(kMonday, 9, 0), 0},     {makeTime(kTuesday, 9, 0), 1},     {makeTime(kTuesday, 8, 15), 0},
      {makeTime(kWednesday, 8, 15), 0}, {makeTime(kMonday, 13, 5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(scheduled(s, c.time), c.expected) << std::hex << c.time;
  // The bytes are cut after a minute and fail validation, so nothing is scheduled.
  EXPECT_EQ(scheduled({0x7F, 8, 15}, makeTime(kMonday, 8, 15)), 0);  // damaged bytes schedule nothing
}

// The next time must lie strictly after now, searching forward through the week and wrapping from
// Sunday back to Monday.
TEST(ScheduleBytes, NextScheduled) {
  const ScheduleBytes s = {0x01, 8, 15, 0xFE, 0xFF, 0x04, 6, 0, 0x80 | 30, 0xFE, 0xFF, 0x00};
  struct Case {
    uint32_t now, next;
  } cases[] = {
      {makeTime(kMonday, 7, 0), makeTime(kMonday, 8, 15)},
      {makeTime(kMonday, 8, 15), makeTime(kWednesday, 6, 0, 30)},  // strictly after
      {makeTime(kTuesday, 23, 59, 59), makeTime(kWednesday, 6, 0, 30)},
      {makeTime(kWednesday, 7, 0), makeTime(kMonday, 8, 15)},  // over the week's end
      {makeTime(kSunday, 0, 0), makeTime(kMonday, 8, 15)},
  };
  for (const auto& c : cases) EXPECT_EQ(nextScheduled(s, c.now), c.next) << std::hex << c.now;
  // One time a week: from that very time the next one is a week later, the same word.
  const ScheduleBytes weekly = {0x01, 8, 15, 0xFE, 0xFF, 0x00};
  // With one time a week, asking at that very time returns the same word. The week wraps without a
  // separate week field.
  EXPECT_EQ(nextScheduled(weekly, makeTime(kMonday, 8, 15)), makeTime(kMonday, 8, 15));
  // Both an empty schedule and a cut one return 0, meaning no next time.
  EXPECT_EQ(nextScheduled(emptySchedule(), makeTime(kMonday, 8, 15)), 0u);
  EXPECT_EQ(nextScheduled({0x01, 8}, makeTime(kMonday, 8, 15)), 0u);
  // The answer compares equal to the clock's time when that time comes.
  uint32_t next = nextScheduled(s, makeTime(kTuesday, 12, 0));
  EXPECT_EQ(next, makeTime(kWednesday, 6, 0, 30));
  // The returned word is one that scheduled() recognises, so a clock comparison matches.
  EXPECT_EQ(scheduled(s, next), 1);
}

using ScheduleText = test::RulesFixture;

// Builds 24 empty hour lines, then fills in the given hours.
std::vector<std::u16string> day(std::initializer_list<std::pair<int, std::u16string>> hours) {
  std::vector<std::u16string> lines(24);
  for (const auto& [h, text] : hours) lines[h] = text;
  return lines;
}

TEST_F(ScheduleText, DayLinesBothWays) {
  const ScheduleBytes s = {0x01, 8, 0x8A, 15, 40 | 0x40, 0xFE, 12, 5, 0x80, 0x80 | 30, 0xFE, 0xFF, 0x00};
  // This reads day 1, Monday. The range byte after hour 8 gives hours 8 to 10 the same line.
  const std::vector<std::u16string> lines = scheduleDayLines(s, 1, dialog());
  ASSERT_EQ(lines.size(), 24u);
  // A '*' marks an entry of the second sort, and every entry ends with a comma.
  EXPECT_EQ(lines[8], u"15,40*,");
  EXPECT_EQ(lines[10], u"15,40*,");
  EXPECT_EQ(lines[12], u"5,5:30,");
  EXPECT_EQ(lines[7], u"");
  // Day 2 has no block, so all 24 lines come back empty.
  EXPECT_EQ(scheduleDayLines(s, 2, dialog()), std::vector<std::u16string>(24));

  ScheduleBytes back = emptySchedule();
  // A return of 0 means the lines were accepted. Reading them back into an empty schedule with two
  // sorts must rebuild the same bytes, including the range.
  ASSERT_EQ(readScheduleDay(back, 1, lines, true, dialog()), 0);
  EXPECT_EQ(back, s);

  time.separator = 0;
  // Without a separator, minute 5 second 30 is written as four digits. The read below must still
  // turn it back into the same bytes.
  EXPECT_EQ(scheduleDayLines(s, 1, dialog())[12], u"5,0530,");
  ScheduleBytes again = emptySchedule();
  ASSERT_EQ(readScheduleDay(again, 1, scheduleDayLines(s, 1, dialog()), true, dialog()), 0);
  EXPECT_EQ(again, s);
}

TEST_F(ScheduleText, RepeatsMergeAndOtherDaysStay) {
  ScheduleBytes s = {0x02, 6, 0, 30, 0xFE, 7, 0, 30, 0xFE, 0xFF, 0x00};  // Tuesday 6:00 .. 7:30
  // The expected bytes show a lone '*' on hour 7 repeating hour 6's minutes. This gives Monday
  // exactly Tuesday's times.
  ASSERT_EQ(readScheduleDay(s, 1, day({{6, u" 0, 30 "}, {7, u"*"}}), false, dialog()), 0);
  // Monday now equals Tuesday: one block for both, the two hours as a range.
  EXPECT_EQ(s, (ScheduleBytes{0x03, 6, 0x87, 0, 30, 0xFE, 0xFF, 0x00}));
  // The expected bytes give hour 8 the minutes of hour 6 and hour 9 those of hour 8, which merge
  // into the range 8..9. Monday now differs from Tuesday, so the two get separate blocks again.
  ASSERT_EQ(readScheduleDay(s, 1, day({{6, u"10"}, {7, u"20"}, {8, u"#"}, {9, u"*"}}), false, dialog()), 0);
  EXPECT_EQ(s, (ScheduleBytes{0x01, 6,    10,   0xFE, 7,    20, 0xFE, 8,    0x89, 10,
                              0xFE, 0xFF, 0x02, 6,    0x87, 0,  30,   0xFE, 0xFF, 0x00}));
  // Once both days are cleared, no block is left and the bytes equal the empty schedule.
  ASSERT_EQ(readScheduleDay(s, 2, day({}), false, dialog()), 0);
  ASSERT_EQ(readScheduleDay(s, 1, day({}), false, dialog()), 0);
  EXPECT_EQ(s, emptySchedule());
  EXPECT_TRUE(shownMessages().empty());
}

// Every refusal returns a message number and leaves the schedule unchanged. With dialog() the
// message is shown exactly once. With paste() the same number is returned and nothing is shown.
TEST_F(ScheduleText, Refusals) {
  struct Case {
    const char* what;
    std::vector<std::u16string> lines;
    bool twoSorts;
    int message;
  };
  const Case cases[] = {
      {"* at hour 0", day({{0, u"*"}}), true, 861},
      {"# at hour 1", day({{1, u" # "}}), true, 861},
      {"minute 60", day({{5, u"10,60"}}), true, 862},
      {"not later", day({{5, u"10,10"}}), true, 863},
      {"earlier", day({{5, u"10:30,10:20"}}), true, 863},
      {"unreadable", day({{5, u"1x"}}), true, 864},
      {"second sort where there is one sort", day({{5, u"10*"}}), false, 865},
      {"second 60", day({{5, u"10:60"}}), true, 780},
  };
  for (const Case& c : cases) {
    // The schedule is rebuilt for each case, so one refusal cannot affect the next.
    ScheduleBytes s = {0x01, 3, 5, 0xFE, 0xFF, 0x00};
    const ScheduleBytes before = s;
    EXPECT_EQ(readScheduleDay(s, 1, c.lines, c.twoSorts, dialog()), c.message) << c.what;
    EXPECT_EQ(s, before) << c.what;
    EXPECT_EQ(shownMessages(), std::vector<int>{c.message}) << c.what;
    EXPECT_EQ(readScheduleDay(s, 1, c.lines, c.twoSorts, paste()), c.message) << c.what;
    EXPECT_TRUE(shownMessages().empty()) << c.what;
  }
}

}  // namespace
}  // namespace velk
