// Where texts come from: every user-visible text is fetched by its number.
#pragma once
#include <cstdint>
#include <string>

namespace velk {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // The text of number n, or "?@F<n>" when the language files lack it.
  virtual std::u16string text(uint32_t n) const = 0;
};

}  // namespace velk
