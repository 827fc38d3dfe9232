// The layout texts as a track view shows them: one label per visible text
// cell with its place in the view's pixels and its colours after the
// day-and-night shading. The window paints them over the composed cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/views.h"
#include "installations/texts/texts.h"

namespace velk {

struct TextCellLabel {
  int x = 0, y = 0, width = 0, height = 0;  // the cell in view pixels
  std::u16string text;                      // its four characters
  uint32_t textRgb = 0;
  bool hasBack = false;  // false: transparent
  uint32_t backRgb = 0;
};

// The colour table entry of texts drawn in their default colour.
constexpr int kDefaultTextColourEntry = 105;

// 0xRRGGBB of a colour word of a text: the default entry for the default
// word, shaded unless the word is fixed or the shading is off.
uint32_t textColourRgb(uint32_t word, const DrawSettings& s);

// The labels of the text cells in the view's range (one extra column and
// row for a view scrolled by an offset); track views only.
std::vector<TextCellLabel> textCellLabels(const LayoutTexts& texts, const View& v, const DrawSettings& s);

}  // namespace velk
