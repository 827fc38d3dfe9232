// After any sequence of edits, each followed by the redraw of the edited
// cell, every view shows exactly what a whole redraw shows: in track views
// (graphics overhanging their cells up to six cells up and one to the
// sides and down), overviews and map views, at several zooms and levels.
#include <gtest/gtest.h>

#include <random>

#include "display_fixture.h"

namespace velk::test {
namespace {

// Graphic sets whose items reach into neighbouring cells in every pass.
void buildOverhangingSets(GraphicSetTable& t) {
  auto pattern = [](int w, int h, uint32_t seed) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) {
      const uint32_t r = uint32_t(i * 2654435761u + seed * 40503u);
      // Mostly plain colours, with shadow, transparent and textured pixels.
      switch (r % 11) {
        case 0: px[i] = kPixShadow; break;
        case 1: px[i] = kPixTransparent; break;
        case 2: px[i] = pixSpecial(int(17 + (r >> 8) % 5)); break;
        case 3: px[i] = pixLamp(int((r >> 8) % 5), r & 0xFFFFFF); break;
        default: px[i] = (r >> 4) & 0xFFFFFF; break;
      }
    }
    return px;
  };
  // Track words 0..3: a bed wider than the cell (one cell left and right).
  for (int w = 0; w < 4; ++w)
    setList(t, kSlotBaseLow + w,
            {makeItem(3, 0, -8 - 4 * w, 2, 48 + 8 * w, 12, pattern(48 + 8 * w, 12, uint32_t(w))),
             makeItem(2, 0, 4, -6, 20, 10, pattern(20, 10, uint32_t(w + 10)))});
  // Graphic symbols: tall buildings (up to six cells up), one per pass.
  for (int k = 0; k < 5; ++k) {
    const int h = 16 * (k + 1) + 5;
    setList(t, 12800 + k - 8768,
            {makeItem(k + 1, 0, -6, -3, 40, h, pattern(40, h, uint32_t(20 + k))),
             makeItem(k == 4 ? 2 : 5, 1, 0, 0, 64, 40, pattern(64, 40, uint32_t(30 + k)))},
            k == 1   ? kGfxRequired | kGfxAboveFirst
            : k == 2 ? kGfxRequired | kGfxBelowFirst
                     : kGfxRequired);
  }
  // A landscape word with two sub-variants, reaching one cell down.
  GraphicSet& s = t.make(kSlotDrawn + (0xD900 - 0xC000));
  s.variants.resize(1);
  s.variants[0].sub.resize(2);
  s.variants[0].sub[0].items = {makeItem(2, 0, 0, -16, 32, 32, pattern(32, 32, 50))};
  s.variants[0].sub[1].items = {makeItem(3, 0, -20, 0, 40, 20, pattern(40, 20, 51))};
}

struct Edit {
  int x, y, level;
  uint16_t word;  // 0xC000: clear
};

TEST(RedrawProperty, SingleCellRedrawsEqualAWholeRedraw) {
  TrackGrid grid;
  GraphicSetTable graphics;
  buildOverhangingSets(graphics);
  const uint16_t words[] = {0,     1,     2,      3,      0x4000 | 2, 4096,   12800,  12801,  12802,
                            12803, 12804, 0xD900, 0xC001, 0xC001,     0xBF02, 0x9000, 0xC000, 0xC000};
  std::mt19937 rng(1234);
  constexpr int kX = 2000, kY = 3000;

  struct ViewSpec {
    ViewKind kind;
    int zoom, level, w, h, offX, offY;
    bool landscape;
  };
  const ViewSpec specs[] = {
      {ViewKind::Track, 1, 0, 200, 150, 7, 3, true},  {ViewKind::Track, 6, -1, 400, 300, 0, 0, true},
      {ViewKind::Overview, 2, 0, 60, 50, 5, 9, true}, {ViewKind::Overview, 1, 0, 100, 90, 0, 0, false},
      {ViewKind::Map, 1, 0, 20, 20, 0, 0, true},      {ViewKind::Map, 4, -1, 6, 5, 0, 0, true},
  };
  auto setup = [&](Display& d) {
    d.settings.colours.setAll(Options().colours);
    d.settings.shading = true;
    d.settings.light = LightState{4 | 8 | 0x10, 20, 90};
    d.settings.grid = GridLines{true, kX, kY, 5, 1, 4, 2};
    d.settings.selection = SelectionOutline{true, kX + 2, kY + 1, kX + 6, kY + 4, 0, -1};
    for (int s = 0; s < kViewSlots; ++s) {
      const ViewSpec& v = specs[s];
      ASSERT_EQ(d.openView(s, v.kind, v.zoom), 0);
      View& view = *d.view(s);
      view.level = v.level;
      view.landscape = v.landscape;
      view.originX = kX;
      view.originY = kY;
      view.offsetX = v.offX;
      view.offsetY = v.offY;
      ASSERT_EQ(d.ResizeViewBuffers(s, v.w, v.h, true), 0);
    }
  };
  Display live(grid, graphics);
  setup(live);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 250; ++i) {
      Edit e{kX - 2 + int(rng() % 16), kY - 2 + int(rng() % 16), -int(rng() % 2), words[rng() % std::size(words)]};
      if (e.word == kCellEmpty)
        grid.clear(e.x, e.y, e.level);
      else
        grid.set(e.x, e.y, e.level, e.word);
      live.RedrawCell(e.x, e.y, e.level, kRedrawAll);
    }
    Display whole(grid, graphics);
    setup(whole);
    for (int s = 0; s < kViewSlots; ++s) {
      const View& a = *live.view(s);
      const View& b = *whole.view(s);
      ASSERT_EQ(a.pixels.size(), b.pixels.size());
      size_t differ = 0;
      for (size_t p = 0; p < a.pixels.size(); ++p) differ += a.pixels[p] != b.pixels[p];
      EXPECT_EQ(differ, 0u) << "round " << round << " view " << s << ": "
                            << DisplayFixture::dump(a, "redraw-single-" + std::to_string(s)) << " vs "
                            << DisplayFixture::dump(b, "redraw-whole-" + std::to_string(s));
    }
  }
}

}  // namespace
}  // namespace velk::test
