// Names of lines and depots: the characters allowed in them and the
// comparison that skips leading blanks and ignores case.
#pragma once
#include <string>
#include <string_view>

namespace velk {

bool isNameChar(char16_t c);
// 0 ok, 1 empty, 2 a bad character, 3 too long (more than maxLength).
int checkName(std::u16string_view name, size_t maxLength);
// The name with leading blanks removed.
std::u16string_view nameCore(std::u16string_view name);
bool sameName(std::u16string_view a, std::u16string_view b);
// Negative, 0 or positive, as sameName compares.
int compareNames(std::u16string_view a, std::u16string_view b);

}  // namespace velk
