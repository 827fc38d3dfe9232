/*
 * Converts text between UTF-16 and 8-bit Windows code pages through iconv, after mapping a
 * code-page number to an iconv name. codePageClass rates a number by probing iconv with the name
 * plainName gives, and usableName falls back to the locale-derived system name for any number that
 * is not class 1. toAnsi and fromAnsi open one converter per call and convert in fixed-size
 * chunks. Each character or byte that cannot be converted becomes one marker character, and the
 * conversion goes on.
 */
#include "base/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velk {

namespace {

// Windows code page numbers whose iconv name is not "CP<number>".
struct NamedPage {
  int number;
  const char* name;
};
// A number missing from this list becomes "CP<number>"; the lookup is a linear scan, and the first
// match wins.
constexpr NamedPage kNamedPages[] = {
    {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},     {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {10000, "MACINTOSH"},  {10007, "MAC-CYRILLIC"},
    {1361, "JOHAB"},
};

// Code pages from 50000 up (and 65000/65001) that Windows knows: mail and
// web encodings, ISCII, UTF-7 and UTF-8. Known, but not for 8-bit text.
constexpr int kKnownMultiBytePages[] = {50220, 50221, 50222, 50225, 50227, 50229, 51932, 51936,
                                        51949, 51950, 52936, 54936, 57002, 57003, 57004, 57005,
                                        57006, 57007, 57008, 57009, 57010, 57011, 65000, 65001};

// A name counts as known when iconv can open a converter from it to UTF-16LE; the descriptor is
// closed again at once.
bool iconvKnows(const std::string& name) {
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == iconv_t(-1)) return false;
  iconv_close(cd);
  return true;
}

std::string plainName(int codePage) {
  for (const NamedPage& p : kNamedPages)
    if (p.number == codePage) return p.name;
  return "CP" + std::to_string(codePage);
}

// The character-set part of a locale name such as "de_DE.ISO-8859-1@euro".
std::string localeCharset() {
  // The variables are tried in POSIX precedence order, and the first non-empty one decides even
  // when it has no '.' part, so LC_ALL="C" gives an empty result without looking at LANG. Example:
  // "de_DE.ISO-8859-1@euro" yields "ISO-8859-1".
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    if (!value || !*value) continue;
    std::string s(value);
    size_t dot = s.find('.');
    if (dot == std::string::npos) return {};
    std::string cs = s.substr(dot + 1);
    size_t at = cs.find('@');
    if (at != std::string::npos) cs.erase(at);
    return cs;
  }
  return {};
}

// The name is taken by value so the copy can be upper-cased; "utf-8" and "Utf8" both match.
bool isUtf8Name(std::string name) {
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name == "UTF-8" || name == "UTF8";
}

// Numbers of class 0 and class 2 both convert as the system code page, so an unknown or multi-byte
// number still yields 8-bit output.
std::string usableName(int codePage) {
  if (codePageClass(codePage) != 1) return systemCodePageName();
  return plainName(codePage);
}

}  // namespace

// The multi-byte list is checked before the 50000 cutoff, so 65001 gives 2 while an unlisted 50001
// gives 0. Below 50000 the answer depends on this system's iconv; for example 1252 probes
// "CP1252".
int codePageClass(int codePage) {
  if (codePage <= 0) return 0;
  for (int p : kKnownMultiBytePages)
    if (p == codePage) return 2;
  if (codePage >= 50000) return 0;
  return iconvKnows(plainName(codePage)) ? 1 : 0;
}

std::string codePageIconvName(int codePage) {
  // -1 would rate class 0 and give an empty name, so it is handled before the class test.
  if (codePage == kSystemCodePage) return systemCodePageName();
  if (codePageClass(codePage) != 1) return {};
  return plainName(codePage);
}

std::string systemCodePageName() {
  std::string cs = localeCharset();
  if (cs.empty() || isUtf8Name(cs) || !iconvKnows(cs)) return "CP1252";
  return cs;
}

std::string toAnsi(std::u16string_view text, int codePage) {
  std::string out;
  if (text.empty()) return out;
  // If the name cannot be opened, CP1252 is tried; if that fails too, each UTF-16 unit becomes one
  // '?'.
  iconv_t cd = iconv_open(usableName(codePage).c_str(), "UTF-16LE");
  if (cd == iconv_t(-1)) cd = iconv_open("CP1252", "UTF-16LE");
  if (cd == iconv_t(-1)) return std::string(text.size(), '?');
  std::string in;
  in.reserve(text.size() * 2);
  // Units are written low byte first to match the "UTF-16LE" source encoding named above.
  for (char16_t c : text) {
    in += char(c & 0xFF);
    in += char(c >> 8);
  }
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buf[256];
  // Output comes in 256-byte chunks; what each chunk produced is appended before the result is
  // examined, so converted bytes are never dropped.
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf, outPtr);
    if (r == size_t(-1)) {
      // E2BIG only means the chunk is full; the loop goes on with an empty buffer.
      if (errno == E2BIG) continue;
      // A character the code page lacks (or a broken surrogate): one '?'
      // for the unit, or the pair, and go on.
      size_t skip = 2;
      unsigned unit = static_cast<unsigned char>(inPtr[0]) | (static_cast<unsigned char>(inPtr[1]) << 8);
      // A high surrogate followed by a low one is skipped as a pair (4 bytes) under a single '?';
      // any other failing unit costs 2 bytes.
      if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4) {
        unsigned low = static_cast<unsigned char>(inPtr[2]) | (static_cast<unsigned char>(inPtr[3]) << 8);
        if (low >= 0xDC00 && low < 0xE000) skip = 4;
      }
      // Keeps the skip within the bytes left, so inLeft cannot wrap below zero.
      if (inLeft < skip) skip = inLeft;
      out += '?';
      inPtr += skip;
      inLeft -= skip;
      // Resets the converter's shift state after the skip, so the next call starts from the
      // initial state.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::u16string fromAnsi(std::string_view text, int codePage) {
  std::u16string out;
  if (text.empty()) return out;
  // Same fallback chain as toAnsi: the system name for unusable numbers, then CP1252, then one
  // U+FFFD per input byte.
  iconv_t cd = iconv_open("UTF-16LE", usableName(codePage).c_str());
  if (cd == iconv_t(-1)) cd = iconv_open("UTF-16LE", "CP1252");
  if (cd == iconv_t(-1)) return std::u16string(text.size(), u'\xFFFD');
  std::string in(text);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buf[512];
  // Rebuilds UTF-16 units from little-endian byte pairs; the p + 1 < end test ignores a trailing
  // odd byte.
  auto flush = [&](char* end) {
    for (char* p = buf; p + 1 < end; p += 2)
      out += char16_t(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
  };
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    flush(outPtr);
    if (r == size_t(-1)) {
      if (errno == E2BIG) continue;
      // Each failing position costs exactly one input byte and yields one U+FFFD.
      out += u'\xFFFD';
      ++inPtr;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace velk
