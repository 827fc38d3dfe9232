// The canvas a cell of a track view is composed in: 32 x 16 pixel values
// times the zoom (1, 2 or 4), rows bottom-up (row 0 is the bottom row of the
// cell), and the rules by which graphic pixels combine with it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "display/pixels.h"

namespace velk {

constexpr int kCanvasMaxWidth = 128;
constexpr int kCanvasMaxHeight = 64;

struct Canvas {
  int zoom = 1;  // 1, 2 or 4
  int width = 32, height = 16;
  int level = 0;  // the level being composed (special colour 0)
  const ColourTable* colours = nullptr;
  SpecialSwitches switches;
  CellRandom rnd;
  std::array<uint32_t, kCanvasMaxWidth * kCanvasMaxHeight> px{};

  // Sets the size for a zoom; the pixels are left as they are (the lowest
  // level composed fills the canvas first).
  void reset(int z) {
    zoom = z;
    width = 32 * z;
    height = 16 * z;
  }
  void fill(uint32_t v) { std::fill(px.begin(), px.begin() + width * height, v); }
  uint32_t& at(int x, int yUp) { return px[size_t(yUp) * width + x]; }
  uint32_t at(int x, int yUp) const { return px[size_t(yUp) * width + x]; }

  // Combines one graphic pixel p into canvas pixel c: a plain value
  // replaces it, shadow darkens it, a special colour is resolved, anything
  // else (transparent) leaves it.
  void combine(uint32_t& c, uint32_t p) {
    if (!(p & 0x80000000u)) {
      c = p;
    } else if (p == 0x80000000u) {
      c = c == kPixUnpainted ? 0x80000000u : c | 0x80000000u;
    } else if (p >= 0x80000100u && p <= 0x80000116u) {
      const uint32_t v = specialColour(int(p - 0x80000100u), level, *colours, switches, rnd);
      if (v != kPixNone) c = v;
    }
  }

  // Composes a picture of w x h pixel values (rows from the top) whose
  // bottom-left corner lies at canvas pixel (x, y), y upwards; each picture
  // pixel covers scale x scale canvas pixels (scale 1, 2 or 4 enlarges a
  // picture of a lower zoom). Pixels outside the canvas are skipped; the
  // picture is never cut to a maximum size. `spans`, when given, holds per
  // row the first and one past the last column that is not transparent.
  void compose(const uint32_t* src, int w, int h, int x, int y, int scale, const uint16_t* spans = nullptr);
};

}  // namespace velk
