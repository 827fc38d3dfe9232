// Number fields of the installations' clipboard lines: comma-separated
// hexadecimal numbers, one of them a signed decimal level; or numbers each
// in a base of its own.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk {

// Comma-separated hexadecimal numbers (the level may be signed decimal
// where `decimalAt` marks it); false unless the whole line is read.
inline bool hexFields(std::u16string_view line, size_t count, int decimalAt, std::vector<int64_t>& out) {
  out.clear();
  size_t i = 0;
  for (size_t k = 0; k < count; ++k) {
    const bool decimal = static_cast<int>(k) == decimalAt;
    bool negative = false;
    if (decimal && i < line.size() && (line[i] == u'-' || line[i] == u'+')) {
      negative = line[i] == u'-';
      ++i;
    }
    int64_t v = 0;
    size_t digits = 0;
    while (i < line.size()) {
      const char16_t c = line[i];
      int d = -1;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (!decimal && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (!decimal && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      if (d < 0) break;
      v = v * (decimal ? 10 : 16) + d;
      if (++digits > 8) return false;
      ++i;
    }
    if (digits == 0) return false;
    out.push_back(negative ? -v : v);
    if (k + 1 < count) {
      if (i >= line.size() || line[i] != u',') return false;
      ++i;
    }
  }
  return i == line.size();
}

// Fields of a clipboard line, each 'u' decimal, 'x' hexadecimal or 'i'
// signed decimal; false unless the whole line is read.
inline bool readFields(std::u16string_view line, std::string_view kinds, std::vector<int64_t>& out) {
  out.clear();
  size_t i = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    const bool hex = kinds[k] == 'x';
    bool negative = false;
    if (kinds[k] == 'i' && i < line.size() && (line[i] == u'-' || line[i] == u'+')) {
      negative = line[i] == u'-';
      ++i;
    }
    int64_t v = 0;
    size_t digits = 0;
    while (i < line.size()) {
      const char16_t c = line[i];
      int d = -1;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      if (d < 0) break;
      v = v * (hex ? 16 : 10) + d;
      if (++digits > 10 || v > 0xFFFFFFFFll) return false;
      ++i;
    }
    if (digits == 0) return false;
    out.push_back(negative ? -v : v);
    if (k + 1 < kinds.size()) {
      if (i >= line.size() || line[i] != u',') return false;
      ++i;
    }
  }
  return i == line.size();
}

}  // namespace velk
