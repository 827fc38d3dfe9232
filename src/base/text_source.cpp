/*
 * Looks the number up in the map and formats the placeholder only on a miss.
 */
#include "base/text_source.h"

#include "base/format.h"

namespace velk {

std::u16string MapTextSource::text(uint32_t n) const {
  auto it = texts.find(n);
  return it != texts.end() ? it->second : format(u"?@F%u", n);
}

}  // namespace velk
