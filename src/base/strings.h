// String utilities on the program's UTF-16 text: blank handling, upper-casing
// that does not depend on the user's locale, comparison and search with
// optional character folding, and the escape form that makes control codes
// visible in edit fields.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velk {

class CharFolding;

// A blank is any character with a code from 1 to 32.
inline bool isBlank(char16_t c) { return c >= 1 && c <= 32; }

// Number of leading blanks.
size_t blankPrefixLength(std::u16string_view text);
// Removes the leading blanks in place; returns how many were removed.
size_t removeLeadingBlanks(std::u16string& text);
// Removes every blank in place; returns how many were removed.
size_t removeAllBlanks(std::u16string& text);
// True when the text holds no character above 32 (also for an empty text).
bool onlyBlanks(std::u16string_view text);

// Simple Unicode upper-casing of one UTF-16 unit (Basic Multilingual Plane;
// surrogates and characters without an upper-case form come back unchanged).
char16_t toUpperChar(char16_t c);
void toUpper(std::u16string& text);
std::u16string upperCased(std::u16string_view text);

// Comparison and search flags.
enum : unsigned {
  kIgnoreCase = 1,  // compare upper-cased characters
  kFoldChars = 2,   // fold characters through the equivalence groups
  kWholeWords = 4,  // search: the match must be a whole blank-separated word
  kSkipBlanks = 8,  // compare: skip the leading blanks of both texts
};

// Folds one character as comparison and search do: through the equivalence
// groups when a folding is given, else only upper-cased when case is ignored.
char16_t foldChar(char16_t c, bool ignoreCase, const CharFolding* folding);

// Compares two texts: negative, 0 or positive. Flags kSkipBlanks,
// kIgnoreCase, kFoldChars. Without kFoldChars the comparison is by UTF-16
// code (after upper-casing with kIgnoreCase); with it both texts are walked
// through the folding and the first differing folded code decides (-1 / 1),
// a text that ends first being the smaller one.
int compareText(std::u16string_view a, std::u16string_view b, unsigned flags, const CharFolding* folding = nullptr);

// Receives the text of an internal inconsistency (shown in the "Trace" box).
using InternalErrorSink = std::function<void(const std::u16string&)>;

// Longest folded pattern that search accepts.
constexpr size_t kMaxFoldedPattern = 300;

// Finds pattern in text; returns the position of the first match or -1.
// Flags kIgnoreCase, kFoldChars, kWholeWords. A folded pattern longer than
// kMaxFoldedPattern is refused: onError receives
// "MISC.StrStr2().Bufsize error" and the result is -1.
long searchText(std::u16string_view text, std::u16string_view pattern, unsigned flags,
                const CharFolding* folding = nullptr, const InternalErrorSink& onError = {});

// The escape form for display. escapeDefinition is language text 8300: its
// first character is the escape character E, characters 1..8 stand for the
// codes 31, 30, 28, 29, 24, 25, 26, 27. Every other code below 32 (except
// CR and LF) and E itself become E E. The result holds at most
// bufferSize - 1 characters (the terminator's place); a pair that would not
// fit is dropped together with the rest of the text.
std::u16string escapeForDisplay(std::u16string_view text, std::u16string_view escapeDefinition, size_t bufferSize);
// The reverse: E E gives E, E and one of the eight letters (compared
// upper-cased) gives its code, everything else is copied.
std::u16string unescapeFromDisplay(std::u16string_view text, std::u16string_view escapeDefinition);

// A menu item's text used as a window caption: the mnemonic marks go ("&x"
// gives "x", "&&" gives "&") and so does a trailing "...".
std::u16string captionFromMenuText(std::u16string_view text);

}  // namespace velk
