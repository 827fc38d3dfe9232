/*
 * Converts between UTF-8, UTF-16 and Latin-1 by hand, one code point at a time. utf8ToUtf16 reads
 * a lead byte and its continuation bytes into a code point and replaces malformed, overlong,
 * surrogate or out-of-range values with U+FFFD. It then hands the code point to appendUtf16, which
 * splits values above U+FFFF into a surrogate pair. utf16ToUtf8 joins such pairs back and encodes
 * each code point in one to four bytes.
 */
#include "base/utf.h"

namespace velk {

namespace {
void appendUtf16(std::u16string& out, char32_t c) {
  // For example, U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D and its low ten
  // bits, 0x200, give DE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte, or a byte above 0xF7, becomes one U+FFFD per byte.
      out.push_back(u'\xFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // For example, E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(u'\xFFFD');
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded again as a
      // possible lead byte.
      ++i;
      continue;
    }
    i += extra + 1;
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, and gives
    // U+FFFD.
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    appendUtf16(out, c);
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  // The reservation is a lower bound: every UTF-16 unit yields at least one byte.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A pair is joined only when a high surrogate is directly followed by a low one.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string latin1ToUtf16(std::string_view s) {
  std::u16string out(s.size(), u'\0');
  // The cast through unsigned char keeps bytes above 0x7F from sign-extending, so 0xE9 becomes
  // U+00E9.
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
  return out;
}

}  // namespace velk
