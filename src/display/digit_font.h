// A 3 x 5 pixel font of the digits and the point, for symbols that have no
// graphic: their number is drawn instead.
#pragma once
#include <cstdint>
#include <string_view>

namespace velk {

// The glyph of a character: 15 bits, row by row from the top, three columns
// each, bit 14 the top-left pixel. Unknown characters give 0 (blank).
uint16_t digitGlyph(char c);

// Width in font pixels of a text (4 per character, the last without gap).
inline int digitTextWidth(std::string_view text) { return text.empty() ? 0 : int(text.size()) * 4 - 1; }

}  // namespace velk
