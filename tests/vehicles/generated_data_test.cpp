// Checks the data files that velk-mkdata wrote into the program directory:
// start-up finds everything, every zoom loads, the vehicles have pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vehicles/title_pictures.h"
#include "vehicles/vehicle_data.h"
#include "vehicles/vehicle_pictures.h"

namespace velk {
namespace {

const std::string kDir = std::string(VELK_PROGRAM_DIR) + "/";

bool generated() { return std::filesystem::exists(kDir + "velk.fw4") && std::filesystem::exists(kDir + "velk.fzg"); }

TEST(GeneratedData, StartupLoadsEverythingCleanly) {
  if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
  for (auto& f : VehicleData::requiredFiles()) EXPECT_TRUE(std::filesystem::exists(kDir + f.name)) << f.name;
  VehicleData data(kDir);
  data.library.setWarningsOn(false);
  ASSERT_EQ(data.load(), 0) << (data.problems.empty() ? "" : data.problems[0].file);
  // Straight track in the first and the last kind, a signal, a graphic symbol, landscape, the marks.
  EXPECT_NE(data.graphics.base(0), nullptr);
  EXPECT_NE(data.graphics.base(12288 + 0), nullptr);
  EXPECT_NE(data.graphics.object(440, 0), nullptr);
  EXPECT_NE(data.graphics.symbol(12800), nullptr);
  EXPECT_NE(data.graphics.symbol(0xD900), nullptr);
  for (uint32_t w : {0xC003u, 0xC004u, 0xC005u, 0xC001u}) EXPECT_NE(data.graphics.symbol(w), nullptr) << w;
  EXPECT_EQ(data.ensureZoom(4), 4);
  EXPECT_TRUE(data.problems.empty());
  const GraphicVariant* v = data.graphics.base(1);
  ASSERT_NE(v, nullptr);
  bool zoom4 = false;
  for (auto& it : v->sub[0].items) zoom4 |= it.zoom[2].present();
  EXPECT_TRUE(zoom4);
  for (uint32_t n : kStartupVehicles) {
    EXPECT_EQ(loadVehiclePictures(data.library, n, 2), int(data.library.findGroup(n)->variants.size())) << n;
    EXPECT_TRUE(data.library.findVariant(n)->at(2).loaded());
  }
  TitlePicture t;
  ASSERT_EQ(loadTitlePicture(kDir + "velk.tbd", 0, t), 0);
  EXPECT_EQ(t.width, 192);
  EXPECT_EQ(t.height, 256);
  EXPECT_EQ(loadTitlePicture(kDir + "velk.tbd", 99, t), 1);
}

// Every form of the catalogue in every track kind has its track bed at
// zoom 1, 2 and 4, and every installation form its object graphic.
TEST(GeneratedData, EveryCatalogueFormIsDrawnAtEveryZoom) {
  if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/docs/catalogue.md");
  ASSERT_TRUE(in);
  std::vector<uint32_t> offsets, forms, installations;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    if (line.size() < 3 || line[0] != '|' || !isdigit(uint8_t(line[2]))) continue;
    std::istringstream cells(line.substr(1));
    std::string a, b, c, d;
    std::getline(cells, a, '|'), std::getline(cells, b, '|'), std::getline(cells, c, '|'), std::getline(cells, d, '|');
    if (section == "Track kinds") offsets.push_back(uint32_t(std::stoul(b)));
    if (section == "Track forms") {
      forms.push_back(uint32_t(std::stoul(a)));
      if (d.find_first_of("0123456789") != std::string::npos) installations.push_back(uint32_t(std::stoul(a)));
    }
  }
  ASSERT_EQ(offsets.size(), 23u);
  ASSERT_GT(forms.size(), 300u);
  VehicleData data(kDir);
  data.library.setWarningsOn(false);
  ASSERT_EQ(data.load(), 0);
  ASSERT_EQ(data.ensureZoom(4), 4);
  int missing = 0;
  for (uint32_t off : offsets)
    for (uint32_t f : forms) {
      const GraphicVariant* v = data.graphics.base(f + off);
      bool ok = v != nullptr;
      for (int zi = 0; ok && zi < 3; ++zi) {
        bool any = false;
        for (auto& it : v->sub[0].items) any |= it.zoom[zi].present();
        ok = any;
      }
      if (!ok && ++missing < 5) ADD_FAILURE() << "track bed " << f + off;
    }
  for (uint32_t f : installations)
    if (!data.graphics.object(f, 0) && ++missing < 10) ADD_FAILURE() << "installation " << f;
  EXPECT_EQ(missing, 0);
}

TEST(TitlePictures, NumberedPicturesAndDamage) {
  std::vector<TitlePicture> pics(2);
  pics[0] = {3, 2, 2, {1, 2, 3, 4}};
  pics[1] = {5, 1, 1, {9}};
  auto bytes = writeTitlePictures(pics);
  std::string path = std::filesystem::temp_directory_path() / "velk-title-test.tbd";
  ASSERT_TRUE(writeWholeFile(path, bytes));
  TitlePicture t;
  ASSERT_EQ(loadTitlePicture(path, 5, t), 0);
  EXPECT_EQ(t.pixels, std::vector<uint32_t>{9});
  EXPECT_EQ(loadTitlePicture(path, 4, t), 1);
  bytes.resize(bytes.size() - 2);
  ASSERT_TRUE(writeWholeFile(path, bytes));
  EXPECT_EQ(loadTitlePicture(path, 5, t), 3);
  EXPECT_EQ(loadTitlePicture(path + ".missing", 0, t), 1);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The fuzz seeds are valid files of our writers: each reads without error.
TEST(FuzzCorpus, VehicleSeedsReplayCleanly) {
  std::string dir = std::string(VELK_SOURCE_DIR) + "/fuzz/vehicles_corpus/";
  std::vector<uint8_t> f;
  ASSERT_TRUE(readWholeFile(dir + "library-main.bin", f));
  VehicleGroup g;
  EXPECT_EQ(readVehicleGroup(f, 100, false, g), 0);
  ASSERT_TRUE(readWholeFile(dir + "library-addon.bin", f));
  EXPECT_EQ(readVehicleGroup(f, 4000, true, g), 0);
  ASSERT_TRUE(readWholeFile(dir + "block.bin", f));
  ByteReader r(f);
  GraphicVariant v;
  std::u16string name;
  EXPECT_EQ(readGraphicBlock(r, 1, v, name), 0);
  GraphicSetTable table;
  std::vector<GraphicsProblem> problems;
  EXPECT_EQ(loadGraphicPack(dir + "pack.bin", 1, PackKind::Main, 0, table, problems), 0);
  EXPECT_TRUE(problems.empty());
  ASSERT_TRUE(readWholeFile(dir + "pictures-zoom2.bin", f));
  VehicleVariant var;
  var.length = 16, var.sideHeight = 4, var.width = 6, var.endDepth = 3;
  PictureSlots slots;
  EXPECT_EQ(readVehiclePictureFile(f, 2, var, slots), 0);
}

}  // namespace
}  // namespace velk
