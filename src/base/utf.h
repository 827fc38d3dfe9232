// UTF-8 / UTF-16 conversion and small helpers for the program's UTF-16 text.
#pragma once
#include <string>
#include <string_view>

namespace velk {

// UTF-8 to UTF-16. Invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);
// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// Short spelling for literals and for printing in tests and the CLI.
inline std::u16string u16(std::string_view s) { return utf8ToUtf16(s); }
inline std::string u8(std::u16string_view s) { return utf16ToUtf8(s); }

// Latin-1 widening (each byte is its own code): used for 8-bit files read
// without code-page conversion.
std::u16string latin1ToUtf16(std::string_view s);

}  // namespace velk
