// The animations' view of the program: the open track views of the display,
// the layout's grid and the graphic set table.
#pragma once
#include <functional>

#include "animation/animations.h"

namespace velk {

class Display;
class TrackGrid;
class GraphicSetTable;

class DisplayScene : public AnimationScene {
 public:
  DisplayScene(Display& display, const TrackGrid& grid, const GraphicSetTable& graphics)
      : display_(display), grid_(grid), graphics_(graphics) {}

  // Trains are shown (option), and whether the train drawn on a cell moves.
  std::function<bool()> trainsShownHook;
  std::function<bool(int x, int y, int level)> trainAnimatedHook;

  void visibleAreas(std::vector<VisibleArea>& out) const override;
  uint16_t cell(int x, int y, int level) const override;
  int subVariant(int x, int y, int level, uint16_t word) const override;
  void redraw(int x, int y, int level) override;
  bool trainsShown() const override { return !trainsShownHook || trainsShownHook(); }
  bool trainAnimated(int x, int y, int level) const override {
    return trainAnimatedHook && trainAnimatedHook(x, y, level);
  }
  bool showsTime(uint16_t word) const override;

 private:
  Display& display_;
  const TrackGrid& grid_;
  const GraphicSetTable& graphics_;
};

// The drawing sub-variant of a drawn-only word's cell: 1 for even x and
// even y, 2 odd x / even y, 3 even x / odd y, 4 odd x / odd y, and 5 minus
// that when the graphic has fewer sub-variants; 0 for no sub-variants.
int cellSubVariant(int x, int y, int count);

}  // namespace velk
