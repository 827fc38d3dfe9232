// libFuzzer target for the readers of the program's own text files: the
// input is read as a primary and a secondary language file, as an options
// file (decoded as the program decodes it, then read into the options), and
// each language text is used as a format the way the program uses texts.
// None may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "frame/options/ini_file.h"
#include "frame/options/options.h"
#include "frame/texts/language_file.h"
#include "frame/texts/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As a language file is decoded, and as UTF-8 without a mark.
  const std::u16string texts[] = {velk::decodeText(bytes, velk::detectEncoding(bytes)),
                                  velk::decodeText(bytes, velk::TextEncoding::Utf8)};
  for (int k = 0; k < 4; ++k) {
    velk::ParsedLanguage p = velk::parseLanguageText(texts[k / 2], k % 2);
    for (uint32_t n : p.table.numbers()) {
      const char16_t* t = p.table.find(n);
      velk::format(t, 12345u, u"name", 3.5, -7);
      velk::checkFormat(t, "isfi");
    }
  }
  velk::IniFile ini = velk::IniFile::parseBytes(bytes);
  velk::Options options;
  options.read(ini);
  return 0;
}
