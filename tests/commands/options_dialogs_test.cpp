// The general and file options dialogs: values shown, checked and applied.
#include "program/commands/options_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// Members initialize in declaration order, so `messages` is built after `platform` and `texts`,
// and `ctx` after everything it refers to. Moving `ctx` higher would hand it references to members
// not yet constructed. The dialogs write their results into `options` and, through the pointer,
// into `layout`.
struct OptionsDialogs : ::testing::Test {
  test::MapTexts texts{{18027, u"backups"}, {18039, u"recent"}, {18041, u"code page"}, {18044, u"interval"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  GeneralSettings layout;
  OptionsDialogContext ctx{messages.dialogs(), messages, options, &layout, {}};
};

TEST_F(OptionsDialogs, FileOptionsAreCheckedFieldByFieldThenApplied) {
  // Each refused value shows its message and keeps the dialog open; the
  // last press of OK with every field right applies them all.
  platform.script().answerDialog(
      {A::setText(kCtlBackups, u"1001"), A::press(1), A::setText(kCtlBackups, u" 3 "),
       A::setText(kCtlRecentCount, u"40"), A::press(1), A::setText(kCtlRecentCount, u"5"),
       A::setText(kCtlCodePageIn, u"65001"), A::press(1), A::setText(kCtlCodePageIn, u"1250"),
       A::check(kCtlAutoModified), A::uncheck(kCtlAutoOff), A::setText(kCtlAutoHours, u"0"),
       A::setText(kCtlAutoMinutes, u"0"), A::setText(kCtlAutoSeconds, u"0"), A::press(1),
       A::setText(kCtlAutoMinutes, u"15"), A::check(kCtlEmbed), A::uncheck(kCtlRecentTest), A::press(1)});
  // Traced through the queued actions, four OK presses are refused and keep the dialog open:
  // backups 1001, recent count 40, code page 65001, and an interval of all zeros. The fifth press
  // succeeds, and the function returns true.
  EXPECT_TRUE(runFileOptionsDialog(ctx));
  // Each refused step must have shown its message. The loop checks only that each was shown, not
  // their order; `<< m` names the missing number on failure.
  for (int m : {319, 329, 358, 357}) EXPECT_NE(platform.script().findMessage(m), nullptr) << m;
  // " 3 " is accepted, so the surrounding spaces are trimmed before the number is checked.
  EXPECT_EQ(options.backupCount, 3);
  EXPECT_EQ(options.recentCount, 5);
  EXPECT_EQ(options.cpAnsiToUnicode, 1250);
  EXPECT_EQ(options.cpUnicodeToAnsi, -1);  // empty: the system's
  // The hours and seconds fields stay 0 and minutes become 15, so the interval is 15 * 60 = 900
  // seconds.
  EXPECT_EQ(options.autoSaveSeconds, 900);
  EXPECT_TRUE(options.autoSaveOnlyModified);
  EXPECT_FALSE(options.recentTest);
  // The embed choice is stored as a flag bit in the general settings, not in `options`.
  EXPECT_TRUE(layout.flags & kFlagEmbedFiles);
}

TEST_F(OptionsDialogs, CancelChangesNothing) {
  const Options before = options;
  platform.script().answerDialog({A::setText(kCtlBackups, u"7"), A::press(2)});
  EXPECT_FALSE(runFileOptionsDialog(ctx));
  // Cancel (press 2) leaves every field of `options` equal to the copy taken before the dialog
  // ran.
  EXPECT_EQ(options, before);
}

TEST_F(OptionsDialogs, GeneralOptions) {
  platform.script().answerDialog({A::uncheck(kCtlWriteAtExit), A::uncheck(kCtlTimeSeparator), A::check(kCtlLevelAll),
                                  A::uncheck(kCtlLevelActive), A::check(kCtlExtraDisplay), A::press(1)});
  EXPECT_TRUE(runGeneralOptionsDialog(ctx));
  EXPECT_FALSE(options.writeAtExit);
  EXPECT_EQ(options.timeSeparator, 0);
  // Some options are read back only as raw strings by name: the level choices leave "MarkZOpt" as
  // "G".
  EXPECT_EQ(u8(options.raw("MarkZOpt")), "G");
  // Letter 8 of raw option "H" becomes 'X' after the checks, while letter 0 keeps its 'K'.
  EXPECT_EQ(options.raw("H")[8], u'X');
  EXPECT_EQ(options.raw("H")[0], u'K');  // the other letters stay
}

}  // namespace
}  // namespace velk
