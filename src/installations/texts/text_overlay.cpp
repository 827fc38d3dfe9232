/*
 * Turns the stored text runs into one label per visible cell of a track view, giving each label a
 * pixel rectangle and the colours to paint it in after the colour words pass through the view's
 * draw settings.
 */
#include "installations/texts/text_overlay.h"

namespace velk {

uint32_t textColourRgb(uint32_t word, const DrawSettings& s) {
  // The default word takes its colour from the draw settings' table, using the low 24 bits only.
  if (word == kTextColourDefault) return s.colours[kDefaultTextColourEntry] & 0xFFFFFF;
  if (word & kTextColourFixed) return word & 0xFFFFFF;
  const uint32_t v = word & 0xFFFFFF;
  return s.shading ? finalColour(lightTransform(v, s.light)) : v;
}

std::vector<TextCellLabel> textCellLabels(const LayoutTexts& texts, const View& v, const DrawSettings& s) {
  std::vector<TextCellLabel> out;
  if (v.kind != ViewKind::Track || v.zoom < 1) return out;
  const int z = v.zoom;
  // Adds one cell of margin on each side, so cells only partly shown by the scroll offset are
  // included.
  const int x1 = v.originX - 1, x2 = v.originX + v.cellsWide, y1 = v.originY - 1, y2 = v.originY + v.cellsHigh;
  for (const TextRun& r : texts.runs()) {
    if (r.level != v.level || r.y < y1 || r.y > y2 || r.x > x2 || r.x + r.cells() - 1 < x1) continue;
    const uint32_t text = textColourRgb(r.textColour, s);
    const bool back = r.backColour != kTextColourDefault;
    const uint32_t backRgb = back ? textColourRgb(r.backColour, s) : 0;
    for (int k = 0; k < r.cells(); ++k) {
      const int x = r.x + k;
      if (x < x1 || x > x2) continue;
      const std::u16string four = r.chars.substr(static_cast<size_t>(k) * 4, 4);
      if (four == u"    ") continue;
      TextCellLabel l;
      // Cells are 32 by 16 pixels before zoom. Example: originX 10, offsetX -8, zoom 2 and cell 11
      // give ((1 * 32) - 8) * 2 = 48.
      l.x = ((x - v.originX) * 32 + v.offsetX) * z;
      l.y = ((r.y - v.originY) * 16 + v.offsetY) * z;
      l.width = 32 * z;
      l.height = 16 * z;
      l.text = four;
      for (char16_t& c : l.text)
        if (c < 32) c = u' ';
      l.textRgb = text;
      l.hasBack = back;
      l.backRgb = backRgb;
      out.push_back(std::move(l));
    }
  }
  return out;
}

}  // namespace velk
