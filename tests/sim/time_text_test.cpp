/*
 * Tests TimeText, which turns packed time words into text and reads text back into time words, day
 * masks, durations and decimals. Each fixture builds a headless platform, a map of numbered texts,
 * a Messages object over both, and a TimeText that takes its day names from the texts and reports
 * refusals through the messages. Tests then check `platform.script()` to see which message boxes
 * were shown. Day 1 prints as Monday and day 7 as Sunday. Every-day times print with no day part.
 * Each call that writes into a caller's buffer returns 1 and leaves the buffer untouched when the
 * given size, terminator included, is too small.
 */
#include "sim/time_text.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "sim/time_word.h"
#include "test_texts.h"

namespace velk {
namespace {

// Day names of time texts (17021..) and titles (17001..), and a marker.
test::MapTexts dayTexts() {
  return {{17021, u"Mo"},     {17022, u"Tu"},          {17023, u"We"},          {17024, u"Th"},
          {17025, u"Fr"},     {17026, u"Sa"},          {17027, u"Su"},          {17028, u"Daily"},
          {17001, u"Monday"}, {17002, u"Tuesday"},     {17003, u"Wednesday"},   {17004, u"Thursday"},
          {17005, u"Friday"}, {17006, u"Saturday"},    {17007, u"Sunday"},      {17008, u"every day"},
          {19000, u"#"},      {21083, u"Unknown day"}, {21084, u"Bad day list"}};
}

// Builds a day mask by OR-ing each day's bit, so a repeated day changes nothing and an empty list
// gives 0; for example {1,2,3,4,5} gives the five bits that print as "Mo-Fr".
uint32_t days(std::initializer_list<int> list) {
  uint32_t m = 0;
  for (int d : list) m |= dayBit(d);
  return m;
}

// Members are set up in declaration order, and that order is needed: messages uses platform and
// texts, and tt uses texts and a pointer to messages.
struct Fixture : ::testing::Test {
  HeadlessPlatform platform;
  test::MapTexts texts = dayTexts();
  Messages messages{platform, texts};
  TimeText tt{texts, &messages};
};

using TimeTextOut = Fixture;
// The cases show how day runs are printed: three or more neighbouring days join with '-' (Mo-Fr,
// We-Fr), while two neighbours join with '+' (Mo+Tu, Sa+Su). With separator 0 the digits are
// packed and the hour takes two digits ("Tu090507"), but the day prefix stays.
TEST_F(TimeTextOut, DayRunsClockAndFlags) {
  struct Case {
    uint32_t t;
    unsigned flags;
    char16_t sep;
    const char* text;
  } cases[] = {
      {makeTime(days({1, 2, 3, 4, 5}), 7, 30), kTimeTwoDigitHours, u':', "Mo-Fr:07:30"},
      {makeTime(days({1, 2, 4}), 7, 30), 0, u':', "Mo+Tu+Th:7:30"},
      {makeTime(days({6, 7}), 18, 5, 9), 0, u':', "Sa+Su:18:05:09"},
      {makeTime(days({1, 3, 4, 5, 7}), 0, 0), 0, u':', "Mo+We-Fr+Su:0:00"},
      {makeTime(kEveryDay, 9, 5, 30), 0, u':', "9:05:30"},
      {makeTime(kEveryDay, 9, 5, 30), kTimeNoSeconds, u':', "9:05"},
      {makeTime(kEveryDay, 9, 5), kTimeEveryDayText, u':', "Daily:9:05"},
      {makeTime(0, 9, 5), kTimeEveryDayText, u':', "9:05"},
      {makeTime(days({2}), 9, 5), kTimeDaysOnly, u':', "Tu"},
      {makeTime(days({2}), 9, 5, 7), 0, 0, "Tu090507"},
      {makeTime(kEveryDay, 9, 5), 0, 0, "0905"},
  };
  for (const Case& c : cases) {
    tt.separator = c.sep;
    EXPECT_EQ(u8(tt.time_text(c.t, c.flags)), c.text);
  }
  std::u16string out = u"unchanged";
  tt.separator = u':';
  // "9:05" has four characters, so a size of 4 leaves no room for the terminator.
  EXPECT_EQ(tt.time_text(makeTime(kEveryDay, 9, 5), out, 4, 0), 1);  // "9:05" needs 5 with the terminator
  EXPECT_EQ(u8(out), "unchanged");
  EXPECT_EQ(tt.time_text(makeTime(kEveryDay, 9, 5), out, 5, 0), 0);
  EXPECT_EQ(u8(out), "9:05");
}

TEST_F(TimeTextOut, DayListForTitles) {
  EXPECT_EQ(u8(tt.day_list_text(days({1, 2, 3, 4, 5}))), "Monday-Friday");
  EXPECT_EQ(u8(tt.day_list_text(kEveryDay)), "every day");
  EXPECT_EQ(u8(tt.day_list_text(0)), "");
  std::u16string out;
  // "Sunday" has six characters and needs 7 with the terminator.
  EXPECT_EQ(tt.day_list_text(days({7}), out, 6), 1);
  EXPECT_EQ(tt.day_list_text(days({7}), out, 7), 0);
}

using TimeEntry = Fixture;
// A lone number is read as minutes ("7" is 0:07). Without a separator the digits split into pairs
// from the right ("730" is 7:30, "73000" is 7:30:00). 24:00 is read as 0:00, and any days move on
// by one, so Sunday becomes Monday. A day part with no time gives result -1 and 0:00.
TEST_F(TimeEntry, ReadsTimesWithAndWithoutSeparator) {
  struct Case {
    char16_t sep;
    const char* text;
    int result;
    uint32_t time;
  } cases[] = {
      {u':', "7", 0, makeTime(kEveryDay, 0, 7)},
      {u':', "7:30", 0, makeTime(kEveryDay, 7, 30)},
      {u':', " 7 : 30 : 15", 0, makeTime(kEveryDay, 7, 30, 15)},
      {u':', "Mo-Fr:7:30", 0, makeTime(days({1, 2, 3, 4, 5}), 7, 30)},
      {u':', "Sa-Mo:12:00", 0, makeTime(days({6, 7, 1}), 12, 0)},  // a range over the week's end
      {u':', "mo+WE:8:00", 0, makeTime(days({1, 3}), 8, 0)},       // case ignored
      {u':', "Su:24:00", 0, makeTime(days({1}), 0, 0)},            // 24:00 is the next day
      {u':', "24:00", 0, makeTime(kEveryDay, 0, 0)},
      {u':', "Tu", -1, makeTime(days({2}), 0, 0)},      // days only
      {u':', "Tu7:30", 0, makeTime(days({2}), 7, 30)},  // no separator after the days: still the time
      {u':', "Mo 7:30", 0, makeTime(days({1}), 7, 30)},
      {u':', "Tu:", -1, makeTime(days({2}), 0, 0)},
      {0, "730", 0, makeTime(kEveryDay, 7, 30)},
      {0, "73000", 0, makeTime(kEveryDay, 7, 30, 0)},
      {0, "45", 0, makeTime(kEveryDay, 0, 45)},
      {0, "Fr1815", 0, makeTime(days({5}), 18, 15)},
  };
  for (const Case& c : cases) {
    tt.separator = c.sep;
    const TimeRead r = tt.read_time(u16(c.text), true, true);
    EXPECT_EQ(r.result, c.result) << c.text;
    EXPECT_EQ(r.time, c.time) << c.text << " " << std::hex << r.time;
  }
  // None of these inputs is a refusal, so no message may have been shown.
  EXPECT_TRUE(platform.script().shown.empty()) << platform.script().describe();
}

// The result tells which field failed: 1 for hour or empty input, 2 for minute, 3 for second.
// 24:01 counts as a minute fault. Each refusal shows its own message number with its own text
// number.
TEST_F(TimeEntry, RefusalsAndTheirMessages) {
  struct Case {
    const char* text;
    int result, message, textNumber;
  } cases[] = {
      {"25:00", 1, 342, 18012}, {"7:60", 2, 344, 18011}, {"7:30:60", 3, 348, 18042},
      {"24:01", 2, 345, 18013}, {"", 1, 356, 18028},     {"  ", 1, 356, 18028},
  };
  for (const Case& c : cases) {
    platform.script().shown.clear();
    EXPECT_EQ(tt.read_time(u16(c.text), true, true).result, c.result) << c.text;
    EXPECT_TRUE(platform.script().wasShown(c.message, c.textNumber)) << c.text << ": " << platform.script().describe();
    platform.script().shown.clear();
    tt.read_time(u16(c.text), true, false);
    EXPECT_TRUE(platform.script().shown.empty()) << c.text;  // quiet when not asked
  }
  platform.script().shown.clear();
  EXPECT_EQ(tt.read_time(u"Xy:7:00", true, true).result, 1);
  const ShownItem* m = platform.script().findMessage(819);
  ASSERT_NE(m, nullptr);
  // The unknown-day message takes text 21083 and quotes the unrecognised word.
  EXPECT_NE(u8(m->text).find("Unknown day: \"Xy\""), std::string::npos) << u8(m->text);
  platform.script().shown.clear();
  EXPECT_EQ(tt.read_time(u"Mo x:7:00", true, true).result, 1);
  m = platform.script().findMessage(875);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(u8(m->text).find("Bad day list: \"x:7:00\""), std::string::npos) << u8(m->text);
}

// The end index is relative to the text passed in and skips trailing spaces. In " 8:15 (x)" the
// end is 6, at '('. Since that substring starts at list index 8, the same '(' is list[r.end + 8].
TEST_F(TimeEntry, EndPositionForLists) {
  const std::u16string list = u"Mo:7:30, 8:15 (x)";
  TimeRead r = tt.read_time(list, false, false);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(list[r.end], u',');
  r = tt.read_time(std::u16string_view(list).substr(r.end + 1), false, false);
  EXPECT_EQ(r.time, makeTime(kEveryDay, 8, 15));
  EXPECT_EQ(list[r.end + 8], u'(');
  // Without seconds the third number is left for the caller: the end is at ':'.
  r = tt.read_time(u"7:30:15", false, false);
  EXPECT_EQ(r.time, makeTime(kEveryDay, 7, 30));
  EXPECT_EQ(r.end, 4u);
}

// Passing nullptr for seconds means no seconds field, while an empty seconds string reads as 0. A
// field that is not a number is reported with text 8006, and a number out of range with the same
// texts read_time uses.
TEST_F(TimeEntry, SeparateFields) {
  const std::u16string zero = u"", five = u"5";
  EXPECT_EQ(tt.read_time_fields(u"7", u"05", &five, true).time, makeTime(kEveryDay, 7, 5, 5));
  EXPECT_EQ(tt.read_time_fields(u"7", u"05", &zero, true).time, makeTime(kEveryDay, 7, 5, 0));
  EXPECT_EQ(tt.read_time_fields(u"24", u"0", nullptr, true).time, makeTime(kEveryDay, 0, 0));
  struct Case {
    const char16_t *h, *m;
    int result, message, textNumber;
  } cases[] = {{u"x", u"5", 1, 341, 8006},
               {u"7", u"", 2, 343, 8006},
               {u"-1", u"5", 1, 342, 18012},
               {u"7", u"75", 2, 344, 18011},
               {u"24", u"30", 2, 345, 18013}};
  for (const Case& c : cases) {
    platform.script().shown.clear();
    EXPECT_EQ(tt.read_time_fields(c.h, c.m, nullptr, true).result, c.result);
    EXPECT_TRUE(platform.script().wasShown(c.message, c.textNumber)) << platform.script().describe();
  }
}

// read_day gives the first day of a range ("Su-Mo" gives 7). read_day_list sets end at the first
// character it cannot use after skipping spaces: 5 at ',' in "Fr-Tu, x", and 8 at ')' in "Mo + We
// )".
TEST_F(TimeEntry, DaysAlone) {
  EXPECT_EQ(tt.read_day(u"  th", false), 4);
  EXPECT_EQ(tt.read_day(u"Su-Mo", false), 7);
  EXPECT_EQ(tt.read_day(u"Moon", true), 0);
  EXPECT_TRUE(platform.script().findMessage(819));
  size_t end = 0;
  EXPECT_EQ(tt.read_day_list(u"Fr-Tu, x", end, false), days({5, 6, 7, 1, 2}));
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(tt.read_day_list(u"Mo + We )", end, false), days({1, 3}));
  EXPECT_EQ(end, 8u);
}

// 3725 s is 1 h 2 min 5 s. Zero seconds are left out, and separator 0 gives two-digit hours. For
// decimals, 1250 with 2 digits is 12,50. Reading cuts extra digits without rounding (12,567 gives
// 1256), returns -1 for empty or unreadable text, and stops at a character that is not the
// separator, so "3.5" gives 300.
TEST_F(TimeEntry, DurationsAndDecimals) {
  EXPECT_EQ(u8(tt.duration_text(3725)), "1:02:05");
  EXPECT_EQ(u8(tt.duration_text(3720)), "1:02");
  EXPECT_EQ(tt.read_duration(u"1:02:05"), 3725);
  EXPECT_EQ(tt.read_duration(u""), 0);
  EXPECT_EQ(tt.read_duration(u"abc"), 0);
  tt.separator = 0;
  EXPECT_EQ(u8(tt.duration_text(3725)), "010205");
  EXPECT_EQ(u8(tt.duration_text(3720)), "0102");
  EXPECT_EQ(tt.read_duration(u"010205"), 3725);

  tt.decimalSeparator = [] { return u','; };
  EXPECT_EQ(u8(tt.decimal_text(1250, 2)), "12,50");
  EXPECT_EQ(u8(tt.decimal_text(80500, 3)), "80,500");
  EXPECT_EQ(u8(tt.decimal_text(-5, 2)), "-0,05");
  struct Case {
    const char16_t* text;
    int digits, value;
  } cases[] = {{u"12,5", 2, 1250}, {u"12,567", 2, 1256}, {u"12", 2, 1200},    {u",5", 2, 50},  {u"80,5", 3, 80500},
               {u"x", 2, -1},      {u"", 3, -1},         {u"-1,25", 2, -125}, {u"3.5", 2, 300}};  // a point is not this
                                                                                                  // locale's separator
  for (const Case& c : cases) EXPECT_EQ(tt.read_decimal(c.text, c.digits), c.value) << u8(c.text);
}

}  // namespace
}  // namespace velk
