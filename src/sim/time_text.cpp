/*
 * Converts time words to text and back. time_text and day_list_text write a day mask as runs of
 * day names from the text source, followed by a clock time. read_time, read_day_list and
 * read_clock parse typed entries in the same forms, check ranges and report faults through
 * Messages when one is given. The time separator decides both the written clock form and how
 * digits are split when reading; with no separator a clock is a bare digit run. Durations and
 * fixed-point decimals use the same number readers.
 */
#include "sim/time_text.h"

#include <algorithm>
#include <clocale>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/messages.h"
#include "sim/time_word.h"

namespace velk {

namespace {

constexpr int kDayNames = 17020;  // + day: names in time texts and entries
constexpr int kEveryDayName = 17028;
constexpr int kDayListNames = 17000;  // + day: names in titles
constexpr int kEveryDayListName = 17008;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

size_t skipBlanks(std::u16string_view s, size_t p) {
  while (p < s.size() && isBlank(s[p])) ++p;
  return p;
}

// Reads a decimal number of at most 9 digits at p; false when none.
bool readNumber(std::u16string_view s, size_t& p, int& value) {
  if (p >= s.size() || !isDigit(s[p])) return false;
  long v = 0;
  while (p < s.size() && isDigit(s[p])) {
    // Digits after the value reaches 100000000 are consumed but ignored, so "1234567890" reads as
    // 123456789 and the int never overflows.
    if (v < 100000000) v = v * 10 + (s[p] - u'0');
    ++p;
  }
  value = static_cast<int>(v);
  return true;
}

// Lowercases ASCII, Latin-1 capitals (leaving the multiplication sign 0xD7 alone), Latin
// Extended-A pairs, and basic Greek and Cyrillic capitals; any other character comes back
// unchanged.
char16_t lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // In Latin Extended-A most capitals sit at the even code point, but in 0x139..0x148 and
    // 0x179..0x17E they sit at the odd one; 0x138, 0x149 and 0x17F have no pair.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper) return (c & 1) ? c + 1 : c;
    return (c & 1) || c == 0x138 || c == 0x149 || c == 0x17F ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// Days of the mask as runs: a run of two is "A+B", longer "A-C"; runs joined by "+".
std::u16string runs(uint32_t mask, const std::function<std::u16string(int)>& name) {
  // Example: days 1, 2, 3, 5 and 6 give name(1)-name(3)+name(5)+name(6); an empty mask gives an
  // empty string.
  std::u16string out;
  int d = 1;
  while (d <= 7) {
    if (!(mask & dayBit(d))) {
      ++d;
      continue;
    }
    int last = d;
    while (last < 7 && (mask & dayBit(last + 1))) ++last;
    if (!out.empty()) out += u'+';
    out += name(d);
    if (last == d + 1)
      out += u'+' + name(last);
    else if (last > d + 1)
      out += u'-' + name(last);
    d = last + 1;
  }
  return out;
}

}  // namespace

char16_t localeDecimalSeparator() {
  const std::lconv* l = std::localeconv();
  if (!l || !l->decimal_point) return u'.';
  const unsigned char c = static_cast<unsigned char>(l->decimal_point[0]);
  return c > 32 && c < 128 ? char16_t(c) : u'.';
}

// Only leading blanks are ignored; trailing blanks count toward the length, so "Mo " does not
// match "Mo".
bool sameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  a.remove_prefix(std::min(a.size(), skipBlanks(a, 0)));
  b.remove_prefix(std::min(b.size(), skipBlanks(b, 0)));
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::u16string TimeText::dayRuns(uint32_t mask, int firstText) const {
  return runs(mask, [&](int d) { return texts_.text(firstText + d); });
}

// Example with separator ':' and h 7, m 5: "7:05", or "07:05" with kTimeTwoDigitHours; s 9 adds
// ":09". Without a separator hours and minutes are each padded to two digits, "0705", and the
// hours flag has no effect.
int TimeText::time_text(uint32_t t, std::u16string& out, size_t size, unsigned flags) const {
  const uint32_t mask = dayMaskOf(t);
  std::u16string days;
  // A full week shows no days unless kTimeEveryDayText asks for its name; an empty mask shows none
  // either.
  if (mask == kEveryDay) {
    if (flags & kTimeEveryDayText) days = texts_.text(kEveryDayName);
  } else if (mask != 0) {
    days = dayRuns(mask, kDayNames);
  }
  if (!days.empty() && !(flags & kTimeDaysOnly) && separator) days += separator;
  std::u16string clock, secs;
  if (!(flags & kTimeDaysOnly)) {
    const unsigned h = hoursOf(t), m = minutesOf(t), s = secondsOf(t);
    if (separator)
      clock = format((flags & kTimeTwoDigitHours) ? u"%02u%c%02u" : u"%u%c%02u", h, separator, m);
    else
      clock = format(u"%02u%02u", h, m);
    if (!(flags & kTimeNoSeconds) && s != 0) secs = separator ? format(u"%c%02u", separator, s) : format(u"%02u", s);
  }
  std::u16string text = days + clock + secs;
  if (text.size() + 1 > size) return 1;
  out = std::move(text);
  return 0;
}

std::u16string TimeText::time_text(uint32_t t, unsigned flags) const {
  std::u16string out;
  time_text(t, out, SIZE_MAX, flags);
  return out;
}

int TimeText::day_list_text(uint32_t dayMask, std::u16string& out, size_t size) const {
  // Bits outside the week are dropped first; a full week gets its own list name, and an empty mask
  // gets an empty text.
  dayMask &= kEveryDay;
  std::u16string text = dayMask == kEveryDay ? texts_.text(kEveryDayListName) : dayRuns(dayMask, kDayListNames);
  if (text.size() + 1 > size) return 1;
  out = std::move(text);
  return 0;
}

std::u16string TimeText::day_list_text(uint32_t dayMask) const {
  std::u16string out;
  day_list_text(dayMask, out, SIZE_MAX);
  return out;
}

bool TimeText::endsDayWord(char16_t c) const {
  // Day names hold no digits, so a digit ends a name with or without a separator.
  return c == u'-' || c == u'+' || c == u')' || c == u',' || isBlank(c) || isDigit(c) || (separator && c == separator);
}

// The first of the seven day names that matches wins; 0 means no match or an empty word.
int TimeText::matchDay(std::u16string_view word) const {
  if (word.empty()) return 0;
  for (int d = 1; d <= 7; ++d)
    if (sameTextIgnoringCase(word, texts_.text(kDayNames + d))) return d;
  return 0;
}

// Reads one name, after leading blanks, up to the first character that ends it. It returns 0 when
// the name is unknown, showing a message only if asked and Messages exists.
int TimeText::read_day(std::u16string_view text, bool showMessages) const {
  size_t p = skipBlanks(text, 0), start = p;
  while (p < text.size() && !endsDayWord(text[p])) ++p;
  const std::u16string_view word = text.substr(start, p - start);
  const int day = matchDay(word);
  if (!day && showMessages && messages_) messages_->error(819, subjectText(texts_.text(21083), std::u16string(word)));
  return day;
}

// Names are joined by '+' (single days) or '-' (ranges), and ranges wrap through the week:
// "Fr-Mo", days 5 and 1, sets 5, 6, 7 and 1. end is the offset where the list stopped, before a
// ',', ')', separator, digit or the end of text. Any other follower, or an unknown name, gives 0
// and leaves end untouched.
uint32_t TimeText::read_day_list(std::u16string_view text, size_t& end, bool showMessages) const {
  uint32_t mask = 0;
  int previous = 0;
  bool range = false;
  size_t p = 0;
  for (;;) {
    p = skipBlanks(text, p);
    const size_t start = p;
    while (p < text.size() && !endsDayWord(text[p])) ++p;
    const std::u16string_view word = text.substr(start, p - start);
    const int day = matchDay(word);
    if (!day) {
      if (showMessages && messages_) messages_->error(819, subjectText(texts_.text(21083), std::u16string(word)));
      return 0;
    }
    if (range && previous) {
      for (int d = previous;; d = d % 7 + 1) {
        mask |= dayBit(d);
        if (d == day) break;
      }
    } else {
      mask |= dayBit(day);
    }
    previous = day;
    const size_t q = skipBlanks(text, p);
    const char16_t c = q < text.size() ? text[q] : 0;
    if (c == u'+' || c == u'-') {
      // A '+' after a range clears the flag, so "Mo-We+Fr" sets days 1..3 and 5.
      range = c == u'-';
      p = q + 1;
      continue;
    }
    if (q >= text.size() || c == u',' || c == u')' || (separator && c == separator) || isDigit(c)) {
      end = q;
      return mask;
    }
    if (showMessages && messages_)
      messages_->error(875, subjectText(texts_.text(21084), std::u16string(text.substr(q))));
    return 0;
  }
}

// With a separator, one number is minutes ("45" is 0:45) and two are hours and minutes; a third is
// read as seconds only when seconds is given. A separator with no number after it is left unread.
// The count returned includes leading blanks.
size_t TimeText::read_clock(std::u16string_view text, int& hours, int& minutes, int* seconds) const {
  size_t p = skipBlanks(text, 0);
  hours = minutes = 0;
  if (seconds) *seconds = 0;
  if (separator) {
    int nums[3] = {0, 0, 0};
    int count = 0;
    if (!readNumber(text, p, nums[count])) return 0;
    ++count;
    const int wanted = seconds ? 3 : 2;
    while (count < wanted) {
      size_t q = skipBlanks(text, p);
      if (q >= text.size() || text[q] != separator) break;
      q = skipBlanks(text, q + 1);
      if (!readNumber(text, q, nums[count])) break;
      ++count;
      p = q;
    }
    if (count == 1) {
      minutes = nums[0];
    } else {
      hours = nums[0];
      minutes = nums[1];
      if (count == 3 && seconds) *seconds = nums[2];
    }
    return p;
  }
  // Without a separator the digit run is split from the right: "730" is 7:30 and "73015" is
  // 7:30:15, while one or two digits are minutes. With seconds null, "73015" still consumes all
  // five digits and reads 7:30.
  const size_t start = p;
  while (p < text.size() && isDigit(text[p])) ++p;
  const size_t len = p - start;
  if (len == 0) return 0;
  auto part = [&](size_t from, size_t count) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) v = std::min(v * 10 + (text[i] - u'0'), 100000000);
    return v;
  };
  if (len <= 2) {
    minutes = part(start, len);
  } else if (len <= 4) {
    hours = part(start, len - 2);
    minutes = part(p - 2, 2);
  } else {
    hours = part(start, len - 4);
    minutes = part(p - 4, 2);
    if (seconds) *seconds = part(p - 2, 2);
  }
  return p;
}

namespace {

// Range checks of a time: hours 0..24, minutes and seconds 0..59, and 24
// only as 24:00:00. Shows the message of the first fault and returns its
// read result (1 hours, 2 minutes, 3 seconds), or 0.
int checkClockFields(int h, int m, int s, Messages* messages) {
  // Order matters because the first bad entry wins: 25:70 reports hours, and 24:30 reports as a
  // minutes fault.
  struct Fault {
    bool bad;
    int number, text, result;
  } faults[] = {
      {h < 0 || h > 24, 342, 18012, 1},
      {m < 0 || m > 59, 344, 18011, 2},
      {s < 0 || s > 59, 348, 18042, 3},
      {h == 24 && (m != 0 || s != 0), 345, 18013, 2},
  };
  for (const Fault& f : faults) {
    if (!f.bad) continue;
    if (messages) messages->error(f.number, f.text);
    return f.result;
  }
  return 0;
}

// 24:00:00 is midnight at the end of the day: it becomes 0:00:00 of the next.
bool midnight(int& h, int m, int s) {
  if (h != 24 || m != 0 || s != 0) return false;
  h = 0;
  return true;
}

}  // namespace

// A leading non-digit starts a day list. Days with no clock after them give result -1 and the day
// mask shifted left by 24 as the time. Without days the time holds every day.
TimeRead TimeText::read_time(std::u16string_view text, bool withSeconds, bool showMessages) const {
  const bool show = showMessages && messages_;
  TimeRead r;
  size_t p = skipBlanks(text, 0);
  uint32_t mask = kEveryDay;
  bool days = false;
  if (p < text.size() && !isDigit(text[p])) {
    size_t used = 0;
    mask = read_day_list(text.substr(p), used, showMessages);
    if (!mask) {
      r.end = p;
      return r;
    }
    days = true;
    p = skipBlanks(text, p + used);
    if (separator) {
      if (p < text.size() && text[p] == separator) {
        ++p;
      } else if (p >= text.size() || !isDigit(text[p])) {
        // With a separator, the days must be followed by it or by a digit; otherwise only days
        // were given.
        return {-1, mask << 24, p};
      }
      // A clock time right after the days without the separator ("Mo 7:30")
      // is read as what the user means, not dropped to 0:00.
    }
  }
  int h = 0, m = 0, s = 0;
  const size_t used = read_clock(text.substr(p), h, m, withSeconds ? &s : nullptr);
  if (used == 0) {
    if (days) return {-1, mask << 24, p};
    if (show) messages_->error(356, 18028);
    r.end = p;
    return r;
  }
  p += used;
  r.end = p;
  // end already points past the clock, so a refused time still reports where reading stopped.
  if ((r.result = checkClockFields(h, m, s, show ? messages_ : nullptr)) != 0) return r;
  // 24:00:00 becomes 0:00:00, and a limited day mask is passed to rotateDays with 1 so the time
  // lands on the following day; a full week needs no change.
  if (midnight(h, m, s) && mask != kEveryDay) mask = rotateDays(mask, 1);
  const std::u16string marker = texts_.text(19000);
  // Skips trailing text up to the next list delimiter or the first character of text 19000, so end
  // lands where a list reader continues.
  while (p < text.size()) {
    const char16_t c = text[p];
    if (c == u',' || c == u'-' || c == u':' || (separator && c == separator) || (!marker.empty() && c == marker[0]) ||
        c == u'+' || c == u'[' || c == u'(' || c == u')')
      break;
    ++p;
  }
  return {0, makeTime(mask, h, m, s), p};
}

// Each field may carry a sign, so negative entries reach the range check. Unreadable hours give
// result 1, unreadable minutes 2, and unreadable seconds count as 0; end is always 0.
TimeRead TimeText::read_time_fields(std::u16string_view hours, std::u16string_view minutes,
                                    const std::u16string* seconds, bool showMessages) const {
  const bool show = showMessages && messages_;
  auto number = [](std::u16string_view s, int& v) {
    size_t p = skipBlanks(s, 0);
    bool negative = false;
    if (p < s.size() && (s[p] == u'-' || s[p] == u'+')) negative = s[p++] == u'-';
    if (!readNumber(s, p, v)) return false;
    if (negative) v = -v;
    return true;
  };
  TimeRead r;
  int h = 0, m = 0, s = 0;
  if (!number(hours, h)) {
    if (show) messages_->error(341, 8006);
    return r;
  }
  if (!number(minutes, m)) {
    if (show) messages_->error(343, 8006);
    r.result = 2;
    return r;
  }
  if (seconds && !number(*seconds, s)) s = 0;
  if ((r.result = checkClockFields(h, m, s, show ? messages_ : nullptr)) != 0) return r;
  midnight(h, m, s);
  return {0, makeTime(kEveryDay, h, m, s), 0};
}

// Example: 3725 gives "1:02:05" and 3720 gives "1:02"; without a separator they give "010205" and
// "0102". Negative totals show as zero.
std::u16string TimeText::duration_text(int total) const {
  if (total < 0) total = 0;
  const int h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (separator)
    return s ? format(u"%d%c%02d%c%02d", h, separator, m, separator, s) : format(u"%d%c%02d", h, separator, m);
  return s ? format(u"%02d%02d%02d", h, m, s) : format(u"%02d%02d", h, m);
}

// Reads through read_clock, so a single number is minutes: "90" gives 5400 and "1:02:05" gives
// 3725. A return of 0 also stands for nothing read.
int TimeText::read_duration(std::u16string_view text) const {
  int h = 0, m = 0, s = 0;
  if (read_clock(text, h, m, &s) == 0) return 0;
  if (h < 0 || m < 0 || s < 0) return 0;
  return h * 3600 + m * 60 + s;
}

// Example: 1234 with digits 2 gives "12.34" and -5 gives "-0.05"; any digits other than 3 mean
// hundredths. The sign is written separately so the division works on the magnitude.
std::u16string TimeText::decimal_text(int value, int digits) const {
  const int scale = digits == 3 ? 1000 : 100;
  const char16_t sep = decimalSeparator ? decimalSeparator() : u'.';
  const std::u16string sign = value < 0 ? u"-" : u"";
  const long v = value < 0 ? -static_cast<long>(value) : value;
  return sign + format(digits == 3 ? u"%d%c%03d" : u"%d%c%02d", v / scale, sep, v % scale);
}

// Returns the value scaled to hundredths or thousandths, or -1 when there is no digit on either
// side of the separator. Only the first 19 characters are read.
int TimeText::read_decimal(std::u16string_view text, int digits) const {
  text = text.substr(0, 19);
  const int scale = digits == 3 ? 1000 : 100;
  const char16_t sep = decimalSeparator ? decimalSeparator() : u'.';
  size_t p = skipBlanks(text, 0);
  bool negative = false;
  if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) negative = text[p++] == u'-';
  int whole = 0;
  const bool haveWhole = readNumber(text, p, whole);
  bool haveFraction = false;
  int fraction = 0;
  if (p < text.size() && text[p] == sep) {
    ++p;
    int n = 0;
    while (p < text.size() && isDigit(text[p])) {
      // Extra fraction digits are cut off, not rounded, and a short fraction is padded: with
      // digits 2, "1.505" gives 150 and "1.5" also gives 150.
      if (n < (digits == 3 ? 3 : 2)) {
        fraction = fraction * 10 + (text[p] - u'0');
        ++n;
      }
      haveFraction = true;
      ++p;
    }
    for (; n > 0 && n < (digits == 3 ? 3 : 2); ++n) fraction *= 10;
  }
  if (!haveWhole && !haveFraction) return -1;
  // Capping the whole part at 2000000 keeps even thousandths below the int limit: 2000000 * 1000 +
  // 999.
  const long value = static_cast<long>(std::min(whole, 2000000)) * scale + fraction;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace velk
