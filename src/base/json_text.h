// A text as a JSON string for the machine-readable output of velk-cli:
// quotes and backslashes escaped, control characters as \u00XX.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "base/utf.h"

namespace velk {

inline std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline std::string jsonString(const std::u16string& s) { return jsonString(u8(s)); }

}  // namespace velk
