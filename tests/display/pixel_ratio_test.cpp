// Views on a high-density screen: a track view whose zoom times the screen's
// ratio is a zoom the graphic packs have is drawn with that zoom's pictures
// in device pixels, while clicks, edges and zoom steps keep working in
// window pixels.
#include <gtest/gtest.h>

#include "display/edit_views.h"
#include "display_fixture.h"

namespace velk::test {
namespace {

using PixelRatio = DisplayFixture;

constexpr uint16_t kSymbol = 12800;

// Distinct noise per zoom, so that a picture enlarged from another zoom
// cannot pass for the zoom's own.
std::vector<uint32_t> noise(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t((i + seed) * 2654435761u) >> 8 & 0xFFFFFF;
  return px;
}

// A symbol with its own picture at zoom 1, 2 and 4, reaching into the cell
// to the right and the one above (neighbours take part in the drawing).
void threeZoomSymbol(GraphicSetTable& graphics) {
  GraphicItem it = makeItem(2, 0, 4, 2, 40, 20, noise(40, 20, 1));
  it.zoom[1] = makeItem(2, 1, 8, 4, 80, 40, noise(80, 40, 2)).zoom[1];
  it.zoom[2] = makeItem(2, 2, 16, 8, 160, 80, noise(160, 80, 3)).zoom[2];
  setList(graphics, kSymbol - 8768, {it});
}

TEST_F(PixelRatio, RatioTwoAtZoomOneDrawsTheZoomTwoPicturesPixelForPixel) {
  threeZoomSymbol(graphics);
  for (int dx = 0; dx < 3; ++dx) grid.set(kX + dx, kY + 1, 0, kSymbol);
  grid.set(kX + 1, kY + 3, 0, kSymbol);
  display.settings.grid = GridLines{true, 0, 0, 4, 2, 4, 2};
  display.settings.selection = SelectionOutline{true, kX + 1, kY, kX + 2, kY + 2, 0, 0};
  // Zoom 1 on a 2x screen: 100 x 60 window pixels, 200 x 120 device pixels.
  ASSERT_EQ(display.openView(0, ViewKind::Track, 1), 0);
  View& hi = *display.view(0);
  hi.originX = kX, hi.originY = kY, hi.offsetX = 8, hi.offsetY = 4;
  display.setDeviceRatio(0, 2.0);
  ASSERT_EQ(display.ResizeViewBuffers(0, 100, 60, true), 0);
  EXPECT_EQ(hi.ratio, 2);
  EXPECT_EQ(hi.drawZoom(), 2);
  EXPECT_EQ(hi.width, 200);
  EXPECT_EQ(hi.height, 120);
  EXPECT_EQ(hi.windowWidth, 100);
  // The same place at zoom 2 on a 1x screen.
  ASSERT_EQ(display.openView(1, ViewKind::Track, 2), 0);
  View& z2 = *display.view(1);
  z2.originX = kX, z2.originY = kY, z2.offsetX = 8, z2.offsetY = 4;
  ASSERT_EQ(display.ResizeViewBuffers(1, 200, 120, true), 0);
  EXPECT_EQ(hi.cellsWide, z2.cellsWide);
  EXPECT_EQ(hi.cellsHigh, z2.cellsHigh);
  auto same = [&](const char* when) {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x)
        ASSERT_EQ(px(hi, x, y), px(z2, x, y))
            << when << " at " << x << "," << y << " " << dump(hi, "ratio2") << " " << dump(z2, "zoom2");
  };
  same("whole redraw");
  // The zoom-2 pictures, not the zoom-1 ones enlarged: some 2 x 2 block
  // differs within itself.
  bool fine = false;
  for (int y = 0; y + 1 < 120 && !fine; y += 2)
    for (int x = 0; x + 1 < 200 && !fine; x += 2)
      fine = px(hi, x, y) != px(hi, x + 1, y) || px(hi, x, y) != px(hi, x, y + 1);
  EXPECT_TRUE(fine);
  // A single cell redrawn lands on the same device pixels.
  grid.set(kX + 1, kY + 1, 0, kCellEmpty);
  display.RedrawCell(kX + 1, kY + 1, 0, kRedrawAll);
  same("cell redraw");
}

TEST_F(PixelRatio, DrawingRatioFollowsTheZoomsThePacksHave) {
  struct Case {
    ViewKind kind;
    int zoom;
    double screen;
    int packs;  // largest zoom of the packs
    int ratio;
  } cases[] = {
      {ViewKind::Track, 1, 2.0, 4, 2},    {ViewKind::Track, 2, 2.0, 4, 2}, {ViewKind::Track, 4, 2.0, 4, 1},
      {ViewKind::Track, 1, 2.0, 1, 1},    {ViewKind::Track, 1, 4.0, 4, 4}, {ViewKind::Track, 1, 4.0, 2, 2},
      {ViewKind::Track, 1, 3.0, 4, 2},    {ViewKind::Track, 1, 1.5, 4, 1}, {ViewKind::Track, 8, 2.0, 4, 1},
      {ViewKind::Overview, 1, 2.0, 4, 1}, {ViewKind::Map, 1, 2.0, 4, 1},   {ViewKind::Track, 2, 2.0, 2, 1},
  };
  for (const Case& c : cases) {
    graphics.setLargestZoom(c.packs);
    ASSERT_EQ(display.openView(0, c.kind, c.zoom), 0);
    display.setDeviceRatio(0, c.screen);
    ASSERT_EQ(display.ResizeViewBuffers(0, 50, 30, false), 0);
    const View& v = *display.view(0);
    EXPECT_EQ(v.ratio, c.ratio) << int(c.kind) << " zoom " << c.zoom << " screen " << c.screen << " packs " << c.packs;
    EXPECT_EQ(v.width, 50 * c.ratio);
    EXPECT_EQ(v.height, 30 * c.ratio);
  }
}

TEST_F(PixelRatio, PacksOfTheDoubledZoomAreAskedForBeforeChoosing) {
  graphics.setLargestZoom(1);
  std::vector<int> asked;
  display.needGraphics = [&](int zoom) {
    asked.push_back(zoom);
    if (zoom == 2) graphics.setLargestZoom(2);  // the zoom-2 packs read; zoom 4 is missing
  };
  ASSERT_EQ(display.openView(0, ViewKind::Track, 1), 0);
  display.setDeviceRatio(0, 4.0);
  ASSERT_EQ(display.ResizeViewBuffers(0, 40, 20, false), 0);
  EXPECT_EQ(display.view(0)->ratio, 2);
  EXPECT_EQ(asked, (std::vector<int>{4, 2}));
}

// Windows in memory on a 2x screen.
struct RatioHost : ViewHost {
  int width = 321, height = 201;
  double ratio = 2.0;
  bool createView(int, const WindowRect&) override { return true; }
  void destroyView(int) override {}
  void clientSize(int, int& w, int& h) override { w = width, h = height; }
  double devicePixelRatio(int) override { return ratio; }
  WindowRect normalRect(int) override { return {}; }
  void present(int) override {}
  void setScrollBars(int, bool, int, int) override {}
  void setTitle(int, const std::u16string&) override {}
  void activate(int) override {}
  void setRect(int, const WindowRect&) override {}
};

struct RatioViews : DisplayFixture {
  RatioHost host;
  GeneralSettings general;
  EditViews views{display, host, general};
};

TEST_F(RatioViews, ClicksInWindowPixelsLandOnTheirCellsAtEveryZoom) {
  ASSERT_EQ(views.openView(1, WindowRect{0, 0, 1920, 1080}), 0);
  View& v = *display.view(0);
  EXPECT_EQ(v.ratio, 2);
  EXPECT_EQ(v.width, 644);  // (client + 1) x 2
  v.originX = 1000, v.originY = 2000, v.offsetX = 8, v.offsetY = 0;
  struct Case {
    int zoom, px, py, x, y;
  } cases[] = {
      // Zoom 1 drawn at zoom 2: a cell is 32 x 16 window pixels.
      {1, 7, 0, 999, 2000},
      {1, 8, 15, 1000, 2000},
      {1, 40, 16, 1001, 2001},
      {1, 300, 190, 1009, 2011},
      // Zoom 2 drawn at zoom 4: 64 x 32 window pixels.
      {2, 15, 0, 999, 2000},
      {2, 16, 31, 1000, 2000},
      {2, 80, 32, 1001, 2001},
  };
  for (const Case& c : cases) {
    if (v.zoom != c.zoom) {
      ASSERT_EQ(views.changeViewZoom(0, int(ViewKind::Track), c.zoom), 0);
      v.originX = 1000, v.originY = 2000, v.offsetX = 8, v.offsetY = 0;
    }
    int x, y;
    ASSERT_TRUE(views.cellAt(0, c.px, c.py, x, y));
    EXPECT_EQ(x, c.x) << "zoom " << c.zoom << " at " << c.px;
    EXPECT_EQ(y, c.y) << "zoom " << c.zoom << " at " << c.py;
  }
  // A click moves the cursor to the cell under it.
  views.mouseDown(0, 80, 32);
  views.mouseUp(0, 80, 32);
  EXPECT_EQ(v.cursorX, 1001);
  EXPECT_EQ(v.cursorY, 2001);
  // The edges for edge scrolling are those of the window.
  EXPECT_EQ(views.edgeDirections(0, 310, 100), 2);
  EXPECT_EQ(views.edgeDirections(0, 300, 195), 8);
  EXPECT_EQ(views.edgeDirections(0, 150, 100), 0);
}

TEST_F(RatioViews, ZoomStepsRebuildTheBufferForTheNewRatio) {
  ASSERT_EQ(views.openView(1, WindowRect{0, 0, 1920, 1080}), 0);
  const View& v = *display.view(0);
  const int cellsWide = v.cellsWide;
  struct Case {
    int zoom, ratio;
  } cases[] = {{2, 2}, {4, 1}, {8, 1}, {2, 2}, {1, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(views.changeViewZoom(0, int(ViewKind::Track), c.zoom), 0) << c.zoom;
    EXPECT_EQ(v.ratio, c.ratio) << c.zoom;
    EXPECT_EQ(v.width, 322 * c.ratio) << c.zoom;
    EXPECT_EQ(v.cellsWide, (322 / c.zoom + 31) / 32) << c.zoom;
    EXPECT_TRUE(v.ready);
  }
  EXPECT_EQ(v.cellsWide, cellsWide);
  // Moved to a 1x screen: window pixels again.
  host.ratio = 1.0;
  views.resized(0);
  EXPECT_EQ(v.ratio, 1);
  EXPECT_EQ(v.width, 322);
}

}  // namespace
}  // namespace velk::test
