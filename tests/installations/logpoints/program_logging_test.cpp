// The log commands of the program on its start example: the log point at
// the cursor (310) as one undo step, the list (429) and the next log point
// (331) offered only when points exist, the log options (396) kept in the
// options, and F11 (528) starting and ending the log in the log folder.
#include <gtest/gtest.h>

#include "../../commands/started_program.h"
#include "frame/dialogs/dialog_fields.h"
#include "installations/logpoints/log_dialogs.h"
#include "log_fixture.h"
#include "program/commands/menu_model.h"

namespace velk {
namespace {

using A = DialogAction;
using ProgramLogging = test::StartedProgram;

TEST_F(ProgramLogging, LogPointCommandsAndUndo) {
  LogPoints& log = *logPointsOf(program.world);
  test::TempDir dir;
  program.paths.logs = u16(dir.folder());
  ASSERT_TRUE(program.command(528));
  ASSERT_TRUE(log.logging());
  for (int id : {429, 331}) EXPECT_FALSE(program.commandEnabled(id)) << id;
  EXPECT_TRUE(program.commandEnabled(310));
  const GridPos at = cursor();
  platform.script().answerDialog({A::setText(kCtlLogName, u"Gate"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(310));
  ASSERT_NE(log.at(at.x, at.y, at.level), nullptr) << platform.script().describe();
  for (int id : {429, 331, 576}) EXPECT_TRUE(program.commandEnabled(id)) << id;
  // The next log point is the only one: the cursor goes to it.
  ASSERT_TRUE(program.views->setViewCursor(0, at.x + 3, at.y, at.level));
  ASSERT_TRUE(program.command(331));
  EXPECT_EQ(cursor(), at);
  // One undo step takes the point away again.
  ASSERT_TRUE(program.commandEnabled(kCommandUndo));
  ASSERT_TRUE(program.command(kCommandUndo));
  EXPECT_EQ(log.at(at.x, at.y, at.level), nullptr);
  // Undo puts the log points back; the log goes on. A new layout ends it.
  EXPECT_TRUE(log.logging());
  program.world.reset();
  EXPECT_FALSE(log.logging());
}

TEST_F(ProgramLogging, OptionsAndStartEnd) {
  test::TempDir dir;
  program.paths.logs = u16(dir.folder());
  platform.script().answerDialog(
      {A::check(kCtlLogOptStatus), A::setText(kCtlLogOptSeparator, u"|"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(396));
  EXPECT_EQ(program.options.raw("Log_Opt"), u"35");  // 0x01 | 0x02 | 0x20
  EXPECT_EQ(program.options.raw("Log_Sep"), u"\"|\"");
  LogPoints& log = *logPointsOf(program.world);
  ASSERT_TRUE(program.command(528));
  ASSERT_TRUE(log.logging()) << platform.script().describe();
  EXPECT_EQ(log.options().separator, u'|');
  ASSERT_TRUE(program.command(528));
  EXPECT_FALSE(log.logging());
  EXPECT_TRUE(test::fs::exists(dir.path / "velk_00.log"));
  // No free name: message 680 and no log.
  for (unsigned n = 1; n < 100; ++n) std::ofstream(dir.path / u8(logFileName(n))) << "x";
  platform.script().shown.clear();
  ASSERT_TRUE(program.command(528));
  EXPECT_FALSE(log.logging());
  EXPECT_TRUE(platform.script().wasShown(680, 6000)) << platform.script().describe();
}

}  // namespace
}  // namespace velk
