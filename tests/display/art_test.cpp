// The program's own graphic packs as the drawing sees them: installations
// face their direction, the drawn-only families other modules place have
// graphics, and the extras (smoke, a clock face) exist.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/views.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"

namespace velk {
namespace {

const std::string kDir = std::string(VELK_PROGRAM_DIR) + "/";

bool generated() { return std::filesystem::exists(kDir + "velk.fm1") && std::filesystem::exists(kDir + "velk.fw1"); }

struct OurArt : ::testing::Test {
  GraphicSetTable table;
  void SetUp() override {
    if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
    std::vector<GraphicsProblem> problems;
    ASSERT_EQ(loadMainGraphics(kDir, 1, table, problems), 0);
    EXPECT_TRUE(problems.empty());
  }
  // The zoom-1 pictures of a variant, for comparing two drawings.
  static std::vector<uint32_t> key(const GraphicVariant& v) {
    std::vector<uint32_t> k;
    for (const GraphicItem& it : v.sub[0].items) {
      const ItemPicture& p = it.zoom[0];
      k.insert(k.end(), {uint32_t(p.x), uint32_t(p.y), uint32_t(p.width), uint32_t(it.pass)});
      k.insert(k.end(), p.packed.begin(), p.packed.end());
    }
    return k;
  }
};

TEST_F(OurArt, InstallationsOfAPairFaceTheirOwnWay) {
  int pairs = 0;
  for (uint16_t f = 96; f < 512; f += 2) {
    const GraphicVariant* a = table.object(f, 0);
    const GraphicVariant* b = table.object(uint16_t(f + 1), 0);
    if (!a || !b) continue;
    ++pairs;
    EXPECT_NE(key(*a), key(*b)) << "forms " << f << " and " << f + 1 << " look the same";
  }
  EXPECT_GT(pairs, 100);
}

TEST_F(OurArt, DrawnOnlyFamiliesHaveGraphics) {
  const std::pair<uint32_t, uint32_t> families[] = {
      {0xC100, 0xC513}, {0xC800, 0xC88F}, {0xCB00, 0xCB6D}, {0xD100, 0xD165}, {0xD200, 0xD259}};
  for (auto [first, last] : families)
    for (uint32_t w = first; w <= last; ++w) ASSERT_NE(table.symbol(w), nullptr) << std::hex << w;
  EXPECT_NE(table.symbol(0xC820), nullptr);  // the status window's landscape icon
}

TEST_F(OurArt, SmokeAndAClockFaceExist) {
  bool smoke = false, clock = false;
  for (uint32_t w = 12800; w < 12900; ++w) {
    const GraphicVariant* v = table.symbol(w);
    if (!v) continue;
    smoke |= (v->sub[0].flags & kGfxSmoke) && v->sub[0].extras.smokeWidth > 0;
    clock |= (v->sub[0].flags & kGfxClock) && v->sub[0].extras.clock[4] > 0;
  }
  EXPECT_TRUE(smoke);
  EXPECT_TRUE(clock);
}

TEST_F(OurArt, EveryWordDrawsAtEveryZoom) {
  // Track forms, signals in every state, symbols, marks, train codes and
  // words no table defines: each draws (its graphic or its number).
  TrackGrid grid;
  Display display(grid, table);
  std::vector<uint32_t> out;
  int w = 0, h = 0;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    for (int pseudo : {kPseudoViewFirst, kPseudoViewFirst + 3}) {
      if (pseudo != kPseudoViewFirst && word % 7 != 0) continue;  // zoom 8 for a sample
      ASSERT_EQ(display.DrawSymbolToDevice(pseudo, uint16_t(word), int(word % 19), uint16_t(0xFFFF - word), out, w, h),
                0);
      ASSERT_EQ(out.size(), size_t(w) * size_t(h));
    }
  }
}

}  // namespace
}  // namespace velk
