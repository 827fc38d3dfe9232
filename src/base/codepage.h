// 8-bit text in Windows code pages (the CP_AnsiUni / CP_UniAnsi options,
// ANSI files, 8-bit clipboard text), converted with glibc iconv.
#pragma once
#include <string>
#include <string_view>

namespace velk {

// -1 stands for the system's default 8-bit code page.
constexpr int kSystemCodePage = -1;

// 0 = not a code page the system knows; 1 = usable for 8-bit conversion;
// 2 = known but not usable for 8-bit conversion (65000, 65001 and the code
// pages from 50000 up, which are multi-byte or stateful encodings).
int codePageClass(int codePage);

// The iconv name of a code page ("CP1252", "ISO-8859-2", ...), or empty when
// the number names no code page this system can convert. -1 gives the
// system default (see systemCodePageName).
std::string codePageIconvName(int codePage);

// The iconv name of the system's default 8-bit code page: the character set
// of the user's locale (LC_ALL, LC_CTYPE, LANG) when that is an 8-bit set;
// "CP1252" when the locale is UTF-8 or the plain C locale, because such a
// system has no 8-bit code page of its own and files written as "ANSI" by
// this program's users are overwhelmingly Western European.
std::string systemCodePageName();

// UTF-16 to 8-bit text in the code page (classes 0 and 2 convert like -1).
// Characters the code page lacks become '?'.
std::string toAnsi(std::u16string_view text, int codePage = kSystemCodePage);
// 8-bit text in the code page to UTF-16. Bytes the code page does not define
// become U+FFFD.
std::u16string fromAnsi(std::string_view text, int codePage = kSystemCodePage);

}  // namespace velk
