// The sound point dialog run headless: a point is made from the choices,
// a point with neither horn nor bell is refused with message 306, and the
// dialog shows what the point holds.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/soundpoints/soundpoint_dialog.h"
#include "layout/grid.h"
#include "sim/time_text.h"
#include "test_texts.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk {
namespace {

using A = DialogAction;

constexpr uint16_t kPointWord = 130;  // a sound-point cell running W-E
// The point's position, used in every test.
constexpr int kX = 0x4000, kY = 0x4000;

// Line S1 is created so that the rule text "S1" resolves to s1. The point's cell is placed, and
// every call of `changed` is counted.
struct SoundPointDialogTest : ::testing::Test {
  SoundPointDialogTest() {
    lines.create(u"S1", 0, &s1);
    world.grid.set(kX, kY, 0, kPointWord);
    ctx.changed = [this] { ++changes; };
  }
  // Text numbers the dialog and the rule reader look up, given only the strings the tests need.
  test::MapTexts texts{{21700, u"TLHKUVABXYDRMOEZNPWGCS"},
                       {21701, u"RBW"},
                       {21702, u"-"},
                       {21703, u"NYM"},
                       {21704, u"NYM"},
                       {21705, u"next"},
                       {21706, u"last"},
                       {21707, u"/DRU"},
                       {21110, u"*"},
                       {19803, u"right"},
                       {19802, u"left"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  LineTable lines;
  Depots depots;
  World world{texts};
  InstallationHooks hooks;
  SoundPoints points{world, hooks};
  uint32_t s1 = 0;
  RuleTextContext rc{texts, time, lines, &depots, &messages, {}};
  // The dialog gets its messages, the point store and the rule-text context through this one
  // context.
  SoundPointDialogContext ctx{messages.dialogs(), messages, points, rc, {}, {}};
  int changes = 0;
};

TEST_F(SoundPointDialogTest, MakesAPointFromTheChoicesAndShowsItAgain) {
  // The first function checks the controls as the dialog opens, and the actions then run in order.
  // Pressing 1 accepts and pressing 2 cancels.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_TRUE(c.checked(kCtlSoundHorn + 1));  // a new point blows the horn
        EXPECT_TRUE(c.checked(kCtlSoundDirFirst));
        EXPECT_TRUE(c.checked(kCtlSoundDirSecond));
        EXPECT_EQ(u8(c.text(kCtlSoundDirFirst)), "right");
      },
      {A::uncheck(kCtlSoundHorn + 1), A::check(kCtlSoundHorn + 2), A::uncheck(kCtlSoundBell),
       A::check(kCtlSoundBell + 3), A::uncheck(kCtlSoundDirSecond), A::uncheck(kCtlSoundTrains),
       A::check(kCtlSoundTrains + 1), A::setText(kCtlSoundRules, u"S1"), A::press(1)});
  ASSERT_TRUE(runSoundPointDialog(ctx, kX, kY, 0)) << platform.script().describe();
  const SoundPoint* p = points.at(kX, kY, 0);
  ASSERT_NE(p, nullptr);
  // Horn choice 2 gives horn with hold, bell choice 3 the endless bell, and the second train
  // choice only matching trains.
  EXPECT_EQ(p->flags, kSoundPointHorn | kSoundPointHornHold | kSoundPointBellEndless | kSoundPointOnlyMatching);
  EXPECT_EQ(p->directions, 8u);
  // "S1" is read back as the rule words {1, s1, 0}.
  EXPECT_EQ(p->rules, (RuleWords{1, s1, 0}));
  // Accepting the new point calls `changed` exactly once.
  EXPECT_EQ(changes, 1);
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_TRUE(c.checked(kCtlSoundHorn + 2));
        EXPECT_TRUE(c.checked(kCtlSoundBell + 3));
        EXPECT_TRUE(c.checked(kCtlSoundTrains + 1));
        EXPECT_FALSE(c.checked(kCtlSoundDirSecond));
        EXPECT_EQ(u8(c.text(kCtlSoundRules)), "S1");
      },
      {A::press(2)});
  // Cancelling leaves the stored point as it was and returns false.
  EXPECT_FALSE(runSoundPointDialog(ctx, kX, kY, 0));
  EXPECT_FALSE(runSoundPointDialog(ctx, kX + 1, kY, 0));  // no sound-point cell
}

TEST_F(SoundPointDialogTest, APointWithoutHornOrBellIsRefused) {
  // The refused accept keeps the dialog open, so a second press cancels it.
  platform.script().answerDialog({A::uncheck(kCtlSoundHorn + 1), A::check(kCtlSoundHorn), A::press(1), A::press(2)});
  EXPECT_FALSE(runSoundPointDialog(ctx, kX, kY, 0));
  EXPECT_TRUE(platform.script().wasShown(306, 18031)) << platform.script().describe();
  EXPECT_EQ(points.at(kX, kY, 0), nullptr);
}

}  // namespace
}  // namespace velk
