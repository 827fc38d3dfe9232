#include "interchange/line_builder.h"

#include <cstdlib>
#include <vector>

#include "edit/edit_log.h"
#include "layout/forms.h"
#include "layout/grid.h"
#include "layout/world.h"

namespace velk {

namespace {

// The plain word (kind 1) whose form leads a train entering in direction
// `in` out in direction `out`; the empty word when no form does.
uint16_t curveWord(int in, int out) {
  for (uint16_t v = 0; v < 512; ++v) {
    if (FormIndex(v) == 0) continue;
    const ExitInfo e = Exit(v, in);
    if (e.exit == out && e.kind == 0 && !e.check) return v;
  }
  return kCellEmpty;
}

}  // namespace

int trackKindOffset(int kind) {
  if (kind >= 1 && kind <= 12) return (kind - 1) * 512;
  if (kind >= 13 && kind <= 23) return 7168 + (kind - 13) * 512;
  return -1;
}

uint16_t straightWord(int dx, int dy) {
  if (dy == 0) return 0;      // form 1: left and right
  if (dx == 0) return 1;      // form 2: up and down
  return (dx == dy) ? 2 : 3;  // form 3: (+1,+1) / (-1,-1); form 4: (-1,+1) / (+1,-1)
}

int directionCode(int dx, int dy) {
  for (int c = 0; c < 8; ++c) {
    const DirectionStep s = directionStep(c);
    if (s.dx == dx && s.dy == dy) return c;
  }
  return -1;
}

int buildLine(EditLog& log, int x0, int y0, int x1, int y1, int level, int modeCode, int width, int previousDir) {
  const int kind = modeCode & 0x7FFF;
  const int offset = trackKindOffset(kind);
  if (offset < 0) return kLineRefusedMode;
  const int64_t ddx = int64_t(x1) - x0, ddy = int64_t(y1) - y0;
  if (ddx == 0 && ddy == 0) return kLineBuilt;
  if (ddx != 0 && ddy != 0 && std::llabs(ddx) != std::llabs(ddy)) return kLineRefusedHere;
  if (width < 1) width = 1;
  const int sx = ddx > 0 ? 1 : ddx < 0 ? -1 : 0, sy = ddy > 0 ? 1 : ddy < 0 ? -1 : 0;
  const int64_t steps = std::max(std::llabs(ddx), std::llabs(ddy));
  const uint16_t straight = static_cast<uint16_t>(straightWord(sx, sy) + offset);
  const int dir = directionCode(sx, sy);
  // Parallel tracks: rows below a horizontal line, columns to the right
  // of the others.
  const int px = sy == 0 ? 0 : 1, py = sy == 0 ? 1 : 0;
  const World& world = log.world();
  struct Cell {
    int x, y;
    uint16_t word;
  };
  std::vector<Cell> cells;
  for (int k = 0; k < width; ++k) {
    for (int64_t i = 0; i <= steps; ++i) {
      const int64_t x = x0 + i * sx + int64_t(k) * px, y = y0 + i * sy + int64_t(k) * py;
      if (!inGridRange(int(std::clamp<int64_t>(x, -1, kGridSize)), int(std::clamp<int64_t>(y, -1, kGridSize)), level))
        return kLineRefusedHere;
      const uint16_t raw = world.grid.get(int(x), int(y), level);
      if (raw == kCellEmpty) {
        cells.push_back({int(x), int(y), straight});
        continue;
      }
      const bool track = isTrackForm(raw);
      if (!track) return kLineRefusedHere;  // a symbol, a train, reserved track
      if (trackForm(raw) == straightWord(sx, sy) && FormIndex(raw) == FormIndex(straightWord(sx, sy))) continue;
      if (i != 0) return kLineRefusedHere;
      // The first cell joins the line drawn before; a curve connects the two
      // directions when one exists for them.
      if (previousDir >= 0 && dir >= 0 && FormIndex(raw) >= 1 && FormIndex(raw) <= 4) {
        const uint16_t curve = curveWord(previousDir, dir);
        if (curve != kCellEmpty) cells.push_back({int(x), int(y), static_cast<uint16_t>(curve + (raw & ~511))});
      }
    }
  }
  EditStepGuard step(log);
  for (const Cell& c : cells) {
    const int r = log.setCell(c.x, c.y, level, c.word);
    if (r == 1) return kLineNoMemory;
    if (r != 0) return kLineRefusedHere;
  }
  return kLineBuilt;
}

}  // namespace velk
