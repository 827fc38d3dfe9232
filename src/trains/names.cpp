/*
 * Checks and compares names one UTF-16 code unit at a time: checkName trims leading blanks through
 * nameCore, then tests each unit with isNameChar and the trimmed length against maxLength;
 * compareNames and sameName pass both names to compareText with blank-skipping and case-ignoring
 * flags.
 */
#include "trains/names.h"

#include "base/strings.h"

namespace velk {

bool isNameChar(char16_t c) {
  if (c <= 44) return false;
  if ((c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 127)) return false;
  if ((c >= 0x2018 && c <= 0x201F) || c == 0x2028 || c == 0x2029 || c == 0x2039 || c == 0x203A) return false;
  return c != 0xFEFF && c != 0xFFFE && c != 0xFFFF;
}

std::u16string_view nameCore(std::u16string_view name) {
  size_t i = 0;
  while (i < name.size() && isBlank(name[i])) ++i;
  return name.substr(i);
}

int checkName(std::u16string_view name, size_t maxLength) {
  std::u16string_view n = nameCore(name);
  // A name made only of blanks counts as empty.
  if (n.empty()) return 1;
  for (char16_t c : n) {
    if (!isNameChar(c)) return 2;
  }
  return n.size() > maxLength ? 3 : 0;
}

int compareNames(std::u16string_view a, std::u16string_view b) { return compareText(a, b, kSkipBlanks | kIgnoreCase); }

bool sameName(std::u16string_view a, std::u16string_view b) { return compareNames(a, b) == 0; }

}  // namespace velk
