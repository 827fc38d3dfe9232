// The lists of signal elements and switches and the edit menu's searches
// for them, run headless: rows, going to the chosen object, editing it from
// the list (the selection follows it), the search order and its repeats,
// the misses with their question and warning, and when the commands can be
// chosen.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/installations.h"
#include "installations/signals/element_list.h"
#include "installations/switches/switch_list.h"
#include "layout/world.h"
#include "sim/time_text.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;
// Answers passed to answerBox for the question asked when a search finds nothing after the cursor:
// kYes restarts from the beginning and kNo ends the search without a warning.
constexpr int kYes = 6, kNo = 7;

// Grid word for a signal cell of a group, the group times eight; kMainStop 56 gives word 448.
uint16_t signalWord(int group) { return static_cast<uint16_t>(group * 8); }
constexpr int kMainStop = 56, kMainGo = 55, kDistantGo = 53, kContact = 49;

// One world holds both the signals and the switches. The headless platform's script answers each
// dialog in the order the dialogs open, and the two contexts are what the list and search runs
// receive.
struct Lists : ::testing::Test {
  Lists() {
    // Help requests and committed edits from both contexts land in the fixture, so tests can check
    // which help topic opened and how many changes were made.
    sctx.help = [this](int topic) { helpTopics.push_back(topic); };
    wctx.help = [this](int topic) { helpTopics.push_back(topic); };
    sctx.changed = [this] { ++changes; };
    wctx.changed = [this] { ++changes; };
  }

  // Text ids the rows and dialogs look up. The row tests match these words (Main, Distant, go,
  // stop, manual, two-way, left and so on) in their output, so changing a word here changes the
  // expected rows.
  test::MapTexts texts{{14140, u"ICMDKX"},        {14091, u"-"},
                       {14092, u"Contact"},       {14093, u"Crossing"},
                       {14094, u"Main"},          {14095, u"Distant"},
                       {14096, u"Combined"},      {22093, u"go"},
                       {22094, u"caution"},       {22095, u"stop"},
                       {15051, u"manual\r\n"},    {15061, u"counting\r\n"},
                       {15081, u"two-way\r\n"},   {15082, u"crossing part\r\n"},
                       {15084, u"three-way\r\n"}, {19800, u"up"},
                       {19801, u"down"},          {19802, u"left"},
                       {19803, u"right"},         {19804, u"down-right"},
                       {19805, u"up-left"},       {19806, u"down-left"},
                       {19807, u"up-right"}};
  // Members are built in declaration order, and sig, sw, messages, time and the contexts bind to
  // the members above them. Moving a line above what it uses would hand it an object not yet
  // constructed.
  World world{texts};
  InstallationHooks hooks;
  Signals sig{world, hooks};
  Switches sw{world, hooks};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  SignalDialogContext sctx{messages.dialogs(), messages, sig, nullptr, {}, {}, {}, {}};
  SwitchDialogContext wctx{messages.dialogs(), messages, sw, time, nullptr, {}, {}, {}, {}, {}, {}};
  // Help topics in the order they were asked for.
  std::vector<int> helpTopics;
  // Commits reported through changed; a cancelled dialog adds nothing.
  int changes = 0;
  // Where the list or search put the cursor; whether an edit window exists.
  std::vector<CellPosition> wentTo;
  // Set to false to make goTo refuse, which stands for having no edit window; the list then stays
  // open.
  bool window = true;
  // Cursor callback given to the list and search runs. It records each target and returns whether
  // the cursor moved.
  std::function<bool(int, int, int)> goTo = [this](int x, int y, int level) {
    if (!window) return false;
    wentTo.push_back({x, y, level});
    return true;
  };

  // Stores an installation that has only a name and returns the number reported through n.
  // EXPECT_EQ flags a nonzero result code but lets the test go on with whatever n holds.
  uint32_t installation(const std::u16string& name) {
    InstallationData d;
    d.name = name;
    uint32_t n = 0;
    EXPECT_EQ(sig.setInstallation(0, d, &n), 0);
    return n;
  }
  // The cell gets the group's word before createElement is called at that position. The created
  // data is then read back, given the name, expression and link, and written with updateElement.
  // The expression is a word list such as {a, kTokenAnd, b}, and link is another element's number.
  uint32_t element(const std::u16string& name, int x, int y, int group, int level = 0,
                   std::vector<uint32_t> expression = {}, uint32_t link = 0) {
    world.grid.set(x, y, level, signalWord(group));
    uint32_t n = 0;
    EXPECT_EQ(sig.createElement(x, y, level, 0, &n), 0);
    ElementData d = Signals::dataOf(*sig.element(n));
    d.name = name;
    d.expression = std::move(expression);
    d.link = link;
    EXPECT_EQ(sig.updateElement(x, y, level, d), 0);
    return n;
  }
  // ASSERT_EQ in a void helper returns only from the helper, so the calling test keeps running
  // after a failed create.
  void aSwitch(int x, int y, uint16_t symbol, int type, int32_t number, int index = 0, int level = 0) {
    world.grid.set(x, y, level, symbol);
    ASSERT_EQ(sw.create(x, y, level, 0, defaultSwitchLegs(symbol), number, type, index), 0);
  }
};

// ---- signal elements ----

TEST_F(Lists, ElementRowShowsKindPositionStateExpressionAndLink) {
  const uint32_t a = installation(u"Block1"), b = installation(u"Block2");
  const uint32_t main = element(u"Exit", 100, 200, kMainStop, -1, {a, kTokenAnd, b});
  element(u"Warn", 90, 200, kDistantGo, 0, {}, main);
  element(u"Count", 80, 200, kContact);
  // Row columns: the name padded to 21 characters ("Exit" plus 17 spaces), the kind padded to 22
  // ("Main" plus 18), x and y right-aligned in five characters, a signed level (-1, +0), the
  // state, seven spaces, then the expression with kTokenAnd shown as "&".
  const std::u16string mainRow = signalElementRow(texts, sig, *sig.element(main));
  // Both installations are true: the main signal went to its go group.
  EXPECT_EQ(mainRow, u"Exit" + std::u16string(17, u' ') + u"Main" + std::u16string(18, u' ') + u"  100,  200,-1 go" +
                         std::u16string(7, u' ') + u"Block1&Block2");
  const std::u16string warnRow = signalElementRow(texts, sig, *sig.element(sig.elementNamed(u"Warn")));
  EXPECT_NE(warnRow.find(u"Distant"), std::u16string::npos);
  // A linked element's row ends with " > " and the name of the element it links to.
  EXPECT_EQ(warnRow.substr(warnRow.size() - 7), u" > Exit");
  const std::u16string countRow = signalElementRow(texts, sig, *sig.element(sig.elementNamed(u"Count")));
  // A contact shows "-" as its state, followed by eight spaces of padding.
  EXPECT_NE(countRow.find(u"   80,  200,+0 -" + std::u16string(8, u' ')), std::u16string::npos) << u8(countRow);
  // The count of the installation reaches the threshold: the row says stop.
  ASSERT_EQ(sig.setInstallations(a, 1), 0);
  EXPECT_NE(signalElementRow(texts, sig, *sig.element(main)).find(u" stop "), std::u16string::npos);
}

// Mike is created after the script is set but before the run, so the list sees three rows: Alpha,
// Beta, Mike. Row 1 is Beta. Edit opens the element dialog, which is answered by the second script
// entry (rename, press 1). Go to then takes the renamed Zulu at its new place at the end.
TEST_F(Lists, ElementListGoesToTheChosenElementAndFollowsItThroughAnEdit) {
  element(u"Alpha", 10, 10, kMainGo);
  element(u"Beta", 20, 20, kMainGo, -2);
  // Beta is renamed to Zulu in the element dialog and moves to the end of
  // the list; Go to still takes Zulu.
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlElemListRows), 3); },
      {A::select(kCtlElemListRows, 1), A::press(kCtlElemListEdit), A::press(kCtlElemListGoTo)});
  platform.script().answerDialog({A::setText(kCtlElemName, u"Zulu"), A::press(1)});
  element(u"Mike", 30, 30, kMainGo);
  EXPECT_TRUE(runSignalElementList(sctx, goTo)) << platform.script().describe();
  ASSERT_EQ(wentTo.size(), 1u);
  EXPECT_EQ(wentTo[0], (CellPosition{20, 20, -2}));
  EXPECT_NE(sig.elementNamed(u"Zulu"), 0u);
  EXPECT_EQ(changes, 1);
}

// With goTo refusing, Go to leaves the list open. Pressing 100 then opens the list's help, and the
// run returns false because nothing was reached.
TEST_F(Lists, ElementListStaysOpenWithoutAnEditWindowAndDisablesButtonsWhenEmpty) {
  element(u"Alpha", 10, 10, kMainGo);
  window = false;
  platform.script().answerDialog({A::press(kCtlElemListGoTo), A::press(100)});
  EXPECT_FALSE(runSignalElementList(sctx, goTo));
  EXPECT_TRUE(wentTo.empty());
  EXPECT_EQ(helpTopics, std::vector<int>{kHelpSignalElementList});

  // With no elements left, Edit and Go to come up disabled. The recorded list dialog is the last
  // entry in shown.
  sig.clear();
  platform.script().answerDialog({A::press(kCtlElemListGoTo)});
  EXPECT_FALSE(runSignalElementList(sctx, goTo));
  const ShownItem& list = platform.script().shown.back();
  EXPECT_TRUE(list.disabled.count(kCtlElemListEdit) && list.disabled.count(kCtlElemListGoTo));
}

// Search order: level 0 before level -1, rows by y, then cells by x. After (10,10,0) the next cell
// is Entry at (20,10), which does not match, so the hit is (30,10,0). Filtering by kSignalMain
// skips the contact and reaches (50,10,0). findSignalElement never wraps: after the last match it
// gives nullopt.
TEST_F(Lists, ElementSearchWalksLevelsRowsAndCellsAndFiltersByNameAndKind) {
  element(u"Exit east", 50, 10, kMainGo);
  element(u"exit west", 10, 10, kMainGo);
  element(u"Exit low", 5, 5, kMainGo, -1);
  element(u"Exit count", 30, 10, kContact);
  element(u"Entry", 20, 10, kMainGo);
  struct Case {
    ElementSearchSettings s;
    std::optional<CellPosition> after;
    std::optional<CellPosition> hit;
  };
  const std::vector<Case> cases = {
      {{u"EXIT", 0, false}, std::nullopt, CellPosition{10, 10, 0}},            // case ignored
      {{u"exit", 0, true}, CellPosition{10, 10, 0}, CellPosition{30, 10, 0}},  // strictly after
      {{u"exit", kSignalMain, true}, CellPosition{10, 10, 0}, CellPosition{50, 10, 0}},
      {{u"exit", 0, true}, CellPosition{50, 10, 0}, CellPosition{5, 5, -1}},  // level 0 before -1
      {{u"", kSignalContact, false}, std::nullopt, CellPosition{30, 10, 0}},  // any name
      {{u"exit", 0, true}, CellPosition{5, 5, -1}, std::nullopt},
      {{u"nothing", 0, false}, std::nullopt, std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(findSignalElement(sig, cases[i].s, cases[i].after), cases[i].hit) << "case " << i;
}

TEST_F(Lists, ElementSearchRepeatsAfterTheHitAndAsksAtTheEnd) {
  element(u"Exit 1", 10, 10, kMainGo);
  element(u"Exit 2", 20, 10, kMainGo);
  ElementSearchSettings s;
  // From the beginning: the first one; the next run starts after it.
  platform.script().answerDialog({A::setText(kCtlElemFindName, u" exit "), A::press(1)});
  // The name is stored trimmed (" exit " becomes "exit"). A hit sets fromCursor, so the next run
  // starts strictly after the cursor.
  EXPECT_EQ(runSignalElementSearch(sctx, s, {0, 0, 0}), (CellPosition{10, 10, 0}));
  EXPECT_EQ(s.name, u"exit");
  EXPECT_TRUE(s.fromCursor);
  platform.script().answerDialog({A::press(1)});
  EXPECT_EQ(runSignalElementSearch(sctx, s, {10, 10, 0}), (CellPosition{20, 10, 0}));
  // Nothing after the cursor: Yes starts again from the beginning.
  platform.script().answerDialog({A::press(1)});
  platform.script().answerBox(kYes);
  EXPECT_EQ(runSignalElementSearch(sctx, s, {20, 10, 0}), (CellPosition{10, 10, 0}));
  // Message 374 is the question shown when no match lies after the cursor.
  ASSERT_NE(platform.script().findMessage(374), nullptr);
  // No: the search ends without a warning.
  platform.script().shown.clear();
  platform.script().answerDialog({A::press(1)});
  platform.script().answerBox(kNo);
  EXPECT_EQ(runSignalElementSearch(sctx, s, {20, 10, 0}), std::nullopt);
  EXPECT_EQ(platform.script().findMessage(kMessageNoSignalElement), nullptr);
  // A name nobody has: the warning, and the settings stay as chosen.
  platform.script().answerDialog({A::setText(kCtlElemFindName, u"Home"), A::press(1)});
  platform.script().answerBox(kYes);
  EXPECT_EQ(runSignalElementSearch(sctx, s, {20, 10, 0}), std::nullopt);
  EXPECT_TRUE(platform.script().wasShown(kMessageNoSignalElement, 22101)) << platform.script().describe();
  EXPECT_EQ(s.name, u"Home");
  // Cancel keeps the settings.
  platform.script().answerDialog({A::setText(kCtlElemFindName, u"Other"), A::press(2)});
  EXPECT_EQ(runSignalElementSearch(sctx, s, {0, 0, 0}), std::nullopt);
  EXPECT_EQ(s.name, u"Home");
}

// ---- switches ----

TEST_F(Lists, SwitchRowShowsNumberTypePositionKindAndLegs) {
  aSwitch(100, 50, 48, kSwitchManual, 7);
  aSwitch(101, 50, 16, kSwitchCounting, 12, 2);
  const std::u16string simple = switchListRow(texts, *sw.find(100, 50, 0, 0));
  // The number is right-aligned in six characters ("     7") with a one-character part column
  // after it; index 2 shows there as "b" ("    12b").
  EXPECT_EQ(simple.substr(0, 15), u"     7  manual ");
  EXPECT_NE(simple.find(u"  100,   50,+0 two-way "), std::u16string::npos) << u8(simple);
  // Symbol 48: entry left, exits right and down-right.
  EXPECT_EQ(simple.substr(simple.size() - 25), u"left > right / down-right");
  const std::u16string part = switchListRow(texts, *sw.find(101, 50, 0, 2));
  EXPECT_EQ(part.substr(0, 17), u"    12b counting ");
  EXPECT_NE(part.find(u"crossing part"), std::u16string::npos);
}

// Rows are ordered by number, so row 1 is number 2, the counting switch. Its settings dialog is
// cancelled with press 2. Row 0 opens the type dialog, which stores 9. The list dialog is recorded
// last in shown although it opened first, and only the number change counts as a change.
TEST_F(Lists, SwitchListEditsTheChosenSwitchAndFollowsItsNewNumber) {
  aSwitch(10, 10, 48, kSwitchFixed2, 1);
  aSwitch(20, 10, 48, kSwitchCounting, 2);
  aSwitch(30, 10, 48, kSwitchManual, 3);
  // The counting switch opens its settings (cancelled: nothing else opens);
  // switch 1 gets number 9 in the dialog of type and number, keeps its type
  // and moves to the end of the list, and Go to takes it there.
  platform.script().answerDialog({A::select(kCtlSwListRows, 1), A::press(kCtlSwListEdit), A::select(kCtlSwListRows, 0),
                                  A::press(kCtlSwListEdit), A::press(kCtlSwListGoTo)});
  platform.script().answerDialog({A::press(2)});
  platform.script().answerDialog({A::setText(kCtlSwNumber, u"9"), A::press(1)});
  EXPECT_TRUE(runSwitchList(wctx, goTo)) << platform.script().describe();
  ASSERT_EQ(wentTo.size(), 1u);
  EXPECT_EQ(wentTo[0], (CellPosition{10, 10, 0}));
  EXPECT_EQ(sw.find(10, 10, 0, 0)->number, 9);
  EXPECT_EQ(sw.find(10, 10, 0, 0)->type, kSwitchFixed2);
  EXPECT_EQ(sw.find(20, 10, 0, 0)->type, kSwitchCounting);
  EXPECT_EQ(changes, 1);
  std::vector<int> templates;
  for (const ShownItem& s : platform.script().shown) templates.push_back(s.templateNumber);
  EXPECT_EQ(templates, (std::vector<int>{kSwitchCountingDialog, kSwitchTypeDialog, kSwitchListDialog}));
}

TEST_F(Lists, SwitchTypeSearchFindsTheNextSwitchOfTheTypeAndWraps) {
  aSwitch(40, 10, 48, kSwitchCounting, 1);
  aSwitch(10, 20, 48, kSwitchCounting, 2);
  aSwitch(20, 10, 48, kSwitchManual, 3);
  aSwitch(5, 5, 48, kSwitchCounting, 4, 0, -3);
  // Rows come before cells: (40,10) precedes (10,20), and level -3 follows level 0.
  EXPECT_EQ(findSwitchOfType(sw, kSwitchCounting, std::nullopt), (CellPosition{40, 10, 0}));
  EXPECT_EQ(findSwitchOfType(sw, kSwitchCounting, CellPosition{40, 10, 0}), (CellPosition{10, 20, 0}));
  EXPECT_EQ(findSwitchOfType(sw, kSwitchCounting, CellPosition{10, 20, 0}), (CellPosition{5, 5, -3}));
  EXPECT_EQ(findSwitchOfType(sw, kSwitchRandom, std::nullopt), std::nullopt);

  SwitchSearchSettings s;
  // The type list: choose counting (the fifth type).
  platform.script().answerDialog({A::select(kCtlSwFindType, 4), A::press(1)});
  EXPECT_EQ(runSwitchTypeSearch(wctx, s, {0, 0, 0}), (CellPosition{40, 10, 0}));
  EXPECT_EQ(s.type, kSwitchCounting);
  EXPECT_TRUE(s.fromCursor);
  platform.script().answerDialog({A::press(1)});
  platform.script().answerBox(kYes);
  // Nothing lies after (5,5,-3), so the Yes answer wraps the search to (40,10,0).
  EXPECT_EQ(runSwitchTypeSearch(wctx, s, {5, 5, -3}), (CellPosition{40, 10, 0}));
  // A type no switch has: from the beginning, only the warning.
  platform.script().answerDialog(
      {A::select(kCtlSwFindType, 5), A::check(kCtlSwFindFromStart), A::uncheck(kCtlSwFindFromCursor), A::press(1)});
  platform.script().shown.clear();
  EXPECT_EQ(runSwitchTypeSearch(wctx, s, {0, 0, 0}), std::nullopt);
  EXPECT_EQ(platform.script().findMessage(374), nullptr);
  EXPECT_TRUE(platform.script().wasShown(kMessageNoSwitchOfType, 15166)) << platform.script().describe();
}

// ---- the commands ----

TEST_F(Lists, CommandsAreEnabledWhenTheirObjectsExist) {
  // This is called before w is built, and the next lines dereference installationsOf(w) unchecked.
  attachInstallationsToEveryWorld();
  World w{texts};
  Installations& inst = *installationsOf(w);
  const World& cw = w;
  EXPECT_EQ(installationsOf(cw), &inst);
  // 426 and 328 turn on once a signal element exists, and 427 and 329 once a switch exists. 425 is
  // enabled even when empty, and 421 gives nullopt.
  for (int c : {426, 427, 328, 329}) EXPECT_EQ(installationCommandEnabled(inst, c), false) << c;
  EXPECT_EQ(installationCommandEnabled(inst, 425), true);
  EXPECT_EQ(installationCommandEnabled(inst, 421), std::nullopt);
  w.grid.set(10, 10, 0, signalWord(kMainGo));
  ASSERT_EQ(inst.signals.createElement(10, 10, 0, 0), 0);
  EXPECT_EQ(installationCommandEnabled(inst, 426), true);
  EXPECT_EQ(installationCommandEnabled(inst, 328), true);
  EXPECT_EQ(installationCommandEnabled(inst, 427), false);
  w.grid.set(20, 10, 0, 48);
  ASSERT_EQ(inst.switches.create(20, 10, 0, 0, defaultSwitchLegs(48), 1, kSwitchManual, 0), 0);
  EXPECT_EQ(installationCommandEnabled(inst, 427), true);
  EXPECT_EQ(installationCommandEnabled(inst, 329), true);
}

}  // namespace
}  // namespace velk
