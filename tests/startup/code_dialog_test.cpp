/*
 * Tests the protection-code dialog and the code guard of the layout commands. Each scripted answer
 * is used once, in the order it was queued. The fixture routes the commands' code question to the
 * dialog in its entering form. The guard keeps asking until the code matches or the user cancels.
 * Once a matching code is given, the guard does not ask again.
 */
#include "program/startup/code_dialog.h"

#include <gtest/gtest.h>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/layout_commands.h"
#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
namespace {

struct CodeDialog : ::testing::Test {
  HeadlessPlatform platform;
  test::MapTexts texts{{11141, u"Enter the code:"}, {11142, u"New code:"}};
  Messages messages{platform, texts};
  World world{texts};
  FileSlots slots;
  PathDirs dirs;
  LayoutFileSettings settings;
  LayoutIo io{slots, dirs, settings};
  LayoutCommands commands{world, messages, io};
  void SetUp() override {
    // Without this hook, codeGuard would have no dialog to ask through.
    commands.hooks.askCode = [this] { return askProtectionCode(messages.dialogs(), false); };
  }
};

TEST_F(CodeDialog, SetCodeThenTheGuardAsksForItOncePerProcess) {
  platform.script().answerDialog({DialogAction::setText(140, u"  abcd1234"), DialogAction::press(1)});
  auto typed = askProtectionCode(messages.dialogs(), true);
  ASSERT_TRUE(typed);
  EXPECT_EQ(*typed, u"abcd1234");  // leading blanks removed
  ASSERT_TRUE(commands.setProtectionCode(*typed));
  EXPECT_TRUE(world.file.modified);

  // Clearing codeEntered makes the next codeGuard call ask again.
  world.file.codeEntered = false;  // as after opening the layout in a new process
  platform.script().answerDialog({DialogAction::setText(140, u"WRONG999"), DialogAction::press(1)});
  // Button 1 closes error box 274, and the dialog comes back. Button 2 then cancels it, so the
  // guard fails.
  platform.script().answerBox(1);                            // error 274: wrong code
  platform.script().answerDialog({DialogAction::press(2)});  // then the user gives up
  EXPECT_FALSE(commands.codeGuard());
  EXPECT_TRUE(platform.script().wasShown(274, 11140)) << platform.script().describe();

  // The code was set in lower case, yet the upper-case entry passes.
  platform.script().answerDialog({DialogAction::setText(140, u"ABCD1234"), DialogAction::press(1)});
  EXPECT_TRUE(commands.codeGuard());
  EXPECT_TRUE(commands.codeGuard());  // given once: not asked again
  // An empty script proves the second guard call showed nothing.
  EXPECT_TRUE(platform.script().empty());
}

TEST_F(CodeDialog, CancelGivesNothing) {
  platform.script().answerDialog({DialogAction::press(2)});
  EXPECT_FALSE(askProtectionCode(messages.dialogs(), false));
  ASSERT_FALSE(platform.script().shown.empty());
  // The control with number 190 holds the prompt text 11141 when the dialog is called with false.
  EXPECT_EQ(platform.script().shown.back().templateNumber, kCodeDialog);
  EXPECT_EQ(platform.script().shown.back().controls.at(190), u"Enter the code:");
}

}  // namespace
}  // namespace velk
