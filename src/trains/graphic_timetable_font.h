// The bitmap font of the graphic timetable's pictures drawn without a
// window system (velk-cli graph, PNG): 5 x 7 pixel capitals and digits,
// small letters with descenders, the printable ASCII signs and the German
// letters with umlauts and sharp s. A character it lacks is drawn as a box.
#pragma once
#include <cstdint>
#include <string_view>

namespace velk {

constexpr int kGraphFontWidth = 5;    // pixels of a glyph across
constexpr int kGraphFontAscent = 7;   // rows above the baseline (capitals, digits)
constexpr int kGraphFontHeight = 9;   // rows with the descenders
constexpr int kGraphFontAdvance = 6;  // a glyph and its gap

// Row `row` (0 .. 8 from the top) of a character's glyph: bit 4 is the
// left-most pixel.
uint8_t graphGlyphRow(char16_t c, int row);

// Width in pixels of a text at a scale (the last glyph without its gap).
inline int graphTextWidth(std::u16string_view s, int scale) {
  return s.empty() ? 0 : (static_cast<int>(s.size()) * kGraphFontAdvance - 1) * scale;
}

}  // namespace velk
