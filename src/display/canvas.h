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
  void fill(uint32_t v);
  uint32_t& at(int x, int yUp) { return px[size_t(yUp) * width + x]; }
  uint32_t at(int x, int yUp) const { return px[size_t(yUp) * width + x]; }

  // Combines one graphic pixel p into canvas pixel c: a plain value
  // replaces it, shadow darkens it, a special colour is resolved, anything
  // else (transparent) leaves it.
  [[gnu::always_inline]] void combine(uint32_t& c, uint32_t p) {
    if (!(p & 0x80000000u)) {
      c = p;
    } else if (p == 0x80000000u) {
      c = c == kPixUnpainted ? 0x80000000u : c | 0x80000000u;
    } else if (p >= 0x80000100u && p <= 0x80000116u) {
      const uint32_t v = specialColour(int(p - 0x80000100u), level, *colours, switches, rnd);
      if (v != kPixNone) c = v;
    }
  }

  // Resolves a run of n pixels of special colour k into d, pixel by pixel
  // as textures draw from the cell's random sequence; a colour switched
  // off leaves the run as it is.
  [[gnu::always_inline]] void fillSpecial(uint32_t* d, int n, int k) {
    switch (k) {
      case 17:
        if (switches.ballast)
          for (int i = 0; i < n; ++i) d[i] = (*colours)[110 + rnd.next<15>()];
        return;
      case 18:
        if (switches.ballast)
          for (int i = 0; i < n; ++i) d[i] = kTextureBallast[size_t(rnd.next<45>())];
        return;
      case 19:
        for (int i = 0; i < n; ++i) d[i] = kTextureGrass[rnd.next<26>()];
        return;
      case 20:
        for (int i = 0; i < n; ++i) d[i] = kTextureGreen[rnd.next<29>()];
        return;
      case 21:
        for (int i = 0; i < n; ++i) d[i] = 0xA80000u + uint32_t(121 + rnd.next<31>()) * 0x100u;
        return;
      default: {
        // The same colour for every pixel of the run.
        const uint32_t v = specialColour(k, level, *colours, switches, rnd);
        if (v != kPixNone)
          for (int i = 0; i < n; ++i) d[i] = v;
        return;
      }
    }
  }

  // Composes a picture of w x h pixel values (rows from the top) whose
  // bottom-left corner lies at canvas pixel (x, y), y upwards; each picture
  // pixel covers scale x scale canvas pixels (scale 1, 2 or 4 enlarges a
  // picture of a lower zoom). Pixels outside the canvas are skipped; the
  // picture is never cut to a maximum size. `spans`, when given, holds per
  // row the first and one past the last column that is not transparent;
  // `rowKinds`, when given with the spans, what a row holds within its span
  // (RowKind).
  void compose(const uint32_t* src, int w, int h, int x, int y, int scale, const uint16_t* spans = nullptr,
               const uint8_t* rowKinds = nullptr);

  // What a picture row holds: only plain pixels (copied as they are), plain
  // and transparent pixels (copied where not transparent), or also shadow
  // and special colours (combined pixel by pixel, in order, as textures
  // draw from the cell's random sequence).
  enum RowKind : uint8_t { kRowMixed = 0, kRowPlainOrClear = 1, kRowPlain = 2 };
  static RowKind rowKind(const uint32_t* row, int from, int to);
};

}  // namespace velk
