#include "display/canvas.h"

#include <algorithm>

namespace velk {

void Canvas::compose(const uint32_t* src, int w, int h, int x, int y, int scale, const uint16_t* spans) {
  if (w <= 0 || h <= 0 || scale <= 0) return;
  // Picture columns and rows that reach the canvas.
  const int c0 = std::max(0, x >= 0 ? 0 : (-x) / scale);
  const int c1 = std::min(w, (width - x + scale - 1) / scale);
  if (x + w * scale <= 0 || x >= width || c0 >= c1) return;
  if (y + h * scale <= 0 || y >= height) return;
  for (int row = 0; row < h; ++row) {
    // Picture row `row` from the top is canvas rows yb .. yb + scale - 1.
    const int yb = y + (h - 1 - row) * scale;
    if (yb + scale <= 0 || yb >= height) continue;
    const uint32_t* s = src + size_t(row) * size_t(w);
    int from = c0, to = c1;
    if (spans) {
      from = std::max(from, int(spans[2 * row]));
      to = std::min(to, int(spans[2 * row + 1]));
      if (from >= to) continue;
    }
    if (scale == 1) {
      uint32_t* d = &px[size_t(yb) * width];
      for (int c = from; c < to; ++c) {
        const uint32_t p = s[c];
        if (!(p & 0x80000000u)) d[x + c] = p;
        else if (p != 0x80000001u) combine(d[x + c], p);
      }
      continue;
    }
    for (int c = from; c < to; ++c) {
      uint32_t p = s[c];
      if (p == 0x80000001u) continue;
      if (p >= 0x80000100u && p <= 0x80000116u) {
        // A special colour is resolved once and the result enlarged.
        p = specialColour(int(p - 0x80000100u), level, *colours, switches, rnd);
        if (p == kPixNone) continue;
      } else if ((p & 0x80000000u) && p != 0x80000000u) {
        continue;
      }
      const int xb = x + c * scale;
      for (int dy = 0; dy < scale; ++dy) {
        const int cy = yb + dy;
        if (cy < 0 || cy >= height) continue;
        uint32_t* d = &px[size_t(cy) * width];
        for (int dx = 0; dx < scale; ++dx) {
          const int cx = xb + dx;
          if (cx < 0 || cx >= width) continue;
          if (p == 0x80000000u) d[cx] = d[cx] == kPixUnpainted ? 0x80000000u : d[cx] | 0x80000000u;
          else d[cx] = p;
        }
      }
    }
  }
}

}  // namespace velk
