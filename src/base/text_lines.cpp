/*
 * Implements the line form for long texts. escapeTextLines cuts the text into lines of 200 source
 * characters and writes each control code, line separator or backslash as a backslash and four
 * lower-case hex digits. readTextLines reverses this through unescapeTextLine and counts unescaped
 * characters against the announced length. escapeAt is the one parser of an escape, shared by the
 * strict and the lenient decoder.
 */
#include "base/text_lines.h"

#include <algorithm>

namespace velk {

namespace {

int hexDigit(char16_t h) {
  if (h >= u'0' && h <= u'9') return h - u'0';
  if (h >= u'a' && h <= u'f') return h - u'a' + 10;
  if (h >= u'A' && h <= u'F') return h - u'A' + 10;
  return -1;
}

// The escape at s[i] ('\\'): true and its character when four hex digits follow.
bool escapeAt(std::u16string_view s, size_t i, char16_t& c) {
  // The backslash and four digits need indexes i to i + 4, so an escape cut off by the end of the
  // text is rejected.
  if (i + 4 >= s.size()) return false;
  unsigned v = 0;
  for (size_t k = 1; k <= 4; ++k) {
    const int d = hexDigit(s[i + k]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  c = static_cast<char16_t>(v);
  return true;
}

constexpr char16_t kHex[] = u"0123456789abcdef";

}  // namespace

std::vector<std::u16string> escapeTextLines(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::u16string line;
  size_t count = 0;
  for (char16_t c : text) {
    // The line is flushed lazily, before the next character, so a text of exactly 400 characters
    // gives two lines and no empty third one.
    if (count == kLineFormCharacters) {
      out.push_back(std::move(line));
      line.clear();
      count = 0;
    }
    // The limit counts source characters, not written ones: a line of 200 control codes is 1000
    // characters long. For example a line feed becomes "\000a" and the backslash itself "\005c".
    if (c < 32 || c == 0x2028 || c == 0x2029 || c == u'\\') {
      line += u'\\';
      for (int shift = 12; shift >= 0; shift -= 4) line += kHex[(c >> shift) & 0xF];
    } else {
      line += c;
    }
    ++count;
  }
  // An empty text gives no lines at all.
  if (count) out.push_back(std::move(line));
  return out;
}

bool unescapeTextLine(std::u16string_view s, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\') {
      out += s[i];
      continue;
    }
    char16_t c;
    if (!escapeAt(s, i, c)) return false;
    out += c;
    // Together with the loop's ++i this steps over the backslash and its four digits.
    i += 4;
  }
  return true;
}

std::u16string unescapeText(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c;
    if (s[i] == u'\\' && escapeAt(s, i, c)) {
      out += c;
      i += 4;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool readTextLines(const std::vector<std::u16string>& lines, size_t& at, size_t length, std::u16string& out,
                   size_t keep) {
  out.clear();
  size_t got = 0;
  std::u16string text;
  while (got < length) {
    if (at >= lines.size()) return false;
    if (!unescapeTextLine(lines[at], text) || text.empty() || text.size() > kLineFormReadMax) return false;
    got += text.size();
    if (got > length) return false;
    // Only the first keep characters are stored, but every line is still consumed. For example,
    // with length 450, lines of 200, 200 and 50 characters and keep 300, out holds 300 characters
    // and at moves on by three.
    if (out.size() < keep) out.append(text, 0, std::min(text.size(), keep - out.size()));
    ++at;
  }
  return true;
}

}  // namespace velk
