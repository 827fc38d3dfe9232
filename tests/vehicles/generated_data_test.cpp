// Checks the data files that velk-mkdata wrote into the program directory:
// start-up finds everything, every zoom loads, the vehicles have pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vehicles/picture.h"
#include "vehicles/title_pictures.h"
#include "vehicles/vehicle_data.h"
#include "vehicles/vehicle_library.h"
#include "vehicles/vehicle_pictures.h"

namespace velk {
namespace {

const std::string kDir = std::string(VELK_PROGRAM_DIR) + "/";

// Tests that need the written data skip themselves unless both of these files are present in the
// program directory.
bool generated() { return std::filesystem::exists(kDir + "velk.fw4") && std::filesystem::exists(kDir + "velk.fzg"); }

TEST(GeneratedData, StartupLoadsEverythingCleanly) {
  if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
  for (auto& f : VehicleData::requiredFiles()) EXPECT_TRUE(std::filesystem::exists(kDir + f.name)) << f.name;
  VehicleData data(kDir);
  data.library.setWarningsOn(false);
  // On failure the first recorded problem names the file.
  ASSERT_EQ(data.load(), 0) << (data.problems.empty() ? "" : data.problems[0].file);
  // Straight track in the first and the last kind, a signal, a graphic symbol, landscape, the marks.
  EXPECT_NE(data.graphics.base(0), nullptr);
  EXPECT_NE(data.graphics.base(12288 + 0), nullptr);
  EXPECT_NE(data.graphics.object(440, 0), nullptr);
  // 12800 and 0xD900 are the first words the building-pages test computes for sets 4 and 3.
  EXPECT_NE(data.graphics.symbol(12800), nullptr);
  EXPECT_NE(data.graphics.symbol(0xD900), nullptr);
  for (uint32_t w : {0xC003u, 0xC004u, 0xC005u, 0xC001u}) EXPECT_NE(data.graphics.symbol(w), nullptr) << w;
  // Asking for zoom 4 returns 4 once that zoom has loaded, and it must add no problems.
  EXPECT_EQ(data.ensureZoom(4), 4);
  EXPECT_TRUE(data.problems.empty());
  const GraphicVariant* v = data.graphics.base(1);
  ASSERT_NE(v, nullptr);
  bool zoom4 = false;
  // Zoom index 2 is zoom 4, after index 0 for zoom 1 and index 1 for zoom 2.
  for (auto& it : v->sub[0].items) zoom4 |= it.zoom[2].present();
  EXPECT_TRUE(zoom4);
  for (uint32_t n : kStartupVehicles) {
    // The loader returns how many variants of the group got pictures, so it must equal the group's
    // variant count.
    EXPECT_EQ(loadVehiclePictures(data.library, n, 2), int(data.library.findGroup(n)->variants.size())) << n;
    EXPECT_TRUE(data.library.findVariant(n)->at(2).loaded());
  }
  TitlePicture t;
  ASSERT_EQ(loadTitlePicture(kDir + "velk.tbd", 0, t), 0);
  EXPECT_EQ(t.width, 192);
  EXPECT_EQ(t.height, 256);
  // A picture number the file lacks gives code 1.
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
    // Only table rows whose third character is a digit are data rows; heading and separator rows
    // are skipped.
    if (line.size() < 3 || line[0] != '|' || !isdigit(uint8_t(line[2]))) continue;
    std::istringstream cells(line.substr(1));
    std::string a, b, c, d;
    std::getline(cells, a, '|'), std::getline(cells, b, '|'), std::getline(cells, c, '|'), std::getline(cells, d, '|');
    if (section == "Track kinds") offsets.push_back(uint32_t(std::stoul(b)));
    if (section == "Track forms") {
      forms.push_back(uint32_t(std::stoul(a)));
      // A form row counts as an installation when its fourth cell holds any digit.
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
      // A track bed's graphic number is the form plus its kind's offset, so every form is checked
      // in every kind.
      const GraphicVariant* v = data.graphics.base(f + off);
      bool ok = v != nullptr;
      for (int zi = 0; ok && zi < 3; ++zi) {
        bool any = false;
        for (auto& it : v->sub[0].items) any |= it.zoom[zi].present();
        ok = any;
      }
      // Every gap is counted but only the first few are reported; the counter is shared, so
      // installation reports stop sooner once beds have failed.
      if (!ok && ++missing < 5) ADD_FAILURE() << "track bed " << f + off;
    }
  for (uint32_t f : installations)
    if (!data.graphics.object(f, 0) && ++missing < 10) ADD_FAILURE() << "installation " << f;
  EXPECT_EQ(missing, 0);
}

// Every variant of the generated library has all sixteen pictures of its
// own at zoom 1, 2 and 4 (nothing falls back to the base set), of the sizes
// its measures give, and the pictures mean what their slots say: west is
// the mirror of east, the turned-round and standing pictures differ from
// the plain ones, and the lit head lamps lead in the direction of travel.
TEST(GeneratedData, EveryVehicleHasEveryPictureOfItsOwnAtEveryZoom) {
  if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
  std::vector<uint8_t> file;
  ASSERT_TRUE(readWholeFile(kDir + "velk.fzg", file));
  // The group number is the key shifted left by four; a variant's number ORs its index into those
  // low bits.
  auto keys = vehicleFileIndex(file);
  ASSERT_GT(keys.size(), 20u);
  VehicleLibrary lib(kDir);
  lib.setWarningsOn(false);
  using Px = std::vector<uint32_t>;
  auto pixels = [](const VehiclePicture& p) { return Px(p.pixels, p.pixels + size_t(p.width) * p.height); };
  auto mirrored = [&](const VehiclePicture& p, bool horizontal) {
    Px out(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        out[size_t(y) * p.width + x] = horizontal ? p.pixels[size_t(y) * p.width + (p.width - 1 - x)]
                                                  : p.pixels[size_t(p.height - 1 - y) * p.width + x];
    return out;
  };
  // Mean column of the pixels of lamp `lamp` as a share of the width; -1 without any.
  auto lampAt = [](const VehiclePicture& p, int lamp) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if ((p.pixels[size_t(y) * p.width + x] >> 24) == 0x50u + uint32_t(lamp)) sum += x + 0.5, ++n;
    return n ? sum / n / p.width : -1.0;
  };
  int faults = 0, variants = 0, withLamps = 0;
  // All faults are counted but only the first twenty are reported.
  auto fault = [&](uint32_t number, int z, const std::string& what) {
    if (++faults <= 20) ADD_FAILURE() << "vehicle " << number << " zoom " << z << ": " << what;
  };
  for (uint32_t key : keys) {
    uint32_t group = key << 4;
    ASSERT_EQ(lib.loadVehicle(group), 0) << key;
    size_t count = lib.findGroup(group)->variants.size();
    EXPECT_EQ(loadVehiclePictures(lib, group, 2), int(count)) << key;
    EXPECT_EQ(loadVehiclePictures(lib, group, 4), int(count)) << key;
    for (const auto& v : lib.findGroup(group)->variants) {
      uint32_t number = group | v.index;
      ++variants;
      for (int z : {1, 2, 4}) {
        const auto& p = v.at(z);
        // A picture set must fill all sixteen slots itself, every bit of the mask set; otherwise
        // its other checks are skipped.
        if (ownSlots(p) != 0xFFFF) {
          fault(number, z, "slots of its own 0x" + std::to_string(ownSlots(p)));
          continue;
        }
        int L = v.length * z, H = v.sideHeight * z, W = v.width * z, D = v.endDepth * z;
        for (int slot = 0; slot < 16; ++slot) {
          // Slots 2, 4, 10 and 11 are top views, W wide and L/2 high; slots 3, 5, 6 and 7 are end
          // views, W by D; the rest are side views, L by H. With length 16, side height 4, width 6
          // and end depth 3 at zoom 2, a side view is 32 by 8, a top view 12 by 16 and an end view
          // 12 by 6.
          bool top = slot == 2 || slot == 4 || slot == 10 || slot == 11, end = (slot >= 3 && slot <= 7 && slot != 4);
          int w = top || end ? W : L, h = top ? L / 2 : end ? D : H;
          const auto& pic = p.slot[slot];
          if (pic.width != w || pic.height != h) fault(number, z, "size of slot " + std::to_string(slot));
          Px px = pixels(pic);
          if (std::all_of(px.begin(), px.end(), [](uint32_t x) { return x == kPixTransparent; }))
            fault(number, z, "slot " + std::to_string(slot) + " is empty");
        }
        // Horizontal pairs reverse columns, vertical pairs reverse rows; the first slot of each
        // pair must equal the mirrored second.
        const std::pair<int, int> mirrorsH[] = {{1, 0}, {9, 8}, {14, 12}, {15, 13}}, mirrorsV[] = {{4, 2}, {10, 11}};
        for (auto [a, b] : mirrorsH)
          if (pixels(p.slot[a]) != mirrored(p.slot[b], true))
            fault(number, z, "slot " + std::to_string(a) + " is not the mirror of " + std::to_string(b));
        for (auto [a, b] : mirrorsV)
          if (pixels(p.slot[a]) != mirrored(p.slot[b], false))
            fault(number, z, "slot " + std::to_string(a) + " is not the mirror of " + std::to_string(b));
        // Same direction of travel, turned round or standing: other pictures.
        const std::pair<int, int> distinct[] = {{8, 1}, {9, 0}, {12, 0}, {13, 8}, {14, 1}, {15, 9}};
        for (auto [a, b] : distinct)
          if (pixels(p.slot[a]) == pixels(p.slot[b]))
            fault(number, z, "slot " + std::to_string(a) + " equals " + std::to_string(b));
        // A variant with no head-lamp pixel in slot 0 has no lamp checks.
        if (lampAt(p.slot[0], 0) < 0) continue;
        // A vehicle with lamps: head lamps at the leading end, tail lamps at the trailing one.
        if (z == 1) ++withLamps;
        const std::pair<int, bool> leadsRight[] = {{0, true}, {1, false}, {8, false}, {9, true}};
        for (auto [slot, right] : leadsRight) {
          double head = lampAt(p.slot[slot], 0), tail = lampAt(p.slot[slot], 1);
          // A motor car turned round leads with its coupling end, which has no lamps.
          bool mayLack = slot == 8 || slot == 9;
          // A lamp mean above 0.5 lies in the right half; the head lamp must be on the side the
          // slot leads with, and the tail lamp on the other.
          if ((head < 0 && !mayLack) || (head >= 0 && (head > 0.5) != right))
            fault(number, z, "head lamp of slot " + std::to_string(slot));
          if (tail >= 0 && (tail > 0.5) == right) fault(number, z, "tail lamp of slot " + std::to_string(slot));
        }
        if (pixels(p.slot[8]) == pixels(p.slot[0])) fault(number, z, "turned-round lamps unchanged");
        for (int slot : {12, 13, 14, 15})
          if (lampAt(p.slot[slot], 0) >= 0)
            fault(number, z, "head lamp lit while standing, slot " + std::to_string(slot));
        // Only a variant with a head lamp in end view 5 needs end view 6 to differ.
        if (lampAt(p.slot[5], 0) >= 0 && pixels(p.slot[6]) == pixels(p.slot[5]))
          fault(number, z, "end view 6 equals 5");
      }
    }
  }
  EXPECT_EQ(faults, 0);
  EXPECT_GT(variants, 50);
  EXPECT_GT(withLamps, 20);
}

// Pictures numbered 3 and 5 are written with their width, height and pixels. Asking for number 4
// gives code 1, as a missing file does, and a file cut by two bytes gives code 3.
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
  std::string dir = std::string(VELK_SOURCE_DIR) + "/fuzz/corpus/vehicles/";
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
  // The pack must load with no problems recorded as well as code 0.
  EXPECT_EQ(loadGraphicPack(dir + "pack.bin", 1, PackKind::Main, 0, table, problems), 0);
  EXPECT_TRUE(problems.empty());
  ASSERT_TRUE(readWholeFile(dir + "pictures-zoom2.bin", f));
  VehicleVariant var;
  // The variant gets the same measures makeVariant gives, for reading the zoom-2 picture seed.
  var.length = 16, var.sideHeight = 4, var.width = 6, var.endDepth = 3;
  PictureSlots slots;
  EXPECT_EQ(readVehiclePictureFile(f, 2, var, slots), 0);
}

}  // namespace
}  // namespace velk
