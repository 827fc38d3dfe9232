// A text source for tests: a few texts by number, everything else "?@F<n>".
#pragma once
#include <map>

#include "base/format.h"
#include "base/text_source.h"

namespace velk::test {

class MapTexts : public TextSource {
 public:
  MapTexts() = default;
  MapTexts(std::initializer_list<std::pair<const uint32_t, std::u16string>> init) : texts(init) {}
  std::u16string text(uint32_t n) const override {
    auto it = texts.find(n);
    return it != texts.end() ? it->second : format(u"?@F%u", n);
  }
  std::map<uint32_t, std::u16string> texts;
};

}  // namespace velk::test
