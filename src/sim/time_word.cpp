/*
 * Does day-mask arithmetic on time words: finding a mask's lowest day, rotating a mask by days,
 * testing a time against a window, and adding seconds with a carry into the days. The window test
 * compares plain times of day when either the window start or the time is every-day. Otherwise it
 * compares (day, time of day) keys built for each pair of days.
 */
#include "sim/time_word.h"

namespace velk {

int lowestDay(uint32_t dayMask) {
  for (int d = 1; d <= 7; ++d)
    if (dayMask & dayBit(d)) return d;
  return 0;
}

uint32_t rotateDays(uint32_t dayMask, unsigned n) {
  // Example: mask 0x40 (day 7) with n 1 gives (0x80 | 0x01) & 0x7F = 0x01, which is day 1. With n
  // 0 the mask is unchanged, because the right shift by 7 empties it.
  dayMask &= kEveryDay;
  n %= 7;
  return ((dayMask << n) | (dayMask >> (7 - n))) & kEveryDay;
}

uint32_t time_in_window(uint32_t t, uint32_t from, uint32_t to) {
  const uint32_t fromDays = dayMaskOf(from), tDays = dayMaskOf(t), toDays = dayMaskOf(to);
  if (fromDays == kEveryDay || tDays == kEveryDay) {
    // Time of day only; the marker bit stays and takes part as the sign.
    constexpr uint32_t keep = 0x80FFFFFFu;
    const int32_t f = static_cast<int32_t>(from & keep), x = static_cast<int32_t>(t & keep),
                  e = static_cast<int32_t>(to & keep);
    const bool inside = f < e ? (f <= x && x < e) : (x >= f || x < e);
    if (!inside) return 0;
    const uint32_t day = fromDays == kEveryDay ? 1u : dayBit(lowestDay(fromDays));
    return (t & keep) | (day << 24);
  }
  if (fromDays == 0) return 0;
  // Compare (day, time of day) pairs with the day number in bits 24..31.
  const uint32_t fromTime = from & 0xFFFFFF, toTime = to & 0xFFFFFF, tTime = t & 0xFFFFFF;
  const int fixedToDay = toDays ? lowestDay(toDays) : 0;
  for (int i = 1; i <= 7; ++i) {
    if (!(fromDays & dayBit(i))) continue;
    // Without a day on `to`, the window ends on its start day, or on the next day when it crosses
    // midnight. Day 1 22:00 to 06:00 ends on day 2, so a time of day 2 03:00 falls inside.
    const int toDay = fixedToDay ? fixedToDay : (fromTime < toTime ? i : i % 7 + 1);
    const uint32_t F = (uint32_t(i) << 24) | fromTime, T = (uint32_t(toDay) << 24) | toTime;
    for (int j = 1; j <= 7; ++j) {
      if (!(tDays & dayBit(j))) continue;
      const uint32_t X = (uint32_t(j) << 24) | tTime;
      const bool inside = F < T ? (F <= X && X < T) : (X >= F || X < T);
      if (inside) return (dayBit(j) << 24) | tTime;
    }
  }
  return 0;
}

uint32_t time_add_seconds(uint32_t t, int64_t n) {
  if (n < 0) n = 0;
  int64_t total = secondsOf(t) + n;
  const unsigned s = static_cast<unsigned>(total % 60);
  total = minutesOf(t) + total / 60;
  const unsigned m = static_cast<unsigned>(total % 60);
  total = hoursOf(t) + total / 60;
  const unsigned h = static_cast<unsigned>(total % 24);
  const uint64_t days = static_cast<uint64_t>(total / 24);
  uint32_t mask = dayMaskOf(t);
  if (mask != 0 && days) mask = rotateDays(mask, static_cast<unsigned>(days % 7));
  return (t & kTimeMarker) | makeTime(mask, h, m, s);
}

}  // namespace velk
