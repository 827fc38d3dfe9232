/*
 * Reads profile text into an ordered list of sections of key/value entries. Each section and the
 * file keep maps from upper-cased names to positions, so lookups ignore case and the first
 * occurrence of a name wins. parseBytes picks the decoding, and load reads a file and reduces read
 * failures to 1 or 2.
 */
#include "frame/options/ini_file.h"

#include "base/codepage.h"
#include "base/strings.h"
#include "base/utf.h"
#include "frame/options/file_util.h"
#include "frame/texts/text_file.h"

namespace velk {

namespace {

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Checks only the lead-byte pattern and the number of 10xxxxxx continuation bytes: C3 A9 passes,
// while a lone A9 or an F8 lead byte fails.
bool validUtf8(std::string_view b) {
  size_t i = 0;
  while (i < b.size()) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    size_t n;
    if (c < 0x80)
      n = 0;
    else if ((c >> 5) == 6)
      n = 1;
    else if ((c >> 4) == 14)
      n = 2;
    else if ((c >> 3) == 30)
      n = 3;
    else
      return false;
    // A sequence cut off by the end of the data fails.
    if (i + n >= b.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(b[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// The key under which names are found: upper-cased as the case-blind
// comparison of the profile reader does.
std::u16string upperKey(std::u16string_view s) {
  std::u16string k(s);
  for (char16_t& c : k) c = foldChar(c, true, nullptr);
  return k;
}

}  // namespace

IniFile IniFile::parse(std::u16string_view text) {
  IniFile f;
  Section* current = nullptr;
  size_t pos = 0;
  // The `<=` bound parses a last line that has no line break; "\r\n" produces an empty line in
  // between, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      size_t close = line.find(u']');
      // A header without ']' takes the rest of the line as its name: "[Main" gives "Main".
      std::u16string name(trim(line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1)));
      // A repeated header, in any case, reopens the existing section, so its later keys are added
      // there.
      auto [it, added] = f.sectionIndex_.emplace(upperKey(name), f.sections_.size());
      if (added) f.sections_.push_back({name, {}, {}});
      current = &f.sections_[it->second];
      continue;
    }
    size_t eq = line.find(u'=');
    // Lines before the first header and lines without '=' are dropped.
    if (!current || eq == std::u16string_view::npos) continue;
    std::u16string key(trim(line.substr(0, eq)));
    if (key.empty()) continue;
    // A repeated key keeps its first value and position; later lines with that key are ignored.
    if (!current->index.emplace(upperKey(key), current->entries.size()).second) continue;
    current->entries.push_back({key, std::u16string(trim(line.substr(eq + 1)))});
  }
  return f;
}

IniFile IniFile::parseBytes(std::string_view bytes) {
  TextEncoding enc = detectEncoding(bytes);
  // Text with a byte-order mark is decoded as it says; plain 8-bit bytes are read as UTF-8 when
  // they are valid, else in the system code page.
  if (enc != TextEncoding::EightBit) return parse(decodeText(bytes, enc));
  if (validUtf8(bytes)) return parse(utf8ToUtf16(bytes));
  return parse(fromAnsi(bytes, kSystemCodePage));
}

int IniFile::load(const std::u16string& path, IniFile& out) {
  std::string bytes;
  // Reads at most 16 MiB; not found becomes 1 and any other failure 2, and out is left untouched
  // on failure.
  int r = readWholeFile(utf16ToUtf8(path), bytes, 16u << 20);
  if (r != 0) return r == kLoadNotFound ? 1 : 2;
  out = parseBytes(bytes);
  return 0;
}

const IniFile::Section* IniFile::section(std::u16string_view name) const {
  auto it = sectionIndex_.find(upperKey(name));
  if (it == sectionIndex_.end()) return nullptr;
  const Section& s = sections_[it->second];
  // A section with no entries is reported as absent.
  return s.entries.empty() ? nullptr : &s;
}

std::optional<std::u16string> IniFile::value(const Section& s, std::u16string_view key) {
  auto it = s.index.find(upperKey(key));
  if (it == s.index.end()) return std::nullopt;
  return s.entries[it->second].value;
}

std::u16string unquote(std::u16string_view value) {
  if (value.empty() || value[0] != u'"') return std::u16string(value);
  value.remove_prefix(1);
  size_t close = value.find(u'"');
  // Without a closing quote the value runs to the end: `"abc` gives abc.
  return std::u16string(close == std::u16string_view::npos ? value : value.substr(0, close));
}

}  // namespace velk
