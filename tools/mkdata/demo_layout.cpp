// A demonstration layout: a loop with signals, stops, time points and a
// siding, the graphic symbols and landscape, every track kind, diagonals,
// and a tunnel below ground seen through see-through cells. Used for the
// preview renders and as a layout to try the program on.
#include "demo_layout.h"

#include <cstdio>

#include "base/text_source.h"
#include "layout/layout_file.h"
#include "layout/world.h"
#include "vehicles/bytes.h"

namespace mk {

namespace {

constexpr int kX = 16384, kY = 16384;

// Track kind k (1..23) offsets, as the catalogue numbers them.
int kindOffset(int kind) {
  static const int kOffset[24] = {0,    0,    512,  1024, 1536, 2048, 2560, 3072,  3584,  4096,  4608,  5120,
                                  5632, 7168, 7680, 8192, 8704, 9216, 9728, 10240, 10752, 11264, 11776, 12288};
  return kind >= 1 && kind <= 23 ? kOffset[kind] : 0;
}

}  // namespace

void buildDemoLayout(velk::World& world) {
  velk::TrackGrid& g = world.grid;
  auto put = [&](int rx, int ry, int word, int level = 0) { g.set(kX + rx, kY + ry, level, uint16_t(word)); };

  // The loop, standard gauge with timber sleepers: corners, sides, and
  // installations facing both ways.
  const int L = 2, R = 29, T = 2, B = 20;
  put(L, T, 11);
  put(R, T, 8);
  put(L, B, 10);
  put(R, B, 9);
  for (int x = L + 1; x < R; ++x) put(x, T, 0), put(x, B, 0);
  for (int y = T + 1; y < B; ++y) put(L, y, 1), put(R, y, 1);
  put(8, T, 442);
  put(21, T, 443);
  put(13, T, 266);
  put(16, T, 267);
  put(L, 8, 176);
  put(L, 13, 152);
  put(R, 7, 440);
  put(R, 14, 441);
  put(R, 11, 192);
  put(10, B, 178);
  put(24, B, 394);
  // Platform and station along the stop.
  for (int x = 12; x <= 17; ++x) put(x, T - 1, 12800);
  put(14, T - 2, 12806);
  // A siding leaving the bottom side to a buffer stop.
  put(6, B, 48);
  put(7, B + 1, 2);
  put(8, B + 2, 30);
  for (int x = 9; x <= 15; ++x) put(x, B + 2, 0);
  put(16, B + 2, 171);

  // Graphic symbols and landscape inside the loop.
  for (int k = 0; k < 24; ++k) put(4 + 2 * (k % 12), k < 12 ? 5 : 9, 12800 + 2 * k);
  for (int k = 0; k < 18; ++k) put(4 + (k % 9) * 3, k < 9 ? 15 : 18, 0xD900 + 2 * k);
  for (int y = 0; y < 24; y += 3) put(0, y, 0xD904), put(31, y + 1, 0xD906);

  // Animated scenery east of the loop (velk.vkm animates these words):
  // lake, pond, trees, a cottage with a smoking chimney, a windmill, a
  // level crossing's warning light, a clock tower and a house with lights.
  for (int x = 34; x <= 37; ++x) put(x, 4, 0xD900 + 14 + (x & 1)), put(x, 5, 0xD900 + 14 + ((x + 1) & 1));
  put(39, 5, 0xD900 + 34);
  put(41, 5, 0xD900 + 4), put(43, 5, 0xD900 + 5), put(45, 5, 0xD900 + 6), put(46, 4, 0xD900 + 7);
  for (int x = 33; x <= 48; ++x) put(x, 10, 0);
  put(35, 9, 0xD900 + 36);
  put(38, 9, 0xD900 + 38);
  put(40, 9, 0xD900 + 40), put(41, 11, 0xD900 + 41);
  put(43, 9, 0xD900 + 42);
  put(46, 9, 0xD900 + 44), put(47, 12, 0xD900 + 45);

  // A tunnel below ground, seen through a window of see-through cells.
  for (int x = 3; x <= 28; ++x) put(x, 12, kindOffset(17), -1);
  for (int x = 18; x <= 22; ++x)
    for (int y = 11; y <= 13; ++y) put(x, y, 0xC001);

  // Every track kind: a straight run and a buffer stop.
  for (int kind = 1; kind <= 23; ++kind) {
    const int y = 25 + (kind - 1);
    for (int x = 0; x < 9; ++x) put(x, y, kindOffset(kind) + 0);
    put(9, y, kindOffset(kind) + 170);
  }
  // Diagonals of four kinds: ballast, tram in the street, road, waterway.
  const int diagonalKinds[4] = {1, 9, 13, 23};
  for (int i = 0; i < 4; ++i)
    for (int s = 0; s < 9; ++s) put(12 + 5 * i + s, 47 - s, kindOffset(diagonalKinds[i]) + 3);

  velk::GeneralSettings& gs = world.general;
  gs.viewOriginX = kX;
  gs.viewOriginY = kY;
  gs.hour = 12;
  gs.flags |= velk::kFlagDayNight;
  gs.title = u"Demonstration";
  g.recomputeExtent();
}

bool writeDemoLayout(const std::string& path) {
  velk::MapTextSource texts;
  velk::World world(texts);
  buildDemoLayout(world);
  std::vector<uint8_t> bytes;
  if (velk::writeLayoutMemory(world, bytes) != 0) return false;
  return velk::writeWholeFile(path, bytes);
}

}  // namespace mk
