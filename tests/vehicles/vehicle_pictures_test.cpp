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
  EXPECT_EQ(loadVehiclePictures(lib, 700 << 4, 2, &errors), 1);
  EXPECT_TRUE(errors.empty());
  const VehicleVariant* got = lib.findVariant(700 << 4);
  ASSERT_TRUE(got->at(2).loaded());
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
  const Case cases[] = {{0, 'X', 3}, {3, '4', 4}, {5, 0x82, 21}, {5, 0x86, 22}, {7, 4, 23}, {7, 6, 25}, {8, 0, 12},
                        {14, 3, 6}, {16, 3, 7}, {18, 1, 8}};
  for (const auto& c : cases) {
    auto bad = good;
    bad[c.at] = c.value;
    PictureSlots out;
    EXPECT_EQ(readVehiclePictureFile(bad, 2, v, out), c.code) << c.at;
  }
  PictureSlots out;
  std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
  EXPECT_EQ(readVehiclePictureFile(cut, 2, v, out), 9);
}

TEST_F(PicturesTest, CombinedFileServesVehiclesWithoutTheirOwnFile) {
  std::vector<FzxEntry> entries;
  for (auto v : group.variants) {
    addZoomPictures(v, 2, 0x0000FF);
    entries.push_back({700, v.index, writeVehiclePictureFile(2, v)});
  }
  ASSERT_TRUE(writeWholeFile(dir.file("velk.fz2"), writeFzxFile(2, entries)));
  EXPECT_EQ(loadVehiclePictures(lib, 700 << 4, 2), 2);
  std::vector<uint8_t> data;
  auto file = writeFzxFile(2, entries);
  EXPECT_FALSE(findFzxEntry(file, 2, 700, 9, data));
  EXPECT_FALSE(findFzxEntry(file, 4, 700, 0, data));
}

}  // namespace
}  // namespace velk
