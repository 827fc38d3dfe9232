// A small reader for section/key text files ("[section]", "key=value"):
// UTF-16 LE or BE and UTF-8 with a byte-order mark, or 8-bit text without
// one (UTF-8 when it is valid UTF-8, else the system's 8-bit code page).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velk {

class IniFile {
 public:
  struct Entry {
    std::u16string key;
    std::u16string value;  // blanks around it removed; quotes kept
  };
  struct Section {
    std::u16string name;
    std::vector<Entry> entries;
    // Upper-cased key -> index into entries, for lookups in constant time.
    std::unordered_map<std::u16string, size_t> index;
  };

  // Parses decoded text. Lines starting with ';' or '#' are comments; lines
  // without '=' outside a header are ignored; a key repeated in a section
  // keeps its first value, as the system's profile reader does.
  static IniFile parse(std::u16string_view text);
  // Decodes file bytes (see above) and parses them.
  static IniFile parseBytes(std::string_view bytes);
  // Reads a file: 0, 1 (not found) or 2 (read error).
  static int load(const std::u16string& path, IniFile& out);

  // The section of that name (case ignored), nullptr when absent or empty.
  const Section* section(std::u16string_view name) const;
  const std::vector<Section>& sections() const { return sections_; }

  // The raw value of a key in a section (case ignored).
  static std::optional<std::u16string> value(const Section& s, std::u16string_view key);

 private:
  std::vector<Section> sections_;
  // Upper-cased section name -> index into sections_.
  std::unordered_map<std::u16string, size_t> sectionIndex_;
};

// A profile value as the program reads strings: a leading double quote is
// removed and the text runs to the next one (or to the end).
std::u16string unquote(std::u16string_view value);

}  // namespace velk
