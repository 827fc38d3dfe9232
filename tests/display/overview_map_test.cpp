// Overview squares and map pixels: colour classes, trains, landscape, the
// block colour of a map pixel, and single-cell redraws against whole ones.
#include <gtest/gtest.h>

#include <set>

#include "display_fixture.h"

namespace velk::test {
namespace {

using OverviewMap = DisplayFixture;

TEST_F(OverviewMap, SquareColourClasses) {
  struct Case {
    uint16_t word;
    int level;
    bool landscape;
    int colour;
  };
  const Case cases[] = {
      {kCellEmpty, 0, false, 132},
      {kCellEmpty, -1, false, 178},
      {0, 0, false, 48},
      {4095, 0, false, 48},
      {4096, 0, false, 66},
      {6144, 0, false, 67},
      {8192, 0, false, 68},
      {12799, 0, false, 68},
      {12800, 0, false, 48},
      {0x4000 | 5, 0, false, 56},
      {0x4000 | 4100, 0, false, 69},
      {0x4000 | 7000, 0, false, 70},
      {0x4000 | 9000, 0, false, 71},
      {0x4000 | 12900, 0, false, 56},
      {0xBF00, 0, false, 49},
      {0xBFFF, -2, true, 49},
      {0xD900, 0, false, 132},
      {0xD900, 0, true, 96},
      {0xC003, 0, true, 96},
      {0xC001, 0, true, 132},
      // Landscape shown: fixed colours, but 4096-6143 keeps its class.
      {5, 0, true, 92},
      {9000, 0, true, 92},
      {7000, 0, true, 90},
      {12300, 0, true, 95},
      {12800, 0, true, 96},
      {4100, 0, true, 66},
      {0x4000 | 4100, 0, true, 69},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display.overviewColourNumber(c.word, c.level, c.landscape, false), c.colour) << c.word;
  // While a train is taken in hand its own cells show 57.
  EXPECT_EQ(display.overviewColourNumber(0xBF01, 0, false, true), 49);
  display.settings.trainInHand = true;
  EXPECT_EQ(display.overviewColourNumber(0xBF01, 0, false, true), 57);
  EXPECT_EQ(display.overviewColourNumber(0xBF01, 0, false, false), 49);
}

TEST_F(OverviewMap, SquaresShowTrackShapeAndTrainCells) {
  View& v = open(0, ViewKind::Overview, 1, 64, 32);  // 16 x 16 squares
  v.landscape = false;
  grid.set(kX, kY, 0, 0);          // W-E straight
  grid.set(kX + 1, kY, 0, 12802);  // graphic symbol: a full square
  display.RedrawCell(kX, kY, 0, kRedrawOverview);
  display.RedrawCell(kX + 1, kY, 0, kRedrawOverview);
  // The straight: a horizontal line through the middle row on the empty colour.
  EXPECT_EQ(px(v, 0, 7), colour(48));
  EXPECT_EQ(px(v, 15, 7), colour(48));
  EXPECT_EQ(px(v, 7, 0), colour(132));
  EXPECT_EQ(px(v, 7, 15), colour(132));
  for (int j = 0; j < 16; ++j) EXPECT_EQ(px(v, 16 + j, j), colour(48));
  // A train on the straight fills the square; after it leaves the shape returns.
  struct Trains : TrainDrawing {
    void drawVehicles(Canvas&, int, int, int, int, int, VehicleLayer) const override {}
    bool currentTrainCell(int x, int, int) const override { return x == kX; }
  } trains;
  display.setTrainDrawing(&trains);
  display.settings.trainInHand = true;
  grid.set(kX, kY, 0, 0xBF03);
  display.RedrawCell(kX, kY, 0, kRedrawOverview);
  EXPECT_EQ(px(v, 7, 0), colour(57));
  grid.set(kX, kY, 0, 0);
  display.RedrawCell(kX, kY, 0, kRedrawOverview);
  EXPECT_EQ(px(v, 7, 0), colour(132));
  EXPECT_EQ(px(v, 7, 7), colour(48));
  display.setTrainDrawing(nullptr);
}

TEST_F(OverviewMap, ScrolledOverviewRedrawsThePartlyVisibleColumn) {
  View& v = open(0, ViewKind::Overview, 1, 64, 32);
  v.landscape = false;
  v.offsetX = 6;
  display.RedrawAllViews(kRedrawOverviews);
  grid.set(kX - 1, kY, 0, 12802);
  display.RedrawCell(kX - 1, kY, 0, kRedrawOverview);
  EXPECT_EQ(px(v, 5, 3), colour(48));
  EXPECT_EQ(px(v, 6, 3), colour(132));
}

TEST_F(OverviewMap, MapPixelsTakeTheStrongestCellOfTheirBlock) {
  View& v = open(0, ViewKind::Map, 4, 8, 8);
  EXPECT_EQ(px(v, 0, 0), colour(133));
  grid.set(kX + 1, kY + 2, 0, 0xD900);  // landscape
  display.RedrawCell(kX + 1, kY + 2, 0, kRedrawMap);
  EXPECT_EQ(px(v, 0, 0), colour(92));
  grid.set(kX + 3, kY + 3, 0, 12800);  // graphic symbol
  display.RedrawCell(kX + 3, kY + 3, 0, kRedrawMap);
  EXPECT_EQ(px(v, 0, 0), colour(96));
  grid.set(kX, kY, 0, 0x4000 | 1);  // reserved track wins over everything
  grid.set(kX + 2, kY, 0, 1);
  display.RedrawCell(kX + 2, kY, 0, kRedrawMap);
  EXPECT_EQ(px(v, 0, 0), colour(100));
  // The same colour whatever cell of the block is redrawn last.
  display.RedrawCell(kX + 1, kY + 2, 0, kRedrawMap);
  EXPECT_EQ(px(v, 0, 0), colour(100));
  v.landscape = false;
  grid.clear(kX, kY, 0);
  grid.clear(kX + 2, kY, 0);
  grid.clear(kX + 3, kY + 3, 0);
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 0, 0), colour(133));
  // The cursor cross reaches five pixels to each side.
  v.cursorX = kX + 4 * 3;
  v.cursorY = kY + 4 * 3;
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 3, 3), colour(107));
  EXPECT_EQ(px(v, 7, 3), colour(107));
  EXPECT_EQ(px(v, 3, 0), colour(107));
  EXPECT_EQ(px(v, 4, 4), colour(133));
}

TEST_F(OverviewMap, MapGridLinesNeedAWideEnoughSpacing) {
  GridLines& g = display.settings.grid;
  g.on = true;
  g.originX = kX;
  g.originY = kY;
  g.majorX = 8;
  View& v = open(0, ViewKind::Map, 2, 16, 4);
  EXPECT_EQ(px(v, 0, 0), colour(51));
  EXPECT_EQ(px(v, 4, 0), colour(51));
  EXPECT_EQ(px(v, 1, 0), colour(133));
  g.majorX = 7;  // below 4 x zoom: no lines
  display.RedrawAllViews(kRedrawEveryView);
  EXPECT_EQ(px(v, 0, 0), colour(133));
}

}  // namespace
}  // namespace velk::test
