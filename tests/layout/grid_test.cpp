/*
 * Tests TrackGrid, which stores cell words in blocks keyed by x, y and level. A block is allocated
 * by the first non-empty set in its area and freed when its last cell is cleared. The tests cover
 * block counting and the changed flag, the limits of x and y (0..32767) and level (0 to -4), and
 * symbol lookup that strips marks and asks savedWord about train cells. They also cover row
 * iteration that jumps over missing blocks, visibility through see-through cells, and extent
 * tracking.
 */
#include "layout/grid.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(TrackGrid, SetAndClearManageBlocks) {
  TrackGrid g;
  ASSERT_TRUE(g.valid());
  // Setting an empty word where there is no block allocates nothing and leaves changed() false.
  EXPECT_EQ(g.set(100, 100, 0, kCellEmpty), 1);  // clearing is not done by set
  EXPECT_EQ(g.blockCount(), 0);
  EXPECT_FALSE(g.changed());

  EXPECT_EQ(g.set(100, 100, 0, 5), 1);
  EXPECT_EQ(g.set(101, 100, 0, 6), 1);   // same block
  EXPECT_EQ(g.set(100, 100, -4, 7), 1);  // same place, lowest level: own block
  EXPECT_EQ(g.blockCount(), 2);
  EXPECT_TRUE(g.changed());
  EXPECT_EQ(g.get(100, 100, 0), 5);
  EXPECT_EQ(g.get(100, 100, -1), kCellEmpty);
  EXPECT_EQ(g.get(100, 100, -4), 7);

  g.clearChanged();
  // After clearChanged, clearing one cell of a block that still holds another leaves changed()
  // false. It turns true once the block's last cell goes and the block is freed.
  g.clear(100, 100, 0);
  EXPECT_EQ(g.blockCount(), 2) << "block still holds 101,100";
  EXPECT_FALSE(g.changed());
  g.clear(101, 100, 0);
  EXPECT_EQ(g.blockCount(), 1) << "emptied block is freed";
  EXPECT_TRUE(g.changed());
  // Once the block is freed, cellPointer returns nullptr for any of its cells.
  EXPECT_EQ(g.cellPointer(101, 100, 0), nullptr);

  // A freed slot is reused and a new block starts empty.
  EXPECT_EQ(g.set(5000, 7000, -2, 0xC002), 1);
  EXPECT_EQ(g.get(5001, 7000, -2), kCellEmpty);
  // clearAll drops the blocks at every level, as the checks at -4 and -2 show.
  g.clearAll();
  EXPECT_TRUE(g.emptyGrid());
  EXPECT_EQ(g.get(100, 100, -4), kCellEmpty);
  EXPECT_EQ(g.get(5000, 7000, -2), kCellEmpty);
}

TEST(TrackGrid, RangeChecks) {
  TrackGrid g;
  // Fills the two corners of the valid range: x and y 32767 at the top level, and 0, 0 at the
  // lowest level -4.
  g.set(32767, 32767, 0, 9);
  g.set(0, 0, -4, 8);
  struct Case {
    int x, y, level;
    uint16_t want;
  } cases[] = {
      {32767, 32767, 0, 9},    {0, 0, -4, 8},          {32768, 32767, 0, kCellEmpty}, {32767, 32768, 0, kCellEmpty},
      {-1, 0, -4, kCellEmpty}, {0, 0, -5, kCellEmpty}, {0, 0, 1, kCellEmpty},
  };
  for (const Case& c : cases) {
    // Outside the range, getInRange and symbolInRange return kCellEmpty and cellPointer returns
    // nullptr, instead of touching memory.
    EXPECT_EQ(g.getInRange(c.x, c.y, c.level), c.want) << c.x << "," << c.y << "," << c.level;
    EXPECT_EQ(g.symbolInRange(c.x, c.y, c.level), c.want) << c.x << "," << c.y << "," << c.level;
    EXPECT_EQ(g.cellPointer(c.x, c.y, c.level) != nullptr, c.want != kCellEmpty);
  }
  g.clear(32768, 0, 0);  // ignored, no crash
  // Out-of-range x or level makes extendExtent return 2 and leaves the extent empty.
  EXPECT_EQ(g.extendExtent(32768, 0, 0), 2);
  EXPECT_EQ(g.extendExtent(0, 0, -5), 2);
  EXPECT_TRUE(g.extent().empty());
}

TEST(TrackGrid, SymbolRemovesMarksAndAsksTrains) {
  TrackGrid g;
  g.set(10, 10, 0, 0x0105 | kReservationMark);
  g.set(11, 10, 0, 0xBF07);
  g.set(12, 10, 0, 0xBF08);
  g.set(13, 10, 0, 0xC150);
  EXPECT_EQ(g.symbol(10, 10, 0), 0x0105);
  // The reservation mark is kept in the stored word, which reads as 0x4105; symbol strips it back
  // to 0x0105.
  EXPECT_EQ(g.get(10, 10, 0), 0x4105);
  EXPECT_EQ(g.symbol(11, 10, 0), kCellEmpty) << "no train claims the cell";
  // For a train word, symbol asks savedWord: x 11 yields 0x0002 and x 12 yields empty. 0xC150 is
  // not treated as a train and comes back as stored.
  g.savedWord = [](int x, int, int) -> uint16_t { return x == 11 ? 0x0002 : kCellEmpty; };
  EXPECT_EQ(g.symbol(11, 10, 0), 0x0002);
  EXPECT_EQ(g.symbol(12, 10, 0), kCellEmpty);
  EXPECT_EQ(g.symbol(13, 10, 0), 0xC150);

  // Cell pointers see edits and stay put while the block lives.
  uint16_t* p = g.cellPointer(10, 10, 0);
  ASSERT_NE(p, nullptr);
  // Allocating a block elsewhere must not invalidate p.
  g.set(40, 40, 0, 1);  // another block
  *p = 0x0001;
  EXPECT_EQ(g.get(10, 10, 0), 0x0001);
}

TEST(TrackGrid, RowIteratorSkipsMissingBlocks) {
  TrackGrid g;
  g.set(70, 3, 0, 42);
  // From x = 5, the block at 0 is missing, so nextInRow returns empty and jumps to 32. The block
  // at 32 is missing too, so it jumps to 64. Inside the existing block at 64 it then advances one
  // cell at a time.
  int x = 5;
  EXPECT_EQ(g.nextInRow(x, 3, 0), kCellEmpty);
  EXPECT_EQ(x, 32) << "jumps to the next block boundary";
  EXPECT_EQ(g.nextInRow(x, 3, 0), kCellEmpty);
  EXPECT_EQ(x, 64);
  EXPECT_EQ(g.nextInRow(x, 3, 0), kCellEmpty);
  EXPECT_EQ(x, 65) << "inside an existing block it moves one cell";
  x = 70;
  EXPECT_EQ(g.nextInRow(x, 3, 0), 42);
  EXPECT_EQ(x, 71);
}

TEST(TrackGrid, LevelVisibility) {
  TrackGrid g;
  // Column 1 is see-through at 0 and see-through-drawn at -1, so level -2 shows from view 0.
  // Column 2 has real track at -1, which hides -2.
  g.set(1, 1, 0, kCellSeeThrough);
  g.set(1, 1, -1, kCellSeeThroughDrawn);
  g.set(2, 1, 0, kCellSeeThrough);
  g.set(2, 1, -1, 0x0001);
  struct Case {
    // y is always 1. Visible cases expect the view level itself (0 or -1), and hidden ones expect
    // kNotVisible.
    int view, x, level, want;
  } cases[] = {
      {0, 1, -2, 0},           {0, 2, -2, kNotVisible}, {0, 2, -1, 0}, {0, 3, 0, 0},
      {0, 3, -1, kNotVisible},  // empty is not see-through
      {-1, 1, 0, kNotVisible},  // view below the asked level
      {-1, 1, -2, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.levelVisible(c.view, c.x, 1, c.level), c.want) << c.view << " " << c.x << " " << c.level;
  // topAtOrBelow gives the first non-empty word from the asked level downward. It returns the
  // see-through word while that word is set at 0, the track at -1 once it is cleared, and empty
  // from -2.
  EXPECT_EQ(g.topAtOrBelow(2, 1, 0), kCellSeeThrough);
  g.clear(2, 1, 0);
  EXPECT_EQ(g.topAtOrBelow(2, 1, 0), 0x0001);
  EXPECT_EQ(g.topAtOrBelow(2, 1, -2), kCellEmpty);
}

TEST(TrackGrid, ExtentGrowsAndRecomputes) {
  TrackGrid g;
  // On an empty extent, extendExtent returns 0 and makes the extent the single given point.
  EXPECT_EQ(g.extendExtent(500, 600, -1), 0);
  EXPECT_EQ(g.extent(), (GridExtent{500, 600, -1, 500, 600, -1}));
  g.set(40, 50, 0, 1);
  g.set(1000, 20, -3, kCellSeeThrough);  // see-through counts as content
  g.set(31, 2000, 0, 2);
  g.recomputeExtent();
  // GridExtent lists min x, y and level, then max x, y and level. The see-through cell at (1000,
  // 20, -3) counts as content.
  EXPECT_EQ(g.extent(), (GridExtent{31, 20, -3, 1000, 2000, 0}));
  g.clear(1000, 20, -3);
  g.recomputeExtent();
  // Recomputing looks at cells only, so the point added by extendExtent is gone: x now spans just
  // 31..40.
  EXPECT_EQ(g.extent(), (GridExtent{31, 50, 0, 40, 2000, 0}));
  g.clearAll();
  g.recomputeExtent();
  EXPECT_TRUE(g.extent().empty());

  GridExtent out;
  // An object callback either widens the extent and returns true, or adds nothing and returns
  // false.
  std::vector<std::function<bool(GridExtent&)>> objects = {
      [](GridExtent& e) {
        e.include(7, 8, -2);
        return true;
      },
      [](GridExtent&) { return false; },
  };
  // On an empty grid, the result is 1 when the second argument is false and 0 when it is true.
  // After the second call, out holds only the point the first object added.
  EXPECT_EQ(extentWithObjects(g, false, objects, out), 1);
  EXPECT_EQ(extentWithObjects(g, true, objects, out), 0);
  EXPECT_EQ(out, (GridExtent{7, 8, -2, 7, 8, -2}));
}

}  // namespace
}  // namespace velk
