/*
 * Checks how vehicle pictures for zoom 2 are loaded. It covers per-vehicle files in zoom2, the
 * header checks of a picture file, the combined velk.fz2 file, and round trips of each optional
 * picture set through the library file and a zoom-2 picture file. PicturesTest writes group 700
 * with variants 0 and 1, creates zoom2 and loads the group before each test, so
 * loadVehiclePictures has variants to fill. addZoomPictures sizes a block with pictureCount from
 * the variant's dimensions times the zoom, then splits it into slots with assignSlots, the same
 * way the fill lambda does.
 */
#include "vehicles/vehicle_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "vehicles/vehicle_library.h"

namespace velk {
namespace {

using test::makeGroup;
using test::TempDir;

// A variant with zoom-z pictures of its own sizes.
void addZoomPictures(VehicleVariant& v, int z, uint32_t colour) {
  auto& p = v.at(z);
  // The block is sized from the variant's length, side height, width and end depth, each
  // multiplied by z.
  p.block.assign(pictureCount(v.pictureFlags, v.length * z, v.sideHeight * z, v.width * z, v.endDepth * z), colour);
  // Mark the first top-view pixel to see that the turned storage comes back upright.
  size_t topStart = size_t(2) * v.length * z * v.sideHeight * z;
  p.block[topStart + 1] = 0xABCDEF;
  assignSlots(p, v.pictureFlags, v.length * z, v.sideHeight * z, v.width * z, v.endDepth * z);
}

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    group = makeGroup(700, {0, 1});
    ASSERT_TRUE(writeWholeFile(dir.file("velk.fzg"), writeVehicleFile({group}, false)));
    std::filesystem::create_directories(dir.file("zoom2"));
    ASSERT_EQ(lib.loadVehicle(700 << 4), 0);
  }
  TempDir dir;
  VehicleGroup group;
  VehicleLibrary lib{dir.dir()};
};

TEST_F(PicturesTest, PerVehicleFilesLoadIntoTheZoomSlots) {
  auto v = group.variants[0];
  addZoomPictures(v, 2, 0x00FF00);
  ASSERT_EQ(vehiclePictureName(700 << 4, 2), "00700-00.fz2");
  ASSERT_TRUE(writeWholeFile(dir.file("zoom2/00700-00.fz2"), writeVehiclePictureFile(2, v)));
  std::vector<std::pair<uint32_t, int>> errors;
  // The result 1 counts the variants that got zoom-2 pictures; variant 1 has no file.
  EXPECT_EQ(loadVehiclePictures(lib, 700 << 4, 2, &errors), 1);
  EXPECT_TRUE(errors.empty());
  const VehicleVariant* got = lib.findVariant(700 << 4);
  ASSERT_TRUE(got->at(2).loaded());
  // The length of 16 times zoom 2 gives the 32-wide side slot.
  EXPECT_EQ(got->at(2).slot[0].width, 32);
  EXPECT_EQ(got->at(2).slot[2].pixels[1], 0xABCDEFu);
  EXPECT_FALSE(lib.findVariant((700 << 4) | 1)->at(2).loaded()) << "no file: the zoom-1 pictures are enlarged";
}

TEST_F(PicturesTest, AZoomTwoFileOfTheWrongLengthIsRefusedWithResult5) {
  auto v = group.variants[0];
  v.length = 20;  // the library says 16
  addZoomPictures(v, 2, 0x00FF00);
  ASSERT_TRUE(writeWholeFile(dir.file("zoom2/00700-00.fz2"), writeVehiclePictureFile(2, v)));
  std::vector<std::pair<uint32_t, int>> errors;
  // The length in the file does not match the library's, so no variant loads; the error pairs the
  // vehicle number with code 5.
  EXPECT_EQ(loadVehiclePictures(lib, 700 << 4, 2, &errors), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::make_pair(700u << 4, 5));
  EXPECT_FALSE(lib.findVariant(700 << 4)->at(2).loaded());
}

TEST_F(PicturesTest, HeaderChecks) {
  auto v = group.variants[0];
  addZoomPictures(v, 2, 1);
  auto good = writeVehiclePictureFile(2, v);
  struct Case {
    size_t at;
    uint8_t value;
    int code;
  };
  // Each case is a byte offset, the value written there and the expected code. The tag, zoom
  // digit, version, sub-version and flag codes match those of graphic blocks; changes at bytes 14,
  // 16 and 18 give 6, 7 and 8.
  const Case cases[] = {{0, 'X', 3}, {3, '4', 4}, {5, 0x82, 21}, {5, 0x86, 22}, {7, 4, 23},
                        {7, 6, 25},  {8, 0, 12},  {14, 3, 6},    {16, 3, 7},    {18, 1, 8}};
  for (const auto& c : cases) {
    auto bad = good;
    bad[c.at] = c.value;
    PictureSlots out;
    EXPECT_EQ(readVehiclePictureFile(bad, 2, v, out), c.code) << c.at;
  }
  PictureSlots out;
  std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
  // A file cut in half gives 9.
  EXPECT_EQ(readVehiclePictureFile(cut, 2, v, out), 9);
}

TEST_F(PicturesTest, CombinedFileServesVehiclesWithoutTheirOwnFile) {
  std::vector<FzxEntry> entries;
  for (auto v : group.variants) {
    addZoomPictures(v, 2, 0x0000FF);
    // The entries are keyed by group 700 and variant index, each holding a whole picture file.
    entries.push_back({700, v.index, writeVehiclePictureFile(2, v)});
  }
  ASSERT_TRUE(writeWholeFile(dir.file("velk.fz2"), writeFzxFile(2, entries)));
  // Neither variant has its own file, so both are served from velk.fz2.
  EXPECT_EQ(loadVehiclePictures(lib, 700 << 4, 2), 2);
  std::vector<uint8_t> data;
  auto file = writeFzxFile(2, entries);
  // A variant index that is not present, or a zoom the file was not written for, finds nothing.
  EXPECT_FALSE(findFzxEntry(file, 2, 700, 9, data));
  EXPECT_FALSE(findFzxEntry(file, 4, 700, 0, data));
}

// Each optional picture set, alone and together, comes back from the
// library file (zoom 1) and from a zoom-2 picture file in its own slots,
// upright, and only absent sets fall back to the base set.
TEST(PictureSets, OptionalSetsSurviveTheFilesInTheirSlots) {
  struct Case {
    uint32_t flags;
    uint16_t own;  // slots with pictures of their own
  };
  const uint32_t base = kPicFlagPacked;
  // The base set owns slots 0 to 5 (0x003F). EndSecond adds slots 6 and 7, TurnedSet adds 8 to 11,
  // StandA adds 12 and StandB adds 14. TurnedSet with both stands also owns 13 and 15, which gives
  // 0xFF3F rather than 0x5F3F.
  const Case cases[] = {
      {base, 0x003F},
      {base | kPicFlagEndSecond, 0x00FF},
      {base | kPicFlagTurnedSet, 0x0F3F},
      {base | kPicFlagStandA, 0x103F},
      {base | kPicFlagStandB, 0x403F},
      {base | kPicFlagTurnedSet | kPicFlagStandA | kPicFlagStandB, 0xFF3F},
      {base | kPicFlagEndSecond | kPicFlagTurnedSet | kPicFlagStandA | kPicFlagStandB, 0xFFFF},
  };
  // Every pixel tells its slot, row and column.
  auto fill = [](VehicleVariant& v, int z) {
    int L = v.length * z, H = v.sideHeight * z, W = v.width * z, D = v.endDepth * z;
    auto& p = v.at(z);
    p.block.clear();
    for (auto& s : storedSlots(v.pictureFlags, L, H, W, D))
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) p.block.push_back(uint32_t(s.slot) << 16 | uint32_t(y) << 8 | uint32_t(x));
    assignSlots(p, v.pictureFlags, L, H, W, D);
  };
  auto check = [](const PictureSlots& p, const Case& c, const char* where) {
    EXPECT_EQ(ownSlots(p), c.own) << where << " flags 0x" << std::hex << c.flags;
    for (int slot = 0; slot < 16; ++slot) {
      const auto& pic = p.slot[slot];
      // No slot may be empty, so each set that is not owned must fall back to the base set.
      ASSERT_FALSE(pic.empty()) << where << " slot " << slot;
      if (!(c.own & (1 << slot))) continue;
      // The bottom-right pixel is checked, so a slot that comes back turned or shifted would not
      // match.
      int y = pic.height - 1, x = pic.width - 1;
      EXPECT_EQ(pic.pixels[size_t(y) * pic.width + x], uint32_t(slot) << 16 | uint32_t(y) << 8 | uint32_t(x))
          << where << " slot " << slot << " flags 0x" << std::hex << c.flags;
    }
  };
  for (const auto& c : cases) {
    auto g = test::makeGroup(701, {0});
    auto& v = g.variants[0];
    v.pictureFlags = c.flags;
    fill(v, 1);
    fill(v, 2);
    VehicleGroup back;
    // The group goes through a whole library file and is read back as group 701.
    ASSERT_EQ(readVehicleGroup(writeVehicleFile({g}, false), 701, false, back), 0);
    check(back.variants[0].at(1), c, "library");
    PictureSlots slots;
    ASSERT_EQ(readVehiclePictureFile(writeVehiclePictureFile(2, v), 2, back.variants[0], slots), 0);
    check(slots, c, "zoom 2");
  }
}

}  // namespace
}  // namespace velk
