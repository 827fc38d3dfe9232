// Trains drawn into cells, pixel by pixel, with vehicles whose pictures are
// made here (one colour per picture slot), so each check can tell which
// picture went where: the side picture by direction, the turned vehicle,
// the standing pictures, the rows of a tall vehicle in the cell above, the
// stripes of a missing vehicle, and zoom 4 drawn from zoom-1 pictures.
// A failing check writes the canvas as a PNG beside the test.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/png_writer.h"
#include "display/canvas.h"
#include "trains/train_drawing.h"
#include "vehicles/vehicle_file.h"

namespace velk {
namespace {

constexpr uint32_t kBackground = 0x123456;

// The colour of picture slot s.
uint32_t slotColour(int s) { return 0x200000u + uint32_t(s) * 0x0A0B0Cu; }

// A vehicle of `length` pixels and `height` rows whose sixteen zoom-1
// slots are filled with their slot colours (standing slots only when
// `standing`).
struct FakeVehicle {
  VehicleVariant v;
  std::vector<uint32_t> pixels;
  FakeVehicle(int length, int height, bool standing) {
    v.length = length;
    v.sideHeight = height;
    PictureSlots& z1 = v.at(1);
    z1.block.assign(size_t(16) * size_t(length) * size_t(height), 0);
    for (int s = 0; s < 16; ++s) {
      if (s >= 12 && !standing) continue;
      uint32_t* p = &z1.block[size_t(s) * size_t(length) * size_t(height)];
      std::fill(p, p + size_t(length) * size_t(height), slotColour(s));
      // Side views are length x height; top views width x length / 2 (the
      // test only looks at side pieces, so every slot gets the side size).
      z1.slot[size_t(s)] = VehiclePicture{length, height, p};
    }
  }
};

Train straightTrain(int dx, int cells, std::vector<VehicleEntry> vehicles) {
  Train t;
  t.dx = dx, t.dy = 0;
  for (int i = 0; i < cells; ++i) t.cells.push_back(CellEntry{100 - dx * i, 100, 0, 0});
  t.vehicles = std::move(vehicles);
  return t;
}

struct Picture {
  Canvas cv;
  ColourTable colours;
  explicit Picture(int zoom) {
    cv.colours = &colours;
    cv.reset(zoom);
    cv.fill(kBackground);
  }
  // The colours drawn and how many pixels of each.
  std::map<uint32_t, int> counts() const {
    std::map<uint32_t, int> m;
    for (int y = 0; y < cv.height; ++y)
      for (int x = 0; x < cv.width; ++x) {
        const uint32_t c = cv.at(x, y) & 0xFFFFFF;
        if (c != kBackground) ++m[c];
      }
    return m;
  }
  int rowsUsed() const {
    int rows = 0;
    for (int y = 0; y < cv.height; ++y)
      for (int x = 0; x < cv.width; ++x)
        if ((cv.at(x, y) & 0xFFFFFF) != kBackground) {
          ++rows;
          break;
        }
    return rows;
  }
  void saveOnFailure(const std::string& name) const {
    if (!::testing::Test::HasFailure()) return;
    std::vector<uint32_t> rgba(size_t(cv.width) * size_t(cv.height));
    for (int y = 0; y < cv.height; ++y)
      for (int x = 0; x < cv.width; ++x)
        rgba[size_t(cv.height - 1 - y) * size_t(cv.width) + size_t(x)] = cv.at(x, y) | 0xFF000000u;
    writePng(::testing::TempDir() + "train_" + name + ".png", cv.width, cv.height, rgba.data(), false, nullptr);
  }
};

void draw(Picture& p, const CellPieces& pieces, VehicleLayer layer, const VariantLookup& lookup,
          bool standing = false) {
  PieceDrawing how;
  how.variants = &lookup;
  how.standing = standing;
  how.smokeOn = false;
  drawCellPieces(p.cv, pieces, layer, how);
}

TEST(TrainPixels, SidePictureByDirectionTurnAndStanding) {
  FakeVehicle loco(32, 8, true);
  VariantLookup lookup = [&](uint32_t) { return &loco.v; };
  struct Case {
    const char* name;
    int dx;
    uint32_t flags;  // vehicle entry flags (0x8000 turned round)
    bool standing;
    int slot;
  };
  const Case cases[] = {
      {"east", 1, 0, false, 0},
      {"west", -1, 0, false, 1},
      {"east turned", 1, 0x8000, false, 9},
      {"west turned", -1, 0x8000, false, 8},
      {"east standing", 1, 0, true, 12},
      {"west standing", -1, 0, true, 14},
  };
  for (const Case& c : cases) {
    const Train t = straightTrain(c.dx, 1, {VehicleEntry{1u << 4, 0, c.flags, 32}});
    const std::vector<CellPieces> pieces = buildTrainPieces(t);
    Picture p(1);
    draw(p, pieces[0], VehicleLayer::Whole, lookup, c.standing);
    const auto counts = p.counts();
    ASSERT_EQ(counts.size(), 1u) << c.name;
    EXPECT_EQ(counts.begin()->first, slotColour(c.slot)) << c.name;
    EXPECT_EQ(counts.begin()->second, 32 * 8) << c.name;
    p.saveOnFailure(c.name);
  }
}

TEST(TrainPixels, AVehicleAcrossTwoCellsIsDrawnInBothHalves) {
  FakeVehicle coach(48, 8, false);
  VariantLookup lookup = [&](uint32_t) { return &coach.v; };
  const Train t = straightTrain(1, 2, {VehicleEntry{1u << 4, 0, 0, 48}});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  int total = 0;
  for (int i = 0; i < 2; ++i) {
    Picture p(1);
    draw(p, pieces[size_t(i)], VehicleLayer::Whole, lookup);
    const auto counts = p.counts();
    ASSERT_EQ(counts.size(), 1u) << "cell " << i;
    total += counts.begin()->second;
    p.saveOnFailure("two_cells_" + std::to_string(i));
  }
  EXPECT_EQ(total, 48 * 8);  // the whole picture, split over the cells
}

TEST(TrainPixels, ATallVehicleReachesIntoTheCellAbove) {
  FakeVehicle tall(32, 14, false);
  VariantLookup lookup = [&](uint32_t) { return &tall.v; };
  const Train t = straightTrain(1, 1, {VehicleEntry{1u << 4, 0, 0, 32}});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  Picture own(1), above(1);
  draw(own, pieces[0], VehicleLayer::Whole, lookup);
  draw(above, pieces[0], VehicleLayer::UpperPart, lookup);
  // Rows 8-15 of the cell hold eight rows; the other six go above.
  EXPECT_EQ(own.rowsUsed(), 8);
  EXPECT_EQ(above.rowsUsed(), 6);
  own.saveOnFailure("tall_own");
  above.saveOnFailure("tall_above");
}

TEST(TrainPixels, ZoomFourWithoutItsPicturesEnlargesZoomOne) {
  FakeVehicle loco(32, 8, false);
  VariantLookup lookup = [&](uint32_t) { return &loco.v; };
  const Train t = straightTrain(1, 1, {VehicleEntry{1u << 4, 0, 0, 32}});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  Picture p(4);
  draw(p, pieces[0], VehicleLayer::Whole, lookup);
  const auto counts = p.counts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.begin()->first, slotColour(0));
  EXPECT_EQ(counts.begin()->second, 32 * 8 * 16);  // every zoom-1 pixel as 4 x 4
  p.saveOnFailure("zoom4");
}

TEST(TrainPixels, AMissingVehicleShowsItsStripes) {
  VariantLookup none = [](uint32_t) { return static_cast<const VehicleVariant*>(nullptr); };
  const Train t = straightTrain(1, 1, {VehicleEntry{1u << 4, 0, 0, 32}});
  const std::vector<CellPieces> pieces = buildTrainPieces(t);
  Picture p(1);
  draw(p, pieces[0], VehicleLayer::Whole, none);
  const auto counts = p.counts();
  EXPECT_GE(counts.size(), 2u);  // stripes of at least two colours
  int drawn = 0;
  for (const auto& [c, n] : counts) drawn += n;
  EXPECT_EQ(drawn, 32 * 8);
  p.saveOnFailure("stripes");
}

}  // namespace
}  // namespace velk
