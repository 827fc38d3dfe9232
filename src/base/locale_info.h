// The user's locale as the date and time helpers need it; the platform's
// system services fill it in.
#pragma once
#include <string>

namespace velk {

struct LocaleInfo {
  std::u16string shortDatePattern = u"dd.mm.yyyy";  // day/month/year pattern
  bool hours24 = true;
  std::u16string timeSeparator = u":";  // at most one character
  std::u16string amDesignator = u"AM";
  std::u16string pmDesignator = u"PM";
  bool leadingZero = true;
};

}  // namespace velk
