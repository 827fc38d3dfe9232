/*
 * Converts a font's stored pixel height to rounded points and back at 96 pixels per inch, and
 * clamps a font's size into a range of points.
 */
#include "frame/platform/font_chooser.h"

#include <algorithm>
#include <cstdlib>

namespace velk {

int fontPoints(const FontSpec& font) {
  const int pixels = std::abs(font.values[0]);
  // The added half is for rounding: a height of -16 gives (16*72+48)/96 = 12 points.
  return (pixels * 72 + kFontPixelsPerInch / 2) / kFontPixelsPerInch;
}

int fontHeightForPoints(int points) { return -((points * kFontPixelsPerInch + 36) / 72); }

FontSpec clampFontSize(FontSpec font, int minPoints, int maxPoints) {
  if (font.values[0] == 0 || minPoints > maxPoints) return font;
  const int points = fontPoints(font);
  if (points < minPoints)
    font.values[0] = fontHeightForPoints(minPoints);
  else if (points > maxPoints)
    font.values[0] = fontHeightForPoints(maxPoints);
  return font;
}

}  // namespace velk
