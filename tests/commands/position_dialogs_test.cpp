// The named positions dialog and the go-to dialog: what they change, what
// they refuse, and where they send the cursor.
#include "program/commands/position_dialogs.h"

#include <gtest/gtest.h>

#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

struct PositionDialogs : ::testing::Test {
  test::MapTexts texts;
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  GeneralSettings layout;
  // The dialogs take the cursor {100, 200, -2} from the context: setting a mark stores it, and the
  // go-to dialog starts from it.
  PositionDialogContext ctx{messages.dialogs(), messages, layout, GridPos{100, 200, -2}, {}};
  // A press with 2 in its fourth field, used on the mark list as a double click.
  static A doubleClick(int control) { return {A::Kind::Press, control, {}, 2, 0}; }
};

TEST_F(PositionDialogs, MarkIsSetNamedAndListed) {
  // The set and rename presses change the layout at once, so cancelling afterwards still reports a
  // change and no go-to.
  platform.script().answerDialog({A::select(kCtlMarkList, 7), A::press(kCtlMarkSet),
                                  A::setText(kCtlMarkName, u"North yard"), A::press(kCtlMarkRename),
                                  A::select(kCtlMarkList, 3), A::press(kCtlDialogCancel)});
  const MarksDialogResult r = runMarksDialog(ctx);
  EXPECT_TRUE(r.changed);
  EXPECT_FALSE(r.goTo);
  EXPECT_EQ(layout.positions[7].pos, (GridPos{100, 200, -2}));
  EXPECT_EQ(layout.positions[7].name, u"North yard");
  EXPECT_EQ(layout.positions[3], NamedPosition{});  // the others stay
  // The row has the index right-aligned in 3 characters, then ':', x and y each in 6, the level,
  // two spaces and the name: "  7:" then "   100" then "   200" then " -2".
  EXPECT_EQ(markLine(7, layout.positions[7]), u"  7:   100   200 -2  North yard");
}

TEST_F(PositionDialogs, SelectingAMarkShowsItsNameAndDoubleClickGoesThere) {
  layout.positions[12] = {GridPos{5, 6, -1}, 0, u"Tunnel"};
  // The callback runs on the open controls before the queued actions. The list holds one row per
  // named position, and row 12 is laid out like the row in the previous test.
  platform.script().answerDialog(
      [&](DialogControls& c) {
        c.select(kCtlMarkList, 12);
        EXPECT_EQ(c.entryCount(kCtlMarkList), kNamedPositions);
        EXPECT_EQ(c.entryText(kCtlMarkList, 12), u" 12:     5     6 -1  Tunnel");
      },
      {A::select(kCtlMarkList, 12), doubleClick(kCtlMarkList)});
  const MarksDialogResult r = runMarksDialog(ctx);
  ASSERT_TRUE(r.goTo);
  EXPECT_EQ(*r.goTo, (GridPos{5, 6, -1}));
  EXPECT_FALSE(r.changed);
  // `after` holds the field texts as they were when this last shown dialog closed; selecting the
  // entry filled in its name.
  const ShownItem& shown = platform.script().shown.back();
  EXPECT_EQ(shown.after.at(kCtlMarkName), u"Tunnel");
}

TEST_F(PositionDialogs, NameIsLimitedTo64Characters) {
  layout.positions[0].name = u"old";
  platform.script().answerDialog(
      {A::setText(kCtlMarkName, std::u16string(65, u'x')), A::press(kCtlMarkRename), A::press(kCtlDialogCancel)});
  const MarksDialogResult r = runMarksDialog(ctx);
  // A 65-character name is cut to 64 characters, not refused, and the cut still counts as a
  // change.
  EXPECT_EQ(layout.positions[0].name, std::u16string(64, u'x'));
  EXPECT_TRUE(r.changed);
}

TEST_F(PositionDialogs, GoToChecksEachFieldThenMoves) {
  struct Case {
    const char16_t *x, *y, *level;
    int message;
  } cases[] = {
      {u"abc", u"1", u"0", 291}, {u"1", u"", u"0", 291},  {u"32768", u"1", u"0", 376},
      {u"1", u"-1", u"0", 376},  {u"1", u"1", u"1", 376}, {u"1", u"1", u"-5", 376},
  };
  for (const Case& c : cases) {
    // Clearing the record lets `findMessage` see only this case's messages.
    platform.script().shown.clear();
    platform.script().answerDialog({A::setText(kCtlGoX, c.x), A::setText(kCtlGoY, c.y),
                                    A::setText(kCtlGoLevel, c.level), A::press(kCtlDialogOk),
                                    A::press(kCtlDialogCancel)});
    EXPECT_FALSE(runGoToDialog(ctx));
    EXPECT_TRUE(platform.script().findMessage(c.message)) << platform.script().describe();
  }
  platform.script().answerDialog({A::setText(kCtlGoX, u" 32767 "), A::setText(kCtlGoY, u"0"),
                                  A::setText(kCtlGoLevel, u"-4"), A::press(kCtlDialogOk)});
  const std::optional<GridPos> p = runGoToDialog(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (GridPos{32767, 0, -4}));
}

TEST_F(PositionDialogs, GoToStartsAtTheCursor) {
  // With only OK pressed, the fields keep their preset values, which come from the context's
  // cursor.
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  EXPECT_EQ(runGoToDialog(ctx), (GridPos{100, 200, -2}));
}

}  // namespace
}  // namespace velk
