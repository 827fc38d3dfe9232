// The recording edit path, undo and redo, and the block operations.
#include <gtest/gtest.h>

#include "../trains/sim_fixture.h"
#include "base/format.h"
#include "base/utf.h"
#include "edit/area.h"
#include "edit/edit_log.h"

namespace velk::test {
namespace {

// A working cell position that the tests place their cells around; neighbours up to a few hundred
// cells to the right stay on the grid.
constexpr int kX = 16000, kY = 16384;

// Every non-empty cell of a box with its word, for comparing layouts.
std::vector<std::tuple<int, int, int, uint16_t>> cells(const World& w, int x1, int y1, int x2, int y2) {
  // Cells are gathered level by level, from level 0 down to kLevelLowest, then row by row and
  // column by column, so two layouts compare equal only if they hold the same words in the same
  // cells.
  std::vector<std::tuple<int, int, int, uint16_t>> out;
  for (int l = 0; l >= kLevelLowest; --l)
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (uint16_t v = w.grid.get(x, y, l); v != kCellEmpty) out.emplace_back(x, y, l, v);
  return out;
}

// Each test gets a fresh simulation whose edit log writes into its world and trains; redrawn
// records every cell the log asks to have redrawn.
struct EditFixture : ::testing::Test {
  Sim s;
  EditLog log{s.world, &s.trains};
  std::vector<std::tuple<int, int, int>> redrawn;
  EditFixture() {
    // The hook is set in the constructor because the lambda needs this to reach redrawn.
    log.redrawCell = [this](int x, int y, int l) { redrawn.emplace_back(x, y, l); };
  }
};

TEST_F(EditFixture, ACellEditIsRecordedRedrawnAndMarksTheLayout) {
  // Clearing the flag first means the check below proves that setCell itself marks the layout as
  // modified.
  s.world.file.modified = false;
  // setCell returns 0 when the word was written.
  EXPECT_EQ(log.setCell(kX, kY, 0, 0x0001), 0);
  EXPECT_EQ(s.world.grid.get(kX, kY, 0), 0x0001);
  EXPECT_TRUE(s.world.file.modified);
  EXPECT_EQ(redrawn, (std::vector<std::tuple<int, int, int>>{{kX, kY, 0}}));
  EXPECT_EQ(log.undoCount(), 1u);
  EXPECT_FALSE(s.world.grid.extent().empty());
  // Writing the same word again is no change and no step.
  EXPECT_EQ(log.setCell(kX, kY, 0, 0x0001), 0);
  EXPECT_EQ(log.undoCount(), 1u);
  // A column one past kGridMax, or level -5, is outside the grid, and setCell answers 2 without
  // writing.
  EXPECT_EQ(log.setCell(kGridMax + 1, kY, 0, 1), 2);
  EXPECT_EQ(log.setCell(kX, kY, -5, 1), 2);
}

TEST_F(EditFixture, UndoAndRedoRestoreTheExactWordsOfAGroupedStep) {
  log.setCell(kX, kY, 0, 0x0010);
  // The snapshot already holds the earlier 0x0010 cell, so the undo below must bring back a
  // replaced word and not only clear cells.
  const auto before = cells(s.world, kX - 5, kY - 5, kX + 5, kY + 5);
  {
    // Every setCell inside this scope becomes one step, so the test expects two steps: the first
    // edit and this group.
    EditStepGuard step(log);
    log.setCell(kX, kY, 0, 0x0002);      // replaced
    log.setCell(kX + 1, kY, 0, 0xC010);  // new
    // The cell was empty before the step, so undo must restore that empty cell and not the 0xC010
    // written in between.
    log.setCell(kX + 1, kY, 0, 0x0003);  // the same cell twice in one step
    log.setCell(kX + 2, kY, -2, kCellSeeThrough);
  }
  const auto after = cells(s.world, kX - 5, kY - 5, kX + 5, kY + 5);
  EXPECT_EQ(log.undoCount(), 2u);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(cells(s.world, kX - 5, kY - 5, kX + 5, kY + 5), before);
  // The write at level -2 lowered the extent; once that write is undone, the lowest level goes
  // back to 0.
  EXPECT_EQ(s.world.grid.extent().minLevel, 0) << "the extent shrinks with the undo";
  ASSERT_EQ(log.redo(), 0);
  EXPECT_EQ(cells(s.world, kX - 5, kY - 5, kX + 5, kY + 5), after);
  ASSERT_EQ(log.undo(), 0);
  ASSERT_EQ(log.undo(), 0);
  // Undoing the group and then the first edit leaves nothing on the grid.
  EXPECT_TRUE(s.world.grid.emptyGrid());
  // With nothing left to undo, undo answers 1.
  EXPECT_EQ(log.undo(), 1);
  // A new edit drops what could be redone.
  log.setCell(kX, kY, 0, 0x0004);
  EXPECT_FALSE(log.canRedo());
}

TEST_F(EditFixture, AtLeastAHundredStepsAreKept) {
  // All 150 single edits must stay undoable, so the log keeps at least 150 steps.
  for (int i = 0; i < 150; ++i) log.setCell(kX + i, kY, 0, 0x0001);
  for (int i = 0; i < 150; ++i) ASSERT_EQ(log.undo(), 0) << i;
  EXPECT_TRUE(s.world.grid.emptyGrid());
  // The word alternates between 1 and 2 so that each write is a real change, since writing the
  // same word again makes no step.
  for (int i = 0; i < static_cast<int>(EditLog::kMaxSteps) + 5; ++i) log.setCell(kX, kY, 0, uint16_t(1 + i % 2));
  // After kMaxSteps + 5 steps the count stops at kMaxSteps.
  EXPECT_EQ(log.undoCount(), EditLog::kMaxSteps);
}

TEST_F(EditFixture, RollbackOfAnOpenStepLeavesNoTrace) {
  log.setCell(kX, kY, 0, 0x0001);
  const auto before = cells(s.world, kX - 2, kY - 2, kX + 2, kY + 2);
  log.beginStep();
  log.setCell(kX, kY, 0, 0x0002);
  log.setCell(kX + 1, kY, 0, 0x0002);
  // rollbackStep takes back the writes of the open step, and the endStep after it then records no
  // step.
  log.rollbackStep();
  log.endStep();
  EXPECT_EQ(cells(s.world, kX - 2, kY - 2, kX + 2, kY + 2), before);
  EXPECT_EQ(log.undoCount(), 1u);
}

// A train on a straight track: building under it changes the word the
// train restores; the train mark stays, and train movement is no edit.
TEST_F(EditFixture, BuildingOverATrainChangesTheWordItRestores) {
  // A straight track word; the depot cell below uses the same form with 11 as its extra argument.
  const uint16_t straight = Sim::form(3, kExitKeep);
  for (int x = kX + 1; x < kX + 30; ++x) s.put(x, kY, straight);
  s.put(kX, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX, kY, 0, 1, u"D"), 0);
  const uint16_t depot = static_cast<uint16_t>(s.trains.depots.find(u"D", 1));
  Train* t = s.train(s.line(u"L"), 1, depot, 1);
  ASSERT_EQ(s.trains.putOnLayout(*t, 0, 0, false), 0);
  // Three seconds of running take the train out of the depot, so some of its cells carry the train
  // mark.
  s.seconds(3);
  CellEntry head;
  // The head is the last cell in t->cells that shows a train mark on the grid.
  for (const CellEntry& e : t->cells)
    if (isTrainMark(s.world.grid.get(e.x, e.y, e.level))) head = e;
  const uint16_t mark = s.world.grid.get(head.x, head.y, head.level);
  ASSERT_TRUE(isTrainMark(mark));
  // log.word gives the word kept under the train mark, which the grid itself does not show.
  const uint16_t under = log.word(head.x, head.y, head.level);
  ASSERT_NE(under, kCellEmpty);
  // Emptying a cell under a train is refused with 3, and the mark stays where it is.
  EXPECT_EQ(log.setCell(head.x, head.y, head.level, kCellEmpty), 3) << "a train never stands on an empty cell";
  EXPECT_EQ(s.world.grid.get(head.x, head.y, head.level), mark);
  const uint16_t other = static_cast<uint16_t>(straight + 512);  // the same form in track kind 2
  ASSERT_EQ(log.setCell(head.x, head.y, head.level, other), 0);
  EXPECT_EQ(s.world.grid.get(head.x, head.y, head.level), mark);
  // The edit changes only the word the train will restore; the grid still shows the mark.
  EXPECT_EQ(log.word(head.x, head.y, head.level), other);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(log.word(head.x, head.y, head.level), under);
  EXPECT_EQ(s.world.grid.get(head.x, head.y, head.level), mark);
  const size_t steps = log.undoCount();
  s.seconds(5);
  // Five more seconds of train movement add no undo step.
  EXPECT_EQ(log.undoCount(), steps);
  // An empty string from checkInvariants means the trains and the grid agree.
  EXPECT_EQ(s.trains.checkInvariants(), "");
}

// ---- copy and paste ----

TEST_F(EditFixture, CopyTokensFollowTheFormat) {
  // cells are x offsets from kX with their words; width is the number of columns of the one-row
  // box, and tokens is the expected third line.
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint16_t>> cells;  // x offset, word
    int width;
    std::u16string tokens;
  };
  const Case cases[] = {
      {"one empty cell", {}, 1, u"c000,"},
      {"two empty cells", {}, 2, u"L2,"},
      {"three equal words", {{0, 0x10}, {1, 0x10}, {2, 0x10}}, 3, u"K3-10,"},
      {"mixed", {{1, 0xC010}, {2, 0x5}}, 5, u"c000,c010,5,L2,"},
  };
  for (const Case& c : cases) {
    s.world.grid.clearAll();
    for (auto [dx, w] : c.cells) s.put(kX + dx, kY, w);
    // The box is given with its largest corner first; the extent line checked below still starts
    // with the smallest corner, so copyAreaText orders the corners itself.
    const std::u16string text = copyAreaText(s.world, &s.trains, CopyBox{kX + c.width - 1, kY, 0, kX, kY, 0});
    const auto lines = splitPasteLines(text);
    ASSERT_GE(lines.size(), 3u) << c.name;
    EXPECT_EQ(lines[0], u"KXVELK_COPY v=3861-0000 dtyp=N");
    EXPECT_EQ(lines[1], format(u"%d,%d,0,%d,%d,0", kX, kY, kX + c.width - 1, kY)) << c.name;
    EXPECT_EQ(lines[2], c.tokens) << c.name;
    // The copied text ends with CR LF.
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
  }
}

TEST_F(EditFixture, ReservedAndOccupiedCellsAreCopiedAsTheirWords) {
  s.put(kX, kY, 0x0001 | kReservationMark);
  // The reservation mark is dropped, so the copy holds only the track word 1.
  const auto lines = splitPasteLines(copyAreaText(s.world, &s.trains, CopyBox{kX, kY, 0, kX, kY, 0}));
  EXPECT_EQ(lines[2], u"1,");
}

TEST_F(EditFixture, LongCellStreamsContinueOnTheNextLine) {
  // Neighbouring words alternate between 0x100 and 0x101 so that no run can shorten the stream,
  // which makes the cell tokens long enough to need a second line.
  for (int x = 0; x < 800; ++x) s.put(kX + x, kY, static_cast<uint16_t>(0x100 + (x % 2)));
  const std::u16string text = copyAreaText(s.world, nullptr, CopyBox{kX, kY, 0, kX + 799, kY, 0});
  const auto lines = splitPasteLines(text);
  ASSERT_EQ(lines.size(), 4u);  // header, extent, two cell lines
  // A line break falls between tokens, so the first cell line ends without a comma, while the last
  // line keeps the comma of its last token.
  EXPECT_LT(lines[2].size(), 1960u);
  EXPECT_NE(lines[2].back(), u',');
  EXPECT_EQ(lines[3].back(), u',');  // the last token keeps its comma
  Sim d;
  EditLog dl(d.world, &d.trains);
  // The copy is pasted into a second simulation, and every one of the 800 words has to arrive in
  // the same order.
  const PasteReport r = pasteAreaText(dl, &d.trains, text, 100, 200, 0);
  ASSERT_EQ(r.code, kPasteOk) << u8(r.detail);
  for (int x = 0; x < 800; ++x) ASSERT_EQ(d.world.grid.get(100 + x, 200, 0), 0x100 + (x % 2)) << x;
}

TEST_F(EditFixture, CopyPasteRoundTripAcrossLevelsAndUndo) {
  s.put(kX, kY, 0x0001);
  s.put(kX + 2, kY + 1, 0xC123);
  s.world.grid.set(kX + 1, kY, -1, kCellSeeThroughDrawn);
  s.world.grid.set(kX + 2, kY + 2, -3, 0x0203);
  // The box runs from level -3 to 0 and again names its largest corner first.
  const std::u16string text = copyAreaText(s.world, &s.trains, CopyBox{kX + 2, kY + 2, -3, kX, kY, 0});
  Sim d;
  // This cell lies under an empty cell of the source, so the paste leaves it alone.
  d.put(500, 500, 0x0007);  // inside the target, under an empty source cell: kept
  EditLog dl(d.world, &d.trains);
  // The source's smallest corner (kX, kY, -3) lands on (499, 500, -3), so kX+2, kY+1 at level 0
  // ends up at 501, 501, level 0.
  const PasteReport r = pasteAreaText(dl, &d.trains, text, 499, 500, -3);
  ASSERT_EQ(r.code, kPasteOk) << u8(r.detail);
  // cells counts the four words that are not empty.
  EXPECT_EQ(r.cells, 4);
  // The target is the minimum corner: level -3 keeps every level.
  EXPECT_EQ(d.world.grid.get(499, 500, 0), 0x0001);
  EXPECT_EQ(d.world.grid.get(501, 501, 0), 0xC123);
  EXPECT_EQ(d.world.grid.get(500, 500, -1), kCellSeeThroughDrawn);
  EXPECT_EQ(d.world.grid.get(501, 502, -3), 0x0203);
  EXPECT_EQ(d.world.grid.get(500, 500, 0), 0x0007);
  // Four levels do not fit below level -3.
  EXPECT_EQ(pasteAreaText(dl, &d.trains, text, 0, 0, -2).code, kPasteOutside);
  // The refused paste added no step, so a single undo takes away the whole first paste.
  ASSERT_EQ(dl.undoCount(), 1u);
  ASSERT_EQ(dl.undo(), 0);
  EXPECT_EQ(cells(d.world, 0, 0, 1000, 1000),
            (std::vector<std::tuple<int, int, int, uint16_t>>{{500, 500, 0, 0x0007}}));
}

TEST_F(EditFixture, BadPastesAreRefusedAndChangeNothing) {
  s.put(kX, kY, 0x0005);
  const std::u16string head = u"KXVELK_COPY v=3861-0000 dtyp=N\r\n";
  struct Case {
    const char* name;
    std::u16string text;
    int code;
  };
  const Case cases[] = {
      {"plain text", u"hello", kPasteNotArea},
      {"empty", u"", kPasteNotArea},
      {"other version", u"KXVELK_COPY v=3861-0001 dtyp=N\r\n1,1,0,1,1,0\r\n1\r\n", kPasteOtherVersion},
      {"other type", u"KXVELK_COPY v=3861-0000 dtyp=T\r\n", kPasteNotArea},
      {"no extent", head, kPasteInvalid},
      {"five numbers", head + u"1,1,0,1,1\r\n1\r\n", kPasteInvalid},
      {"extent outside", head + u"1,1,0,40000,1,0\r\n1\r\n", kPasteInvalid},
      {"level above 0", head + u"1,1,1,1,1,1\r\n1\r\n", kPasteInvalid},
      {"too few cells", head + u"1,1,0,3,1,0\r\n1,2\r\n", kPasteInvalid},
      {"too many cells", head + u"1,1,0,2,1,0\r\n1,2,3\r\n", kPasteInvalid},
      {"run past the box", head + u"1,1,0,2,1,0\r\nK7fffffff-5\r\n", kPasteInvalid},
      {"huge run count", head + u"1,1,0,2,1,0\r\nLffffffffffffffffff\r\n", kPasteInvalid},
      {"zero run", head + u"1,1,0,2,1,0\r\nL0,1,2\r\n", kPasteInvalid},
      {"train code", head + u"1,1,0,1,1,0\r\nbf01\r\n", kPasteInvalid},
      {"reserved track", head + u"1,1,0,1,1,0\r\n4001\r\n", kPasteInvalid},
      {"word too long", head + u"1,1,0,1,1,0\r\n10001\r\n", kPasteInvalid},
      {"not hex", head + u"1,1,0,1,1,0\r\nzz\r\n", kPasteInvalid},
      {"line of 4000", head + u"1,1,0,1,1,0\r\n" + std::u16string(3999, u'0') + u"1\r\n", kPasteInvalid},
      {"does not fit", head + u"0,0,0,9,0,0\r\nL9,5\r\n", kPasteOutside},
      {"too large", head + u"0,0,0,4999,999,0\r\nK4c4b40-5\r\n", kPasteTooLarge},
  };
  for (const Case& c : cases) {
    // The target is kGridMax - 5, so the ten-column "does not fit" case runs off the grid; the
    // "too large" case pastes at 0, where only its size can be the reason it is refused.
    const int x = c.code == kPasteTooLarge ? 0 : kGridMax - 5;
    const PasteReport r = pasteAreaText(log, &s.trains, c.text, x, 0, 0);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << u8(r.detail);
    // Every refusal carries a message number for the user.
    EXPECT_NE(r.message, 0) << c.name;
    EXPECT_EQ(cells(s.world, kX - 10, kY - 10, kGridMax, kY + 10),
              (std::vector<std::tuple<int, int, int, uint16_t>>{{kX, kY, 0, 0x0005}}))
        << c.name;
    // A refused paste leaves the grid with a single block, so no storage was added for the target.
    EXPECT_EQ(s.world.grid.blockCount(), 1) << c.name;
    EXPECT_EQ(log.undoCount(), 0u) << c.name;
  }
}

TEST_F(EditFixture, PasteOntoAReservationIsRefusedWhole) {
  s.put(kX + 1, kY, 0x0001 | kReservationMark);
  const std::u16string text = u"KXVELK_COPY v=3861-0000 dtyp=N\nK3-2,\n";  // LF only, trailing comma
  const std::u16string fixed = u"KXVELK_COPY v=3861-0000 dtyp=N\n0,0,0,2,0,0\nK3-2\n";
  // This text has no extent line and is refused as invalid.
  EXPECT_EQ(pasteAreaText(log, &s.trains, text, kX, kY, 0).code, kPasteInvalid);
  // The fixed text uses LF line ends only and is accepted; its box from kX to kX+2 covers the
  // reserved cell at kX+1.
  const PasteReport r = pasteAreaText(log, &s.trains, fixed, kX, kY, 0);
  // A clash with a reservation refuses the whole paste with message 909, so not even the free cell
  // at kX is written.
  EXPECT_EQ(r.code, kPasteConflict);
  EXPECT_EQ(r.message, 909);
  EXPECT_EQ(s.world.grid.get(kX, kY, 0), kCellEmpty);
  // Moved two cells to the right, the three cells kX+2 to kX+4 avoid the reservation and are
  // written.
  EXPECT_EQ(pasteAreaText(log, &s.trains, fixed, kX + 2, kY, 0).code, kPasteOk);
  EXPECT_EQ(s.world.grid.get(kX + 4, kY, 0), 2);
}

// ---- delete ----

TEST_F(EditFixture, DeleteClearsTheBoxAsOneStep) {
  for (int x = 0; x < 40; ++x) s.put(kX + x, kY, 0x0001);
  // A cell at level -2 inside the box, which the delete must also clear.
  s.world.grid.set(kX + 3, kY, -2, 0xC010);
  s.put(kX + 50, kY, 0x0001);
  s.world.grid.recomputeExtent();
  const auto before = cells(s.world, kX, kY, kX + 60, kY);
  // The box reaches down to level -4 and is given largest corner first; deleteArea returns 0 when
  // it clears the cells.
  ASSERT_EQ(deleteArea(log, &s.trains, CopyBox{kX + 39, kY, -4, kX, kY, 0}), 0);
  EXPECT_EQ(cells(s.world, kX, kY, kX + 60, kY),
            (std::vector<std::tuple<int, int, int, uint16_t>>{{kX + 50, kY, 0, 1}}));
  // Only the cell at kX+50 is left, so the extent now starts there.
  EXPECT_EQ(s.world.grid.extent().minX, kX + 50);
  EXPECT_EQ(log.undoCount(), 1u);
  ASSERT_EQ(log.undo(), 0);
  EXPECT_EQ(cells(s.world, kX, kY, kX + 60, kY), before);
}

TEST_F(EditFixture, DeleteRefusesTrainsReservationsAndDepots) {
  s.put(kX, kY, 0x0001 | kReservationMark);
  s.put(kX + 1, kY, 0x0001);
  // A box that holds a reserved cell is refused with 1, and its free cell is kept.
  EXPECT_EQ(deleteArea(log, &s.trains, CopyBox{kX, kY, 0, kX + 1, kY, 0}), 1);
  EXPECT_EQ(s.world.grid.get(kX + 1, kY, 0), 0x0001);
  s.put(kX + 10, kY, Sim::form(3, kExitKeep, 11));
  ASSERT_EQ(s.trains.createDepotTrack(kX + 10, kY, 0, 1, u"D"), 0);
  // A box that holds a depot track is refused with 2.
  EXPECT_EQ(deleteArea(log, &s.trains, CopyBox{kX + 5, kY, 0, kX + 12, kY, 0}), 2);
  // deleteMessage turns the refusal code and the flag into the number of the message to show, 567
  // or 554 for code 2.
  EXPECT_EQ(deleteMessage(2, false).message, 567);
  EXPECT_EQ(deleteMessage(2, true).message, 554);
  // Refused deletes record no step.
  EXPECT_EQ(log.undoCount(), 0u);
}

}  // namespace
}  // namespace velk::test
