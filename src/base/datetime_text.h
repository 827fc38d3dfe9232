// Dates and times as the user's locale writes them.
#pragma once
#include <string>
#include <string_view>

#include "base/locale_info.h"

namespace velk {

// Longest date pattern used and longest date text produced.
constexpr size_t kMaxDateText = 50;

// The date by a short-date pattern: the pattern (cut at 50 characters) is
// upper-cased; "DD" gives the day with two digits, "D" without a leading
// zero, "MM" and "M" the month likewise, any run of "Y" the full year; every
// other character is copied. The result is cut at 50 characters.
std::u16string localDate(unsigned day, unsigned month, unsigned year, std::u16string_view pattern);

// The time by the locale: hours, separator, minutes, separator, seconds;
// hours with two digits when the locale wants leading zeros. In 12-hour form
// hours 13..23 become 1..11, 0 becomes 12, and the AM designator (hours
// below 12) or the PM designator follows directly.
std::u16string localTime(unsigned hours, unsigned minutes, unsigned seconds, const LocaleInfo& locale);

}  // namespace velk
