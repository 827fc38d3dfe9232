// Reading the program's text data files: UTF-16 LE, UTF-16 BE or UTF-8, each
// with a byte-order mark, or 8-bit text without one.
#pragma once
#include <string>
#include <string_view>

#include "frame/texts/load_result.h"

namespace velk {

// Reads a whole file. Returns kLoadOk, kLoadNotFound (missing or not a
// regular file), kLoadDamaged (read error, or larger than maxBytes).
int readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes);

enum class TextEncoding { Utf16Le, Utf16Be, Utf8, EightBit };

// Which encoding the bytes start with (EightBit when there is no byte-order mark).
TextEncoding detectEncoding(std::string_view bytes);

// Decodes the bytes after the byte-order mark. 8-bit text is taken byte by
// byte, each byte its own character code (no code-page conversion). A
// trailing odd byte of UTF-16 text is dropped.
std::u16string decodeText(std::string_view bytes, TextEncoding encoding);

}  // namespace velk
