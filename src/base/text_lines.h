// Long texts in copy blocks: the text is cut into lines of at most 200
// characters, where characters below 32, the line separators U+2028 and
// U+2029 and the backslash are written as a backslash and four hexadecimal
// digits. A reader takes lines until the length its block announced is
// reached.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

constexpr size_t kLineFormCharacters = 200;  // characters written per line
constexpr size_t kLineFormReadMax = 210;     // characters a read line may hold
constexpr size_t kLineFormKept = 10000;      // characters a reader keeps

// The lines of the text (none for an empty text). The caller announces
// text.size() as the length.
std::vector<std::u16string> escapeTextLines(std::u16string_view text);

// One line back to its characters: false for a backslash not followed by
// four hexadecimal digits.
bool unescapeTextLine(std::u16string_view line, std::u16string& out);
// Lenient form for single values: a malformed escape stays as it is.
std::u16string unescapeText(std::u16string_view escaped);

// Reads a text of `length` characters from lines[at], lines[at + 1], ...
// and leaves `at` behind the last line taken. The first `keep` characters
// are kept; the rest of the announced length is still read, so that the
// lines that follow stay in step. False (with `at` where the fault lies)
// when a line is missing, empty, holds more than 210 characters or a
// malformed escape, or when the lines hold more than the announced length.
bool readTextLines(const std::vector<std::u16string>& lines, size_t& at, size_t length, std::u16string& out,
                   size_t keep = kLineFormKept);

}  // namespace velk
