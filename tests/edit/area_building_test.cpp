// The area-building tools: their stored parameters, track conversion, the
// landscape and symbol fills and the area transfer, each one undo step that
// changes nothing when it refuses.
#include "edit/area_building.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../trains/sim_fixture.h"
#include "base/utf.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "layout/forms.h"

namespace velk::test {
namespace {

// Base cell near which the fixture tests place their cells, so that offsets such as kX + 100 and
// kY - 40 stay inside the grid.
constexpr int kX = 16000, kY = 16384;

using CellMap = std::map<std::tuple<int, int, int>, uint16_t>;
// Gathers every non-empty cell of the inclusive rectangle x1..x2, y1..y2 on every level from 0
// down to kLevelLowest, keyed by (x, y, level). Comparing two such maps checks that an operation
// left a region exactly as it was, refusals included.
CellMap cellsOf(const World& w, int x1, int y1, int x2, int y2) {
  CellMap out;
  for (int l = 0; l >= kLevelLowest; --l)
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (uint16_t v = w.grid.get(x, y, l); v != kCellEmpty) out[{x, y, l}] = v;
  return out;
}

TEST(AreaParams, ParseChecksCountsAndRangesAndWritesBack) {
  struct Case {
    const char16_t* text;
    bool ok;
  };
  // Each text needs exactly three integer fields. The first runs 1 to 9, the second goes up to 25
  // and the third is 0 or 1. Missing, extra, empty or non-numeric fields, a trailing comma and the
  // empty text are all refused.
  const Case lines[] = {{u"1,5,0", true},   {u"9,25,1", true}, {u"0,5,0", false},  {u"10,5,0", false},
                        {u"1,26,0", false}, {u"1,5,2", false}, {u"1,5", false},    {u"1,5,0,0", false},
                        {u"1,,0", false},   {u"a,5,0", false}, {u"1,5,0,", false}, {u"", false}};
  for (const Case& c : lines) {
    // The start {3, 3, 1} lets a refusal be detected: width must still be 3. An accepted text must
    // come back unchanged from text().
    LineParams p{3, 3, 1};
    EXPECT_EQ(LineParams::parse(c.text, p), c.ok) << u8(c.text);
    if (c.ok) {
      EXPECT_EQ(p.text(), std::u16string(c.text));
    } else {
      EXPECT_EQ(p.width, 3);  // a refused text changes nothing
    }
  }
  ConvertParams cp{5, 6, 3};
  // A -1 in the third field resets all three fields, not only the flags, as the three checks below
  // show.
  EXPECT_TRUE(ConvertParams::parse(u"4,7,-1", cp));  // -1: the defaults
  EXPECT_EQ(cp.from, 0);
  EXPECT_EQ(cp.to, 1);
  EXPECT_EQ(cp.flags, 1);
  EXPECT_TRUE(ConvertParams::parse(u"13,0,3", cp));
  EXPECT_EQ(cp.text(), u"13,0,3");
  // The first field stops at 13. The second field takes no -1, so only the third field has the
  // defaults meaning.
  EXPECT_FALSE(ConvertParams::parse(u"14,0,1", cp));
  EXPECT_FALSE(ConvertParams::parse(u"0,-1,1", cp));

  AreaFillParams a;
  // The default parameters must survive their own text. The 13 fields are five shares, two counts,
  // two further values and then x1, y1, x2, y2.
  EXPECT_TRUE(AreaFillParams::parse(AreaFillParams{}.text(), a));
  EXPECT_EQ(a.text(), u"10,10,10,10,10,1,100,20,20,16000,16000,16768,16768");
  EXPECT_TRUE(AreaFillParams::parse(u"0,0,0,0,64,10,5000,15,30,0,0,32768,32768", a));
  EXPECT_EQ(a.shares[4], 64);
  EXPECT_EQ(a.x2, 32768);
  // In order, the refusals are: a share above 64, a sixth field of 0, a count above 5000, an
  // eighth field below 15, a ninth above 30, x2 not above x1, a corner past 32768, a negative
  // corner, and y1 above y2.
  for (const char16_t* bad :
       {u"65,0,0,0,0,1,1,15,15,0,0,1,1", u"0,0,0,0,0,0,1,15,15,0,0,1,1", u"0,0,0,0,0,1,5001,15,15,0,0,1,1",
        u"0,0,0,0,0,1,1,14,15,0,0,1,1", u"0,0,0,0,0,1,1,15,31,0,0,1,1", u"0,0,0,0,0,1,1,15,15,5,0,5,1",
        u"0,0,0,0,0,1,1,15,15,0,0,32769,1", u"0,0,0,0,0,1,1,15,15,-1,0,1,1", u"0,0,0,0,0,1,1,15,15,0,9,1,3"})
    EXPECT_FALSE(AreaFillParams::parse(bad, a)) << u8(bad);
}

// From (0, 0), a target in line (straight or exactly diagonal) gives one leg. An off-line target
// gives no leg unless a bend is allowed. With a bend, a diagonal of min(|dx|, |dy|) steps comes
// first and the straight rest follows: (5, 2) gives (2, 2) and then (5, 2), and (-2, -7) gives
// (-2, -2) and then (-2, -7). A zero-length line gives nothing even with a bend.
TEST(AreaLines, LegsAreStraightOrDiagonalThenStraight) {
  struct Case {
    int x1, y1;
    bool bend;
    std::vector<std::array<int, 4>> legs;
  };
  const Case cases[] = {
      {10, 0, false, {{0, 0, 10, 0}}},
      {0, -4, false, {{0, 0, 0, -4}}},
      {-3, 3, false, {{0, 0, -3, 3}}},
      {5, 2, false, {}},
      {5, 2, true, {{0, 0, 2, 2}, {2, 2, 5, 2}}},
      {-2, -7, true, {{0, 0, -2, -2}, {-2, -2, -2, -7}}},
      {0, 0, true, {}},
  };
  for (const Case& c : cases) {
    const std::vector<LineLeg> legs = lineLegs(0, 0, c.x1, c.y1, c.bend);
    ASSERT_EQ(legs.size(), c.legs.size()) << c.x1 << "," << c.y1;
    for (size_t i = 0; i < legs.size(); ++i)
      EXPECT_EQ((std::array<int, 4>{legs[i].x0, legs[i].y0, legs[i].x1, legs[i].y1}), c.legs[i]);
  }
}

struct AreaFixture : ::testing::Test {
  Sim s;
  // The log records changes to s.world and is given the trains, so that undo can restore the grid
  // behind each test.
  EditLog log{s.world, &s.trains};
};

TEST_F(AreaFixture, ARouteOfLegsIsOneStepAndARefusedLegTakesTheOthersBack) {
  std::vector<std::array<int, 5>> calls;
  int refuseAt = -1;
  LineLegBuilder builder = [&](EditLog& l, int x0, int y0, int x1, int y1, int level, int mode, int width, int prev) {
    calls.push_back({x0, y0, x1, y1, prev});
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(width, 1);
    if (int(calls.size()) - 1 == refuseAt) return 1;
    l.setCell(x1, y1, level, 0);
    return 0;
  };
  const LineParams p{1, 7, 1};
  EXPECT_EQ(buildLineRoute(log, kX, kY, kX + 5, kY + 2, 0, p, builder), 0);
  ASSERT_EQ(calls.size(), 2u);
  // The target (+5, +2) with a bend gives a two-cell diagonal and then three straight cells. The
  // first leg has no predecessor, so prev is -1.
  EXPECT_EQ(calls[0], (std::array<int, 5>{kX, kY, kX + 2, kY + 2, -1}));
  // The second leg joins the diagonal.
  ASSERT_GE(calls[1][4], 0);
  EXPECT_EQ(directionStep(calls[1][4]).dx, 1);
  EXPECT_EQ(directionStep(calls[1][4]).dy, 1);
  // Both legs form a single undo step, and undoing it empties the whole region.
  EXPECT_EQ(log.undoCount(), 1u);
  EXPECT_EQ(log.undo(), 0);
  EXPECT_TRUE(cellsOf(s.world, kX, kY, kX + 6, kY + 3).empty());

  calls.clear();
  refuseAt = 1;
  log.clearHistory();
  // When the second leg is refused, the route returns 1, the first leg's cell is taken back and no
  // undo step remains.
  EXPECT_EQ(buildLineRoute(log, kX, kY, kX + 5, kY + 2, 0, p, builder), 1);
  EXPECT_TRUE(cellsOf(s.world, kX, kY, kX + 6, kY + 3).empty());
  EXPECT_EQ(log.undoCount(), 0u);
  // Not in line without a bend, or a bend with parallel tracks: no route.
  calls.clear();
  // A width of 2 with a bend is refused as well. Neither refusal reaches the builder.
  EXPECT_EQ(buildLineRoute(log, kX, kY, kX + 5, kY + 2, 0, LineParams{1, 7, 0}, builder), 1);
  EXPECT_EQ(buildLineRoute(log, kX, kY, kX + 5, kY + 2, 0, LineParams{2, 7, 1}, builder), 1);
  EXPECT_TRUE(calls.empty());
  // Start equal to end gives code 4, apart from the refusals' code 1.
  EXPECT_EQ(buildLineRoute(log, kX, kY, kX, kY, 0, p, builder), 4);
  EXPECT_EQ(lineMessage(2).message, kMessageLineRefused);
  EXPECT_EQ(lineMessage(2).text, kTextLineMode);
}

TEST(AreaConvert, TrackKindOfAWord) {
  // The kind is the 512-word block a word falls in: 11 * 512 + 3 = 5635 gives kind 12. The block
  // 6144..7167 belongs to no kind. 12800 is past kind 23's block, which starts at 12288.
  EXPECT_EQ(trackKindOf(0), 1);
  EXPECT_EQ(trackKindOf(511), 1);
  EXPECT_EQ(trackKindOf(512), 2);
  EXPECT_EQ(trackKindOf(11 * 512 + 3), 12);
  EXPECT_EQ(trackKindOf(6144), 0);  // skipped block
  EXPECT_EQ(trackKindOf(7168), 13);
  EXPECT_EQ(trackKindOf(12288 + 4), 23);
  EXPECT_EQ(trackKindOf(12800), 0);
  EXPECT_EQ(trackKindOf(kCellEmpty), 0);
  // For every kind, trackKindOf inverts kindOffset.
  for (int k = 1; k <= 23; ++k) EXPECT_EQ(trackKindOf(static_cast<uint16_t>(kindOffset(k) + 1)), k);
}

TEST_F(AreaFixture, ConvertChangesTheKindOfTheChosenCellsOnly) {
  const uint16_t switchWord = 48;  // a switch form of kind 1
  // The switch carries installations, so a conversion with only kConvertPlain must leave it alone.
  ASSERT_NE(installationsOf(switchWord), 0u);
  s.put(kX, kY, 0);  // plain straight kind 1
  s.put(kX + 1, kY, 1);
  s.put(kX + 2, kY, switchWord);
  s.put(kX + 3, kY, 512);     // kind 2 already
  s.put(kX + 4, kY, 0xD900);  // a landscape symbol
  s.put(kX + 9, kY, 0);       // outside the box
  // The box covers kX..kX+5 and kY..kY+1 on level 0. The cell at kX + 9 lies outside it.
  const CopyBox box{kX, kY, 0, kX + 5, kY + 1, 0};

  // from 0 and to 1 turn kind-1 words into kind 2 by adding 512, so 0 becomes 512 and 1 becomes
  // 513. Only those two count: the switch is skipped without the installations flag, 512 is
  // already kind 2, and 0xD900 is not track.
  ConvertResult r = convertTrack(log, box, ConvertParams{0, 1, kConvertPlain});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.converted, 2);
  EXPECT_EQ(s.world.grid.get(kX, kY, 0), 512);
  EXPECT_EQ(s.world.grid.get(kX + 1, kY, 0), 513);
  EXPECT_EQ(s.world.grid.get(kX + 2, kY, 0), switchWord);  // installations not chosen
  EXPECT_EQ(s.world.grid.get(kX + 4, kY, 0), 0xD900);
  EXPECT_EQ(s.world.grid.get(kX + 9, kY, 0), 0);
  EXPECT_EQ(log.undoCount(), 1u);

  r = convertTrack(log, box, ConvertParams{0, 1, kConvertInstallations});
  EXPECT_EQ(r.converted, 1);
  // With only kConvertInstallations the switch alone moves, by the same 512, and it keeps its
  // installations.
  EXPECT_EQ(s.world.grid.get(kX + 2, kY, 0), switchWord + 512);
  EXPECT_EQ(installationsOf(switchWord + 512), installationsOf(switchWord));

  // Back to kind 1 in one step, then undo restores the kinds of before.
  r = convertTrack(log, box, ConvertParams{1, 0, kConvertPlain | kConvertInstallations});
  // Kind 2 back to kind 1 takes the cells at kX, kX + 1, kX + 2 and kX + 3: 512, 513, 560 and 512.
  // Undo restores exactly the state left by the previous step.
  EXPECT_EQ(r.converted, 4);
  EXPECT_EQ(s.world.grid.get(kX + 3, kY, 0), 0);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(s.world.grid.get(kX + 3, kY, 0), 512);
  EXPECT_EQ(s.world.grid.get(kX + 2, kY, 0), switchWord + 512);

  // Nothing of the kind, the same kinds, a train or a reservation: nothing changes.
  const CellMap before = cellsOf(s.world, kX - 1, kY - 1, kX + 10, kY + 2);
  const size_t steps = log.undoCount();
  // The refusal codes: no cell of the source kind gives 2, equal kinds give 4, and a train mark or
  // a reserved word in the box gives 1. None of them may touch a cell or add an undo step.
  EXPECT_EQ(convertTrack(log, box, ConvertParams{5, 1, 3}).code, 2);
  EXPECT_EQ(convertTrack(log, box, ConvertParams{1, 1, 3}).code, 4);
  s.put(kX + 5, kY + 1, 0xBF00);
  EXPECT_EQ(convertTrack(log, box, ConvertParams{1, 0, 3}).code, 1);
  s.put(kX + 5, kY + 1, kCellEmpty);
  s.put(kX + 5, kY + 1, 0 | kReservationMark);
  EXPECT_EQ(convertTrack(log, box, ConvertParams{1, 0, 3}).code, 1);
  s.world.grid.clear(kX + 5, kY + 1, 0);
  EXPECT_EQ(cellsOf(s.world, kX - 1, kY - 1, kX + 10, kY + 2), before);
  EXPECT_EQ(log.undoCount(), steps);
  EXPECT_EQ(convertMessage(2).text, kTextNoTrackOfKind);
}

TEST_F(AreaFixture, LandscapeFillPlacesTheCountInClumpsOnEmptyCellsByTheShares) {
  AreaFillParams p;
  // Shares 3 and 1 on the second and fourth entries choose landscape digits 2 and 4 of set 3 page
  // 0. Those symbols are looked up below.
  p.shares = {0, 3, 0, 1, 0};
  p.count = 300;
  p.x1 = kX;
  p.y1 = kY;
  p.x2 = kX + 100;
  p.y2 = kY + 80;
  // An occupied cell inside the area must survive the fill untouched.
  s.put(kX + 50, kY + 40, 0);  // track in the middle stays
  const BuildingState plain;
  const uint16_t second = SymbolForDigit(plain, 3, 0, 2), fourth = SymbolForDigit(plain, 3, 0, 4);
  ASSERT_NE(second, kCellEmpty);

  const FillResult r = fillLandscape(log, p, 0, 1234);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.placed, 300);
  EXPECT_EQ(log.undoCount(), 1u);
  int seconds = 0, fourths = 0;
  // The scan runs wider than the area so that any cell placed outside it is caught. The area check
  // uses x2 and y2 as exclusive limits, and only level 0 is accepted.
  for (const auto& [pos, w] : cellsOf(s.world, kX - 40, kY - 40, kX + 140, kY + 120)) {
    const auto [x, y, l] = pos;
    if (x == kX + 50 && y == kY + 40) {
      EXPECT_EQ(w, 0);
      continue;
    }
    EXPECT_TRUE(x >= p.x1 && x < p.x2 && y >= p.y1 && y < p.y2 && l == 0) << x << "," << y;
    seconds += w == second;
    fourths += w == fourth;
  }
  EXPECT_EQ(seconds + fourths, 300);
  // With 300 cells at 3 : 1, about 225 and 75 are expected. "More than twice" leaves room for the
  // random clumping.
  EXPECT_GT(seconds, 2 * fourths);  // shares 3 : 1

  // The same seed gives the same landscape; another seed another one.
  const CellMap first = cellsOf(s.world, kX, kY, kX + 100, kY + 80);
  ASSERT_EQ(log.undo(), 0);
  // After undo only the middle track remains. Refilling with seed 1234 must rebuild the same map,
  // while seed 99 must not.
  EXPECT_EQ(cellsOf(s.world, kX, kY, kX + 100, kY + 80).size(), 1u);
  fillLandscape(log, p, 0, 1234);
  EXPECT_EQ(cellsOf(s.world, kX, kY, kX + 100, kY + 80), first);
  ASSERT_EQ(log.undo(), 0);
  fillLandscape(log, p, 0, 99);
  EXPECT_NE(cellsOf(s.world, kX, kY, kX + 100, kY + 80), first);
}

TEST_F(AreaFixture, LandscapeFillStopsWhenTheAreaIsFullAndRefusesWithoutSymbols) {
  AreaFillParams p;
  p.count = 5000;
  p.x1 = kX;
  p.y1 = kY;
  p.x2 = kX + 3;
  p.y2 = kY + 2;
  // The area is 3 by 2, so only 6 cells exist with exclusive limits. The 5000 requested are capped
  // by the free cells and still return code 0. The level argument -2 decides where every symbol
  // goes.
  FillResult r = fillLandscape(log, p, -2, 7);
  EXPECT_EQ(r.code, 0);
  EXPECT_LE(r.placed, 6);
  EXPECT_GT(r.placed, 0);
  for (const auto& [pos, w] : cellsOf(s.world, kX - 30, kY - 30, kX + 30, kY + 30)) EXPECT_EQ(std::get<2>(pos), -2);
  const size_t steps = log.undoCount();
  p.shares = {0, 0, 0, 0, 0};
  // All-zero shares give code 1. A page past the set-3 pages gives code 1, checked only when fewer
  // than 10 such pages exist. Neither adds an undo step.
  EXPECT_EQ(fillLandscape(log, p, 0, 7).code, 1);
  p.shares = {1, 0, 0, 0, 0};
  p.type = 10;  // a page our packs do not draw
  if (buildingPageCount(3) < 10) {
    EXPECT_EQ(fillLandscape(log, p, 0, 7).code, 1);
  }
  EXPECT_EQ(log.undoCount(), steps);
}

TEST_F(AreaFixture, SymbolFillWritesEmptyCellsAndOptionallyLandscape) {
  const uint16_t tree = 0xD904, grass = 0xD900;
  s.put(kX, kY, 0);
  s.put(kX + 1, kY, grass);
  s.world.grid.set(kX + 2, kY, -1, 0xBF00);
  // With the corners swapped, the box still spans kX..kX+2, kY..kY+1 on levels -1..0, which is 12
  // cells. The track, the grass and the 0xBF00 word occupy three of them, so 9 are filled.
  const CopyBox box{kX + 2, kY + 1, -1, kX, kY, 0};  // corners in any order
  FillResult r = fillSymbol(log, box, tree, false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.placed, 2 * 3 * 2 - 3);
  EXPECT_EQ(s.world.grid.get(kX, kY, 0), 0);
  EXPECT_EQ(s.world.grid.get(kX + 1, kY, 0), grass);
  EXPECT_EQ(s.world.grid.get(kX + 2, kY, -1), 0xBF00);
  EXPECT_EQ(s.world.grid.get(kX + 2, kY + 1, -1), tree);
  // With the landscape flag, only the grass cell is overwritten. The track and 0xBF00 never are.
  r = fillSymbol(log, box, tree, true);
  EXPECT_EQ(r.placed, 1);
  EXPECT_EQ(s.world.grid.get(kX + 1, kY, 0), tree);
  EXPECT_EQ(log.undoCount(), 2u);
  log.undo();
  log.undo();
  // The two undos leave only the three cells of before.
  EXPECT_EQ(cellsOf(s.world, kX - 1, kY - 1, kX + 3, kY + 2).size(), 3u);

  // Words that carry installations, portals, or nothing do not fill.
  for (uint16_t w : {uint16_t(48), kCellEmpty, uint16_t(0xBF01)}) EXPECT_EQ(fillSymbol(log, box, w, true).code, 1);
  // A box this large is refused with code 2. The count is 0 because both earlier steps were undone
  // and the refusals add nothing.
  EXPECT_EQ(fillSymbol(log, CopyBox{0, 0, 0, 4096, 2048, 0}, tree, false).code, 2);
  EXPECT_EQ(log.undoCount(), 0u);
  EXPECT_TRUE(fillableWord(tree));
  EXPECT_TRUE(fillableWord(12840));
  // A reserved track word is not fillable, though the landscape and graphic symbols are.
  EXPECT_FALSE(fillableWord(1 | kReservationMark));
}

TEST_F(AreaFixture, TransferMovesTheContentAsOneStepAlsoOntoCellsItLeaves) {
  s.put(kX, kY, 0);
  s.put(kX + 1, kY, 1);
  s.world.grid.set(kX + 1, kY + 1, -1, 0xD900);
  const CopyBox box{kX, kY, -1, kX + 2, kY + 1, 0};
  const CellMap before = cellsOf(s.world, kX - 5, kY - 5, kX + 8, kY + 8);

  // Each cell moves by (+1, +2) on its own level, and the source cells are cleared. Undo, redo and
  // undo must all return code 0 and restore the map.
  TransferResult r = transferArea(log, &s.trains, box, 1, 2, 0);  // overlaps the box
  ASSERT_EQ(r.code, 0) << u8(r.paste.detail);
  EXPECT_EQ((cellsOf(s.world, kX - 5, kY - 5, kX + 8, kY + 8)),
            (CellMap{{{kX + 1, kY + 2, 0}, 0}, {{kX + 2, kY + 2, 0}, 1}, {{kX + 2, kY + 3, -1}, 0xD900}}));
  EXPECT_EQ(log.undoCount(), 1u);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(cellsOf(s.world, kX - 5, kY - 5, kX + 8, kY + 8), before);
  ASSERT_EQ(log.redo(), 0);
  log.undo();

  // Across levels.
  r = transferArea(log, &s.trains, box, 0, 0, -3);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(s.world.grid.get(kX, kY, -3), 0);
  EXPECT_EQ(s.world.grid.get(kX + 1, kY + 1, -4), 0xD900);
  EXPECT_EQ(s.world.grid.get(kX, kY, 0), kCellEmpty);
  log.undo();
  EXPECT_EQ(cellsOf(s.world, kX - 5, kY - 5, kX + 8, kY + 8), before);
}

TEST_F(AreaFixture, TransferRefusalsChangeNothing) {
  s.put(kX, kY, 0);
  // The box spans kX..kX+2 on row kY. A shift of dx 4 would cover kX + 6 and hit the 0xD900 cell
  // there.
  s.put(kX + 6, kY, 0xD900);  // someone else's cell in the way
  const CopyBox box{kX, kY, 0, kX + 2, kY, 0};
  const CellMap before = cellsOf(s.world, kX - 5, kY - 5, kX + 10, kY + 5);
  struct Case {
    int dx, dy, dl, code;
  };
  // A zero shift gives 7 and shows no message. A blocked target gives 4. Leaving the levels (+1
  // above 0, -5 below the lowest) or moving x below 0 gives 3.
  const Case cases[] = {{0, 0, 0, 7}, {4, 0, 0, 4}, {0, 0, 1, 3}, {0, 0, -5, 3}, {-kX - 1, 0, 0, 3}};
  for (const Case& c : cases) {
    const TransferResult r = transferArea(log, &s.trains, box, c.dx, c.dy, c.dl);
    EXPECT_EQ(r.code, c.code) << c.dx << "," << c.dl;
    if (c.code != 7) {
      EXPECT_NE(transferMessage(r).message, 0);
    }
  }
  s.put(kX + 1, kY, 0xBF00);  // a train
  // A train mark inside the box refuses with code 1 and the train text. Once it is cleared, the
  // region and the undo count must be as before.
  const TransferResult r = transferArea(log, &s.trains, box, 0, 3, 0);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(transferMessage(r).text, kTextTrainInArea);
  s.world.grid.clear(kX + 1, kY, 0);
  EXPECT_EQ(cellsOf(s.world, kX - 5, kY - 5, kX + 10, kY + 5), before);
  EXPECT_EQ(log.undoCount(), 0u);
}

}  // namespace
}  // namespace velk::test
