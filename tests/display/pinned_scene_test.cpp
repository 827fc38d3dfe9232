// A busy scene drawn in every kind of track view, pinned by the hash of its
// pixels: every pixel kind (plain, fixed, lamp, window light, shadow,
// transparent, every special colour), items of every zoom and pass, items
// reaching in from all neighbours, installations with overlays and marks,
// smoke and a clock face, symbols without graphics, a background picture,
// grid lines and the selection, at every zoom, level and time of day. Any
// change to how a single pixel comes out changes a hash; a change to the
// drawing that is meant to leave the pictures alone must keep them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display_fixture.h"

namespace velk::test {
namespace {

// A picture of w x h mixed pixel values, the same for the same seed.
std::vector<uint32_t> mixed(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  uint32_t r = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < px.size(); ++i) {
    r = r * 1103515245u + 12345u;
    const uint32_t k = (r >> 16) % 16;
    const uint32_t rgb = (r * 2246822519u) & 0xFFFFFFu;
    // Runs of equal pixels, as drawn pictures have them.
    if (i > 0 && k >= 11) {
      px[i] = px[i - 1];
      continue;
    }
    switch (k) {
      case 0: px[i] = kPixShadow; break;
      case 1:
      case 2: px[i] = kPixTransparent; break;
      case 3: px[i] = pixSpecial(int((r >> 8) % 24)); break;  // 23 is out of range
      case 4: px[i] = pixLamp(int((r >> 8) % 6), rgb); break;
      case 5: px[i] = pixWindow(int((r >> 8) % 3), rgb, (r >> 12) & 1); break;
      case 6: px[i] = kPixFixed | rgb; break;
      default: px[i] = rgb; break;
    }
  }
  return px;
}

struct Installations : CellObjects {
  bool look(int x, int y, int, uint16_t word, CellLook& l) const override {
    if (word >= 12800 || (x + y) % 3 != 0) return false;
    l.variant = (x ^ y) & 1;
    l.overlay = uint16_t(0xA0 + (x & 3));
    l.animation = x * 7 + y;
    l.state = x % 5;
    return true;
  }
  unsigned marks(int x, int y, int) const override { return unsigned((x * 3 + y) % 7) & 7u; }
};

struct PinnedScene : DisplayFixture {
  Installations inst;
  static constexpr int kCols = 14, kRows = 12;

  PinnedScene() {
    // Track beds wider and lower than their cells, with a zoom-2 picture.
    for (int w = 0; w < 4; ++w) {
      GraphicItem bed = makeItem(3, 0, -10 - 3 * w, -4, 52 + 6 * w, 14, mixed(52 + 6 * w, 14, uint32_t(w)));
      GraphicItem z2 = makeItem(2, 1, 6, -8, 40, 24, mixed(40, 24, uint32_t(w + 40)));
      GraphicItem z4 = makeItem(1, 2, 8, 4, 60, 40, mixed(60, 40, uint32_t(w + 80)));
      setList(graphics, kSlotBaseLow + w, {bed, z2, z4});
    }
    // Installations: two variants of an object in passes 2 and 4.
    GraphicSet& obj = graphics.make(objectSlot(266));
    obj.variants.resize(2);
    for (int v = 0; v < 2; ++v) {
      obj.variants[size_t(v)].sub.resize(1);
      obj.variants[size_t(v)].sub[0].items = {makeItem(4, 0, 2, 2, 12, 30, mixed(12, 30, uint32_t(100 + v))),
                                              makeItem(2, 0, 18, 0, 10, 10, mixed(10, 10, uint32_t(110 + v)))};
      obj.variants[size_t(v)].sub[0].flags = kGfxRequired;
    }
    for (int o = 0; o < 4; ++o)
      setList(graphics, overlaySlot(uint32_t(0xA0 + o)),
              {makeItem(3, 0, 4 * o, 8, 6, 6, mixed(6, 6, uint32_t(120 + o)))});
    setList(graphics, symbolSlot(0xC003), {makeItem(3, 0, 12, 4, 8, 8, mixed(8, 8, 130))});
    setList(graphics, symbolSlot(0xC004), {makeItem(3, 0, 12, 2, 8, 8, mixed(8, 8, 131))});
    setList(graphics, symbolSlot(0xC005), {makeItem(3, 0, 12, 6, 8, 8, mixed(8, 8, 132))});
    // Graphic symbols: tall houses in every pass, neighbours first, smoke,
    // steam and a clock face.
    for (int k = 0; k < 6; ++k) {
      const int h = 14 * (k + 1) + 3;
      uint32_t flags = kGfxRequired;
      if (k == 1) flags |= kGfxAboveFirst;
      if (k == 2) flags |= kGfxBelowFirst;
      if (k == 3) flags |= kGfxSmoke;
      if (k == 4) flags |= kGfxSmoke | kGfxSteam | kGfxClock;
      ItemList& l = setList(graphics, symbolSlot(uint32_t(12800 + k)),
                            {makeItem(k % 5 + 1, 0, -7, -5, 44, h, mixed(44, h, uint32_t(200 + k))),
                             makeItem((k + 2) % 5 + 1, 2, 0, 0, 128, 64, mixed(128, 64, uint32_t(210 + k)))},
                            flags);
      l.extras.smokeX = 10;
      l.extras.smokeY = 20;
      l.extras.smokeWidth = 6;
      l.extras.clock = {16, 8, 6, 3, 5, 6, 0, 5};
    }
    // A landscape word with three sub-variants.
    GraphicSet& s = graphics.make(symbolSlot(0xD900));
    s.variants.resize(1);
    s.variants[0].sub.resize(3);
    for (int k = 0; k < 3; ++k)
      s.variants[0].sub[size_t(k)].items = {
          makeItem(k + 2, 0, -12 + 4 * k, -12, 40, 30, mixed(40, 30, uint32_t(300 + k)))};

    display.addCellObjects(&inst);
    const uint16_t words[] = {0,     1,     2,      3,      0x4000 | 1, 12800, 12801,  12802, 12803,        12804,
                              12805, 12990, 0xD900, 0xC001, 0xC000,     77,    0xE123, 266,   266 | 0x4000, 2};
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        const uint16_t w = words[(x * 5 + y * 3 + (x * y) % 4) % std::size(words)];
        if (w != kCellEmpty) grid.set(kX + x, kY + y, 0, w);
        if ((x + 2 * y) % 4 == 0) grid.set(kX + x, kY + y, -1, words[(x + y) % 5]);
        if ((x + y) % 5 == 1) grid.set(kX + x, kY + y, 0, 0xC001);
      }
    BackgroundPicture& b = display.settings.background;
    b.on = true;
    b.width = 13;
    b.height = 7;
    for (int i = 0; i < b.width * b.height; ++i) b.pixels.push_back(uint32_t(i) * 0x030507u);
    b.cellX = kX + 9;
    b.cellY = kY + 6;
    b.cellsWide = 3;
    b.cellsHigh = 2;
    display.settings.grid = GridLines{true, kX, kY, 5, 2, 4, 3};
    display.settings.selection = SelectionOutline{true, kX + 2, kY + 3, kX + 7, kY + 8, 0, -1};
    display.settings.hours = 15;
    display.settings.minutes = 42;
    display.settings.seconds = 17;
  }

  static uint64_t hash(const View& v) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint32_t p : v.pixels)
      for (int b = 0; b < 4; ++b) h = (h ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211ull;
    return h;
  }
};

TEST_F(PinnedScene, PicturesKeepTheirPixels) {
  struct Case {
    const char* name;
    int zoom, level, offX, offY;
    bool shading, landscape;
    LightState light;
    uint64_t pinned;
  };
  const Case cases[] = {
      {"day zoom 1", 1, 0, 0, 0, false, true, {}, 0x440d022ca81a65ceull},
      {"day zoom 1 scrolled, no landscape", 1, 0, 11, 5, false, false, {}, 0x215b275614bc4a07ull},
      {"dusk zoom 2", 2, 0, 0, 0, true, true, {4 | 8 | 0x10, 25, 90}, 0x5d6920cfe3455cf0ull},
      {"night zoom 4", 4, 0, 3, 0, true, true, {1 | 8 | 0x20 | 0x40, 0, 0}, 0x06a714bed9a2600dull},
      {"dawn zoom 6", 6, 0, 0, 0, true, true, {2, 40, 60}, 0x319d854f7de29492ull},
      {"zoom 8 below ground", 8, -1, 0, 0, false, true, {}, 0x42075fb8dc03e61bull},
      {"zoom 1 below ground, greyed", 1, -1, 0, 0, false, true, {}, 0xdfe95c59623f18a6ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display.settings.shading = c.shading;
    display.settings.light = c.light;
    display.settings.greyBelowGround = c.level < 0 && c.zoom == 1;
    ASSERT_EQ(display.openView(0, ViewKind::Track, c.zoom), 0);
    View& v = *display.view(0);
    v.originX = kX + 1;
    v.originY = kY + 1;
    v.offsetX = c.offX;
    v.offsetY = c.offY;
    v.level = c.level;
    v.landscape = c.landscape;
    // Room for the scene and a little beyond it.
    ASSERT_EQ(display.ResizeViewBuffers(0, (kCols * 32 + 7) * std::max(1, c.zoom / 2),
                                        (kRows * 16 + 5) * std::max(1, c.zoom / 2), true),
              0);
    const uint64_t h = hash(v);
    EXPECT_EQ(h, c.pinned) << dump(v, "pinned-" + std::to_string(&c - cases));
    // A single cell drawn again comes out the same.
    display.RedrawCell(kX + 4, kY + 5, 0, kRedrawTrack);
    EXPECT_EQ(hash(v), h);
  }
}

}  // namespace
}  // namespace velk::test
