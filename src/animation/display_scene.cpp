/*
 * Adapts the animations to the program: it reports the open track views as visible rectangles,
 * reads cell words from the grid, works out a cell's drawing sub-variant from its graphic, asks
 * the display to redraw track cells and checks graphics for a clock item.
 */
#include "animation/display_scene.h"

#include <algorithm>

#include "display/views.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"

namespace velk {

int cellSubVariant(int x, int y, int count) {
  if (count <= 0) return 0;
  const int n = 1 + (x & 1) + 2 * (y & 1);
  // Example: x=1, y=0 gives n=2; with count 3 that stays 2, with count 1 it becomes 3 and is
  // clamped to 1.
  return std::clamp(n <= count ? n : 5 - n, 1, count);
}

void DisplayScene::visibleAreas(std::vector<VisibleArea>& out) const {
  out.clear();
  for (int s = 0; s < kViewSlots; ++s) {
    const View* v = display_.view(s);
    if (!v || v->kind != ViewKind::Track || v->cellsWide <= 0 || v->cellsHigh <= 0) continue;
    // The partly shown column and row at the far edges count.
    out.push_back(VisibleArea{v->level, v->originX, v->originY, v->originX + v->cellsWide, v->originY + v->cellsHigh});
  }
}

uint16_t DisplayScene::cell(int x, int y, int level) const {
  if (!inGridRange(x, y, level)) return kCellEmpty;
  const uint16_t raw = grid_.get(x, y, level);
  // Train marks are returned as stored, any other word through the grid's symbol lookup.
  return isTrainMark(raw) ? raw : grid_.symbol(x, y, level);
}

int DisplayScene::subVariant(int x, int y, int, uint16_t word) const {
  const GraphicVariant* v = graphics_.symbol(word, 0);
  return v ? cellSubVariant(x, y, int(v->sub.size())) : 0;
}

void DisplayScene::redraw(int x, int y, int level) {
  if (inGridRange(x, y, level)) display_.RedrawCell(x, y, level, kRedrawTrack);
}

bool DisplayScene::showsTime(uint16_t word) const {
  const GraphicVariant* v = graphics_.symbol(word, 0);
  if (!v) return false;
  return std::any_of(v->sub.begin(), v->sub.end(), [](const ItemList& l) { return (l.flags & kGfxClock) != 0; });
}

}  // namespace velk
