// The dialog commands of the program on its start example: named
// positions (311), go to (312, 582), the searches (325-327) and the go-to
// prefix's "F", each through the command the menu or a key runs.
#include <gtest/gtest.h>

#include "frame/dialogs/dialog_fields.h"
#include "program/commands/position_dialogs.h"
#include "program/commands/search.h"
#include "started_program.h"

namespace velk {
namespace {

using A = DialogAction;

using ProgramDialogs = test::StartedProgram;

TEST_F(ProgramDialogs, MarksAndGoTo) {
  for (int id : {311, 312, 582, 325, 326, 327}) EXPECT_TRUE(program.commandEnabled(id)) << id;
  const GridPos start = cursor();
  program.world.file.modified = false;
  platform.script().answerDialog({A::select(kCtlMarkList, 42), A::press(kCtlMarkSet),
                                  A::setText(kCtlMarkName, u"North yard"), A::press(kCtlMarkRename),
                                  A::press(kCtlDialogCancel)});
  ASSERT_TRUE(program.command(311));
  EXPECT_EQ(program.world.general.positions[42].pos, start);
  EXPECT_TRUE(program.world.file.modified);

  // The go-to dialog moves the cursor; so does its second command.
  platform.script().answerDialog({A::setText(kCtlGoX, u"200"), A::setText(kCtlGoY, u"300"),
                                  A::setText(kCtlGoLevel, u"-1"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(312));
  EXPECT_EQ(cursor(), (GridPos{200, 300, -1}));
  platform.script().answerDialog({A::setText(kCtlGoX, u"201"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(582));
  EXPECT_EQ(cursor(), (GridPos{201, 300, -1}));

  // Back to the mark through the dialog.
  platform.script().answerDialog({A::select(kCtlMarkList, 42), A::press(kCtlMarkGoTo)});
  ASSERT_TRUE(program.command(311));
  EXPECT_EQ(cursor(), start);

  // Ctrl+Q F: the text search, here over the names of the marks.
  platform.script().answerDialog(
      {A::setText(kCtlSearchText, u"yard"), A::check(kCtlSearchNames), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.views->setViewCursor(0, 10, 10, 0));
  ASSERT_TRUE(program.viewKey(kHotCtrl, u'Q', 0));
  ASSERT_TRUE(program.viewKey(0, u'F', u'F'));
  EXPECT_EQ(cursor(), start) << platform.script().describe();
}

TEST_F(ProgramDialogs, SymbolSearchRepeatedVisitsEveryCellInTurn) {
  const GridPos start = cursor();
  // A track cell of the start example near the cursor.
  GridPos on = start;
  for (int dx = -40; dx <= 40 && program.world.grid.symbolInRange(on.x, on.y, 0) == kCellEmpty; ++dx)
    for (int dy = -40; dy <= 40; ++dy)
      if (program.world.grid.symbolInRange(start.x + dx, start.y + dy, 0) != kCellEmpty) {
        on = GridPos{start.x + dx, start.y + dy, 0};
        break;
      }
  const uint16_t word = program.world.grid.symbolInRange(on.x, on.y, 0);
  ASSERT_NE(word, kCellEmpty);
  std::vector<GridPos> all;
  for (std::optional<GridPos> p; (p = findSymbolInGrid(program.world.grid, word, p, std::nullopt));) all.push_back(*p);
  ASSERT_FALSE(all.empty());

  ASSERT_TRUE(program.views->setViewCursor(0, on.x, on.y, 0));
  platform.script().answerDialog({A::press(kCtlSymbolAtCursor), A::press(kCtlDialogOk)});  // from the beginning
  ASSERT_TRUE(program.command(326));
  EXPECT_EQ(cursor(), all[0]);
  // Each repetition moves on; after the last the question starts again at the first.
  for (size_t i = 1; i < all.size(); ++i) {
    ASSERT_TRUE(program.command(327));
    EXPECT_EQ(cursor(), all[i]) << i;
  }
  platform.script().answerBox(kBoxYes);
  ASSERT_TRUE(program.command(327));
  EXPECT_EQ(cursor(), all[0]);
  EXPECT_TRUE(platform.script().findMessage(374));
  EXPECT_EQ(program.infoBoxes.count(), 0);
}

}  // namespace
}  // namespace velk
