// The time word: (day mask << 24) | (hour << 16) | (minute << 8) | second,
// bit 31 a marker of the owning object. Day d (1..7) is bit d - 1 of the
// seven-bit day mask; 0x7F means every day, 0 no day.
#pragma once
#include <cstdint>

namespace velk {

constexpr uint32_t kEveryDay = 0x7F;
constexpr uint32_t kTimeMarker = 0x80000000u;

constexpr uint32_t makeTime(uint32_t dayMask, unsigned hours, unsigned minutes, unsigned seconds = 0) {
  return (dayMask << 24) | (hours << 16) | (minutes << 8) | seconds;
}
constexpr uint32_t dayBit(int day) { return day >= 1 && day <= 7 ? 1u << (day - 1) : 0; }
constexpr uint32_t dayMaskOf(uint32_t t) { return (t >> 24) & 0x7F; }
constexpr unsigned hoursOf(uint32_t t) { return (t >> 16) & 0xFF; }
constexpr unsigned minutesOf(uint32_t t) { return (t >> 8) & 0xFF; }
constexpr unsigned secondsOf(uint32_t t) { return t & 0xFF; }
// A stored hours/minutes pair (hours in the high byte) as an every-day time word.
constexpr uint32_t fromHourMinute(uint16_t hm) { return (uint32_t(hm) << 8) | (kEveryDay << 24); }
constexpr uint16_t hourMinute(unsigned hours, unsigned minutes) { return uint16_t((hours << 8) | minutes); }

// Day 1..7 of the lowest bit of a day mask, 0 for an empty mask.
int lowestDay(uint32_t dayMask);
// Rotates a seven-bit day mask by n days (day 7 moves to day 1).
uint32_t rotateDays(uint32_t dayMask, unsigned n);

// t inside the half-open window [from, to): t's time of day with the day
// bit it matched, else 0.
uint32_t time_in_window(uint32_t t, uint32_t from, uint32_t to);
// t plus n >= 0 seconds, carrying into the day mask.
uint32_t time_add_seconds(uint32_t t, int64_t n);

}  // namespace velk
