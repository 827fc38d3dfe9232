// The area-building commands of the program (315-320, 510, 511) on its
// start example, each through the command the menu runs: one undo step
// each, installations moving with their cells, the selection following.
#include <gtest/gtest.h>

#include "edit/area_building.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/installations.h"
#include "layout/grid.h"
#include "program/commands/area_dialogs.h"
#include "started_program.h"

namespace velk {
namespace {

using A = DialogAction;

struct AreaCommands : test::StartedProgram {
  TrackGrid& grid() { return program.world.grid; }
  int shownCount(int templateNumber) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown) n += s.templateNumber == templateNumber;
    return n;
  }
  // A free row well below the example.
  int freeY() { return grid().extent().maxY + 20; }
  // A switch cell of the example without train or reservation.
  std::optional<GridPos> switchCell() {
    const GridExtent& e = grid().extent();
    for (int l = e.minLevel; l <= e.maxLevel; ++l)
      for (int y = e.minY; y <= e.maxY; ++y)
        for (int x = e.minX; x <= e.maxX; ++x) {
          const uint16_t w = grid().get(x, y, l);
          if (w <= kTrackMax && !(w & kReservationMark) && (installationsOf(w) & kInstSwitch)) return GridPos{x, y, l};
        }
    return std::nullopt;
  }
};

// The line runs from the one-cell selection at (x, y), used as the first corner, to the cursor at
// (x+6, y+3): with bend checked that gives three diagonal cells to (x+3, y+3) and three straight
// ones after them.
TEST_F(AreaCommands, LineRunsFromTheFirstCornerToTheCursorAsOneStep) {
  const int y = freeY(), x = 16000, level = view().level;
  // A selection of the single cell (x, y) sets the first corner; hiding it at once means 315
  // builds from that corner to the cursor and not over a shown selection.
  ASSERT_EQ(program.views->setSelection(GridPos{x, y, level}, GridPos{x, y, level}, false), 0);
  program.views->selectionVisibility(kSelHide);
  ASSERT_TRUE(program.views->setViewCursor(program.views->active(), x + 6, y + 3, level));
  // The undo count is read before the command so the test can require exactly one new step for the
  // whole line.
  const size_t steps = program.editLog->undoCount();
  // Dialog answers are queued before the command runs, and the headless platform plays them when
  // the dialog opens; the width field is not typed, so it keeps the stored 1.
  platform.script().answerDialog({A::setText(kCtlAreaField + kLineFieldMode, u"3"),
                                  A::check(kCtlAreaCheck + kLineCheckBend), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(315));
  // The option holds width, mode and bend in that order, so 1 is the untouched width, 3 the typed
  // mode and 1 the checked bend.
  EXPECT_EQ(u8(program.options.raw("BauStrecke")), "1,3,1");
  EXPECT_EQ(program.editLog->undoCount(), steps + 1);
  // Diagonal to (x+3, y+3), then straight to (x+6, y+3), kind 3.
  const int kind3 = kindOffset(3);
  // Within kind 3, offset 2 is the word expected on the diagonal cells and offset 0 the word on
  // the straight ones.
  EXPECT_EQ(grid().get(x, y, level), kind3 + 2);
  EXPECT_EQ(grid().get(x + 1, y + 1, level), kind3 + 2);
  EXPECT_EQ(grid().get(x + 5, y + 3, level), kind3 + 0);
  EXPECT_EQ(grid().get(x + 6, y + 3, level), kind3 + 0);
  // undo() returns 0 when it succeeds; afterwards the whole row y+3 from x to x+6 is empty, so the
  // single step also held the straight part.
  ASSERT_EQ(program.editLog->undo(), 0);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(grid().get(x + i, y + 3, level), kCellEmpty);

  // Three parallel tracks of a straight line, with the selection shown.
  ASSERT_EQ(program.views->setSelection(GridPos{x, y, level}, GridPos{x + 4, y, level}, true), 0);
  // Mode is not typed, so it stays 3 as stored by the first run; width 3 makes three parallel
  // tracks on rows y, y+1 and y+2, and row y+3 stays empty.
  platform.script().answerDialog({A::setText(kCtlAreaField + kLineFieldWidth, u"3"),
                                  A::uncheck(kCtlAreaCheck + kLineCheckBend), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(315));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(grid().get(x + 4, y + row, level), kind3) << row;
  EXPECT_EQ(grid().get(x + 4, y + 3, level), kCellEmpty);
  ASSERT_EQ(program.editLog->undo(), 0);

  // Line mode 24 has no straight track: refused with its message.
  platform.script().answerDialog({A::setText(kCtlAreaField + kLineFieldMode, u"24"), A::press(kCtlDialogOk)});
  // The dialog accepts mode 24, and the command refuses it afterwards; program.command still
  // returns true because the command was handled.
  ASSERT_TRUE(program.command(315));
  EXPECT_TRUE(platform.script().wasShown(kMessageLineRefused, kTextLineMode)) << platform.script().describe();
  // steps was read before the first run and both earlier runs were undone, so this equality shows
  // that the refused run added no step.
  EXPECT_EQ(program.editLog->undoCount(), steps);
}

TEST_F(AreaCommands, SelectionCommandsWithoutAShownSelectionOnlyBeep) {
  // With the selection hidden, each command in the first list must refuse before any dialog opens.
  program.views->selectionVisibility(kSelHide);
  const size_t shown = platform.script().shown.size();
  for (int id : {316, 318, 319, 320, 510, 511}) {
    const int beeps = platform.beeps;
    ASSERT_TRUE(program.command(id)) << id;
    EXPECT_EQ(platform.beeps, beeps + 1) << id;
  }
  EXPECT_EQ(platform.script().shown.size(), shown) << platform.script().describe();
  // All eight ids, 315 and 317 included, are handled by the program even though those two are not
  // in the beep loop.
  for (int id : {315, 316, 317, 318, 319, 320, 510, 511}) EXPECT_TRUE(program.handles(id)) << id;
}

TEST_F(AreaCommands, TransferCarriesTheSwitchAndTheSelectionAndUndoesInOneStep) {
  const std::optional<GridPos> sw = switchCell();
  ASSERT_TRUE(sw);
  // dy moves the switch's row to freeY(), which is 20 rows below the example's extent, so the
  // target cell is empty.
  const int dy = freeY() - sw->y;
  ASSERT_TRUE(program.views->setViewCursor(program.views->active(), sw->x, sw->y, sw->level));
  // A shown one-cell selection on the switch is what 319 moves; the cursor is placed there as
  // well.
  ASSERT_EQ(program.views->setSelection(*sw, *sw, true), 0);
  const uint16_t word = grid().get(sw->x, sw->y, sw->level);
  Installations& inst = program.installations();
  // The object count and JSON dump taken here let the test show that the switch object was moved
  // and not copied or dropped.
  const size_t objects = inst.objectCount();
  const std::string before = inst.dumpJson();
  const size_t steps = program.editLog->undoCount();

  // The callback runs when the dialog opens, before the queued actions, and checks that the level
  // field is disabled for this example; only Y is typed.
  platform.script().answerDialog(
      [&](DialogControls& c) { EXPECT_FALSE(c.enabled(kCtlAreaField + kTransferFieldLevel)); },
      {A::setText(kCtlAreaField + kTransferFieldY, u16(std::to_string(dy))), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(319));
  EXPECT_EQ(grid().get(sw->x, sw->y + dy, sw->level), word) << platform.script().describe();
  EXPECT_EQ(grid().get(sw->x, sw->y, sw->level), kCellEmpty);
  // The same number of installation objects together with a changed dump holding the new y means
  // the switch moved with its cell.
  EXPECT_EQ(inst.objectCount(), objects);
  // The switch moved with its cell.
  const std::string moved = inst.dumpJson();
  EXPECT_NE(moved, before);
  EXPECT_NE(moved.find("\"y\": " + std::to_string(sw->y + dy)), std::string::npos) << moved;
  // The selection follows the moved cells to the new row.
  EXPECT_EQ(program.views->selection().first.y, sw->y + dy);
  EXPECT_EQ(program.editLog->undoCount(), steps + 1);

  // One level down and back up with 511 / 510: the view follows.
  const int level = view().level;
  // The level step is tried only when a lower level exists and the cell under the moved switch is
  // empty; 511 moves down and 510 back up, and the view's level follows each move.
  if (level > kLevelLowest && grid().get(sw->x, sw->y + dy, level - 1) == kCellEmpty) {
    ASSERT_TRUE(program.command(511));
    EXPECT_EQ(grid().get(sw->x, sw->y + dy, level - 1), word);
    EXPECT_EQ(view().level, level - 1);
    ASSERT_TRUE(program.command(510));
    EXPECT_EQ(grid().get(sw->x, sw->y + dy, level), word);
    EXPECT_EQ(view().level, level);
    ASSERT_EQ(program.editLog->undo(), 0);
    ASSERT_EQ(program.editLog->undo(), 0);
  }
  ASSERT_EQ(program.editLog->undo(), 0);
  EXPECT_EQ(grid().get(sw->x, sw->y, sw->level), word);
  EXPECT_EQ(grid().get(sw->x, sw->y + dy, sw->level), kCellEmpty);

  // Onto the example's own track next to the switch: refused, nothing changes.
  ASSERT_EQ(program.views->setSelection(*sw, *sw, true), 0);
  int ox = 0, oy = 0;
  // The !ox && !oy guard keeps the first occupied neighbour, checked in the order right, left,
  // down, up; that offset moves the switch onto existing track.
  for (const auto& [dx1, dy1] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    if (!ox && !oy && grid().get(sw->x + dx1, sw->y + dy1, sw->level) != kCellEmpty) ox = dx1, oy = dy1;
  ASSERT_TRUE(ox || oy);
  platform.script().answerDialog({A::setText(kCtlAreaField + kTransferFieldX, u16(std::to_string(ox))),
                                  A::setText(kCtlAreaField + kTransferFieldY, u16(std::to_string(oy))),
                                  A::press(kCtlDialogOk)});
  // Both the dump and the undo count are taken just before the refused run, so that any change it
  // made would show.
  const std::string again = inst.dumpJson();
  const size_t stepsBefore = program.editLog->undoCount();
  ASSERT_TRUE(program.command(319));
  EXPECT_TRUE(platform.script().wasShown(kMessageTransferRefused, kTextTargetOccupied)) << platform.script().describe();
  EXPECT_EQ(grid().get(sw->x, sw->y, sw->level), word);
  EXPECT_EQ(inst.dumpJson(), again);
  EXPECT_EQ(program.editLog->undoCount(), stepsBefore);
  // The selection stays on the switch's own column when the transfer is refused.
  EXPECT_EQ(program.views->selection().first.x, sw->x);
}

TEST_F(AreaCommands, ConvertFillAndAreaBuildingWorkOnTheShownSelection) {
  const int y = freeY(), x = 16000, level = view().level;
  // Four plain cells from x to x+3 on row y; the selection reaches (x+4, y+1), so (x+4, y) and the
  // whole of row y+1 are left empty for the fill.
  for (int i = 0; i < 4; ++i) grid().set(x + i, y, level, 0);  // plain kind-1 track
  ASSERT_EQ(program.views->setSelection(GridPos{x, y, level}, GridPos{x + 4, y + 1, level}, true), 0);

  // Only the target kind is typed; the source kind and the flags keep their stored defaults.
  platform.script().answerDialog({A::setText(kCtlAreaField + kConvertFieldTo, u"9"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(316));
  EXPECT_EQ(grid().get(x + 3, y, level), kindOffset(9));
  // The dialog shows kinds counted from one and stores them from zero, so the typed 9 is stored as
  // 8 and the default source kind 1 as 0.
  EXPECT_EQ(u8(program.options.raw("StrUmb")), "0,8,1");

  // The fill: digit 1 of landscape page A on the empty cells.
  BuildingState& s = program.buildingState();
  // Set 3 with page 0 chooses landscape page A, and SymbolForDigit gives the word that digit 1
  // must place; it has to be a real symbol for the checks below to mean anything.
  s.set = 3;
  s.page[3] = 0;
  const uint16_t symbol = SymbolForDigit(s, 1);
  ASSERT_NE(symbol, kCellEmpty);
  platform.script().answerDialog({A::setText(kCtlAreaField + kFillFieldDigit, u"1"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(318));
  EXPECT_EQ(grid().get(x + 4, y, level), symbol);
  EXPECT_EQ(grid().get(x, y + 1, level), symbol);
  EXPECT_EQ(grid().get(x, y, level), kindOffset(9));

  // Area building offers the selection's rectangle; everything is full, so
  // it places nothing, and the option keeps the rectangle.
  const size_t steps = program.editLog->undoCount();
  platform.script().answerDialog(
      [&](DialogControls& c) {
        // The selection (x, y)–(x+4, y+1) is offered with right and bottom one past the last cell,
        // so the bottom shows y+2 and the stored right is x+5.
        EXPECT_EQ(u8(c.text(kCtlAreaField + kAreaFieldLeft)), std::to_string(x));
        EXPECT_EQ(u8(c.text(kCtlAreaField + kAreaFieldBottom)), std::to_string(y + 2));
      },
      {A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(317));
  // Every cell of the selection is already full, so nothing is placed and no undo step is added.
  EXPECT_EQ(program.editLog->undoCount(), steps);
  // The first nine values are the stored defaults, unchanged because no field was typed; the last
  // four are the offered rectangle x, y, x+5, y+2.
  EXPECT_EQ(u8(program.options.raw("BauFlaeche")), "10,10,10,10,10,1,100,20,20," + std::to_string(x) + "," +
                                                       std::to_string(y) + "," + std::to_string(x + 5) + "," +
                                                       std::to_string(y + 2));
}

}  // namespace
}  // namespace velk
