#include "base/datetime_text.h"

#include "base/format.h"
#include "base/strings.h"

namespace velk {

std::u16string localDate(unsigned day, unsigned month, unsigned year, std::u16string_view pattern) {
  std::u16string p = upperCased(pattern.substr(0, kMaxDateText));
  std::u16string out;
  size_t i = 0;
  while (i < p.size()) {
    char16_t c = p[i];
    if (c == u'D' || c == u'M') {
      size_t run = 1;
      while (i + run < p.size() && p[i + run] == c) ++run;
      i += run;
      if (c == u'D' && run >= 3) {
        // A weekday name ("ddd", "dddd"): no names here, so it is left out
        // with the separator that follows it.
        while (i < p.size() && !(p[i] == u'D' || p[i] == u'M' || p[i] == u'Y')) ++i;
        continue;
      }
      // A month name ("MMM") is written as its two-digit number.
      out += format(run >= 2 ? u"%02u" : u"%u", c == u'D' ? day : month);
    } else if (c == u'Y') {
      while (i < p.size() && p[i] == u'Y') ++i;
      out += format(u"%u", year);
    } else {
      out += c;
      ++i;
    }
  }
  if (out.size() > kMaxDateText) out.resize(kMaxDateText);
  return out;
}

std::u16string localTime(unsigned hours, unsigned minutes, unsigned seconds, const LocaleInfo& locale) {
  std::u16string sep = locale.timeSeparator.substr(0, 1);
  unsigned h = hours;
  if (!locale.hours24) {
    if (h == 0)
      h = 12;
    else if (h > 12)
      h -= 12;
  }
  std::u16string out =
      format(locale.leadingZero ? u"%02u%s%02u%s%02u" : u"%u%s%02u%s%02u", h, sep, minutes, sep, seconds);
  if (!locale.hours24) out += hours < 12 ? locale.amDesignator : locale.pmDesignator;
  return out;
}

}  // namespace velk
