/*
 * Reads a data file into memory in one piece and turns its bytes into UTF-16. readWholeFile
 * refuses anything that is not a regular file or is larger than the caller's limit. detectEncoding
 * picks the encoding from a leading byte-order mark, and decodeText strips that mark and converts.
 * Callers detect on the read bytes and pass the result to the decoder.
 */
#include "frame/texts/text_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "base/utf.h"

namespace velk {

int readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kLoadNotFound;
  // The size is checked before opening, so an oversized file is refused without being read; the
  // loop checks again because the file can change between stat and read.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return kLoadDamaged;
  // fclose as deleter closes the file on every return, including the early one inside the loop.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return kLoadNotFound;
  bytes.clear();
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    if (bytes.size() + got > maxBytes) return kLoadDamaged;  // grew while we read it
    bytes.append(buf, got);
  }
  // fread returning 0 ends the loop both at end of file and on error; ferror tells the two apart.
  return std::ferror(f.get()) ? kLoadDamaged : kLoadOk;
}

TextEncoding detectEncoding(std::string_view b) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return TextEncoding::Utf8;
  if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return TextEncoding::Utf16Le;
  if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return TextEncoding::Utf16Be;
  return TextEncoding::EightBit;
}

std::u16string decodeText(std::string_view b, TextEncoding encoding) {
  std::u16string out;
  // The byte-order mark is skipped where it is there.
  const size_t mark = encoding == detectEncoding(b) ? (encoding == TextEncoding::Utf8 ? 3 : 2) : 0;
  switch (encoding) {
    case TextEncoding::Utf8: return utf8ToUtf16(b.substr(mark));
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
      bool le = encoding == TextEncoding::Utf16Le;
      size_t n = (b.size() - mark) / 2;
      out.resize(n);
      for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(b[mark + 2 * i]);
        unsigned char y = static_cast<unsigned char>(b[mark + 1 + 2 * i]);
        out[i] = le ? static_cast<char16_t>(x | (y << 8)) : static_cast<char16_t>((x << 8) | y);
      }
      return out;
    }
    case TextEncoding::EightBit: return latin1ToUtf16(b);
  }
  return out;
}

}  // namespace velk
