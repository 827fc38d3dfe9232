#include "sim/time_word.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

constexpr uint32_t every(unsigned h, unsigned m, unsigned s = 0) { return makeTime(kEveryDay, h, m, s); }
constexpr uint32_t on(int day, unsigned h, unsigned m, unsigned s = 0) { return makeTime(dayBit(day), h, m, s); }

TEST(TimeInWindow, EveryDayWindows) {
  struct Case {
    uint32_t t, from, to;
    bool inside;
  } cases[] = {
      {every(23, 0), every(22, 0), every(2, 0), true},  // over midnight
      {every(1, 0), every(22, 0), every(2, 0), true},
      {every(2, 0), every(22, 0), every(2, 0), false},  // the end is outside
      {every(22, 0), every(22, 0), every(2, 0), true},  // the start is inside
      {every(12, 0), every(22, 0), every(2, 0), false},
      {every(12, 0), every(8, 0), every(8, 0), true},  // from = to: the whole day
      {every(7, 59, 59), every(8, 0), every(8, 0), true},
      {on(3, 9, 0), every(8, 0), every(10, 0), true},  // a day-bound t against an every-day window
      {on(3, 11, 0), every(8, 0), every(10, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(time_in_window(c.t, c.from, c.to) != 0, c.inside) << std::hex << c.t << " in " << c.from << ".." << c.to;
}

TEST(TimeInWindow, ResultCarriesTheMatchedDay) {
  // Every-day from: day 1 with t's time.
  EXPECT_EQ(time_in_window(on(4, 9, 30), every(8, 0), every(10, 0)), on(1, 9, 30));
  // Every-day t against a window on days 3 and 5: the lowest day of from.
  EXPECT_EQ(time_in_window(every(9, 30), makeTime(dayBit(3) | dayBit(5), 8, 0), every(10, 0)), on(3, 9, 30));
  // Day-bound both: the day of t that matched.
  EXPECT_EQ(time_in_window(makeTime(dayBit(2) | dayBit(6), 23, 0), on(6, 22, 0), makeTime(0, 6, 0)), on(6, 23, 0));
}

TEST(TimeInWindow, DayBoundWindows) {
  const uint32_t noDayEnd = makeTime(0, 6, 0);
  struct Case {
    uint32_t t, from, to;
    bool inside;
  } cases[] = {
      {on(6, 5, 0), on(5, 22, 0), noDayEnd, true},  // the end without a day falls on the next day
      {on(6, 6, 0), on(5, 22, 0), noDayEnd, false},
      {on(5, 21, 0), on(5, 22, 0), noDayEnd, false},
      {on(1, 5, 0), on(7, 22, 0), noDayEnd, true},  // over the week's end into day 1
      {on(1, 7, 0), on(7, 22, 0), noDayEnd, false},
      {on(3, 12, 0), on(2, 8, 0), on(4, 8, 0), true},  // an end with its own day
      {on(4, 8, 0), on(2, 8, 0), on(4, 8, 0), false},
      {on(3, 12, 0), on(5, 8, 0), on(2, 8, 0), false},  // from day 5 over the week's end to day 2
      {on(1, 12, 0), on(5, 8, 0), on(2, 8, 0), true},
      {on(3, 12, 0), makeTime(0, 8, 0), on(4, 8, 0), false},  // from without a day never matches
      {makeTime(0, 12, 0), on(3, 8, 0), on(4, 8, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(time_in_window(c.t, c.from, c.to) != 0, c.inside) << std::hex << c.t << " in " << c.from << ".." << c.to;
}

TEST(TimeAddSeconds, CarriesIntoDaysAndRotatesTheMask) {
  EXPECT_EQ(time_add_seconds(every(10, 59, 30), 45), every(11, 0, 15));
  EXPECT_EQ(time_add_seconds(on(7, 23, 59, 59), 1), on(1, 0, 0, 0));         // day 7 -> day 1
  EXPECT_EQ(time_add_seconds(every(23, 0), 3600), every(0, 0));              // every day stays
  EXPECT_EQ(time_add_seconds(makeTime(0, 23, 0), 7200), makeTime(0, 1, 0));  // no day stays no day
  EXPECT_EQ(time_add_seconds(makeTime(dayBit(1) | dayBit(7), 12, 0), 2 * 86400),
            makeTime(dayBit(2) | dayBit(3), 12, 0));
  EXPECT_EQ(time_add_seconds(on(2, 0, 0) | kTimeMarker, 60), on(2, 0, 1) | kTimeMarker);
  EXPECT_EQ(time_add_seconds(on(2, 8, 0), -5), on(2, 8, 0));
}

}  // namespace
}  // namespace velk
