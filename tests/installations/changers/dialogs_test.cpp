// The changer and reversing point dialogs run headless, and the list-export
// tables of both.
#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/changers/changer_dialog.h"
#include "installations/reversing/reversing_dialog.h"
#include "layout/grid.h"
#include "sim/time_text.h"
#include "test_texts.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk {
namespace {

using A = DialogAction;

constexpr uint16_t kChangerWord = 202;    // W-E: right (8) and left (4)
constexpr uint16_t kReversingWord = 194;  // W-E
constexpr int kX = 0x4000, kY = 0x4000;

struct Dialogs : ::testing::Test {
  Dialogs() {
    time.separator = u':';
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", 0, &s2);
    world.grid.set(kX, kY, 0, kChangerWord);
    world.grid.set(kX + 1, kY, 0, kChangerWord);
    world.grid.set(kX, kY + 1, 0, kReversingWord);
    changerCtx.changed = [this] { ++changes; };
    // The depot list shows as "D" plus its first number. The reader accepts exactly two units, "D"
    // and a digit, and yields the pair {digit, 0}. For example, "D4" becomes {4, 0}, as
    // ReversingDialogStoresValuesAndLists expects.
    depotTexts.text = [](const DepotPairs& l) { return l.empty() ? std::u16string() : format(u"D%u", l[0]); };
    depotTexts.read = [](std::u16string_view t, DepotPairs& out) {
      if (t.size() != 2 || t[0] != u'D') return false;
      out = {static_cast<uint32_t>(t[1] - u'0'), 0};
      return true;
    };
  }

  // Text ids mapped to the strings the dialogs and list tables print. The tests compare output
  // against these.
  test::MapTexts texts{{21700, u"TLHKUVABXYDRMOEZNPWGCS"},
                       {21701, u"RBW"},
                       {21702, u"-"},
                       {21703, u"NYM"},
                       {21704, u"NYM"},
                       {21705, u"next"},
                       {21706, u"last"},
                       {21707, u"/DRU"},
                       {21110, u"*"},
                       {19000, u"!"},
                       {19803, u"right"},
                       {19802, u"left"},
                       {9600, u"CHANGERS: %u\r\n"},
                       {9520, u"Changer "},
                       {9521, u"\r\nAt:"},
                       {9523, u"Rules: "},
                       {9524, u"Rules: none\r\n"},
                       {15680, u"POINTS: %u\r\n"},
                       {15640, u"Point"},
                       {15650, u"Split %i"},
                       {15651, u" front\r\n"},
                       {15652, u" rear\r\n"},
                       {15653, u"Park\r\n"},
                       {15654, u"Reverse\r\n"},
                       {15657, u"T31\r\n"},
                       {15658, u"T32\r\n"},
                       {15660, u"Rev"},
                       {15661, u"F/R"},
                       {15662, u"Park"},
                       {15663, u"s\r\n"},
                       {15641, u"L1 "},
                       {15642, u"L2 "},
                       {15645, u"none\r\n"},
                       {15646, u"L3 "},
                       {15648, u"L4 "}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  LineTable lines;
  Depots depots;
  World world{texts};
  InstallationHooks hooks;
  TrainChangers changers{world, hooks};
  ReversingPoints points{world, hooks};
  uint32_t s1 = 0, s2 = 0;
  // Shared rule-text context. Both dialog contexts read and show rules through it.
  RuleTextContext rc{texts, time, lines, &depots, &messages, {}};
  DepotListTexts depotTexts;
  ChangerDialogContext changerCtx{messages.dialogs(), messages, changers, rc, {}, {}, {}};
  ReversingDialogContext pointCtx{messages.dialogs(), messages, points, rc, depotTexts, {}, {}, {}};
  int changes = 0;
  // A clipboard of one copy with its data type.
  char16_t clipType = 0;
  std::vector<std::u16string> clip;
  // A one-slot clipboard. Copy stores the type and lines. Paste fails when nothing was copied or
  // when the stored type is not among the types the dialog accepts.
  SettingsClipboard clipboard() {
    SettingsClipboard c;
    c.copy = [this](char16_t type, const std::vector<std::u16string>& lines) {
      clipType = type;
      clip = lines;
    };
    c.paste = [this](std::u16string_view accepted, char16_t& type, std::vector<std::u16string>& lines) {
      if (!clipType || accepted.find(clipType) == std::u16string_view::npos) return false;
      type = clipType;
      lines = clip;
      return true;
    };
    return c;
  }
};

// Settings copies between dialogs: a changer's copy (D) gives another
// changer its name and rules, a time point's (T) its rules only; a
// reversing point's copy (R) gives another point its action, values, type
// and lists, and a paste of another type is refused.
TEST_F(Dialogs, SettingsCopyAndPaste) {
  changerCtx.clipboard = clipboard();
  pointCtx.clipboard = clipboard();
  // Fills name and rules, presses copy, then leaves with button 2, so the copy lands on the
  // clipboard without saving the changer.
  platform.script().answerDialog({A::setText(kCtlChangerName, u"East"), A::setText(kCtlChangerRules, u"S1(L=S2)"),
                                  A::press(kCtlChangerCopy), A::press(2)});
  runChangerDialog(changerCtx, kX, kY, 0);
  EXPECT_EQ(clipType, u'D');
  // The changer copy has three lines: the name first and an empty last line.
  ASSERT_EQ(clip.size(), 3u);
  EXPECT_EQ(clip[0], u"East");
  EXPECT_EQ(clip[2], u"");
  clip[0] = u"West";
  platform.script().answerDialog({A::press(kCtlChangerPaste), A::press(1)});
  ASSERT_TRUE(runChangerDialog(changerCtx, kX + 1, kY, 0)) << platform.script().describe();
  EXPECT_EQ(changers.at(kX + 1, kY, 0)->name, u"West");
  EXPECT_FALSE(changers.at(kX + 1, kY, 0)->rules.empty());
  const RuleWords first = changers.at(kX + 1, kY, 0)->rules;
  // A time point's copy: the rules, not the name.
  clipType = u'T';
  // A three-line time-point copy with a different name and rules. Only its rules may reach the
  // changer.
  clip = {u"Hub", u"S2(L=S1)", u"0,0,0,0,0,0,0,0,0,-1,\"\""};
  platform.script().answerDialog({A::press(kCtlChangerPaste), A::press(1)});
  ASSERT_TRUE(runChangerDialog(changerCtx, kX + 1, kY, 0)) << platform.script().describe();
  EXPECT_EQ(changers.at(kX + 1, kY, 0)->name, u"West");
  EXPECT_NE(changers.at(kX + 1, kY, 0)->rules, first);

  // Sets park instead of reverse, delay 45, and list 1 = S2, then copies and cancels.
  platform.script().answerDialog({A::uncheck(kCtlRpReverse), A::check(kCtlRpPark), A::setText(kCtlRpParkDelay, u"45"),
                                  A::setText(kCtlRpList1, u"S2"), A::press(kCtlRpCopy), A::press(2)});
  runReversingDialog(pointCtx, kX, kY + 1, 0);
  ASSERT_EQ(clipType, u'R');
  ASSERT_EQ(clip.size(), 7u);
  EXPECT_EQ(clip[0], u"S2");
  // The fifth field of the values line is the park delay 45 just typed.
  EXPECT_EQ(clip[5], u"1,0,15,15,45");
  // A second reversing cell, so the paste target exists.
  world.grid.set(kX + 1, kY + 1, 0, kReversingWord);
  platform.script().answerDialog({A::press(kCtlRpPaste), A::press(1)});
  ASSERT_TRUE(runReversingDialog(pointCtx, kX + 1, kY + 1, 0)) << platform.script().describe();
  const ReversingPoint* p = points.at(kX + 1, kY + 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->action & 0xFF, uint32_t(kReversingPark));
  EXPECT_EQ(p->parkDelay, 45u);
  // List 1 text "S2" is stored as the rule words for one line, s2, with no flags.
  EXPECT_EQ(p->excluded, (RuleWords{1, s2, 0}));
  // A changer's copy is no reversing point's: nothing is pasted.
  clipType = u'D';
  // With a D copy on the clipboard the paste is refused, but the typed delay 50 is still saved on
  // OK.
  platform.script().answerDialog({A::setText(kCtlRpParkDelay, u"50"), A::press(kCtlRpPaste), A::press(1)});
  ASSERT_TRUE(runReversingDialog(pointCtx, kX + 1, kY + 1, 0));
  EXPECT_EQ(points.at(kX + 1, kY + 1, 0)->parkDelay, 50u);
}

TEST_F(Dialogs, ChangerDialogCreatesAndEdits) {
  platform.script().answerDialog(
      [](DialogControls& c) {
        // The first direction label reads "right", and the second direction starts checked,
        // because the word covers both directions.
        EXPECT_EQ(u8(c.text(kCtlChangerDirFirst)), "right");
        EXPECT_TRUE(c.checked(kCtlChangerDirSecond));
      },
      {A::setText(kCtlChangerName, u" Wende "), A::uncheck(kCtlChangerDirSecond),
       A::setText(kCtlChangerRules, u"S1(L=S2)"), A::press(1)});
  ASSERT_TRUE(runChangerDialog(changerCtx, kX, kY, 0)) << platform.script().describe();
  const TrainChanger* w = changers.at(kX, kY, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name, u"Wende");
  // With the second direction unchecked, only the right bit 8 remains.
  EXPECT_EQ(w->directions, 8u);
  // "S1(L=S2)" reads as one line, s1, with the new-line flag and value s2.
  EXPECT_EQ(w->rules, (RuleWords{1, s1, kRuleNewLine, s2}));
  // The changed callback ran once, for the created changer.
  EXPECT_EQ(changes, 1);
  // Editing shows the values.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlChangerName)), "Wende");
        EXPECT_EQ(u8(c.text(kCtlChangerRules)), "S1(L=S2)");
        EXPECT_FALSE(c.checked(kCtlChangerDirSecond));
      },
      {A::press(2)});
  // Button 2 cancels the dialog, so it returns false. kX + 2 holds no changer word, so that call
  // returns false as well.
  EXPECT_FALSE(runChangerDialog(changerCtx, kX, kY, 0));
  EXPECT_FALSE(runChangerDialog(changerCtx, kX + 2, kY, 0));
}

TEST_F(Dialogs, ChangerRefusalsKeepTheDialogOpen) {
  ASSERT_EQ(changers.create(kX + 1, kY, 0, 0, 0xC, u"Used"), 0);
  struct Case {
    std::u16string name;
    int message, text;
  };
  // Each bad name is paired with the message and text ids of its refusal. "used" clashes with
  // "Used" in spite of case, and 17 units is too long, like empty.
  for (const Case& c : {Case{u"", 811, 21040}, Case{u"A,B", 812, 21041}, Case{u"used", 815, 21045},
                        Case{u"ABCDEFGHIJKLMNOPQ", 811, 21040}}) {
    // OK is refused and the dialog stays open, so the script's second press, 2, closes it.
    platform.script().answerDialog({A::setText(kCtlChangerName, c.name), A::press(1), A::press(2)});
    EXPECT_FALSE(runChangerDialog(changerCtx, kX, kY, 0));
    EXPECT_TRUE(platform.script().wasShown(c.message, c.text)) << c.message << "\n" << platform.script().describe();
    platform.script().shown.clear();
  }
  // No refusal created a changer at kX.
  EXPECT_EQ(changers.at(kX, kY, 0), nullptr);
}

TEST_F(Dialogs, ReversingDialogStoresValuesAndLists) {
  platform.script().answerDialog(
      [](DialogControls& c) {
        // A new point starts as all-but-excluded with reverse checked and a park delay of 30.
        EXPECT_TRUE(c.checked(kCtlRpAllButExcluded));
        EXPECT_TRUE(c.checked(kCtlRpReverse));
        EXPECT_EQ(u8(c.text(kCtlRpParkDelay)), "30");
      },
      {A::uncheck(kCtlRpAllButExcluded), A::check(kCtlRpSelectedOnly), A::uncheck(kCtlRpReverse), A::check(kCtlRpSplit),
       A::check(kCtlRpGoOn), A::setText(kCtlRpSplitIndex, u"-2"), A::setText(kCtlRpFrontWait, u"20"),
       A::setText(kCtlRpList1 + 1, u"S2"), A::setText(kCtlRpList1 + 2, u"D4"), A::check(kCtlRpHidden), A::press(1)});
  ASSERT_TRUE(runReversingDialog(pointCtx, kX, kY + 1, 0)) << platform.script().describe();
  const ReversingPoint* p = points.at(kX, kY + 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, uint32_t(kReversingSelectedOnly));
  // The split action with go-on checked adds 0x20.
  EXPECT_EQ(p->action, uint32_t(kReversingSplit | 0x20));
  EXPECT_EQ(p->splitIndex, -2);
  EXPECT_EQ(p->frontWait, 20u);
  EXPECT_EQ(p->selected, (RuleWords{1, s2, 0}));
  EXPECT_EQ(p->depotExcluded, (DepotPairs{4, 0}));
  EXPECT_EQ(p->decision, uint32_t(kReversingHidden));
  // Directions come from the cell word, so both bits 8 and 4 are set.
  EXPECT_EQ(p->directions, 0xCu);
  // A wait out of range is refused and the dialog stays open.
  platform.script().answerDialog({A::setText(kCtlRpReverseWait, u"4000"), A::press(1), A::press(2)});
  EXPECT_FALSE(runReversingDialog(pointCtx, kX, kY + 1, 0));
  EXPECT_TRUE(platform.script().wasShown(821, 8006));
  EXPECT_EQ(points.at(kX, kY + 1, 0)->reverseWait, 0u);
}

TEST_F(Dialogs, ListTables) {
  ASSERT_EQ(changers.create(kX, kY, 0, 0, 0xC, u"W"), 0);
  ASSERT_EQ(points.create(kX, kY + 1, 0, 0xC, kReversingAllButExcluded), 0);
  ReversingPoint p = *points.at(kX, kY + 1, 0);
  p.action = kReversingSplit;
  p.splitIndex = -1;
  p.selected = {1, s1, 0};
  ASSERT_EQ(points.setValues(p), 0);
  // Each table frames its entries with a line of sixty dashes between CR LF pairs.
  const std::u16string sep = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  EXPECT_EQ(changers.listTable(KindListContext{texts, rc, {}, 0}),
            u"CHANGERS: 1\r\n" + sep + u"Changer W\r\nAt: 16384,16384,+0\r\nRules: none\r\n" + sep);
  points.depotTexts = &depotTexts;
  EXPECT_EQ(points.listTable(KindListContext{texts, rc, [](int, int, int) { return std::u16string(); }, 0}),
            u"POINTS: 1\r\n" + sep + u"Point 16384,16385,+0\r\nSplit 1 rear\r\nT32\r\nRev   0 s\r\nF/R  15/ 15 s\r\n" +
                u"L1 none\r\nL2 S1\r\nL3 none\r\nL4 none\r\n" + sep);
}

// The decision dialog for a train under manual switching: what it
// preselects, what it offers, and what each way of leaving it answers.
TEST_F(Dialogs, ReversingManualDecision) {
  TrainFilter train;
  train.line = s1;
  train.number = 7;
  ReversingQuestion q;
  q.x = kX;
  q.y = kY + 1;
  // A nonzero computed answer preselects the computed option.
  q.computed = 0x105;
  q.train = &train;
  bool computedPreselected = false, keepOffered = true;
  std::u16string info;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        computedPreselected = c.checked(243);
        // offerKeepConsist is left at its default, and the keep-consist option shows disabled.
        keepOffered = c.enabled(242);
        info = c.text(240);
      },
      {A::press(1)});
  EXPECT_EQ(runReversingManualDialog(messages.dialogs(), q, {}), ReversingChoice::AsComputed);
  EXPECT_TRUE(computedPreselected);
  EXPECT_FALSE(keepOffered);
  // The info text shows line and number as "line/number".
  EXPECT_EQ(info, format(u"%u/7", s1));
  struct Case {
    std::vector<DialogAction> actions;
    bool offerKeep;
    ReversingChoice expected;
  };
  // Options 241 and 242 answer pass and keep-consist, but keep-consist only counts when offered.
  // Buttons 244, 245 and 246 end manual switching, stop asking and pause. Button 2 answers as
  // computed.
  const Case cases[] = {
      {{A::uncheck(243), A::check(241), A::press(1)}, false, ReversingChoice::Pass},
      {{A::uncheck(243), A::check(242), A::press(1)}, true, ReversingChoice::ActKeepConsist},
      // Not offered: keeping the consist cannot be chosen.
      {{A::uncheck(243), A::check(242), A::press(1)}, false, ReversingChoice::AsComputed},
      {{A::press(2)}, true, ReversingChoice::AsComputed},
      {{A::press(244)}, true, ReversingChoice::EndManual},
      {{A::press(245)}, true, ReversingChoice::StopAsking},
      {{A::press(246)}, true, ReversingChoice::Pause},
  };
  for (const Case& c : cases) {
    q.offerKeepConsist = c.offerKeep;
    platform.script().answerDialog(c.actions);
    EXPECT_EQ(runReversingManualDialog(messages.dialogs(), q, {}), c.expected);
  }
  // A point that would let the train pass preselects passing.
  q.computed = 0;
  bool passPreselected = false;
  platform.script().answerDialog([&](DialogControls& c) { passPreselected = c.checked(241); }, {A::press(1)});
  EXPECT_EQ(runReversingManualDialog(messages.dialogs(), q, {}), ReversingChoice::Pass);
  EXPECT_TRUE(passPreselected);
}

}  // namespace
}  // namespace velk
