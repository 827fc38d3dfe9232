#include "frame/texts/char_case.h"

#include <locale.h>

#include <clocale>
#include <cwctype>

namespace velk {

namespace {

// glibc's built-in C.UTF-8 locale carries the full Unicode case tables and
// does not depend on what the user has set in the environment.
locale_t caseLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

char16_t lowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (isSurrogate(c)) return c;
  wint_t l = towlower_l(static_cast<wint_t>(c), caseLocale());
  return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

}  // namespace velk
