// Small helpers of the installation dialogs: fields without their blanks
// and whole numbers without sign.
#pragma once
#include <string>
#include <string_view>

#include "frame/dialogs/dialog_fields.h"

namespace velk {

inline std::u16string trimmedField(std::u16string_view s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == std::u16string_view::npos) return {};
  const size_t b = s.find_last_not_of(u" \t\r\n");
  return std::u16string(s.substr(a, b - a + 1));
}

// A whole number without sign (at most nine digits), blanks around it allowed.
inline bool unsignedField(std::u16string_view s, long& v) {
  const std::u16string t = trimmedField(s);
  if (t.empty() || t[0] == u'-') return false;
  return readWholeNumber(t, v);
}

}  // namespace velk
