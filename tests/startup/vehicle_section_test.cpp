#include "program/startup/vehicle_section.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "layout/layout_file.h"
#include "layout/world.h"
#include "test_texts.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_data.h"

namespace velk {
namespace {

struct VehicleSection : ::testing::Test {
  void SetUp() override {
    for (World* w : {&first, &second}) {
      // The train module owns the section; a world without one gets it here.
      if (!trainsOf(*w)) ownTrains.push_back(std::make_unique<TrainSystem>(*w));
      installVehicleSection(*w, io, vehicles);
    }
  }
  test::MapTexts texts{{11040, u"velk"}, {801, u"3.8"}};
  FileSlots slots;
  PathDirs dirs;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
  VehicleData vehicles{VELK_PROGRAM_DIR "/"};
  World first{texts}, second{texts};
  std::vector<std::unique_ptr<TrainSystem>> ownTrains;
};

TEST_F(VehicleSection, BackgroundPlacementAndNameSurviveARoundTrip) {
  first.general.background[0] = 16000;
  first.general.background[1] = 16100;
  first.general.background[2] = 120;
  first.general.background[3] = 90;
  first.backgroundPicture = u"harbour.bmp";
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writeLayoutMemory(first, bytes), 0);
  LoadReport report;
  ASSERT_EQ(readLayoutMemory(second, bytes.data(), bytes.size(), report), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(second.general.background[i], first.general.background[i]) << i;
  EXPECT_EQ(second.backgroundPicture, u"harbour.bmp");
}

TEST_F(VehicleSection, AZeroWidthIsStoredAsOneCell) {
  first.general.background[2] = 0;  // zero width cannot be drawn
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writeLayoutMemory(first, bytes), 0);  // the writer stores at least one cell
  LoadReport report;
  EXPECT_EQ(readLayoutMemory(second, bytes.data(), bytes.size(), report), 0);
  EXPECT_EQ(second.general.background[2], 1u);
}

TEST_F(VehicleSection, ListedVehiclesAreCheckedAgainstTheLibraryAfterLoading) {
  // A layout whose trains use one vehicle the library does not have.
  {
    LayoutSection& s = *first.section("ZG");
    s.write = [](WriteSlot& w, World&) {
      w.writeU16(0x475A);  // "ZG"
      w.writeU32(1);
      w.writeU32(0x0FFFFF00);  // group 0xFFFFF0: not in the library
      w.writeU32(1);
      w.writeU32(0);
      for (uint32_t v : {16000u, 16000u, 10u, 10u}) w.writeU32(v);
      w.writeU16(0);
      return 0;
    };
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(writeLayoutMemory(first, bytes), 0);
  const std::string path = ::testing::TempDir() + "velk-vehicle-section.nt3";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  LoadReport report;
  // Loaded with warnings: the section was read, the vehicle is missing.
  EXPECT_EQ(readLayout(second, io, path, report), 6);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace velk
