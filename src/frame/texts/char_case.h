// Lower case of single UTF-16 units, independent of the user's locale (the
// equivalence file must read the same everywhere). Upper-casing is the
// string utilities' toUpperChar, so that folding and comparing agree.
#pragma once

namespace velk {

char16_t lowerChar(char16_t c);
// True for a character that has a lower-case form different from itself.
inline bool isUpperChar(char16_t c) { return lowerChar(c) != c; }

}  // namespace velk
