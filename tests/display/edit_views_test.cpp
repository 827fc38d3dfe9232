// The edit windows' view model: opening views, cursor placement and its
// history, the zoom chain, levels, the selection, marks, the cell under a
// pixel and the prefix keys.
#include "display/edit_views.h"

#include <gtest/gtest.h>

#include <map>

#include "base/utf.h"
#include "layout/grid.h"
#include "vehicles/graphics.h"

namespace velk {
namespace {

// Windows in memory: each has the size given, records what was asked.
struct FakeHost : ViewHost {
  // Client size per slot: set to width x height on create, erased on destroy, replaced on setRect.
  // clientSize reads it with operator[], so asking for a slot never created inserts and returns 0
  // x 0.
  std::map<int, std::pair<int, int>> sizes;
  // Last rectangle handed over per slot. destroyView leaves it in place, so normalRect still
  // answers for a closed slot, and a slot opened without a saved rectangle records an empty one.
  std::map<int, WindowRect> placed;
  int presents = 0;
  // Makes createView refuse without recording anything, so openView's failure result can be
  // checked.
  bool failCreate = false;
  // Client size each newly created window reports.
  int width = 640, height = 480;
  bool createView(int slot, const WindowRect& rect) override {
    if (failCreate) return false;
    sizes[slot] = {width, height};
    placed[slot] = rect;
    return true;
  }
  void destroyView(int slot) override { sizes.erase(slot); }
  void clientSize(int slot, int& w, int& h) override { w = sizes[slot].first, h = sizes[slot].second; }
  WindowRect normalRect(int slot) override { return placed[slot]; }
  void present(int) override { ++presents; }
  void setScrollBars(int, bool, int, int) override {}
  void setTitle(int, const std::u16string&) override {}
  void activate(int) override {}
  // Keeps the size in step with the rectangle, e.g. {100, 100, 740, 580} gives 640 x 480.
  void setRect(int slot, const WindowRect& rect) override {
    placed[slot] = rect;
    sizes[slot] = {rect.right - rect.left, rect.bottom - rect.top};
  }
};

// Members are built in declaration order, so the grid and graphics exist before display, and
// display, host and general exist before views takes them.
struct Views : ::testing::Test {
  TrackGrid grid;
  GraphicSetTable graphics;
  Display display{grid, graphics};
  FakeHost host;
  GeneralSettings general;
  EditViews views{display, host, general};
  const WindowRect desktop{0, 0, 1920, 1080};
  // Dereferences without a check: only call it for an open slot.
  View& v(int slot) { return *display.view(slot); }
};

TEST_F(Views, SeventhViewIsRefusedAndRectanglesOffTheDesktopAreNotUsed) {
  views.saved[0].rect = {100, 100, 740, 580};
  // Used to check that openView places window 0 at its saved rectangle and window 1 at an empty
  // one.
  views.saved[1].rect = {1900, 100, 2500, 600};  // left edge 20 px inside the right: not used
  for (int i = 0; i < 6; ++i) EXPECT_EQ(views.openView(1, desktop), 0) << i;
  // Six views fill the table; the seventh returns 2. After closing slot 3 one opens again, but a
  // refused window creation returns 1 and leaves the count at 5.
  EXPECT_EQ(views.openView(1, desktop), 2);
  EXPECT_FALSE(host.placed[0].empty());
  EXPECT_TRUE(host.placed[1].empty());
  views.closeView(3);
  EXPECT_EQ(views.count(), 5);
  host.failCreate = true;
  EXPECT_EQ(views.openView(1, desktop), 1);
  EXPECT_EQ(views.count(), 5);
}

TEST_F(Views, ZoomChainAcrossTheKinds) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  struct Case {
    int request;
    int result;
    ViewKind kind;
    int zoom;
  } cases[] = {
      {kViewKindZoomIn, 0, ViewKind::Track, 2},     {kViewKindZoomIn, 0, ViewKind::Track, 4},
      {kViewKindZoomIn, 0, ViewKind::Track, 6},     {kViewKindZoomIn, 0, ViewKind::Track, 8},
      {kViewKindZoomIn, 5, ViewKind::Track, 8},  // refused at 8
      {kViewKindZoomOut, 0, ViewKind::Track, 6},    {kViewKindZoomOut, 0, ViewKind::Track, 4},
      {kViewKindZoomOut, 0, ViewKind::Track, 2},    {kViewKindZoomOut, 0, ViewKind::Track, 1},
      {kViewKindZoomOut, 0, ViewKind::Overview, 1}, {kViewKindZoomOut, 0, ViewKind::Overview, 2},
      {kViewKindZoomOut, 0, ViewKind::Overview, 4}, {kViewKindZoomOut, 0, ViewKind::Overview, 8},
      {kViewKindZoomOut, 0, ViewKind::Map, 1},      {kViewKindZoomIn, 0, ViewKind::Overview, 8},
  };
  // Each case starts from the previous one's result. Zoom-in climbs track 1, 2, 4, 6, 8 and is
  // refused with 5 at the top. Zoom-out runs back down to track 1, on through overview 1, 2, 4, 8
  // to map 1, and zoom-in from map 1 returns to overview 8.
  for (const Case& c : cases) {
    EXPECT_EQ(views.changeViewZoom(0, c.request, 0), c.result);
    EXPECT_EQ(v(0).kind, c.kind);
    EXPECT_EQ(v(0).zoom, c.zoom);
  }
  // Request 3 with an explicit zoom of 64 gives the map at 64. Later results: 2 for repeating the
  // same setting, 4 for a zoom that kind lacks, 3 for request 9, and 1 for slot 5, which is not
  // open.
  EXPECT_EQ(views.changeViewZoom(0, 3, 64), 0);
  EXPECT_EQ(views.changeViewZoom(0, kViewKindZoomOut, 0), 5);  // map 64 refuses
  EXPECT_EQ(views.changeViewZoom(0, 3, 64), 2);                // no change
  EXPECT_EQ(views.changeViewZoom(0, 1, 3), 4);                 // no track zoom 3
  EXPECT_EQ(views.changeViewZoom(0, 9, 1), 3);
  EXPECT_EQ(views.changeViewZoom(5, 1, 1), 1);
}

TEST_F(Views, CursorRecentresOnAJumpAndScrollsNearTheEdgeOnSteps) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  View& view = v(0);
  const int cells = view.cellsWide;  // 641 / 32 -> 21
  ASSERT_TRUE(views.setViewCursor(0, 20000, 20000, 0));
  // With 21 cells: 20000 - 10 = 19990.
  EXPECT_EQ(view.originX, 20000 - cells / 2);  // recentred
  // Steps to the right: the view scrolls before the cursor reaches the edge.
  const int origin = view.originX;
  int scrolledAt = -1;
  // One step right per cell of width, remembering the cursor column at the first scroll. With 21
  // cells and origin 19990, that column must lie in [20009, 20011), inside the last tenth of the
  // view.
  for (int i = 0; i < cells; ++i) {
    views.stepViewCursor(0, 1, 0);
    if (view.originX != origin && scrolledAt < 0) scrolledAt = view.cursorX;
  }
  ASSERT_GT(scrolledAt, 0);
  EXPECT_GE(scrolledAt, origin + cells - cells / 10);
  EXPECT_LT(scrolledAt, origin + cells);
  // Out of range is refused.
  EXPECT_FALSE(views.setViewCursor(0, 32768, 5, 0));
  EXPECT_FALSE(views.setViewCursor(0, 5, 5, -5));
  // After the 21 steps the cursor sits at x 20021, y 20000, level 0.
  EXPECT_EQ(u8(views.cursorText()), "20021 20000 +0[1]");
}

// The right button near an edge scrolls the view that way, one cell per
// step, until it is released; elsewhere it does nothing.
TEST_F(Views, EdgeScrollingStepsTowardsTheEdge) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  View& view = v(0);
  ASSERT_TRUE(views.setViewCursor(0, 20000, 20000, 0));
  // Last pixel column and row, not sizes.
  const int w = view.width - 1, h = view.height - 1;
  struct Case {
    int px, py, dirs;
  };
  // Direction bits as tested: 1 left, 2 right, 4 top, 8 bottom. A corner sums two, e.g. (3, 3)
  // gives 1 | 4 = 5, and the middle gives 0.
  const Case cases[] = {{5, h / 2, 1},     {w - 3, h / 2, 2}, {w / 2, 4, 4},
                        {w / 2, h - 2, 8}, {3, 3, 5},         {w / 2, h / 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(views.edgeDirections(0, c.px, c.py), c.dirs) << c.px << "," << c.py;
  // With no direction under the pointer no scroll starts.
  EXPECT_FALSE(views.startEdgeScroll(0, w / 2, h / 2));
  EXPECT_FALSE(views.edgeScrolling());

  ASSERT_TRUE(views.startEdgeScroll(0, w - 3, h / 2));
  const int origin = view.originX, cursor = view.cursorX;
  for (int i = 0; i < 5; ++i) views.edgeScrollStep();
  EXPECT_EQ(view.cursorX, cursor + 5);
  EXPECT_EQ(view.originX, origin + 5);  // the cursor sits at the edge: every step scrolls
  views.endEdgeScroll();
  // After endEdgeScroll a further step moves nothing.
  views.edgeScrollStep();
  EXPECT_EQ(view.cursorX, cursor + 5);
}

TEST_F(Views, HistoryGoesBackByAStepOrAJump) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  views.setViewCursor(0, 20000, 20000, 0);
  views.stepViewCursor(0, 1, 0);
  EXPECT_TRUE(views.canGoBack());
  const int origin = v(0).originX;
  // Stepping back one cell restores the cursor without changing the origin.
  ASSERT_TRUE(views.historyBack());
  EXPECT_EQ(v(0).cursorX, 20000);
  EXPECT_EQ(v(0).originX, origin);   // one step back, no recentring jump
  // The second entry back is the position the view opened at. Forward then replays both moves in
  // order.
  ASSERT_TRUE(views.historyBack());  // to where the view opened
  EXPECT_NE(v(0).cursorX, 20000);
  EXPECT_FALSE(views.canGoBack());
  ASSERT_TRUE(views.historyForward());
  EXPECT_EQ(v(0).cursorX, 20000);
  ASSERT_TRUE(views.historyForward());
  EXPECT_EQ(v(0).cursorX, 20001);
  EXPECT_FALSE(views.canGoForward());
  // At most 1024 entries are kept.
  for (int i = 0; i < 1100; ++i) views.moveViewCursor(0, 100 + i % 50, 100 + i);
  int back = 0;
  while (views.historyBack()) ++back;
  EXPECT_EQ(back, kHistoryEntries);
}

TEST_F(Views, LevelsSelectionAndMarks) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  // Here true means the change was refused: levelUp at 0 and the fifth levelDown, with the level
  // stopping at -4.
  EXPECT_TRUE(views.levelUp(0));  // at 0 already
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(views.levelDown(0));
  EXPECT_TRUE(views.levelDown(0));
  EXPECT_EQ(v(0).level, -4);

  // The first call returns 0, an identical repeat returns 1, and y = 32768 returns 2. getSelection
  // orders the corners, giving min {5, 20} and max {10, 30} from the two stored points.
  EXPECT_EQ(views.setSelection({10, 20, 0}, {5, 30, -1}, true), 0);
  EXPECT_EQ(views.setSelection({10, 20, 0}, {5, 30, -1}, true), 1);
  EXPECT_EQ(views.setSelection({10, 20, 0}, {5, 32768, 0}, true), 2);
  GridPos min, max;
  views.getSelection(min, max);
  EXPECT_EQ(min, (GridPos{5, 20, -4}));  // level mode 0: the active view's level
  EXPECT_EQ(max, (GridPos{10, 30, -4}));
  // With level mode 1 the two corners report levels -4 and 0, not the single view level.
  views.setSelectionLevelMode(1);
  views.getSelection(min, max);
  EXPECT_EQ(min.level, -4);
  EXPECT_EQ(max.level, 0);
  // Showing a selection sets kFlagMarkActive; toggling hides it, returns false and clears the
  // flag.
  EXPECT_TRUE(general.flags & kFlagMarkActive);
  EXPECT_FALSE(views.selectionVisibility(kSelToggle));
  EXPECT_FALSE(general.flags & kFlagMarkActive);

  // Mark 199 is accepted and 200 refused, as is a 65-character name. The name is stored in
  // general.positions.
  EXPECT_EQ(views.setMark(199, {1, 2, 0}, 7, u"end"), 0);
  EXPECT_EQ(views.setMark(200, {1, 2, 0}, 7, u""), 1);
  EXPECT_EQ(views.setMark(3, {1, 2, 0}, 7, std::u16string(65, u'x')), 1);
  EXPECT_EQ(general.positions[199].name, u"end");
}

TEST_F(Views, PrefixKeysSetAndUseMarksAndTheSelection) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  views.setViewCursor(0, 12000, 13000, 0);
  // The block prefix followed by a digit stores the cursor in that mark; followed by 'b' and 'K'
  // it sets the selection's two ends.
  views.startBlockPrefix();
  EXPECT_TRUE(views.prefixKey(0, u'4'));
  EXPECT_EQ(general.positions[4].pos, (GridPos{12000, 13000, 0}));
  EXPECT_EQ(general.positions[4].time, 0u);  // a valid time, not 00:FF:FF
  views.startBlockPrefix();
  EXPECT_TRUE(views.prefixKey(0, u'b'));
  views.setViewCursor(0, 12010, 13005, 0);
  views.startBlockPrefix();
  EXPECT_TRUE(views.prefixKey(0, u'K'));
  EXPECT_TRUE(views.selection().visible);
  EXPECT_EQ(views.selection().max, (GridPos{12010, 13005, 0}));
  // The goto prefix followed by a digit or 'K' moves the cursor to that mark or to the selection's
  // end. An unknown key returns false and clears the prefix to 0.
  views.startGotoPrefix();
  EXPECT_TRUE(views.prefixKey(0, u'4'));
  EXPECT_EQ(v(0).cursorX, 12000);
  views.startGotoPrefix();
  EXPECT_TRUE(views.prefixKey(0, u'K'));
  EXPECT_EQ(v(0).cursorY, 13005);
  views.startGotoPrefix();
  EXPECT_FALSE(views.prefixKey(0, u'Q'));  // cancels
  EXPECT_EQ(views.prefix(), 0);
}

TEST_F(Views, CellUnderAPixelCountsThePartlyShownColumn) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  View& view = v(0);
  // offsetX 8 makes pixels 0 to 7 fall in the partly shown column originX - 1. From pixel 8, cells
  // are 32 x 16 pixels, so (40, 16) maps to (1000 + (40 - 8) / 32, 2000 + 16 / 16) = (1001, 2001).
  view.originX = 1000, view.originY = 2000, view.offsetX = 8, view.offsetY = 0;
  int x, y;
  struct Case {
    int px, py, x, y;
  } cases[] = {{0, 0, 999, 2000}, {7, 0, 999, 2000}, {8, 15, 1000, 2000}, {40, 16, 1001, 2001}};
  for (const Case& c : cases) {
    ASSERT_TRUE(views.cellAt(0, c.px, c.py, x, y));
    EXPECT_EQ(x, c.x) << c.px;
    EXPECT_EQ(y, c.y) << c.py;
  }
  // The origin is set again after the zoom change. At map zoom 4 each pixel covers 4 cells: (10,
  // 3) maps to (1000 + 40, 2000 + 12).
  views.changeViewZoom(0, 3, 4);
  view.originX = 1000, view.originY = 2000;
  ASSERT_TRUE(views.cellAt(0, 10, 3, x, y));
  EXPECT_EQ(x, 1040);
  EXPECT_EQ(y, 2012);
}

TEST_F(Views, DraggingPansOnlyWhenAllowedAndMovesAGrabbedSelectionEdge) {
  ASSERT_EQ(views.openView(1, desktop), 0);
  View& view = v(0);
  views.setViewCursor(0, 20000, 20000, 0);
  const int ox = view.originX;
  views.mouseDown(0, 300, 200);
  // The last argument gates panning: with it off the origin stays. Moving 200 pixels left with it
  // on shifts the origin right.
  views.mouseMove(0, 200, 200, true, false);  // MausRD off: no pan
  EXPECT_EQ(view.originX, ox);
  views.mouseMove(0, 100, 200, true, true);  // pans to the right by a cell or more
  EXPECT_GT(view.originX, ox);
  views.mouseUp(0, 100, 200);

  // A selection edge grabbed moves with the pointer.
  views.setSelection({view.originX + 2, view.originY + 2, 0}, {view.originX + 5, view.originY + 5, 0}, true);
  // Offsets are zeroed so cell edges fall at multiples of 32 and 16 pixels.
  view.offsetX = view.offsetY = 0;
  const int rightEdge = 6 * 32;  // right pixel edge of column origin + 5
  // The pixel just past column origin + 5 grabs edge 3. Dragging to pixel 256 = 8 * 32 moves max.x
  // to origin + 8, while min.x stays.
  EXPECT_EQ(views.selectionEdgeAt(0, rightEdge + 1, 4 * 16), 3);
  views.mouseDown(0, rightEdge + 1, 4 * 16);
  views.mouseMove(0, rightEdge + 64, 4 * 16, true, true);
  EXPECT_EQ(views.selection().max.x, view.originX + 8);
  EXPECT_EQ(views.selection().min.x, view.originX + 2);
}

TEST(TileWindows, OneToSixViews) {
  // Thirds split at 400 and 799. With four or more windows the rows split at 500: five windows
  // give two halves above and three thirds below.
  const WindowRect area{0, 100, 1200, 900};  // W 1200, H 800: c = 400, middle 399
  struct Case {
    int count;
    std::vector<WindowRect> rects;
  } cases[] = {
      {1, {{0, 100, 1200, 900}}},
      {2, {{0, 100, 600, 900}, {600, 100, 1200, 900}}},
      {3, {{0, 100, 400, 900}, {400, 100, 799, 900}, {799, 100, 1200, 900}}},
      {4, {{0, 100, 600, 500}, {600, 100, 1200, 500}, {0, 500, 600, 900}, {600, 500, 1200, 900}}},
      {5, {{0, 100, 600, 500}, {600, 100, 1200, 500}, {0, 500, 400, 900}, {400, 500, 799, 900}, {799, 500, 1200, 900}}},
      {6,
       {{0, 100, 400, 500},
        {400, 100, 799, 500},
        {799, 100, 1200, 500},
        {0, 500, 400, 900},
        {400, 500, 799, 900},
        {799, 500, 1200, 900}}},
  };
  for (const Case& c : cases) {
    const std::vector<WindowRect> got = tileWindows(c.count, area);
    ASSERT_EQ(got.size(), c.rects.size()) << c.count;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.rects[i].left) << c.count << " " << i;
      EXPECT_EQ(got[i].top, c.rects[i].top) << c.count << " " << i;
      EXPECT_EQ(got[i].right, c.rects[i].right) << c.count << " " << i;
      EXPECT_EQ(got[i].bottom, c.rects[i].bottom) << c.count << " " << i;
    }
  }
  // Counts outside 1 to 6 give no rectangles.
  EXPECT_TRUE(tileWindows(0, area).empty());
  EXPECT_TRUE(tileWindows(7, area).empty());
}

}  // namespace
}  // namespace velk
