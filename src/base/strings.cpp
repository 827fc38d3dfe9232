/*
 * Text helpers: blank trimming, table-driven upper-casing within the Basic Multilingual Plane,
 * comparison and search with optional case-insensitivity and folding, and escaping of control
 * characters for display. toUpperChar underlies every case-insensitive path. compareText and
 * searchText pass both sides through the same preparation (the CharFolding when one is given, else
 * upper-casing), so both are transformed alike. escapeForDisplay writes pairs made of an escape
 * character and a letter, and unescapeFromDisplay reads them back. Both take a definition string
 * whose first character is the escape and whose next eight letters name kEscapedCodes in order.
 */
#include "base/strings.h"

#include <algorithm>
#include <cstdint>

#include "base/char_folding.h"

namespace velk {

namespace {

// One run of the upper-case table: count characters from first, stride apart, each shifted by
// delta.
struct UpperRun {
  uint16_t first;
  uint16_t count;
  int32_t delta;
  uint8_t stride;
};

// Simple upper-case mappings of the Basic Multilingual Plane (Unicode 14),
// as runs: count characters from first, every stride-th, each mapped by
// adding delta. Sorted by first.
constexpr UpperRun kUpperRuns[] = {
    {0x0061, 26, -32, 1},
    {0x00B5, 1, 743, 1},
    {0x00E0, 23, -32, 1},
    {0x00F8, 7, -32, 1},
    {0x00FF, 1, 121, 1},
    {0x0101, 24, -1, 2},
    {0x0131, 1, -232, 1},
    {0x0133, 3, -1, 2},
    {0x013A, 8, -1, 2},
    {0x014B, 23, -1, 2},
    {0x017A, 3, -1, 2},
    {0x017F, 1, -300, 1},
    {0x0180, 1, 195, 1},
    {0x0183, 2, -1, 2},
    {0x0188, 1, -1, 1},
    {0x018C, 1, -1, 1},
    {0x0192, 1, -1, 1},
    {0x0195, 1, 97, 1},
    {0x0199, 1, -1, 1},
    {0x019A, 1, 163, 1},
    {0x019E, 1, 130, 1},
    {0x01A1, 3, -1, 2},
    {0x01A8, 1, -1, 1},
    {0x01AD, 1, -1, 1},
    {0x01B0, 1, -1, 1},
    {0x01B4, 2, -1, 2},
    {0x01B9, 1, -1, 1},
    {0x01BD, 1, -1, 1},
    {0x01BF, 1, 56, 1},
    {0x01C5, 1, -1, 1},
    {0x01C6, 1, -2, 1},
    {0x01C8, 1, -1, 1},
    {0x01C9, 1, -2, 1},
    {0x01CB, 1, -1, 1},
    {0x01CC, 1, -2, 1},
    {0x01CE, 8, -1, 2},
    {0x01DD, 1, -79, 1},
    {0x01DF, 9, -1, 2},
    {0x01F2, 1, -1, 1},
    {0x01F3, 1, -2, 1},
    {0x01F5, 1, -1, 1},
    {0x01F9, 20, -1, 2},
    {0x0223, 9, -1, 2},
    {0x023C, 1, -1, 1},
    {0x023F, 2, 10815, 1},
    {0x0242, 1, -1, 1},
    {0x0247, 5, -1, 2},
    {0x0250, 1, 10783, 1},
    {0x0251, 1, 10780, 1},
    {0x0252, 1, 10782, 1},
    {0x0253, 1, -210, 1},
    {0x0254, 1, -206, 1},
    {0x0256, 2, -205, 1},
    {0x0259, 1, -202, 1},
    {0x025B, 1, -203, 1},
    {0x025C, 1, 42319, 1},
    {0x0260, 1, -205, 1},
    {0x0261, 1, 42315, 1},
    {0x0263, 1, -207, 1},
    {0x0265, 1, 42280, 1},
    {0x0266, 1, 42308, 1},
    {0x0268, 1, -209, 1},
    {0x0269, 1, -211, 1},
    {0x026A, 1, 42308, 1},
    {0x026B, 1, 10743, 1},
    {0x026C, 1, 42305, 1},
    {0x026F, 1, -211, 1},
    {0x0271, 1, 10749, 1},
    {0x0272, 1, -213, 1},
    {0x0275, 1, -214, 1},
    {0x027D, 1, 10727, 1},
    {0x0280, 1, -218, 1},
    {0x0282, 1, 42307, 1},
    {0x0283, 1, -218, 1},
    {0x0287, 1, 42282, 1},
    {0x0288, 1, -218, 1},
    {0x0289, 1, -69, 1},
    {0x028A, 2, -217, 1},
    {0x028C, 1, -71, 1},
    {0x0292, 1, -219, 1},
    {0x029D, 1, 42261, 1},
    {0x029E, 1, 42258, 1},
    {0x0345, 1, 84, 1},
    {0x0371, 2, -1, 2},
    {0x0377, 1, -1, 1},
    {0x037B, 3, 130, 1},
    {0x03AC, 1, -38, 1},
    {0x03AD, 3, -37, 1},
    {0x03B1, 17, -32, 1},
    {0x03C2, 1, -31, 1},
    {0x03C3, 9, -32, 1},
    {0x03CC, 1, -64, 1},
    {0x03CD, 2, -63, 1},
    {0x03D0, 1, -62, 1},
    {0x03D1, 1, -57, 1},
    {0x03D5, 1, -47, 1},
    {0x03D6, 1, -54, 1},
    {0x03D7, 1, -8, 1},
    {0x03D9, 12, -1, 2},
    {0x03F0, 1, -86, 1},
    {0x03F1, 1, -80, 1},
    {0x03F2, 1, 7, 1},
    {0x03F3, 1, -116, 1},
    {0x03F5, 1, -96, 1},
    {0x03F8, 1, -1, 1},
    {0x03FB, 1, -1, 1},
    {0x0430, 32, -32, 1},
    {0x0450, 16, -80, 1},
    {0x0461, 17, -1, 2},
    {0x048B, 27, -1, 2},
    {0x04C2, 7, -1, 2},
    {0x04CF, 1, -15, 1},
    {0x04D1, 48, -1, 2},
    {0x0561, 38, -48, 1},
    {0x10D0, 43, 3008, 1},
    {0x10FD, 3, 3008, 1},
    {0x13F8, 6, -8, 1},
    {0x1C80, 1, -6254, 1},
    {0x1C81, 1, -6253, 1},
    {0x1C82, 1, -6244, 1},
    {0x1C83, 2, -6242, 1},
    {0x1C85, 1, -6243, 1},
    {0x1C86, 1, -6236, 1},
    {0x1C87, 1, -6181, 1},
    {0x1C88, 1, 35266, 1},
    {0x1D79, 1, 35332, 1},
    {0x1D7D, 1, 3814, 1},
    {0x1D8E, 1, 35384, 1},
    {0x1E01, 75, -1, 2},
    {0x1E9B, 1, -59, 1},
    {0x1EA1, 48, -1, 2},
    {0x1F00, 8, 8, 1},
    {0x1F10, 6, 8, 1},
    {0x1F20, 8, 8, 1},
    {0x1F30, 8, 8, 1},
    {0x1F40, 6, 8, 1},
    {0x1F51, 4, 8, 2},
    {0x1F60, 8, 8, 1},
    {0x1F70, 2, 74, 1},
    {0x1F72, 4, 86, 1},
    {0x1F76, 2, 100, 1},
    {0x1F78, 2, 128, 1},
    {0x1F7A, 2, 112, 1},
    {0x1F7C, 2, 126, 1},
    {0x1FB0, 2, 8, 1},
    {0x1FBE, 1, -7205, 1},
    {0x1FD0, 2, 8, 1},
    {0x1FE0, 2, 8, 1},
    {0x1FE5, 1, 7, 1},
    {0x214E, 1, -28, 1},
    {0x2170, 16, -16, 1},
    {0x2184, 1, -1, 1},
    {0x24D0, 26, -26, 1},
    {0x2C30, 48, -48, 1},
    {0x2C61, 1, -1, 1},
    {0x2C65, 1, -10795, 1},
    {0x2C66, 1, -10792, 1},
    {0x2C68, 3, -1, 2},
    {0x2C73, 1, -1, 1},
    {0x2C76, 1, -1, 1},
    {0x2C81, 50, -1, 2},
    {0x2CEC, 2, -1, 2},
    {0x2CF3, 1, -1, 1},
    {0x2D00, 38, -7264, 1},
    {0x2D27, 1, -7264, 1},
    {0x2D2D, 1, -7264, 1},
    {0xA641, 23, -1, 2},
    {0xA681, 14, -1, 2},
    {0xA723, 7, -1, 2},
    {0xA733, 31, -1, 2},
    {0xA77A, 2, -1, 2},
    {0xA77F, 5, -1, 2},
    {0xA78C, 1, -1, 1},
    {0xA791, 2, -1, 2},
    {0xA794, 1, 48, 1},
    {0xA797, 10, -1, 2},
    {0xA7B5, 8, -1, 2},
    {0xA7C8, 2, -1, 2},
    {0xA7D1, 1, -1, 1},
    {0xA7D7, 2, -1, 2},
    {0xA7F6, 1, -1, 1},
    {0xAB53, 1, -928, 1},
    {0xAB70, 80, -38864, 1},
    {0xFF41, 26, -32, 1},
    // Greek letters with ypogegrammeni: their simple mapping is the
    // prosgegrammeni form.
    {0x1F80, 8, 8, 1},
    {0x1F90, 8, 8, 1},
    {0x1FA0, 8, 8, 1},
    {0x1FB3, 1, 9, 1},
    {0x1FC3, 1, 9, 1},
    {0x1FF3, 1, 9, 1},
};

}  // namespace

// isBlank decides what counts as blank; the length is used both to strip and to skip.
size_t blankPrefixLength(std::u16string_view text) {
  size_t n = 0;
  while (n < text.size() && isBlank(text[n])) ++n;
  return n;
}

size_t removeLeadingBlanks(std::u16string& text) {
  size_t n = blankPrefixLength(text);
  text.erase(0, n);
  return n;
}

size_t removeAllBlanks(std::u16string& text) {
  size_t before = text.size();
  // remove_if keeps the remaining characters in order; the result is how many were removed.
  text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return isBlank(c); }), text.end());
  return before - text.size();
}

// Tests c <= 32 directly, so every control character and the space count as blank; an empty text
// gives true.
bool onlyBlanks(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 32; });
}

char16_t toUpperChar(char16_t c) {
  // ASCII takes the direct path.
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  // Scans every run and returns at the first run that covers c. Example: 0x0103 lies in {0x0101,
  // 24, -1, 2} at offset 2, which is even and below 48, so it becomes 0x0102. 0x0102 sits at odd
  // offset 1, no run covers it, and it stays unchanged.
  for (const UpperRun& r : kUpperRuns) {
    if (c < r.first) continue;
    unsigned offset = c - r.first;
    // count * stride is the run's span; the offset must also be a multiple of stride.
    if (offset >= unsigned(r.count) * r.stride) continue;
    if (offset % r.stride != 0) continue;
    // delta can be large (0x1D79 + 35332 gives 0xA77D), so the sum is done in int32 before
    // narrowing.
    return char16_t(int32_t(c) + r.delta);
  }
  return c;
}

void toUpper(std::u16string& text) {
  for (char16_t& c : text) c = toUpperChar(c);
}

std::u16string upperCased(std::u16string_view text) {
  std::u16string s(text);
  toUpper(s);
  return s;
}

// A CharFolding, when given, does the whole job, case included; without one this falls back to
// optional upper-casing.
char16_t foldChar(char16_t c, bool ignoreCase, const CharFolding* folding) {
  if (folding) return folding->fold(c, ignoreCase);
  return ignoreCase ? toUpperChar(c) : c;
}

// Compares unit by unit after the optional blank skip and per-character preparation, and returns
// -1, 0 or 1 by UTF-16 unit value. A proper prefix sorts first: "ab" < "abc".
int compareText(std::u16string_view a, std::u16string_view b, unsigned flags, const CharFolding* folding) {
  if (flags & kSkipBlanks) {
    a.remove_prefix(blankPrefixLength(a));
    b.remove_prefix(blankPrefixLength(b));
  }
  const bool ignoreCase = flags & kIgnoreCase;
  const bool fold = flags & kFoldChars;
  size_t i = 0;
  for (;; ++i) {
    if (i == a.size()) return i == b.size() ? 0 : -1;
    if (i == b.size()) return 1;
    char16_t x = a[i], y = b[i];
    // kFoldChars takes precedence; without it, kIgnoreCase upper-cases both sides.
    if (fold) {
      x = foldChar(x, ignoreCase, folding);
      y = foldChar(y, ignoreCase, folding);
    } else if (ignoreCase) {
      x = toUpperChar(x);
      y = toUpperChar(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
}

// Returns the index of the first match, or -1. With kWholeWords a match must start at the text's
// start or after blanks, and must end at the text's end or before a character <= 32.
long searchText(std::u16string_view text, std::u16string_view pattern, unsigned flags, const CharFolding* folding,
                const InternalErrorSink& onError) {
  const bool ignoreCase = flags & kIgnoreCase;
  const bool fold = flags & kFoldChars;
  const bool words = flags & kWholeWords;
  auto prepare = [&](char16_t c) -> char16_t {
    if (fold) return foldChar(c, ignoreCase, folding);
    if (ignoreCase) return toUpperChar(c);
    return c;
  };
  // With folding, a pattern longer than kMaxFoldedPattern is refused: onError gets a fixed message
  // and the result is -1.
  if (fold && pattern.size() > kMaxFoldedPattern) {
    if (onError) onError(u"MISC.StrStr2().Bufsize error");
    return -1;
  }
  // The pattern is prepared once; text characters are prepared as they are compared.
  std::u16string pat(pattern.size(), u'\0');
  for (size_t k = 0; k < pattern.size(); ++k) pat[k] = prepare(pattern[k]);

  size_t pos = 0;
  // The test subtracts rather than adds, so pos plus the pattern size cannot overflow; without
  // kWholeWords an empty pattern gives 0.
  while (pos <= text.size() && text.size() - pos >= pat.size()) {
    if (words) {
      while (pos < text.size() && isBlank(text[pos])) ++pos;
      if (text.size() - pos < pat.size()) break;
    }
    size_t k = 0;
    while (k < pat.size() && prepare(text[pos + k]) == pat[k]) ++k;
    if (k == pat.size()) {
      size_t end = pos + k;
      // A full match still fails in word mode when a non-blank follows it; the search then moves
      // on to the next word.
      if (!words || end == text.size() || text[end] <= 32) return long(pos);
    }
    if (words) {
      // On to the next blank; the loop then skips the blanks.
      ++pos;
      while (pos < text.size() && !isBlank(text[pos])) ++pos;
    } else {
      ++pos;
    }
  }
  return -1;
}

namespace {
// Control codes that an escape letter can name; the code at position k is written with def[k + 1].
constexpr char16_t kEscapedCodes[8] = {31, 30, 28, 29, 24, 25, 26, 27};
}

// bufferSize counts a terminator, so at most bufferSize - 1 units are produced. A pair that does
// not fit is dropped whole and ends the output. With an empty def the text is only cut.
std::u16string escapeForDisplay(std::u16string_view text, std::u16string_view def, size_t bufferSize) {
  std::u16string out;
  if (bufferSize == 0) return out;
  const size_t limit = bufferSize - 1;
  if (def.empty()) return std::u16string(text.substr(0, limit));
  const char16_t esc = def[0];
  for (char16_t c : text) {
    std::u16string piece;
    // The escape character itself is doubled.
    if (c == esc) {
      piece = {esc, esc};
    } else if (c < 32 && c != u'\r' && c != u'\n') {
      char16_t letter = esc;
      for (size_t k = 0; k < 8; ++k)
        if (kEscapedCodes[k] == c && k + 1 < def.size()) letter = def[k + 1];
      piece = {esc, letter};
    } else {
      piece = {c};
    }
    if (out.size() + piece.size() > limit) break;
    out += piece;
  }
  return out;
}

// A doubled escape gives one escape, and an escape plus a def letter (matched in any case through
// toUpperChar) gives that letter's code. Any other escape, or one at the very end, is copied as
// is.
std::u16string unescapeFromDisplay(std::u16string_view text, std::u16string_view def) {
  if (def.empty()) return std::u16string(text);
  const char16_t esc = def[0];
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == esc && i + 1 < text.size()) {
      char16_t next = text[i + 1];
      if (next == esc) {
        out += esc;
        ++i;
        continue;
      }
      bool found = false;
      // Only as many letters as def holds are tried, eight at most.
      for (size_t k = 0; k < 8 && k + 1 < def.size(); ++k) {
        if (toUpperChar(def[k + 1]) == toUpperChar(next)) {
          out += kEscapedCodes[k];
          found = true;
          break;
        }
      }
      if (found) {
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Drops each '&' mark and keeps the character after it, so "&&" yields one '&'. Trailing dots and
// ellipses are then trimmed: "&Save As..." gives "Save As".
std::u16string captionFromMenuText(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;  // the marked letter, or the second '&'
    out += text[i];
  }
  while (!out.empty() && (out.back() == u'.' || out.back() == u'\u2026')) out.pop_back();
  return out;
}

}  // namespace velk
