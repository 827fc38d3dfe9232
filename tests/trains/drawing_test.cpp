// Trains in the track views: the piece lists that share a train's vehicles
// out over its cells, and the pieces drawn into a cell.
#include <gtest/gtest.h>

#include <numeric>

#include "display/canvas.h"
#include "trains/train_drawing.h"
#include "vehicles/vehicle_file.h"

namespace velk {
namespace {

// A train heading (dx, dy) whose cells run from the head back along `steps`
// (each step the offset from one cell to the next one behind it).
Train trainOn(int dx, int dy, const std::vector<std::pair<int, int>>& steps, const std::vector<int>& lengths) {
  Train t;
  t.dx = dx, t.dy = dy;
  int x = 100, y = 100;
  t.cells.push_back(CellEntry{x, y, 0});
  for (auto [sx, sy] : steps) {
    x += sx, y += sy;
    t.cells.push_back(CellEntry{x, y, 0});
  }
  for (int l : lengths) t.vehicles.push_back(VehicleEntry{1u << 4, 0, 0, l});
  return t;
}

int pixels(const CellPieces& c) {
  int n = 0;
  for (int i = 0; i < c.count; ++i) n += c.piece[size_t(i)].last - c.piece[size_t(i)].first + 1;
  return n;
}

TEST(TrainPieces, VehiclesAreSharedOutOverTheCells) {
  struct Case {
    const char* name;
    int dx, dy;
    std::vector<std::pair<int, int>> steps;
    std::vector<int> lengths;
    std::vector<int> perCell;  // pixels of vehicles on each cell
  };
  const Case cases[] = {
      {"one vehicle on one cell", 1, 0, {}, {20}, {20}},
      {"two vehicles over two cells", 1, 0, {{-1, 0}}, {40, 20}, {32, 28}},
      {"too short a vehicle takes eight pixels", 1, 0, {}, {3}, {8}},
      {"the train ends before its last cell", 1, 0, {{-1, 0}, {-1, 0}}, {50}, {32, 18, 0}},
      {"round a corner", 0, -1, {{0, 1}, {-1, 0}}, {60, 30}, {32, 32, 26}},
  };
  for (const Case& c : cases) {
    const Train t = trainOn(c.dx, c.dy, c.steps, c.lengths);
    const std::vector<CellPieces> pieces = buildTrainPieces(t);
    ASSERT_EQ(pieces.size(), c.perCell.size()) << c.name;
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pixels(pieces[i]), c.perCell[i]) << c.name << " cell " << i;
  }
}

TEST(TrainPieces, ACornerCellIsSplitAtItsMiddle) {
  // Heading north out of a cell the train entered going north after coming
  // from the west: the cell behind the head turns.
  const Train t = trainOn(0, -1, {{0, 1}, {-1, 0}}, {96});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  const CellPieces& corner = pieces[1];
  ASSERT_EQ(corner.count, 2);
  EXPECT_EQ(corner.piece[0].orientation & 0xFF, kDirN);
  EXPECT_EQ(corner.piece[1].orientation & 0xFF, kDirE);
  EXPECT_EQ(corner.piece[0].position, 0);
  EXPECT_EQ(corner.piece[1].position, 16);
  // Each piece continues the vehicle where the one before it ended.
  EXPECT_EQ(corner.piece[1].first, corner.piece[0].last + 1);
}

TEST(TrainPieces, ACellHoldsWhatFitsItsLength) {
  // 32 pixels hold four vehicles of eight; the rest have no cell to go on.
  const Train t = trainOn(1, 0, {}, std::vector<int>(12, 8));
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  EXPECT_EQ(pieces[0].count, 4);
  EXPECT_EQ(pieces[0].offered, 4);
  EXPECT_EQ(pieces[0].piece[3].position, 24);
}

TEST(TrainPieces, AVehicleTheLibraryLacksIsDrawnAsStripes) {
  const Train t = trainOn(1, 0, {}, {32});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  Canvas cv;
  ColourTable colours;
  cv.colours = &colours;
  cv.reset(1);
  cv.fill(0x123456);
  VariantLookup none = [](uint32_t) { return static_cast<const VehicleVariant*>(nullptr); };
  PieceDrawing how;
  how.variants = &none;
  drawCellPieces(cv, pieces[0], VehicleLayer::Whole, how);
  int changed = 0;
  for (int y = 0; y < cv.height; ++y)
    for (int x = 0; x < cv.width; ++x) changed += (cv.at(x, y) & 0xFFFFFF) != 0x123456;
  EXPECT_GT(changed, 32 * 4);  // a band of stripes the length of the cell
  // Nothing is drawn into the cell above for a low placeholder.
  Canvas above;
  above.colours = &colours;
  above.reset(1);
  above.fill(0x123456);
  drawCellPieces(above, pieces[0], VehicleLayer::UpperPart, how);
  for (int y = 0; y < above.height; ++y)
    for (int x = 0; x < above.width; ++x) EXPECT_EQ(above.at(x, y) & 0xFFFFFF, 0x123456u);
}

// The animation asks whether a cell's drawing moves: only where a smoke
// source lies within the vehicle's part on that cell, counted from the
// other end for a turned vehicle.
TEST(TrainPieces, SmokeMovesOnlyTheCellsOfItsSource) {
  VehicleVariant steam;
  steam.smoke[0].start = 4;  // pixels 4..7 from the leading end
  steam.smoke[0].count = 4;
  const VariantLookup lookup = [&](uint32_t) -> const VehicleVariant* { return &steam; };
  const VariantLookup none = [](uint32_t) { return static_cast<const VehicleVariant*>(nullptr); };
  const Train t = trainOn(1, 0, {{-1, 0}}, {48});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(piecesSmoke(pieces[0], lookup));
  EXPECT_FALSE(piecesSmoke(pieces[1], lookup));
  EXPECT_FALSE(piecesSmoke(pieces[0], none));
  CellPieces turned = pieces[1];
  turned.piece[0].orientation |= kPieceTurned;  // the source is now pixels 40..43
  EXPECT_TRUE(piecesSmoke(turned, lookup));
}

}  // namespace
}  // namespace velk
