// The text and symbol searches: their options, the order they walk the
// layout in, the start after the cursor (so repeating moves on), and the
// not-found messages and question.
#include "program/commands/search.h"

#include <gtest/gtest.h>

#include <set>

#include "display/edit_views.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/texts/equivalences.h"
#include "frame/texts/load_result.h"
#include "layout/grid.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

TEST(SearchOptions, LettersOfEAndSuchSym) {
  struct Case {
    std::u16string e;
    char16_t objects;
    bool fromCursor, matchCase, fold, words;
    std::u16string written;
  } cases[] = {
      {u"TA", u'T', false, false, false, false, u"TA"},  {u"IPGDW", u'I', true, true, true, true, u"IPGDW"},
      {u"NAW", u'N', false, false, false, true, u"NAW"}, {u"", u'T', false, false, false, false, u"TA"},
      {u"XQ", u'T', false, false, false, false, u"TA"},  // unknown letters: the defaults
  };
  for (const Case& c : cases) {
    const TextSearchSettings s = textSearchFromOption(c.e);
    EXPECT_EQ(s.objects, c.objects);
    EXPECT_EQ(s.fromCursor, c.fromCursor);
    EXPECT_EQ(s.matchCase, c.matchCase);
    EXPECT_EQ(s.fold, c.fold);
    EXPECT_EQ(s.wholeWords, c.words);
    EXPECT_EQ(textSearchOption(s), c.written);
  }
  SymbolSearchSettings s{0x1A2B, true, false};
  EXPECT_EQ(symbolSearchOption(s), u"1A2B,PE");
  const SymbolSearchSettings back = symbolSearchFromOption(u"1A2B,PE");
  EXPECT_EQ(back.word, 0x1A2B);
  EXPECT_TRUE(back.fromCursor);
  EXPECT_FALSE(back.allLevels);
  // Nothing chosen is the empty cell's word; word 0 is a track form like any other.
  for (const char16_t* bad : {u"", u"C000,AG", u"XYZW,AG", u"12345,A"})
    EXPECT_EQ(symbolSearchFromOption(bad).word, 0xC000);
  EXPECT_EQ(symbolSearchFromOption(u"0000,AG").word, 0);
  EXPECT_EQ(symbolSearchOption(symbolSearchFromOption(u"0000,AG")), u"0000,AG");
}

TEST(TextSearch, OrderStartAfterAndComparison) {
  CharEquivalences eq;
  ASSERT_EQ(eq.parse(u"a: \u00e4\n"), kLoadOk);
  const std::vector<TextObject> objects = {
      {{50, 10, -1}, u"Bahnhof Nord"},  // lower level: after every cell of level 0
      {{70, 20, 0}, u"Nordkreuz"},
      {{10, 20, 0}, u"nord"},
      {{90, 5, 0}, u"B\u00e4rental"},
  };
  TextSearchSettings s;
  s.text = u"Nord";
  // Level 0 row 20 from the left, then level -1.
  EXPECT_EQ(findText(objects, s, std::nullopt, &eq), (GridPos{10, 20, 0}));
  EXPECT_EQ(findText(objects, s, GridPos{10, 20, 0}, &eq), (GridPos{70, 20, 0}));
  EXPECT_EQ(findText(objects, s, GridPos{70, 20, 0}, &eq), (GridPos{50, 10, -1}));
  EXPECT_FALSE(findText(objects, s, GridPos{50, 10, -1}, &eq));
  s.matchCase = true;
  EXPECT_EQ(findText(objects, s, std::nullopt, &eq), (GridPos{70, 20, 0}));
  s.wholeWords = true;
  EXPECT_EQ(findText(objects, s, std::nullopt, &eq), (GridPos{50, 10, -1}));
  TextSearchSettings b;
  b.text = u"bar";
  EXPECT_FALSE(findText(objects, b, std::nullopt, &eq));
  b.fold = true;
  EXPECT_EQ(findText(objects, b, std::nullopt, &eq), (GridPos{90, 5, 0}));
}

TEST(SymbolSearch, GridOrderLevelsAndRepetitionMovesOn) {
  TrackGrid g;
  const uint16_t w = 0x3000, other = 0x3001;
  ASSERT_EQ(g.set(40, 7, 0, w), 1);
  ASSERT_EQ(g.set(3, 900, 0, w), 1);
  ASSERT_EQ(g.set(1000, 7, 0, w), 1);
  ASSERT_EQ(g.set(5, 5, -3, w), 1);
  ASSERT_EQ(g.set(41, 7, 0, other), 1);
  const std::vector<GridPos> order = {{40, 7, 0}, {1000, 7, 0}, {3, 900, 0}, {5, 5, -3}};
  std::optional<GridPos> at;
  for (const GridPos& expected : order) {
    at = findSymbolInGrid(g, w, at, std::nullopt);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, expected);
  }
  EXPECT_FALSE(findSymbolInGrid(g, w, at, std::nullopt));
  EXPECT_EQ(findSymbolInGrid(g, w, std::nullopt, -3), (GridPos{5, 5, -3}));
  EXPECT_FALSE(findSymbolInGrid(g, w, std::nullopt, -1));
  EXPECT_EQ(findSymbolInGrid(g, other, std::nullopt, std::nullopt), (GridPos{41, 7, 0}));
}

struct SearchDialogs : ::testing::Test {
  test::MapTexts texts{{18551, u"again?"}, {18555, u"again?"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  TrackGrid grid;
  std::vector<TextObject> names{{{10, 10, 0}, u"Depot"}, {{20, 10, 0}, u"Depot east"}};
  int infoBoxes = 0;
  SearchContext make(GridPos cursor) {
    SearchContext ctx{messages.dialogs(), messages, options, cursor};
    ctx.markNames = [this] { return names; };
    ctx.findSymbol = [this](uint16_t word, const std::optional<GridPos>& after, std::optional<int> level) {
      return findSymbolInGrid(grid, word, after, level);
    };
    ctx.symbolAtCursor = grid.symbolInRange(cursor.x, cursor.y, cursor.level);
    ctx.openInfo = [this](int, int) { ++infoBoxes; };
    ctx.closeInfo = [this] { --infoBoxes; };
    return ctx;
  }
};

TEST_F(SearchDialogs, TextSearchOffersOnlyExistingKindsAndRemembersItsChoices) {
  options.searchTexts[0] = u"older";
  options.searchTexts[1] = u"Depot";
  SearchContext ctx = make(GridPos{15, 10, 0});
  bool ran = false;
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_FALSE(c.enabled(kCtlSearchTexts));  // no layout texts, no info points in this layout
        EXPECT_FALSE(c.enabled(kCtlSearchInfo));
        EXPECT_TRUE(c.checked(kCtlSearchNames));  // the kind that exists is chosen
        EXPECT_EQ(c.text(kCtlSearchText), u"older");
        EXPECT_EQ(c.entryCount(kCtlSearchText), 2);
      },
      {A::setText(kCtlSearchText, u"  "), A::press(kCtlDialogOk),  // nothing to search for: refused
       A::setText(kCtlSearchText, u"Depot"), A::check(kCtlSearchFromCursor), A::uncheck(kCtlSearchFromStart),
       A::check(kCtlSearchWords), A::press(kCtlDialogOk)});
  const std::optional<GridPos> hit = runTextSearch(ctx, &ran);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(platform.script().findMessage(383));
  // "Depot east" after the cursor holds the whole word "Depot".
  EXPECT_EQ(hit, (GridPos{20, 10, 0}));
  EXPECT_EQ(options.raw("E"), u"NPW");
  EXPECT_EQ(options.searchTexts[0], u"Depot");  // moved to the front, not doubled
  EXPECT_EQ(options.searchTexts[1], u"older");
  EXPECT_TRUE(options.searchTexts[2].empty());
  EXPECT_EQ(infoBoxes, 0);  // the info box was closed again

  // Repeating from the hit: nothing after it, the question, then from the start.
  SearchContext again = make(GridPos{20, 10, 0});
  platform.script().answerBox(kBoxYes);
  EXPECT_EQ(repeatSearch(again, LastSearch::Text), (GridPos{10, 10, 0}));
  EXPECT_TRUE(platform.script().findMessage(374));
  EXPECT_FALSE(platform.script().findMessage(375));
}

TEST_F(SearchDialogs, NotFoundMessages) {
  options.setRaw("E", u"NA");
  options.searchTexts[0] = u"Harbour";
  SearchContext ctx = make(GridPos{0, 0, 0});
  // From the beginning: the warning at once.
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  EXPECT_FALSE(runTextSearch(ctx));
  EXPECT_TRUE(platform.script().findMessage(375));
  EXPECT_FALSE(platform.script().findMessage(374));
  // After the cursor: No to the question ends it without the warning.
  platform.script().shown.clear();
  platform.script().answerBox(kBoxNo);
  EXPECT_FALSE(repeatSearch(ctx, LastSearch::Text));
  EXPECT_TRUE(platform.script().findMessage(374));
  EXPECT_FALSE(platform.script().findMessage(375));
}

TEST_F(SearchDialogs, SymbolSearchTakesTheCursorSymbolAndRefusesBadWords) {
  ASSERT_EQ(grid.set(100, 100, 0, 0x3000), 1);
  ASSERT_EQ(grid.set(300, 50, -1, 0x3000), 1);
  SearchContext ctx = make(GridPos{100, 100, 0});
  platform.script().answerDialog({A::setText(kCtlSymbolWord, u"C000"), A::press(kCtlDialogOk),
                                  A::setText(kCtlSymbolWord, u"12G"), A::press(kCtlDialogOk),
                                  A::press(kCtlSymbolAtCursor), A::check(kCtlSearchFromCursor),
                                  A::uncheck(kCtlSearchFromStart), A::press(kCtlDialogOk)});
  bool ran = false;
  EXPECT_EQ(runSymbolSearch(ctx, &ran), (GridPos{300, 50, -1}));  // the next one, not the cell under the cursor
  EXPECT_TRUE(ran);
  EXPECT_EQ(options.raw("SuchSym"), u"3000,PG");
  int refused = 0;
  for (const ShownItem& s : platform.script().shown) refused += s.message.number == 378;
  EXPECT_EQ(refused, 2);

  // Only the cursor's level, repeated: from the last hit the question, Yes,
  // then the one cell of that level again; the warning when even that fails.
  options.setRaw("SuchSym", u"3000,PE");
  SearchContext onLevel = make(GridPos{100, 100, 0});
  platform.script().answerBox(kBoxYes);
  EXPECT_EQ(repeatSearch(onLevel, LastSearch::Symbol), (GridPos{100, 100, 0}));
  options.setRaw("SuchSym", u"3001,AG");
  platform.script().shown.clear();
  platform.script().answerBox(kBoxYes);
  EXPECT_FALSE(repeatSearch(onLevel, LastSearch::Symbol));
  EXPECT_TRUE(platform.script().findMessage(399));
}

TEST_F(SearchDialogs, CancelKeepsTheOptions) {
  options.setRaw("E", u"NA");
  SearchContext ctx = make(GridPos{0, 0, 0});
  bool ran = true;
  platform.script().answerDialog(
      {A::setText(kCtlSearchText, u"x"), A::check(kCtlSearchCase), A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runTextSearch(ctx, &ran));
  EXPECT_FALSE(ran);
  EXPECT_EQ(options.raw("E"), u"NA");
  EXPECT_TRUE(options.searchTexts[0].empty());
}

}  // namespace
}  // namespace velk
