// Small graphic sets built in memory, a grid and a display over them, and a
// PNG dump of a view when a comparison fails.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/png_writer.h"
#include "display/views.h"
#include "frame/options/options.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"
#include "vehicles/picture.h"

namespace velk::test {

// One item: a picture of w x h pixels (rows from the top) at zoom-1 pixel
// (x, y), y upwards, for the zoom index given (0 = zoom 1, 1 = 2, 2 = 4);
// coordinates and size are in pixels of that zoom.
inline GraphicItem makeItem(int pass, int zoomIndex, int x, int y, int w, int h, const std::vector<uint32_t>& px) {
  GraphicItem it;
  const int z = 1 << zoomIndex;
  it.pass = pass;
  it.x = x / z, it.y = y / z, it.width = (w + z - 1) / z, it.height = (h + z - 1) / z;
  ItemPicture& p = it.zoom[size_t(zoomIndex)];
  p.x = x, p.y = y, p.width = w, p.height = h;
  p.packed = packPicture(px.data(), px.size());
  return it;
}

inline GraphicItem solidItem(int pass, int zoomIndex, int x, int y, int w, int h, uint32_t value) {
  return makeItem(pass, zoomIndex, x, y, w, h, std::vector<uint32_t>(size_t(w) * size_t(h), value));
}

// Puts an item list into a slot's variant 0, sub-variant 0.
inline ItemList& setList(GraphicSetTable& t, int slot, std::vector<GraphicItem> items, uint32_t flags = kGfxRequired) {
  GraphicSet& s = t.make(slot);
  if (s.variants.empty()) s.variants.resize(1);
  s.variants[0].sub.resize(1);
  ItemList& l = s.variants[0].sub[0];
  l.flags = flags;
  l.items = std::move(items);
  return l;
}

struct DisplayFixture : ::testing::Test {
  TrackGrid grid;
  GraphicSetTable graphics;
  Display display{grid, graphics};

  static constexpr int kX = 1000, kY = 1000;

  DisplayFixture() {
    display.settings.colours.setAll(Options().colours);
    graphics.setLargestZoom(4);
  }

  uint32_t colour(int n) const { return 0xFF000000u | display.settings.colours[n]; }

  // Opens slot `s` looking at (kX, kY) with a buffer of w x h pixels.
  View& open(int s, ViewKind kind, int zoom, int w, int h, int level = 0) {
    EXPECT_EQ(display.openView(s, kind, zoom), 0);
    View& v = *display.view(s);
    v.originX = kX;
    v.originY = kY;
    v.level = level;
    EXPECT_EQ(display.ResizeViewBuffers(s, w, h, true), 0);
    return v;
  }

  static uint32_t px(const View& v, int x, int y) { return v.pixels[size_t(y) * size_t(v.width) + size_t(x)]; }

  // Writes the view to a PNG beside the test binary, for looking at a failure.
  static std::string dump(const View& v, const std::string& name) {
    const std::string path = std::filesystem::current_path().string() + "/" + name + ".png";
    writePng(path, v.width, v.height, v.pixels.data(), false);
    return path;
  }
};

}  // namespace velk::test
