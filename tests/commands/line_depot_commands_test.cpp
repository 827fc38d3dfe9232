// The line and depot commands of the program (305, 422, 421) on its start
// example, each through the command the menu runs.
#include <gtest/gtest.h>

#include "program/commands/depot_dialogs.h"
#include "program/commands/line_dialogs.h"
#include "started_program.h"

namespace velk {
namespace {

using A = DialogAction;

struct LineDepotCommands : test::StartedProgram {
  TrainSystem& trains() { return *trainsOf(program.world); }
  int shownCount(int templateNumber) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown) n += s.templateNumber == templateNumber;
    return n;
  }
};

TEST_F(LineDepotCommands, BothLineCommandsOpenTheListAndANewLineMarksTheLayout) {
  const int before = trains().lines.count();
  ASSERT_GT(before, 0);
  program.world.file.modified = false;
  platform.script().answerDialog([&](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlLinList), before); },
                                 {A::select(kCtlLinList, 0), A::press(kCtlLinNew)});
  platform.script().answerDialog({A::setText(kCtlLinName, u"X7"), A::press(1)});
  ASSERT_TRUE(program.command(305));
  EXPECT_EQ(trains().lines.count(), before + 1);
  EXPECT_EQ(u8(trains().lines.lines()[1].name), "X7");
  EXPECT_TRUE(program.world.file.modified);
  ASSERT_TRUE(program.command(422));
  EXPECT_EQ(shownCount(kLineListDialog), 2);
}

TEST_F(LineDepotCommands, DepotListUsesTheEditWindowsCursor) {
  ASSERT_GT(trains().depots.trackCount(), 0);
  const Depot& d = trains().depots.depots().front();
  const DepotTrack& t = d.tracks.front();
  // The cursor on the start example's depot track: a new track there is
  // refused, editing it from the list works.
  ASSERT_TRUE(program.views->setViewCursor(program.views->active(), t.x, t.y, t.level));
  platform.script().answerDialog(
      [&](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlDepList), trains().depots.trackCount()); },
      {A::press(kCtlDepNew), A::select(kCtlDepList, 0), A::press(kCtlDepEdit)});
  platform.script().answerBox(1);  // the message
  platform.script().answerDialog({A::setText(kCtlDepSpeed, u"15"), A::press(1)});
  ASSERT_TRUE(program.command(421));
  EXPECT_TRUE(platform.script().wasShown(391, 19811)) << platform.script().describe();
  EXPECT_EQ(d.tracks.front().speed, 15000);
}

}  // namespace
}  // namespace velk
