// The switch dialogs run headless: the decision for a train under manual
// switching, a new switch, renumbering, and the settings of each type with
// their refusals.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/switches/switch_dialogs.h"
#include "sim/time_word.h"
#include "switch_fixture.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk::test {
namespace {

using A = DialogAction;
// Same symbol codes as in the decision tests, so legs and raw results read the same way: on
// kThreeWay, leg 128 is exit 3.
constexpr uint16_t kTwoWay = 48;
constexpr uint16_t kThreeWay = 72;
constexpr uint16_t kCrossing = 16;

// Builds the dialog context on a headless platform whose script answers each dialog with queued
// control actions and records the messages shown. Members are initialized in declaration order, so
// the fixture, platform, texts, time, line and depot tables must stay above the contexts that are
// built from them.
struct SwitchDialogs : ::testing::Test {
  SwitchDialogs() {
    time.decimalSeparator = [] { return u'.'; };
    // One line named S1 and one depot track named Nord; their keys s1 and depot are what the rule
    // and depot-target checks compare against.
    lines.create(u"S1", 0, &s1);
    depots.createTrack(900, 900, 0, 2, u"Nord", 1, &depot);
    ctx.text = &text;
    // Counts each change the dialogs report; the new-switch test expects exactly one.
    ctx.changed = [this] { ++changes; };
  }
  // Looks up a message by number in the script's record of shown messages, which accumulates until
  // shown is cleared.
  bool shownMessage(int number) { return platform.script().findMessage(number) != nullptr; }

  SwitchFixture f;
  HeadlessPlatform platform;
  Messages messages{platform, f.texts};
  TimeText time{f.texts, &messages};
  LineTable lines;
  Depots depots;
  uint32_t s1 = 0;
  uint16_t depot = 0;
  RuleTextContext rules{f.texts, time, lines, &depots, nullptr, {}};
  SwitchTextContext text{rules, nullptr, nullptr};
  SwitchDialogContext ctx{messages.dialogs(), messages, f.sw, time, nullptr, {}, {}, {}, {}, {}, {}};
  int changes = 0;
};

// The cycle {1, 1, 1} with one train passed computes exit 2, so that box starts checked, and exit
// 3 is enabled on a three-way symbol. The dialog shows the switch's level -2 and afterwards
// restores the 0 that showLevel returned, which the hook logs as 100 + 0.
TEST_F(SwitchDialogs, ManualDecisionInsideTheClockStep) {
  ASSERT_EQ(f.place(5, 5, kThreeWay, kSwitchCounting, 1, 0, -2), 0);
  ASSERT_EQ(f.sw.setCounting(5, 5, -2, 0, {1, 1, 1}, {}, {}, 1), 0);  // computed: exit 2
  std::vector<int> levels;
  ctx.showLevel = [&](int l) {
    levels.push_back(l);
    return 0;
  };
  ctx.restoreLevel = [&](int l) { levels.push_back(100 + l); };
  f.sw.askManual = [this](const ManualSwitchQuestion& q) { return runManualSwitchDialog(ctx, q); };
  bool openWhileShown = false;
  bool preselected = false, thirdEnabled = false;
  // The callback inspects the controls as first shown, before the listed actions uncheck exit 2,
  // check exit 3 and press button 1.
  platform.script().answerDialog(
      [&](DialogControls& c) {
        openWhileShown = f.sw.manualDialogOpen();
        preselected = c.checked(kCtlSwExit1 + 1);
        thirdEnabled = c.enabled(kCtlSwExit1 + 2);
      },
      {A::uncheck(kCtlSwExit1 + 1), A::check(kCtlSwExit1 + 2), A::press(1)});
  TrainFilter t;
  t.flags = 0x0200;
  int32_t limit;
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, -2, limit), 128u) << "the user's exit 3";
  EXPECT_TRUE(openWhileShown);
  EXPECT_TRUE(preselected);
  EXPECT_TRUE(thirdEnabled);
  EXPECT_FALSE(f.sw.manualDialogOpen());
  EXPECT_EQ(levels, (std::vector<int>{-2, 100}));
  // Closing takes the computed exit (the cycle went on: exit 3 now).
  platform.script().answerDialog({A::press(2)});
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, -2, limit), 128u);
  bool paused = false;
  f.sw.pauseSimulation = [&] { paused = true; };
  // The pause button both calls the pauseSimulation hook and returns kSwitchPause.
  platform.script().answerDialog({A::press(kCtlSwPause)});
  EXPECT_EQ(f.sw.decideFacing(t, 5, 5, -2, limit), kSwitchPause);
  EXPECT_TRUE(paused);
  uint32_t cleared = 0, set = 0;
  f.sw.changeTrainFlags = [&](uint32_t c, uint32_t s) {
    cleared = c;
    set = s;
  };
  // Only the flag change is checked here: 0x0200 cleared and 0x0100 set, as with the StopAsking
  // choice.
  platform.script().answerDialog({A::press(kCtlSwStopAsking)});
  f.sw.decideFacing(t, 5, 5, -2, limit);
  EXPECT_EQ(cleared, 0x0200u);
  EXPECT_EQ(set, 0x0100u);
}

TEST_F(SwitchDialogs, NewSwitchAndRenumber) {
  f.world.grid.set(3, 3, 0, kTwoWay);
  // Type list entry 4 is the counting type. The new element gets the lowest free number, 1, and
  // one change is reported.
  platform.script().answerDialog({A::select(kCtlSwTypeList, 4), A::press(1)});  // counting
  ASSERT_TRUE(runNewSwitch(ctx, 3, 3, 0));
  const SwitchElement* e = f.sw.find(3, 3, 0, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, kSwitchCounting);
  EXPECT_EQ(e->number, 1);
  EXPECT_EQ(changes, 1);
  // A cell without a switch symbol.
  EXPECT_FALSE(runNewSwitch(ctx, 4, 3, 0));
  EXPECT_TRUE(shownMessage(801));
  // A crossing sub-element: its entry is the chosen leg of the cell.
  f.world.grid.set(7, 3, 0, kCrossing);
  // Type list entry 2 with index 2 builds crossing sub-element 2. The cell's second leg, 16,
  // becomes its entry, and the remaining legs 1, 2 and 32 become its exits in order.
  platform.script().answerDialog({A::select(kCtlSwTypeList, 2), A::setText(kCtlSwIndex, u"2"), A::press(1)});
  ASSERT_TRUE(runNewSwitch(ctx, 7, 3, 0));
  const SwitchElement* x = f.sw.find(7, 3, 0, 2);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->entry, 16u);
  EXPECT_EQ(x->exits, (std::array<uint32_t, 3>{1, 2, 32}));
  EXPECT_EQ(x->number, 2);
  // Renumbering to a number of another cell is refused, then done.
  platform.script().shown.clear();
  // The first answer, number 1, belongs to the switch at 3,3 and brings message 839. The dialog
  // then takes the second answer, 40.
  platform.script().answerDialog(
      {A::setText(kCtlSwNumber, u"1"), A::press(1), A::setText(kCtlSwNumber, u"40"), A::press(1)});
  EXPECT_TRUE(runRenumberSwitch(ctx, 7, 3, 0));
  EXPECT_TRUE(shownMessage(839));
  EXPECT_EQ(f.sw.find(7, 3, 0, 2)->number, 40);
}

// Each case leaves one field wrong and must show its message and return false. The wrong fields
// are a non-number weight (836), a weight of 100 or a single non-zero weight (837), passed equal
// to the weight sum 3 (873), and a reset count of 3, which is not below that sum (874).
TEST_F(SwitchDialogs, CountingRefusals) {
  ASSERT_EQ(f.place(5, 5, kTwoWay, kSwitchCounting, 1), 0);
  struct Case {
    const char16_t *w1, *w2, *passed, *resetTime, *resetCounted;
    int message;
  };
  const Case cases[] = {
      {u"x", u"1", u"0", u"", u"", 836}, {u"100", u"1", u"0", u"", u"", 837},    {u"3", u"0", u"0", u"", u"", 837},
      {u"2", u"1", u"3", u"", u"", 873}, {u"2", u"1", u"0", u"6:30", u"3", 874},
  };
  for (const Case& c : cases) {
    platform.script().shown.clear();
    platform.script().answerDialog({A::setText(kCtlSwWeight1, c.w1), A::setText(kCtlSwWeight1 + 1, c.w2),
                                    A::setText(kCtlSwPassed, c.passed), A::setText(kCtlSwResetTime1, c.resetTime),
                                    A::setText(kCtlSwResetPassed1, c.resetCounted), A::press(1)});
    EXPECT_FALSE(runSwitchSettings(ctx, 5, 5, 0, 0)) << c.message;
    EXPECT_TRUE(shownMessage(c.message)) << c.message << "\n" << platform.script().describe();
  }
  // Accepted: two entries at one time keep the first.
  platform.script().answerDialog({A::setText(kCtlSwWeight1, u"2"), A::setText(kCtlSwWeight1 + 1, u"1"),
                                  A::setText(kCtlSwPassed, u"1"), A::setText(kCtlSwResetTime1, u"6:30"),
                                  A::setText(kCtlSwResetPassed1, u"2"), A::setText(kCtlSwResetTime1 + 1, u"6:30"),
                                  A::setText(kCtlSwResetPassed1 + 1, u"0"), A::press(1)});
  // The stored counter is the sum 3 minus passed 1. The reset count 2 becomes counter 1 by the
  // same rule. A time given without days gets day mask 0x7F, and the duplicate 6:30 entry is
  // dropped, leaving resetTime[1] zero.
  ASSERT_TRUE(runSwitchSettings(ctx, 5, 5, 0, 0));
  const SwitchElement* e = f.sw.find(5, 5, 0, 0);
  EXPECT_EQ(e->weights, (std::array<int32_t, 3>{2, 1, 0}));
  EXPECT_EQ(e->counter, 2);
  EXPECT_EQ(e->resetTime[0], makeTime(0x7F, 6, 30));
  EXPECT_EQ(e->resetValue[0], 1);
  EXPECT_EQ(e->resetTime[1], 0u);
}

TEST_F(SwitchDialogs, RandomCategoryAndRules) {
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchRandom, 1), 0);
  // Random weights of 1 and 0 are refused with message 834, while 1 and 3 are accepted below.
  platform.script().answerDialog({A::setText(kCtlSwWeight1, u"1"), A::setText(kCtlSwWeight1 + 1, u"0"), A::press(1)});
  EXPECT_FALSE(runSwitchSettings(ctx, 1, 1, 0, 0));
  EXPECT_TRUE(shownMessage(834));
  platform.script().answerDialog({A::setText(kCtlSwWeight1, u"1"), A::setText(kCtlSwWeight1 + 1, u"3"), A::press(1)});
  ASSERT_TRUE(runSwitchSettings(ctx, 1, 1, 0, 0));
  EXPECT_EQ(f.sw.find(1, 1, 0, 0)->weights, (std::array<int32_t, 3>{1, 3, 0}));

  // Category names come from text numbers from 19600 on, and their first letters are what the
  // category fields accept. So "ba" gives mask 3 for group 2 of exit 2, whatever the letter order.
  f.texts.texts[19600] = u"A - High-speed";
  f.texts.texts[19601] = u"B - Express";
  ASSERT_EQ(f.place(3, 1, kThreeWay, kSwitchCategory, 2), 0);
  platform.script().answerDialog(
      {A::setText(kCtlSwCategory + 8 + 1, u"ba"), A::check(kCtlSwCategory + 16 + 4), A::press(1)});
  ASSERT_TRUE(runSwitchSettings(ctx, 3, 1, 0, 0));
  const SwitchElement* g = f.sw.find(3, 1, 0, 0);
  EXPECT_EQ(g->groups[1][1], 3u) << "exit 2, group 2: categories A and B";
  EXPECT_EQ(g->groups[2][3], 4u) << "exit 3: second state box";
  // Q names no category and is refused with message 831.
  platform.script().answerDialog({A::setText(kCtlSwCategory, u"Q"), A::press(1)});
  EXPECT_FALSE(runSwitchSettings(ctx, 3, 1, 0, 0));
  EXPECT_TRUE(shownMessage(831));

  ASSERT_EQ(f.place(5, 1, kThreeWay, kSwitchRules1, 3), 0);
  // Field kCtlSwList1 + 1 fills exit 2's rules and kCtlSwList1 + 5 exit 3's depot targets. S1
  // becomes the rule words {1, s1, 0}, and Nord:2 becomes the pair of the depot key and track 2.
  platform.script().answerDialog(
      {A::setText(kCtlSwList1 + 1, u"S1"), A::setText(kCtlSwList1 + 5, u"Nord:2"), A::press(1)});
  ASSERT_TRUE(runSwitchSettings(ctx, 5, 1, 0, 0));
  const SwitchElement* r = f.sw.find(5, 1, 0, 0);
  EXPECT_EQ(r->rules[1], (RuleWords{1, s1, 0}));
  EXPECT_EQ(r->depotTargets[2], (std::vector<uint32_t>{depot, 2}));
  // The settings copy goes to the clipboard hook; a paste fills the fields.
  std::vector<std::u16string> clip;
  ctx.copySettings = [&](const std::vector<std::u16string>& l) { clip = l; };
  ctx.pasteSettings = [&] { return std::vector<std::u16string>{u"S1", u"7", u""}; };
  // Copy hands seven strings to copySettings. Paste puts the three returned strings into the
  // fields in order: S1 fills exit 1's rule, the bare 7 leaves exit 2's S1 rule in place, and the
  // empty string leaves exit 3 without rules.
  platform.script().answerDialog({A::press(kCtlSwCopy), A::press(kCtlSwPaste), A::press(1)});
  ASSERT_TRUE(runSwitchSettings(ctx, 5, 1, 0, 0));
  EXPECT_EQ(clip.size(), 7u);
  EXPECT_EQ(r->rules[0], (RuleWords{1, s1, 0}));
  EXPECT_EQ(r->rules[1], (RuleWords{1, s1, 0})) << "the bare number did not replace it";
  EXPECT_TRUE(r->rules[2].empty());
  // With no element at 9,9, the settings dialog returns false.
  EXPECT_FALSE(runSwitchSettings(ctx, 9, 9, 0, 0));
}

}  // namespace
}  // namespace velk::test
