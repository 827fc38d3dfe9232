// The background picture (389) and font (392) commands of the options menu,
// run through the program: enabled, and what they change reaches the
// layout, the views' drawing settings and the options.
#include <gtest/gtest.h>

#include "frame/dialogs/dialog_fields.h"
#include "program/commands/background_dialog.h"
#include "program/commands/font_dialog.h"
#include "started_program.h"

namespace velk {
namespace {

using A = DialogAction;

using ViewSettingsCommands = test::StartedProgram;

TEST_F(ViewSettingsCommands, BackgroundPictureAndFonts) {
  EXPECT_TRUE(program.commandEnabled(389));
  EXPECT_TRUE(program.commandEnabled(392));

  // A 2 x 2 bitmap of 24 bits, chosen and shown.
  std::string bmp(54 + 16, '\0');
  const unsigned char header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                  0,   0,   0,  2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), bmp.begin());
  files.write("garden.bmp", bmp);
  const std::u16string path = u16((files.dir / "garden.bmp").string());
  program.world.file.modified = false;
  platform.script().answerDialog({A::press(kCtlBgChoose), A::setText(kCtlBgWidth, u"10"), A::press(kCtlDialogOk)});
  platform.script().answerFile(path);
  ASSERT_TRUE(program.command(389));
  EXPECT_TRUE(program.world.file.modified) << platform.script().describe();
  EXPECT_EQ(program.world.backgroundPicture, path);
  EXPECT_EQ(program.world.general.background[2], 10u);
  EXPECT_TRUE(program.world.general.flags & kFlagBackground);
  const BackgroundPicture& shown = program.display->settings.background;
  EXPECT_TRUE(shown.on);
  EXPECT_EQ(shown.width, 2);
  EXPECT_EQ(shown.cellsWide, 10);

  platform.script().answerDialog({A::press(kCtlFontChange + 3)});
  platform.script().answerFont(FontSpec{u"Status Test", {-12, 0, 400, 0, 0, 0}});
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(392));
  EXPECT_EQ(program.options.fonts[3].face, u"Status Test");
}

}  // namespace
}  // namespace velk
