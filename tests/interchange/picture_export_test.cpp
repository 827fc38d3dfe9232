// Picture export: exact bytes of small PCX and BMP files, the one sampling
// grid of both formats, blocks clipped to the area, the writer chosen by
// the extension, and a failed write that leaves the old file alone.
#include "interchange/picture_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interchange/export_file.h"
#include "layout/general.h"
#include "layout/grid.h"
#include "layout/safe_files.h"

namespace velk {
namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

Palette testPalette() {
  Palette p{};
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(0x010203 * (i + 1)) & 0xFFFFFF;
  return p;
}

// Cells: track at (10,10), a graphic symbol at (12,11): the extent is
// 3 x 2 cells from (10,10).
struct Fixture : ::testing::Test {
  Fixture() {
    grid.set(10, 10, 0, 0);
    grid.set(12, 11, 0, 0xC010);
    grid.recomputeExtent();
  }
  TrackGrid grid;
  GeneralSettings general;
};

std::string pcxHeader(int bpp, int w, int h, int bytesPerLine, int paletteInfo) {
  std::string s = bytes({10, 5, 1, bpp, 0, 0, 0, 0, w - 1, 0, h - 1, 0, w, 0, h, 0});
  for (int i = 0; i < 16; ++i) s += i == 1 ? bytes({255, 255, 255}) : bytes({0, 0, 0});
  s += bytes({0, 1, bytesPerLine, 0, paletteInfo, 0});
  s.resize(128, 0);
  return s;
}

TEST_F(Fixture, MonochromePcxHasEvenRowsAndWhitePadding) {
  const PictureArea a = pictureArea(grid, general);
  EXPECT_EQ(a.x1, 10);
  EXPECT_EQ(a.y2, 11);
  const PicturePixels p = samplePicture(grid, a, 1, 1);
  // Row 0: black (track), white, white and white padding bits: 0x7F, then the
  // byte that makes the row even (white). Row 1: all white.
  const std::string want = pcxHeader(1, 3, 2, 2, 0) + bytes({0x7F, 0xC1, 0xFF, 0xC2, 0xFF});
  EXPECT_EQ(encodePcx(p, true, testPalette()), want);
}

TEST_F(Fixture, ColourPcxRunsAndPalette) {
  const Palette pal = testPalette();
  const PicturePixels p = samplePicture(grid, pictureArea(grid, general), 1, 6);  // landscape drawn
  std::string want = pcxHeader(8, 3, 2, 4, 1);
  want += bytes({99, 0xC2, 133, 0});  // track, two background pixels, padding byte
  want += bytes({0xC2, 133, 92, 0});  // background, landscape (92), padding
  want += bytes({12});
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < 185 ? pal[size_t(i)] : 0;
    want += bytes({int(c >> 16), int((c >> 8) & 255), int(c & 255)});
  }
  EXPECT_EQ(encodePcx(p, false, pal), want);
  // Without landscape the symbol cell is background.
  EXPECT_EQ(samplePicture(grid, pictureArea(grid, general), 1, 2).colour[5], 133);
}

TEST_F(Fixture, MonochromeBmpRowsFromTheBottom) {
  const PicturePixels p = samplePicture(grid, pictureArea(grid, general), 1, 5);
  std::string want = bytes({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0});
  want += bytes({40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0});
  want += bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
  want += bytes({0, 0, 0, 0, 255, 255, 255, 0});
  // Bottom row first: background then the landscape cell (black in mode 5),
  // padding bits white, row padded with zero bytes.
  want += bytes({0xDF, 0, 0, 0, 0x7F, 0, 0, 0});
  EXPECT_EQ(encodeBmp(p, true, testPalette()), want);
}

TEST(PictureExport, OneSamplingGridClippedToTheArea) {
  TrackGrid grid;
  grid.set(20, 22, 0, 1);  // bottom row of a 3-row area
  grid.set(29, 20, 0, 0);
  grid.recomputeExtent();
  GeneralSettings g;
  g.flags |= kFlagMarkActive;
  g.markFirst = GridPos{29, 22, 0};
  g.markSecond = GridPos{20, 20, 0};
  const PictureArea a = pictureArea(grid, g);
  ASSERT_EQ(a.x1, 20);
  ASSERT_EQ(a.y1, 20);
  // 10 x 3 cells at scale 4: 3 x 1 pixels; the block of pixel 2 holds the
  // cells 28..29 only (clipped) and sees the track at 29.
  PicturePixels p = samplePicture(grid, a, 4, 2);
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 1);
  EXPECT_EQ(std::vector<uint8_t>(p.colour), (std::vector<uint8_t>{99, 133, 99}));
  const std::string pcx = encodePcx(p, false, testPalette());
  EXPECT_EQ(pcx.substr(4, 8), bytes({0, 0, 0, 0, 2, 0, 0, 0}));
  // Scale 2: rows 20..21 and 22 (clipped). The BMP stores the same rows in
  // reverse: its first row is the one holding the track at y 22.
  p = samplePicture(grid, a, 2, 2);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(p.colour[0], 133);
  EXPECT_EQ(p.colour[size_t(p.width)], 99);
  const std::string bmp = encodeBmp(p, false, testPalette());
  EXPECT_EQ(uint8_t(bmp[54 + 1024]), 99);
  EXPECT_EQ(uint8_t(bmp[54 + 1024 + 8]), 133);     // rows of 5 pixels padded to 8
  EXPECT_EQ(uint8_t(bmp[54 + 1024 + 8 + 4]), 99);  // the track at x 29 in the top row
}

TEST(PictureExport, OccupiedTrackAndReservedTrack) {
  TrackGrid grid;
  grid.set(0, 0, 0, 0x4000);  // reserved track counts as track
  grid.set(1, 0, 0, 0xBF01);  // a train
  grid.recomputeExtent();
  const PictureArea a = pictureArea(grid, GeneralSettings());
  EXPECT_EQ(samplePicture(grid, a, 1, 2).colour, (std::vector<uint8_t>{99, 99}));
  EXPECT_EQ(samplePicture(grid, a, 1, 10).colour, (std::vector<uint8_t>{97, 98}));
  EXPECT_EQ(samplePicture(grid, a, 2, 10).colour, (std::vector<uint8_t>{98}));
}

TEST(PictureExport, RunsOfMoreThan63AndHighSingles) {
  PicturePixels p;
  p.width = 66;
  p.height = 1;
  p.colour.assign(66, 133);
  p.colour[65] = 99;
  const std::string s = encodePcx(p, false, testPalette());
  EXPECT_EQ(s.substr(128, 6), bytes({0xFF, 133, 0xC2, 133, 99, 12}));
  p.colour.assign(2, 0xC0);
  p.width = 2;
  p.colour[1] = 99;
  EXPECT_EQ(encodePcx(p, false, testPalette()).substr(128, 3), bytes({0xC1, 0xC0, 99}));
}

TEST(PictureExport, FormatByExtension) {
  EXPECT_EQ(pictureFormatFor("a/b.BMP"), PictureFormat::Bmp);
  EXPECT_EQ(pictureFormatFor("b.Png"), PictureFormat::Png);
  EXPECT_EQ(pictureFormatFor("b.pcx"), PictureFormat::Pcx);
  EXPECT_EQ(pictureFormatFor("dir.bmp/picture"), PictureFormat::Pcx);
  EXPECT_EQ(pictureFormatFor("picture"), PictureFormat::Pcx);
  EXPECT_TRUE(validPictureMode(14));
  EXPECT_FALSE(validPictureMode(3));
  EXPECT_FALSE(validPictureScale(3));
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PictureExport, WritesFilesAndKeepsTheOldOneOnFailure) {
  const auto dir = std::filesystem::temp_directory_path() / ("velk_pic_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TrackGrid grid;
  grid.set(5, 5, 0, 0);
  grid.recomputeExtent();
  const PictureArea a = pictureArea(grid, GeneralSettings());
  bool written = false;
  const std::string bmp = (dir / "p.bmp").string();
  ASSERT_EQ(exportPicture(grid, a, 1, 1, testPalette(), bmp, &written), kExportOk);
  EXPECT_TRUE(written);
  EXPECT_EQ(readAll(bmp).substr(0, 2), "BM");
  ASSERT_EQ(exportPicture(grid, a, 1, 2, testPalette(), (dir / "p.png").string()), kExportOk);
  EXPECT_EQ(readAll(dir / "p.png").substr(1, 3), "PNG");
  // A write that fails leaves the earlier picture and no temporary file.
  setFileFaultHook([](FileStep s, const std::string&) { return s == FileStep::Write ? ENOSPC : 0; });
  EXPECT_EQ(exportPicture(grid, a, 1, 2, testPalette(), bmp), kExportIncomplete);
  setFileFaultHook(nullptr);
  EXPECT_EQ(readAll(bmp).substr(0, 2), "BM");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  EXPECT_EQ(exportPicture(grid, a, 1, 2, testPalette(), (dir / "none" / "p.pcx").string()), kExportCreateFailed);
  EXPECT_EQ(pictureExportMessage(kExportCreateFailed).message, 222);
  EXPECT_EQ(pictureExportMessage(kExportIncomplete).text, 11106);
  // An empty area writes nothing.
  EXPECT_EQ(exportPicture(grid, PictureArea(), 1, 2, testPalette(), (dir / "e.pcx").string(), &written), kExportOk);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(dir / "e.pcx"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
