// The line list and its dialogs run headless: creating, renaming and
// moving, the text, and deleting only unused lines.
#include "program/commands/line_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "layout/forms.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// Scans cell values 0 to 511 for the first one whose Exit(v, 3) and FormIndex meet the conditions,
// returning kCellEmpty if none does. The fixture places it on the grid so that createDepotTrack
// succeeds there.
uint16_t depotWord() {
  for (uint16_t v = 0; v < 512; ++v) {
    ExitInfo e = Exit(v, 3);
    if (e.exit == kExitKeep && e.kind == 11 && !e.check && FormIndex(v) != 0) return v;
  }
  return kCellEmpty;
}

// Creates lines S1, S2 and S3 in that order, each id returned through the pointer, and a depot
// "Yard" with track 1 at (16000, 16000, 0); yard holds its index found by name. The help and
// changed callbacks are recorded, and modified is cleared so that each test sees only its own
// changes.
struct LineDialogs : ::testing::Test {
  LineDialogs() {
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", s1, &s2);
    lines.create(u"S3", s2, &s3);
    world.grid.set(16000, 16000, 0, depotWord());
    EXPECT_EQ(trains.createDepotTrack(16000, 16000, 0, 1, u"Yard"), 0);
    yard = static_cast<uint16_t>(trains.depots.find(u"Yard", 1));
    ctx.help = [this](int topic) { helpTopics.push_back(topic); };
    ctx.changed = [this] { ++changes; };
    world.file.modified = false;
  }
  // Adds a train with one 64-long vehicle whose home is the given line and the yard's track 1. It
  // returns the raw pointer so tests can set the running line afterwards.
  Train* add(uint32_t line, int number) {
    auto t = std::make_unique<Train>();
    t->homeLine = line;
    t->number = number;
    t->homeDepot = yard;
    t->homeTrack = 1;
    VehicleEntry v;
    v.ref = 0x40000040u;
    v.length = 64;
    t->vehicles = {v};
    Train* raw = t.get();
    EXPECT_EQ(trains.createTrain(std::move(t)), 0);
    return raw;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Line& l : lines.lines()) out.push_back(u8(l.name));
    return out;
  }
  const ShownItem* dialog(int templateNumber) {
    for (const ShownItem& s : platform.script().shown)
      if (s.templateNumber == templateNumber) return &s;
    return nullptr;
  }

  test::MapTexts texts{{18660, u"Lines: %u"}, {19775, u"Text of %s"}, {18032, u"Exists"}, {12002, u"Unknown line"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  World world{texts};
  // When the world already has a train system that one is used; otherwise the fixture owns one.
  // own is declared before trains, lines and ctx so it is built before they bind to it.
  std::unique_ptr<TrainSystem> own = trainsOf(world) ? nullptr : std::make_unique<TrainSystem>(world);
  TrainSystem& trains = own ? *own : *trainsOf(world);
  LineTable& lines = trains.lines;
  LineDialogContext ctx{messages.dialogs(), messages, trains, {}, {}};
  uint32_t s1 = 0, s2 = 0, s3 = 0;
  uint16_t yard = 0;
  std::vector<int> helpTopics;
  int changes = 0;
};

TEST_F(LineDialogs, ListShowsRowsAndUsageAndOffersDeleteOnlyForUnusedLines) {
  add(s1, 1);
  Train* guest = add(s2, 1);
  guest->line = s1;  // stored, running as S1
  lines.setText(s3, u"Night service");
  // Only S3, which has a text, ends with "+".
  EXPECT_EQ(u8(lineListRow(trains, s1)), "          S1      1      1      0      0      0");
  EXPECT_EQ(u8(lineListRow(trains, s2)), "          S2      1      0      1      0      0");
  EXPECT_EQ(u8(lineListRow(trains, s3)), "          S3      0      0      0      0      0  +");
  // Row 0 is S1, which has trains, so Delete is disabled; the help callback receives the list's
  // topic once.
  platform.script().answerDialog({A::select(kCtlLinList, 0), A::press(100)});
  runLineList(ctx);
  const ShownItem* s = dialog(kLineListDialog);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(u8(s->caption), "Lines: 3");
  EXPECT_TRUE(s->disabled.count(kCtlLinDelete));  // S1 has trains
  EXPECT_EQ(helpTopics, std::vector<int>{kHelpLineList});
  platform.script().shown.clear();
  // Row 2 is S3, which no train uses, so Delete is enabled.
  platform.script().answerDialog({A::select(kCtlLinList, 2)});
  runLineList(ctx);
  EXPECT_FALSE(dialog(kLineListDialog)->disabled.count(kCtlLinDelete));
}

TEST_F(LineDialogs, NewLineGoesBehindTheSelectedLineWithItsMessages) {
  // From the list with S1 selected: the new line is preset behind S1.
  platform.script().answerDialog({A::select(kCtlLinList, 0), A::press(kCtlLinNew)});
  // The behind field is preset to the line selected in the list. The name " N1 " is stored
  // trimmed, after S1, and the change is reported once.
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlLinBehind)), "S1"); },
                                 {A::setText(kCtlLinName, u" N1 "), A::press(1)});
  runLineList(ctx);
  EXPECT_EQ(names(), (std::vector<std::string>{"S1", "N1", "S2", "S3"}));
  EXPECT_TRUE(world.file.modified);
  EXPECT_EQ(changes, 1);

  struct Case {
    const char* name;
    const char16_t* behind;
    int message;
  };
  // Each case is paired with the message it must raise: a name differing from S2 only in case, an
  // empty name, a ';' in the name, 13 characters, an unknown line to follow, and a ':' in the
  // behind field.
  const Case cases[] = {{"s2", u"", 381},        {"", u"", 663},     {"A;B", u"", 664}, {"ABCDEFGHIJKLM", u"", 665},
                        {"N2", u"Nowhere", 662}, {"N2", u"A:B", 664}};
  for (const Case& c : cases) {
    platform.script().shown.clear();
    // The dialog stays open after the message; then it is cancelled.
    platform.script().answerDialog(
        {A::setText(kCtlLinName, utf8ToUtf16(c.name)), A::setText(kCtlLinBehind, c.behind), A::press(1), A::press(2)});
    // After the message the dialog stays open, button 2 cancels it, and 0 means no line was made;
    // the count stays at 4.
    EXPECT_EQ(runNewLine(ctx, 0), 0u) << c.name;
    EXPECT_NE(platform.script().findMessage(c.message), nullptr) << c.name << "\n" << platform.script().describe();
  }
  EXPECT_EQ(lines.count(), 4);
  // A name of 12 characters is right; an empty behind field puts it last.
  platform.script().answerDialog(
      {A::setText(kCtlLinName, u"ABCDEFGHIJKL"), A::setText(kCtlLinBehind, u""), A::press(1)});
  // An empty behind field overrides the preset s1 and puts the line last.
  EXPECT_NE(runNewLine(ctx, s1), 0u);
  EXPECT_EQ(names().back(), "ABCDEFGHIJKL");
}

TEST_F(LineDialogs, FullTableGivesMessage380) {
  // Fill the table to kMaxLines so that one more line is refused.
  for (int i = lines.count(); i < kMaxLines; ++i) ASSERT_EQ(lines.create(u"L" + utf8ToUtf16(std::to_string(i)), 0), 0);
  platform.script().answerDialog({A::setText(kCtlLinName, u"One"), A::press(1), A::press(2)});
  EXPECT_EQ(runNewLine(ctx, 0), 0u);
  EXPECT_TRUE(platform.script().wasShown(380, 18029));
  EXPECT_EQ(lines.count(), kMaxLines);
}

TEST_F(LineDialogs, RenameAndMoveFollowTheChoiceAndTheTrainsFollowTheOrder) {
  add(s3, 1);
  add(s1, 1);
  // Rename S3 and move it behind S1.
  platform.script().answerDialog([](DialogControls& c) { EXPECT_TRUE(c.checked(kCtlLinStay)); },
                                 {A::setText(kCtlLinName, u"R3"), A::uncheck(kCtlLinStay),
                                  A::check(kCtlLinBehindChoice), A::setText(kCtlLinBehind, u"s1"), A::press(1)});
  EXPECT_TRUE(runRenameLine(ctx, s3));
  EXPECT_EQ(names(), (std::vector<std::string>{"S1", "R3", "S2"}));
  // The S1 train was added second but is now first, because trains are ordered by their line's
  // place in the table.
  EXPECT_EQ(trains.trains().front()->homeLine, s1);  // the train list follows the table
  // The first line one place up goes to the end; the name stays when the
  // field is emptied.
  platform.script().answerDialog(
      {A::setText(kCtlLinName, u""), A::uncheck(kCtlLinStay), A::check(kCtlLinUp), A::press(1)});
  // Moving the first line up wraps it to the end; an empty name field keeps S1.
  EXPECT_TRUE(runRenameLine(ctx, s1));
  EXPECT_EQ(names(), (std::vector<std::string>{"R3", "S2", "S1"}));
  EXPECT_EQ(trains.trains().front()->homeLine, s3);
  // The last one place down goes to the front.
  platform.script().answerDialog({A::uncheck(kCtlLinStay), A::check(kCtlLinDown), A::press(1)});
  // Moving the last line down wraps it to the front.
  EXPECT_TRUE(runRenameLine(ctx, s1));
  EXPECT_EQ(names(), (std::vector<std::string>{"S1", "R3", "S2"}));
  // Another line's name: message 384 with both names, nothing changes.
  platform.script().shown.clear();
  platform.script().answerDialog({A::setText(kCtlLinName, u"s2"), A::press(1), A::press(2)});
  EXPECT_FALSE(runRenameLine(ctx, s1));
  const ShownItem* m = platform.script().findMessage(384);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(u8(m->text), "Exists: \"S1\" = \"s2\"");
  // An unknown line to move behind: 662, the line stays.
  platform.script().answerDialog({A::uncheck(kCtlLinStay), A::check(kCtlLinBehindChoice),
                                  A::setText(kCtlLinBehind, u"X9"), A::press(1), A::press(2)});
  EXPECT_FALSE(runRenameLine(ctx, s1));
  EXPECT_NE(platform.script().findMessage(662), nullptr);
  EXPECT_EQ(names(), (std::vector<std::string>{"S1", "R3", "S2"}));
}

TEST_F(LineDialogs, TextIsStoredAndBlanksRemoveIt) {
  platform.script().answerDialog({A::setText(kCtlLinTextEdit, u"Line one\r\nLine two"), A::press(1)});
  EXPECT_TRUE(runLineText(ctx, s2));
  std::u16string text;
  // 18 characters, counting CR and LF, plus the terminator gives 19.
  EXPECT_EQ(lines.text(s2, text), 19);  // with the terminator
  EXPECT_EQ(u8(text), "Line one\r\nLine two");
  EXPECT_TRUE(world.file.modified);
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlLinTextEdit)), "Line one\r\nLine two"); },
      {A::setText(kCtlLinTextEdit, u"   "), A::press(1)});
  EXPECT_TRUE(runLineText(ctx, s2));
  EXPECT_EQ(lines.text(s2, text), 0);
  // Cancel keeps the text.
  lines.setText(s2, u"Kept");
  platform.script().answerDialog({A::setText(kCtlLinTextEdit, u"Lost"), A::press(2)});
  EXPECT_FALSE(runLineText(ctx, s2));
  lines.text(s2, text);
  EXPECT_EQ(u8(text), "Kept");
}

TEST_F(LineDialogs, DeleteRefusesLinesThatTrainsUseWithMessage382) {
  // S1 is refused as a home line; S3 is refused because a train homed on S2 runs as S3.
  Train* t = add(s1, 1);
  // Home line, and a stored train of another line that runs as it.
  EXPECT_FALSE(deleteLineChecked(ctx, s1));
  EXPECT_NE(platform.script().findMessage(382), nullptr);
  Train* other = add(s2, 1);
  other->line = s3;
  platform.script().shown.clear();
  EXPECT_FALSE(deleteLineChecked(ctx, s3));
  EXPECT_NE(platform.script().findMessage(382), nullptr);
  EXPECT_EQ(lines.count(), 3);
  (void)t;
  // The Delete key in the list removes an unused line.
  other->line = s2;
  platform.script().answerDialog({A::select(kCtlLinList, 2), A::key(0x2E)});
  runLineList(ctx);
  EXPECT_EQ(names(), (std::vector<std::string>{"S1", "S2"}));
}

}  // namespace
}  // namespace velk
