// Composition of track cells: background, pixel rules, neighbours reaching
// into a cell, zoom fallback and scaling, the digit fallback, marks, grid and
// selection lines, the level rule and the light.
#include <gtest/gtest.h>

#include "display_fixture.h"

namespace velk::test {
namespace {

using TrackCompose = DisplayFixture;

constexpr uint16_t kSymbol = 12800;  // a graphic symbol: its graphic is the object layer

TEST_F(TrackCompose, EmptyCellsShowTheBackgroundOfTheirLevel) {
  View& top = open(0, ViewKind::Track, 1, 64, 32);
  for (uint32_t p : top.pixels) ASSERT_EQ(p, colour(131));
  View& below = open(1, ViewKind::Track, 1, 64, 32, -1);
  for (uint32_t p : below.pixels) ASSERT_EQ(p, colour(177));
  // See-through down to -3: drawn at -4 with the below-ground background.
  for (int l = 0; l >= -3; --l) grid.set(kX, kY, l, kCellSeeThrough);
  display.RedrawCell(kX, kY, -4, kRedrawTrack);
  EXPECT_EQ(px(top, 5, 5), colour(177));
  EXPECT_EQ(px(top, 40, 5), colour(131));
}

TEST_F(TrackCompose, GraphicPixelsCombineByTheirKind) {
  // One row of pixels across the top of the cell: plain, shadow,
  // transparent, special 0 (background), special 16 (water), special 99
  // (out of range: unchanged), a fixed colour.
  std::vector<uint32_t> row = {0x112233,       kPixShadow,       kPixTransparent,     pixSpecial(0),
                               pixSpecial(16), 0x80000100u + 99, kPixFixed | 0x445566};
  const int n = int(row.size());
  setList(graphics, kSymbol - 8768, {solidItem(2, 0, 0, 0, 32, 16, 0x808080), makeItem(2, 0, 0, 15, n, 1, row)});
  grid.set(kX, kY, 0, kSymbol);
  View& v = open(0, ViewKind::Track, 1, 32, 16);
  EXPECT_EQ(px(v, 0, 0), 0xFF112233u);
  EXPECT_EQ(px(v, 1, 0), 0xFF000000u | finalColour(0x80808080u));  // shadow darkens what lies below
  EXPECT_EQ(px(v, 2, 0), 0xFF808080u);
  EXPECT_EQ(px(v, 3, 0), colour(131));
  EXPECT_EQ(px(v, 4, 0), colour(85));
  EXPECT_EQ(px(v, 5, 0), 0xFF808080u);
  EXPECT_EQ(px(v, 6, 0), 0xFF445566u);
  EXPECT_EQ(px(v, 0, 1), 0xFF808080u);
  // Without the water option the special colour leaves the pixel alone.
  display.settings.special.water = false;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 4, 0), 0xFF808080u);
}

TEST_F(TrackCompose, ItemsReachingFromNeighboursAreDrawnWhole) {
  // A tall item of a symbol six cells below reaches up to the top cell, and
  // a zoom-4 item two cells tall (larger than any scratch area) into the
  // cell above its own.
  std::vector<uint32_t> tall(size_t(32) * 96);
  for (size_t i = 0; i < tall.size(); ++i) tall[i] = 0x100000u + uint32_t(i);
  setList(graphics, kSymbol - 8768, {makeItem(2, 0, 0, 0, 32, 96, tall)});
  grid.set(kX, kY + 5, 0, kSymbol);
  View& v = open(0, ViewKind::Track, 1, 32, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(px(v, x, y), 0xFF000000u | tall[size_t(y) * 32 + size_t(x)]) << x << "," << y;

  std::vector<uint32_t> big(size_t(128) * 128);
  for (size_t i = 0; i < big.size(); ++i) big[i] = 0x200000u + uint32_t(i);
  setList(graphics, kSymbol + 1 - 8768, {makeItem(2, 2, 0, 0, 128, 128, big)});
  grid.set(kX + 3, kY + 1, 0, kSymbol + 1);
  View& z4 = open(1, ViewKind::Track, 4, 128, 128);
  z4.originX = kX + 3;
  display.RedrawAllViews(kRedrawEveryView);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(px(z4, x, y), 0xFF000000u | big[size_t(y) * 128 + size_t(x)]) << dump(z4, "tall-zoom4");
}

TEST_F(TrackCompose, MissingZoomsAreEnlargedFromTheNextLower) {
  // Only zoom-1 data: a 4 x 2 block at (2, 3) becomes 16 x 8 at zoom 4.
  setList(graphics, kSymbol - 8768, {solidItem(2, 0, 2, 3, 4, 2, 0x00AA00)});
  grid.set(kX, kY, 0, kSymbol);
  View& v = open(0, ViewKind::Track, 4, 128, 64);
  int green = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 64 - 20 && y < 64 - 12;
      green += px(v, x, y) == 0xFF00AA00u;
      ASSERT_EQ(px(v, x, y) == 0xFF00AA00u, inside) << x << "," << y;
    }
  EXPECT_EQ(green, 16 * 8);
  // Zoom-2 data is preferred over zoom 1, its coordinates doubled.
  GraphicItem& it = graphics.make(kSymbol - 8768).variants[0].sub[0].items[0];
  GraphicItem z2 = solidItem(2, 1, 0, 0, 2, 2, 0x0000AA);
  it.zoom[1] = z2.zoom[1];
  display.clearPictureCache();
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 0, 63), 0xFF0000AAu);
  EXPECT_EQ(px(v, 3, 60), 0xFF0000AAu);
  EXPECT_EQ(px(v, 4, 63), colour(131));
}

TEST_F(TrackCompose, Zoom6And8ScaleTheZoom4Canvas) {
  std::vector<uint32_t> pattern(size_t(128) * 64);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  setList(graphics, kSymbol - 8768, {makeItem(2, 2, 0, 0, 128, 64, pattern)});
  grid.set(kX, kY, 0, kSymbol);
  View& z4 = open(0, ViewKind::Track, 4, 128, 64);
  View& z8 = open(1, ViewKind::Track, 8, 256, 128);
  View& z6 = open(2, ViewKind::Track, 6, 192, 96);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(px(z8, x, y), px(z4, x / 2, y / 2));
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 192; ++x) ASSERT_EQ(px(z6, x, y), px(z4, x * 2 / 3, y * 2 / 3));
}

TEST_F(TrackCompose, SymbolsWithoutGraphicsShowTheirNumber) {
  // A graphic symbol without a set: page and position; a word no table
  // defines: its number; neither may crash.
  grid.set(kX, kY, 0, kSymbol + 95);  // page 1, position 5
  grid.set(kX + 1, kY, 0, 0x9000);    // undefined
  grid.set(kX + 2, kY, 0, 402);       // a signal form without graphics
  View& v = open(0, ViewKind::Track, 1, 96, 16);
  auto inkIn = [&](int cell) {
    int ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = cell * 32; x < cell * 32 + 32; ++x) ink += px(v, x, y) == 0xFF000000u;
    return ink;
  };
  EXPECT_GT(inkIn(0), 10);
  EXPECT_GT(inkIn(1), 10);
  EXPECT_GT(inkIn(2), 5);
  EXPECT_EQ(px(v, 64, 0), 0xFFC00000u);  // the signal's frame
}

TEST_F(TrackCompose, GridLinesAndSelectionOutline) {
  GridLines& g = display.settings.grid;
  g.on = true;
  g.originX = kX;
  g.originY = kY;
  g.majorX = g.majorY = 4;
  g.minorX = g.minorY = 2;
  View& v = open(0, ViewKind::Track, 1, 128, 64);
  const uint32_t major = colour(51), minor = colour(52), plain = colour(131);
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(px(v, 0, j), j % 2 == 0 ? major : plain) << j;        // column kX: major
    EXPECT_EQ(px(v, 32, 16 + j), plain);                            // column kX + 1, row kY + 1: none
    EXPECT_EQ(px(v, 64, j + 16), j % 4 == 0 ? minor : plain) << j;  // column kX + 2: minor
    EXPECT_EQ(px(v, 96, j + 16), plain);                            // column kX + 3: none
  }
  for (int i = 1; i < 32; ++i) {
    EXPECT_EQ(px(v, 32 + i, 0), i % 2 == 0 ? major : plain) << i;   // row kY: major
    EXPECT_EQ(px(v, 96 + i, 32), i % 4 == 0 ? minor : plain) << i;  // row kY + 2: minor
  }
  g.on = false;
  SelectionOutline& s = display.settings.selection;
  s.on = true;
  s.x1 = kX + 1, s.x2 = kX + 2, s.y1 = kY + 1, s.y2 = kY + 2;
  s.levelHigh = 0, s.levelLow = -1;
  display.RedrawAllViews(kRedrawEveryView);
  const uint32_t sel = colour(53);
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(px(v, 32, 16 + j), j % 8 == 0 ? sel : plain);  // first column, left edge
    EXPECT_EQ(px(v, 96, 32 + j), j % 8 == 0 ? sel : plain);  // column after the last
    EXPECT_EQ(px(v, 0, 16 + j), plain);                      // outside
  }
  for (int i = 1; i < 32; ++i) EXPECT_EQ(px(v, 64 + i, 16), i % 8 == 0 ? sel : plain);  // first row
  EXPECT_EQ(px(v, 96, 48), sel);  // the single corner pixel after the last column and row
  EXPECT_EQ(px(v, 96, 49), plain);
  EXPECT_EQ(px(v, 97, 48), plain);
  // A selection on other levels draws nothing.
  s.levelHigh = -2, s.levelLow = -3;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 32, 16), plain);
}

TEST_F(TrackCompose, LightFollowsTheLevelAndTheTimeOfDay) {
  // A lamp (entry 1) and a window light of group 0 on a plain wall.
  setList(graphics, kSymbol - 8768,
          {solidItem(2, 0, 0, 0, 32, 16, 0x806040), solidItem(2, 0, 0, 15, 1, 1, pixLamp(1, 0x101010)),
           solidItem(2, 0, 1, 15, 1, 1, pixWindow(0, 0x202020))});
  grid.set(kX, kY, 0, kSymbol);
  grid.set(kX, kY, -2, kSymbol);
  View& top = open(0, ViewKind::Track, 1, 32, 16);
  View& deep = open(1, ViewKind::Track, 1, 32, 16, -2);
  // Day, shading off: plain colours, lamps unlit.
  EXPECT_EQ(px(top, 0, 0), 0xFF101010u);
  EXPECT_EQ(px(top, 1, 0), 0xFF202020u);
  EXPECT_EQ(px(top, 5, 5), 0xFF806040u);
  // Below ground every lamp and window light is lit.
  EXPECT_EQ(px(deep, 0, 0), 0xFFFC3014u);
  EXPECT_EQ(px(deep, 1, 0), 0xFFB09000u);
  EXPECT_EQ(px(deep, 5, 5), 0xFF806040u);
  display.settings.greyBelowGround = true;
  // Night with lamps lit at ground level when shading is on.
  display.settings.shading = true;
  display.settings.light = LightState{1 | 8, 0, 0};
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(deep, 5, 5), 0xFF242424u);  // greyed below ground
  EXPECT_EQ(px(top, 5, 5), 0xFF242424u);
  EXPECT_EQ(px(top, 0, 0), 0xFFFC3014u);
  EXPECT_EQ(px(top, 1, 0), 0xFF0C0C0Cu);  // window group 0 not lit: shaded
  // Shading off again: the time of day has no effect.
  display.settings.shading = false;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(top, 5, 5), 0xFF806040u);
}

TEST_F(TrackCompose, SubCellOffsetShowsTheColumnLeftOfTheOrigin) {
  setList(graphics, kSymbol - 8768, {solidItem(2, 0, 0, 0, 32, 16, 0x0000FF)});
  View& v = open(0, ViewKind::Track, 1, 64, 32);
  v.offsetX = 10;
  v.offsetY = 4;
  display.RedrawAllViews(kRedrawEveryView);
  grid.set(kX - 1, kY - 1, 0, kSymbol);
  display.RedrawCell(kX - 1, kY - 1, 0, kRedrawTrack);
  EXPECT_EQ(px(v, 9, 3), 0xFF0000FFu);
  EXPECT_EQ(px(v, 10, 3), colour(131));
  EXPECT_EQ(px(v, 9, 4), colour(131));
}

TEST_F(TrackCompose, CellsCoveredByAHigherLevelAreNotRedrawn) {
  View& v = open(0, ViewKind::Track, 1, 64, 32);
  grid.set(kX, kY, -1, kSymbol);
  v.dirty = false;
  display.RedrawCell(kX, kY, -1, kRedrawAll);
  EXPECT_FALSE(v.dirty);
  // Seen through a see-through cell it is redrawn, lit as seen from above.
  grid.set(kX, kY, 0, kCellSeeThrough);
  display.RedrawCell(kX, kY, -1, kRedrawAll);
  EXPECT_TRUE(v.dirty);
  EXPECT_EQ(px(v, 5, 5), colour(177));
}

TEST_F(TrackCompose, DrawnOnlyWordsNeedLandscapeAndPickSubVariantsByParity) {
  const uint16_t word = 0xD900;
  GraphicSet& s = graphics.make(kSlotDrawn + (word - 0xC000));
  s.variants.resize(1);
  s.variants[0].sub.resize(2);
  s.variants[0].sub[0].items = {solidItem(2, 0, 0, 0, 32, 16, 0x0000AA)};
  s.variants[0].sub[1].items = {solidItem(2, 0, 0, 0, 32, 16, 0x00AA00)};
  for (int i = 0; i < 4; ++i) grid.set(kX + (i & 1), kY + (i >> 1), 0, word);
  View& v = open(0, ViewKind::Track, 1, 64, 32);
  // Sub-variant 1 even/even, 2 odd/even; 3 and 4 fall back to 5 - n.
  EXPECT_EQ(px(v, 5, 5), 0xFF0000AAu);    // (1000, 1000): 1
  EXPECT_EQ(px(v, 37, 5), 0xFF00AA00u);   // (1001, 1000): 2
  EXPECT_EQ(px(v, 5, 21), 0xFF00AA00u);   // (1000, 1001): 3 -> 2
  EXPECT_EQ(px(v, 37, 21), 0xFF0000AAu);  // (1001, 1001): 4 -> 1
  v.landscape = false;
  display.RedrawAllViews(kRedrawEveryView);
  for (uint32_t p : v.pixels) ASSERT_EQ(p, colour(131));
}

TEST_F(TrackCompose, SymbolsDrawnWithoutTheGrid) {
  setList(graphics, kSymbol - 8768, {solidItem(2, 0, 0, 0, 4, 4, 0x00AA00)});
  grid.set(0, 0, 0, 0x9000);  // the grid is not looked at
  std::vector<uint32_t> out;
  int w = 0, h = 0;
  ASSERT_EQ(display.DrawSymbolToDevice(9, kSymbol, 0, kCellEmpty, out, w, h), 0);
  ASSERT_EQ(w, 256);
  ASSERT_EQ(h, 128);
  EXPECT_EQ(out[size_t(127) * 256], 0xFF00AA00u);  // bottom-left, enlarged 8 x 8
  EXPECT_EQ(out[size_t(127 - 31) * 256 + 31], 0xFF00AA00u);
  EXPECT_EQ(out[size_t(127 - 32) * 256], colour(131));
  EXPECT_EQ(display.DrawSymbolToDevice(5, kSymbol, 0, kCellEmpty, out, w, h), 1);
  ASSERT_EQ(display.DrawSymbolToDevice(6, kCellEmpty, 0, kCellEmpty, out, w, h), 0);
  for (uint32_t p : out) ASSERT_EQ(p, colour(131));
}

TEST_F(TrackCompose, ResizeKeepsTheOldBufferOnFailure) {
  View& v = open(0, ViewKind::Track, 1, 64, 32);
  EXPECT_EQ(display.ResizeViewBuffers(0, 0, 10, false), 1);
  EXPECT_EQ(display.ResizeViewBuffers(0, 40000, 10, false), 1);
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.pixels.size(), size_t(64 * 32));
  EXPECT_TRUE(v.ready);
  EXPECT_EQ(display.ResizeViewBuffers(0, 100, 50, false), 0);
  EXPECT_FALSE(v.ready);  // until redrawn
  EXPECT_EQ(v.cellsWide, 4);
  EXPECT_EQ(v.cellsHigh, 4);
  EXPECT_EQ(display.RedrawViewRect(0, 0, 0, 49, 99), 0);
  EXPECT_TRUE(v.ready);
  EXPECT_EQ(display.RedrawViewRect(0, -1, 0, 49, 99), 1);
  EXPECT_EQ(display.RedrawViewRect(0, 100, 0, 49, 120), 1);
  EXPECT_EQ(display.RedrawViewRect(0, 10, 0, 49, 5), 1);
  EXPECT_EQ(display.RedrawViewRect(7, 0, 0, 1, 1), 1);
  EXPECT_EQ(display.RedrawViewRect(3, 0, 0, 1, 1), 2);
  // Cell counts by kind.
  open(1, ViewKind::Overview, 4, 100, 50);
  EXPECT_EQ(display.view(1)->cellsWide, (100 * 4 + 15) / 16);
  open(2, ViewKind::Map, 8, 100, 50);
  EXPECT_EQ(display.view(2)->cellsHigh, 400);
  EXPECT_EQ(display.openView(3, ViewKind::Overview, 6), 1);
  EXPECT_EQ(display.openView(3, ViewKind::Map, 3), 1);
}

TEST_F(TrackCompose, SuspendedDrawingFillsTheBackground) {
  setList(graphics, kSymbol - 8768, {solidItem(2, 0, 0, 0, 32, 16, 0x0000FF)});
  grid.set(kX, kY, 0, kSymbol);
  display.suspendDrawing(true);
  View& v = open(0, ViewKind::Track, 1, 32, 16);
  for (uint32_t p : v.pixels) ASSERT_EQ(p, colour(131));
  display.suspendDrawing(false);
  display.RedrawAllViews(kRedrawTrackViews);
  EXPECT_EQ(px(v, 3, 3), 0xFF0000FFu);
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

// An installation module that owns one cell: its variant, overlay and marks.
struct OneInstallation : CellObjects {
  int x, y;
  unsigned markFlags = 0;
  OneInstallation(int x_, int y_) : x(x_), y(y_) {}
  bool look(int cx, int cy, int, uint16_t, CellLook& l) const override {
    if (cx != x || cy != y) return false;
    l.variant = 1;
    l.overlay = 0xA2;
    return true;
  }
  unsigned marks(int cx, int cy, int) const override { return cx == x && cy == y ? markFlags : 0; }
};

TEST_F(TrackCompose, InstallationsGiveVariantOverlayAndMarks) {
  const uint16_t word = 266;  // a stop form, kind 1
  GraphicSet& obj = graphics.make(objectSlot(word));
  obj.variants.resize(2);
  obj.variants[0].sub.resize(1);
  obj.variants[0].sub[0].items = {solidItem(4, 0, 0, 0, 4, 4, 0x110000)};
  obj.variants[1].sub.resize(1);
  obj.variants[1].sub[0].items = {solidItem(4, 0, 0, 0, 4, 4, 0x220000)};
  setList(graphics, overlaySlot(0xA2), {solidItem(3, 0, 8, 0, 2, 2, 0x003300)});
  setList(graphics, symbolSlot(0xC003), {solidItem(3, 0, 20, 10, 2, 2, 0x000044)});
  setList(graphics, symbolSlot(0xC004), {solidItem(3, 0, 20, 12, 2, 2, 0x000055)});
  grid.set(kX, kY, 0, word);
  grid.set(kX + 1, kY, 0, word);
  OneInstallation inst(kX, kY);
  inst.markFlags = kMarkInfo | kMarkLog;
  display.addCellObjects(&inst);
  View& v = open(0, ViewKind::Track, 1, 64, 16);
  // The owned cell: variant 1 and the overlay; the other: no installation.
  EXPECT_EQ(px(v, 0, 15), 0xFF220000u);
  EXPECT_EQ(px(v, 8, 15), 0xFF003300u);
  EXPECT_EQ(px(v, 32, 15), 0xFF110000u);
  EXPECT_EQ(px(v, 40, 15), colour(131));
  // Both marks: the log mark 8 pixels left, the info mark 8 pixels right.
  EXPECT_EQ(px(v, 28, 5), 0xFF000044u);
  EXPECT_EQ(px(v, 12, 3), 0xFF000055u);
  display.settings.infoMarks = false;
  display.RedrawCell(kX, kY, 0, kRedrawTrack);
  EXPECT_EQ(px(v, 28, 5), colour(131));
  EXPECT_EQ(px(v, 20, 3), 0xFF000055u);  // the log mark alone, centred
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

TEST_F(TrackCompose, BackgroundPictureIsSampledOverItsCells) {
  // A 4 x 2 picture over 2 x 1 cells: each cell shows half of it, each
  // picture pixel 16 x 8 canvas pixels.
  BackgroundPicture& b = display.settings.background;
  b.on = true;
  b.width = 4;
  b.height = 2;
  b.pixels = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007, 0x000008};
  b.cellX = kX;
  b.cellY = kY;
  b.cellsWide = 2;
  b.cellsHigh = 1;
  View& v = open(0, ViewKind::Track, 1, 96, 16);
  EXPECT_EQ(px(v, 0, 0), 0xFF000001u);
  EXPECT_EQ(px(v, 15, 7), 0xFF000001u);
  EXPECT_EQ(px(v, 16, 0), 0xFF000002u);
  EXPECT_EQ(px(v, 40, 12), 0xFF000007u);
  EXPECT_EQ(px(v, 63, 15), 0xFF000008u);
  EXPECT_EQ(px(v, 64, 0), colour(131));  // outside the picture's cells
  // Sizes of 0 from a damaged file and cells far out neither divide by
  // zero nor overflow.
  b.cellsWide = 0;
  b.cellsHigh = 0;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 0, 0), 0xFF000001u);
  EXPECT_EQ(px(v, 31, 15), 0xFF000008u);
  b.cellX = 0;
  b.cellY = 0;
  b.cellsWide = 32767;
  b.cellsHigh = 32767;
  b.width = 4;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 0, 0), 0xFF000001u);
}

}  // namespace
}  // namespace velk::test
