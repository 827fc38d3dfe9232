// The dispatcher message list and its settings dialogs, run headless.
#include "program/commands/dispatcher_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"
#include "trains/train.h"

namespace velk {
namespace {

using A = DialogAction;

struct DispatcherList : ::testing::Test {
  DispatcherList() {
    // The line's number is written into s1, and the tests post it as both line arguments so that
    // rows show the name S1.
    lines.create(u"S1", 0, &s1);
    // Records every go-to request and answers with hasWindow, so a test can make the jump fail by
    // clearing that flag.
    ctx.goTo = [this](int x, int y, int level) {
      wentTo.push_back({x, y, level});
      return hasWindow;
    };
    ctx.help = [this](int topic) { helpTopics.push_back(topic); };
    ctx.redrawIndicator = [this] { ++redraws; };
    // A fixed clock: every posted message gets day 3 and 7:05:09, which is why each expected row
    // reads "Tue  7:05:09".
    d.now = [] {
      DispatcherMessage m;
      m.dayCount = 3;
      m.weekday = 2;
      m.hour = 7;
      m.minute = 5;
      m.second = 9;
      return m;
    };
  }
  // Returns the first shown item built from the given template, or nullptr if that dialog never
  // opened.
  const ShownItem* dialog(int templateNumber) {
    for (const ShownItem& s : platform.script().shown)
      if (s.templateNumber == templateNumber) return &s;
    return nullptr;
  }

  // Only these text numbers resolve. 4200 is the caption format, and the others are the kind texts
  // that end each row.
  test::MapTexts texts{{4200, u"Messages: %u"},
                       {4507, u"Trains meet"},
                       {4506, u"No track ahead"},
                       {4510, u"Depot entry"},
                       {17022, u"Tue"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  Dispatcher d;
  LineTable lines;
  uint32_t s1 = 0;
  // Members are initialised in declaration order, so ctx must stay below messages, d, lines and
  // options, whose references it takes.
  DispatcherListContext ctx{messages.dialogs(), messages, d, lines, options, {}, {}, {}, {}};
  std::vector<GridKey> wentTo;
  std::vector<int> helpTopics;
  bool hasWindow = true;
  int redraws = 0;
};

// With no messages, only message 605 (text 4000) appears and the list dialog is never built.
TEST_F(DispatcherList, EmptyListShowsWarning605AndNoDialog) {
  runDispatcherList(ctx);
  EXPECT_TRUE(platform.script().wasShown(605, 4000));
  EXPECT_EQ(dialog(kDispatcherListDialog), nullptr);
}

TEST_F(DispatcherList, RowsTitleAndOpeningMarksRead) {
  // A return of 0 means the post was accepted. The fifth argument appears as "12." and the sixth
  // and seventh as line names in the row.
  ASSERT_EQ(d.post(7, 10, 20, 0, 12, static_cast<int32_t>(s1), static_cast<int32_t>(s1), -1), 0);
  ASSERT_EQ(d.post(6, 11, 20, 0, 0, 0, 0, 0), 0);
  // Two unread messages give indicator 2. After the list has been opened the value drops to 1, and
  // later tests show 3 for a full list and 0 for an empty one.
  EXPECT_EQ(dispatcherIndicator(d), 2);
  // Button 2 closes the list at once, so this test only checks what opening it does.
  platform.script().answerDialog({A::press(2)});
  runDispatcherList(ctx);
  // Opening the list marks every message read, and the redraw callback lets the status indicator
  // follow.
  EXPECT_FALSE(d.unread());
  EXPECT_EQ(dispatcherIndicator(d), 1);
  EXPECT_GT(redraws, 0);
  const ShownItem* s = dialog(kDispatcherListDialog);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(u8(s->caption), "Messages: 2");
  // The third argument is the oldest day. Day 3 minus 3 prints as "  0", the two line names are
  // right-aligned in 12 columns, and the kind text comes last.
  const std::string row = u8(dispatcherRow(ctx, d.messages()[0], 3));
  EXPECT_EQ(row, "  0 Tue  7:05:09           S1           S1    12. Trains meet");
  const std::string row2 = u8(dispatcherRow(ctx, d.messages()[1], 3));
  // The second message's zero line and number fields print as dashes, not as names or numbers.
  EXPECT_EQ(row2, "  0 Tue  7:05:09 ------------ ------------ -----  No track ahead");
  // Days counted from the oldest message; "???" beyond 999.
  DispatcherMessage late = d.messages()[0];
  // 1003 - 3 = 1000 days, which no longer fits three digits.
  late.dayCount = 3 + 1000;
  EXPECT_EQ(u8(dispatcherRow(ctx, late, 3)).substr(0, 3), "???");
}

TEST_F(DispatcherList, GoToDeleteKeyHelpAndCopy) {
  d.post(7, 10, 20, 0, 12, static_cast<int32_t>(s1), static_cast<int32_t>(s1), -1);
  d.post(6, 30, 40, 0, 0, 0, 0, 0);
  d.post(4, 50, 60, 0, 0, 0, 0, -2);
  // Delete the first with the Delete key, ask the help of the (new) first,
  // copy, then go to the second by double click.
  platform.script().answerDialog({A::select(kCtlDispList, 0), A::key(0x2E), A::press(kCtlDispKindHelp),
                                  A::press(kCtlDispCopy), A::select(kCtlDispList, 1),
                                  DialogAction{DialogAction::Kind::Press, kCtlDispList, {}, 2, 0}});
  // Delete removes row 0 (kind 7), so help is asked for kind 6. The copy takes both remaining
  // rows. The raw action with count 2 is a double click on row 1, the kind 4 message.
  runDispatcherList(ctx);
  ASSERT_EQ(d.messages().size(), 2u);
  EXPECT_EQ(d.messages()[0].kind, 6);
  ASSERT_EQ(helpTopics.size(), 1u);
  EXPECT_EQ(helpTopics[0], kHelpDispatcherKindBase + 6);
  // Two line breaks, one for each of the two rows left after the delete.
  EXPECT_NE(platform.clipboard.find(u"No track ahead"), std::u16string::npos);
  EXPECT_EQ(std::count(platform.clipboard.begin(), platform.clipboard.end(), u'\n'), 2);
  ASSERT_EQ(wentTo.size(), 1u);
  // The second, third and last post arguments reach goTo as x, y and level.
  EXPECT_EQ(wentTo[0], (GridKey{50, 60, -2}));
  EXPECT_EQ(dialog(kDispatcherListDialog)->result, 1);  // the list closes after going there
}

TEST_F(DispatcherList, GoToWithoutEditWindowKeepsTheListOpenAndClearEmptiesIt) {
  // goTo now returns false, so the list stays open and the following Clear press still reaches it.
  hasWindow = false;
  d.post(7, 10, 20, 0, 12, 0, 0, 0);
  // Going to a message does not remove it, so an empty list afterwards proves that Clear ran.
  platform.script().answerDialog({A::select(kCtlDispList, 0), A::press(kCtlDispGoTo), A::press(kCtlDispClear)});
  runDispatcherList(ctx);
  EXPECT_EQ(wentTo.size(), 1u);
  EXPECT_TRUE(d.messages().empty());
}

TEST_F(DispatcherList, OptionsDialogWritesDispNAllgAndSound) {
  // Only the second letter of RadauOpt belongs to the sound switch. The other letters must survive
  // the write.
  options.setRaw("RadauOpt", u"H----S");
  platform.script().answerDialog({A::uncheck(kCtlDispStopNone), A::check(kCtlDispStopMarked),
                                  A::check(kCtlDispStopFull), A::check(kCtlDispSound), A::press(1)});
  EXPECT_TRUE(runDispatcherOptions(ctx));
  // Unchecking "none" and checking the two other stop options sets exactly those two bits.
  EXPECT_EQ(d.options, uint32_t(kStopMarkedKinds | kStopWhenFull));
  EXPECT_EQ(u8(options.raw("DispNAllg")), "XV");
  EXPECT_EQ(u8(options.raw("RadauOpt")), "HT---S");
  // Cancel changes nothing.
  platform.script().answerDialog({A::uncheck(kCtlDispStopMarked), A::check(kCtlDispStopEvery), A::press(2)});
  // The edits made before Cancel are dropped: the return is false and DispNAllg keeps "XV".
  EXPECT_FALSE(runDispatcherOptions(ctx));
  EXPECT_EQ(u8(options.raw("DispNAllg")), "XV");
}

TEST_F(DispatcherList, KindSettingsGoToDispNnAndBackFromOptions) {
  // Group 0 lists kind 6 first and kind 1 on row 6; group 2 has 7 rows.
  ASSERT_EQ(dispatcherKindGroup(0)[0], 6);
  ASSERT_EQ(dispatcherKindGroup(0)[6], 1);
  // Each row has three radios at kCtlKindRadio + 3 * row + setting. Kind 6 on row 0 moves to
  // offset 2 (setting 2), and kind 1 on row 6 moves to 18 + 1 = 19 (setting 1).
  platform.script().answerDialog({A::uncheck(kCtlKindRadio + 1), A::check(kCtlKindRadio + 2),    // kind 6: stop
                                  A::uncheck(kCtlKindRadio + 18), A::check(kCtlKindRadio + 19),  // kind 1: on
                                  A::press(1)});
  EXPECT_TRUE(runDispatcherKinds(ctx, 0));
  EXPECT_EQ(d.settings[6], 2);
  EXPECT_EQ(d.settings[1], 1);
  const std::string nn = u8(options.raw("DispNn"));
  // The kind settings are stored as one letter per kind in DispNn.
  ASSERT_EQ(nn.size(), 29u);
  EXPECT_EQ(nn[0], 'B');
  EXPECT_EQ(nn[5], 'C');
  Dispatcher fresh;
  // Reading the stored letters back into a new dispatcher reproduces every setting.
  dispatcherSettingsFromOptions(fresh, options);
  EXPECT_EQ(fresh.settings, d.settings);
  // Options without the user's values give the defaults.
  Options defaults;
  // An Options object with no stored letters gives each kind its default, which differs by kind (0
  // for kind 1, 1 for kind 3).
  dispatcherSettingsFromOptions(fresh, defaults);
  EXPECT_EQ(fresh.settings[1], 0);
  EXPECT_EQ(fresh.settings[3], 1);
}

TEST_F(DispatcherList, FullListIndicator) {
  // Filling the list to kMaxMessages raises the indicator to 3, above the unread value of 2.
  for (int i = 0; i < kMaxMessages; ++i) d.post(7, i, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dispatcherIndicator(d), 3);
  d.clear();
  EXPECT_EQ(dispatcherIndicator(d), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST_F(DispatcherList, LongWaitOfTheStuckTrainCheckIsSetInTheOptionsInMinutes) {
  // The default wait is 600 seconds.
  EXPECT_EQ(d.longWaitSeconds, 600);
  // Not a number: message 960, the dialog stays open; then 25 minutes.
  platform.script().answerDialog(
      {A::setText(kCtlDispLongWait, u"ten"), A::press(1), A::setText(kCtlDispLongWait, u" 25 "), A::press(1)});
  // The first OK with "ten" shows message 960 and keeps the dialog open. " 25 " is trimmed and
  // accepted: 25 minutes become 1500 seconds, and StauZeit keeps the minutes.
  EXPECT_TRUE(runDispatcherOptions(ctx));
  EXPECT_TRUE(platform.script().wasShown(960, 8006));
  EXPECT_EQ(d.longWaitSeconds, 25 * 60);
  EXPECT_EQ(u8(options.raw("StauZeit")), "25");
  // More than a day is refused as well; 0 switches the reports off.
  platform.script().answerDialog(
      {A::setText(kCtlDispLongWait, u"1441"), A::press(1), A::setText(kCtlDispLongWait, u"0"), A::press(1)});
  // 1441 minutes is refused and the dialog waits again. The following "0" is accepted and stores
  // zero seconds.
  EXPECT_TRUE(runDispatcherOptions(ctx));
  EXPECT_EQ(d.longWaitSeconds, 0);
  // The new kinds sit in the third settings dialog, kept under DispNStau.
  const std::vector<int>& g = dispatcherKindGroup(2);
  ASSERT_EQ(g.size(), 9u);
  EXPECT_EQ(g[7], kEventDeadlock);
  // Row 7 of group 2 moves from offset 3 * 7 + 1 to 3 * 7 + 2, giving setting 2 for
  // kEventDeadlock.
  platform.script().answerDialog(
      {A::uncheck(kCtlKindRadio + 3 * 7 + 1), A::check(kCtlKindRadio + 3 * 7 + 2), A::press(1)});
  EXPECT_TRUE(runDispatcherKinds(ctx, 2));
  // Kinds of this group are written to DispNStau, while DispNn keeps its 29 letters.
  EXPECT_EQ(u8(options.raw("DispNStau")), "CB");
  EXPECT_EQ(options.raw("DispNn").size(), 29u);
  Dispatcher fresh;
  dispatcherSettingsFromOptions(fresh, options);
  EXPECT_EQ(fresh.settings[kEventDeadlock], 2);
  EXPECT_EQ(fresh.longWaitSeconds, 0);
}

}  // namespace
}  // namespace velk
