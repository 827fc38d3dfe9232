// The display options (340), scale (388) and graphic-file list (480-483)
// commands of the program on its start example, run as the menu runs them.
#include <gtest/gtest.h>

#include "frame/dialogs/dialog_fields.h"
#include "program/commands/display_dialogs.h"
#include "program/commands/graphic_lists.h"
#include "started_program.h"
#include "trains/train_system.h"

namespace velk {
namespace {

using A = DialogAction;

using DisplayCommands = test::StartedProgram;

TEST_F(DisplayCommands, DisplayOptionsReachTheDrawingAndTheSelection) {
  // The start example begins with info marks on and the selection hidden, so both changes below
  // are real switches.
  ASSERT_TRUE(program.display->settings.infoMarks);
  ASSERT_FALSE(program.views->selection().visible);
  platform.script().answerDialog({A::uncheck(kCtlShowInfoMarks), A::check(kCtlSelectionShown),
                                  A::setText(kCtlFrameRate, u"12"), A::press(kCtlDialogOk)});
  // Command 340 runs the display options dialog with the scripted answers.
  ASSERT_TRUE(program.command(340));
  EXPECT_FALSE(program.options.infoMarks);
  EXPECT_FALSE(program.display->settings.infoMarks);
  EXPECT_TRUE(program.views->selection().visible);
  // " 12" is not needed here: a plain "12" passes the frame-rate check.
  EXPECT_EQ(program.options.frameRate, 12);
  // 539 is the selection command, so its checked state follows the views' selection.
  EXPECT_TRUE(program.commandChecked(539));
}

TEST_F(DisplayCommands, ScaleMarksTheLayoutAndReachesTheTrains) {
  ASSERT_GE(program.trains().trainCount(), 1);
  Train& t = *program.trains().trains().front();
  // With speed 100000, the interval works out to 450000000 / 32 = 14062500, then / 100000 = 140
  // with integer division.
  t.speed = 100000;
  // Cleared so that only the scale command can set the flag again.
  program.world.file.modified = false;
  platform.script().answerDialog({A::setText(kCtlScale, u"32"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(388));
  EXPECT_EQ(program.world.general.scale, 32u);
  EXPECT_TRUE(program.world.file.modified);
  EXPECT_EQ(t.cellInterval, 450000000 / 32 / 100000);

  // The same scale again changes nothing.
  program.world.file.modified = false;
  // OK with the shown value of 32 is no change, so the layout stays unmodified.
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(388));
  EXPECT_FALSE(program.world.file.modified);
}

TEST_F(DisplayCommands, EachListCommandEditsItsList) {
  struct Case {
    int command;
    std::vector<std::u16string>* list;
    const char* stored;
  };
  GeneralSettings& g = program.world.general;
  // Each case pairs a command with its list and the name expected from the file answer "a". The
  // list's extension is appended, so 480 and 483 both give "a.uzg".
  const Case cases[] = {{480, &g.vehicleGraphics, "a.uzg"},
                        {481, &g.pictureFiles, "a.nfz"},
                        {482, &g.symbolSets, "a.uz1"},
                        {483, &g.extraGraphics, "a.uzg"}};
  for (const Case& c : cases) {
    program.world.file.modified = false;
    platform.script().answerDialog(
        {A::select(kCtlGraphicList, 1), A::press(kCtlGraphicChoose), A::press(kCtlDialogOk)});
    // Only the file name is kept, not its folder.
    platform.script().answerFile(u16((files.dir / "a").string()));
    ASSERT_TRUE(program.command(c.command));
    // The describe() output lists what the script showed, to help when a case fails.
    EXPECT_EQ(u8((*c.list)[1]), c.stored) << c.command << platform.script().describe();
    EXPECT_TRUE(program.world.file.modified) << c.command;
  }
}

}  // namespace
}  // namespace velk
