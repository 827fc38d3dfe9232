// Where texts come from: every user-visible text is fetched by its number.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace velk {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // The text of number n, or "?@F<n>" when the language files lack it.
  virtual std::u16string text(uint32_t n) const = 0;
};

// A few texts by number (the English fallback of velk-cli commands when no
// language file is installed, and tests); every other number gives "?@F<n>".
class MapTextSource : public TextSource {
 public:
  MapTextSource() = default;
  MapTextSource(std::initializer_list<std::pair<const uint32_t, std::u16string>> init) : texts(init) {}
  std::u16string text(uint32_t n) const override;
  std::map<uint32_t, std::u16string> texts;
};

}  // namespace velk
