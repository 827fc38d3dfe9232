// The display options dialog, the scale dialog and the graphic-file list
// dialogs: values shown, refused, applied; names cleaned and stored only
// when they differ.
#include "program/commands/display_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "program/commands/display_toggles.h"
#include "program/commands/graphic_lists.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

struct DisplayDialogs : ::testing::Test {
  // Text 11730 labels empty list rows, and the other two are the scale and number errors.
  test::MapTexts texts{{11730, u"(empty)"}, {18779, u"scale range"}, {8006, u"number"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  GeneralSettings layout;
};

TEST_F(DisplayDialogs, DisplayOptionsShowTheSwitchesAndApplyTheChangedOnes) {
  // Lfst "A" and ZugTxte "21" seed the shown state. Label bits 0x21 show Line and Waiting checked
  // and Number unchecked.
  options.setRaw("Lfst", u"A");
  options.setRaw("ZugTxte", u"21");
  // The selection starts visible, and the dialog writes its new state back into ctx.
  DisplayDialogContext ctx{messages.dialogs(), messages, options, true, {}};
  std::map<int, bool> shown;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        for (int id = kCtlShowInfoMarks; id <= kCtlLabelWaiting; ++id) shown[id] = c.checked(id);
        EXPECT_EQ(u8(c.text(kCtlFrameRate)), "25");
      },
      {A::uncheck(kCtlShowInfoMarks), A::uncheck(kCtlShowChangers), A::uncheck(kCtlShowReversing),
       A::uncheck(kCtlShowBallast), A::check(kCtlHiddenSignals), A::uncheck(kCtlHiddenLimits),
       A::uncheck(kCtlLabelLine), A::check(kCtlLabelNumber), A::uncheck(kCtlAnimations), A::uncheck(kCtlSelectionShown),
       A::setText(kCtlFrameRate, u" 40 "), A::press(kCtlDialogOk)});
  // OK with changes returns true.
  ASSERT_TRUE(runDisplayOptionsDialog(ctx));
  // Shown as they were: the defaults, Lfst "A", labels 0x21, the selection.
  EXPECT_TRUE(shown[kCtlShowInfoMarks]);
  EXPECT_TRUE(shown[kCtlShowChangers]);
  EXPECT_TRUE(shown[kCtlShowBallast]);
  EXPECT_FALSE(shown[kCtlHiddenSignals]);
  EXPECT_TRUE(shown[kCtlHiddenLimits]);
  EXPECT_TRUE(shown[kCtlLabelLine]);
  EXPECT_FALSE(shown[kCtlLabelNumber]);
  EXPECT_TRUE(shown[kCtlLabelWaiting]);
  EXPECT_TRUE(shown[kCtlAnimations]);
  EXPECT_TRUE(shown[kCtlSelectionShown]);

  EXPECT_FALSE(options.infoMarks);
  // Each switch writes its own letter or digit into its own key, and keys of untouched switches
  // such as AnzHst stay as they were.
  EXPECT_EQ(u8(options.raw("Lwx")), "N");
  EXPECT_EQ(u8(options.raw("Rangp")), "N");
  EXPECT_EQ(u8(options.raw("Schotter")), "0");
  EXPECT_EQ(u8(options.raw("Sige")), "A");
  EXPECT_EQ(u8(options.raw("Lfst")), "S");
  EXPECT_EQ(u8(options.raw("AnzHst")), "S");  // untouched
  // From 0x21, unchecking Line and checking Number gives 0x22.
  EXPECT_EQ(trainLabelBits(options), 0x22u);
  EXPECT_FALSE(options.anyAnimation());
  EXPECT_FALSE(ctx.selectionVisible);
  // " 40 " is trimmed before the range check.
  EXPECT_EQ(options.frameRate, 40);
  // The letters that were not touched keep their place in H.
  EXPECT_EQ(options.raw("H")[0], u'K');
}

TEST_F(DisplayDialogs, FrameRateOutOfRangeKeepsTheRateAndCancelKeepsEverything) {
  DisplayDialogContext ctx{messages.dialogs(), messages, options, false, {}};
  // 0 and 61 are outside the accepted range, and "fast" and "" are no number. In each case the old
  // rate of 25 is kept silently, with no error message.
  for (const char16_t* entry : {u"0", u"61", u"fast", u""}) {
    platform.script().answerDialog(
        {A::setText(kCtlFrameRate, entry), A::uncheck(kCtlShowTexts), A::press(kCtlDialogOk)});
    ASSERT_TRUE(runDisplayOptionsDialog(ctx));
    EXPECT_EQ(options.frameRate, 25) << u8(entry);
    EXPECT_EQ(platform.script().findMessage(kErrorNotANumber), nullptr);
    // Unchecking ShowTexts rewrote Txte, so it is reset here to let every round start from the
    // same shown state.
    options.setRaw("Txte", u"T");
  }
  // Options is compared whole, so Cancel must leave every key unchanged, and the selection flag
  // too.
  const Options before = options;
  platform.script().answerDialog({A::setText(kCtlFrameRate, u"10"), A::uncheck(kCtlShowLogMarks),
                                  A::check(kCtlSelectionShown), A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runDisplayOptionsDialog(ctx));
  EXPECT_EQ(options, before);
  EXPECT_FALSE(ctx.selectionVisible);
}

TEST_F(DisplayDialogs, ScaleIsCheckedThenStored) {
  ScaleDialogContext ctx{messages.dialogs(), messages, layout, {}};
  // A fresh layout shows scale 64. Then "many" gives the number error, 91 and 1 give the range
  // error, and " 90 " is accepted after trimming.
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_EQ(u8(c.text(kCtlScale)), "64"); },
      {A::setText(kCtlScale, u"many"), A::press(kCtlDialogOk), A::setText(kCtlScale, u"91"), A::press(kCtlDialogOk),
       A::setText(kCtlScale, u"1"), A::press(kCtlDialogOk), A::setText(kCtlScale, u" 90 "), A::press(kCtlDialogOk)});
  EXPECT_TRUE(runScaleDialog(ctx));
  EXPECT_EQ(layout.scale, 90u);
  EXPECT_NE(platform.script().findMessage(kErrorNotANumber), nullptr);
  EXPECT_NE(platform.script().findMessage(kErrorScaleRange), nullptr);
  // 5000000 equals 450000000 / 90.
  EXPECT_EQ(layout.scaleFactor(), 5000000u);

  // The same value again, and Cancel: nothing changed.
  platform.script().answerDialog({A::setText(kCtlScale, u"90"), A::press(kCtlDialogOk)});
  // OK with the stored value changes nothing and returns false, as Cancel does.
  EXPECT_FALSE(runScaleDialog(ctx));
  platform.script().answerDialog({A::setText(kCtlScale, u"2"), A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runScaleDialog(ctx));
  EXPECT_EQ(layout.scale, 90u);
}

TEST(GraphicLists, NamesAreCleaned) {
  struct Case {
    const char16_t* in;
    const char16_t* ext;
    const char16_t* out;
  };
  // Blanks around the name are trimmed, and a name without an extension gets the list's one.
  // Backslash, slash and colon become blanks. Text from the first comma or semicolon on is
  // dropped. A name left empty gets no extension.
  const Case cases[] = {
      {u"track", u"uzg", u"track.uzg"},
      {u"  track.pak  ", u"uzg", u"track.pak"},
      {u"sets\\north.uz1", u"uz1", u"sets north.uz1"},
      {u"/c:/x", u"nfz", u"c  x.nfz"},
      {u" name , comment", u"uzg", u"name.uzg"},
      {u"name;x.y", u"uzg", u"name.uzg"},
      {u"a,b;c", u"uzg", u"a.uzg"},
      {u"   ", u"uzg", u""},
      {u":;", u"uzg", u""},
      {u"", u"uzg", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(cleanGraphicFileName(c.in, c.ext)), u8(c.out)) << u8(c.in);
  // Long names are cut to kMaxListName characters.
  EXPECT_EQ(cleanGraphicFileName(std::u16string(400, u'x'), u"uzg").size(), kMaxListName);
}

TEST(GraphicLists, NumbersAndLists) {
  GeneralSettings g;
  // The four lists hold 110, 100, 60 and 20 entries.
  EXPECT_EQ(graphicListEntries(g, GraphicList::First).size(), 110u);
  EXPECT_EQ(graphicListEntries(g, GraphicList::Pictures).size(), 100u);
  EXPECT_EQ(graphicListEntries(g, GraphicList::SymbolSets).size(), 60u);
  EXPECT_EQ(graphicListEntries(g, GraphicList::Extra).size(), 20u);
  // The number's width follows the list size.
  EXPECT_EQ(u8(graphicListNumber(GraphicList::First, 0)), "  1: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::First, 109)), "110: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::Pictures, 99)), "100: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::Pictures, 4)), " 5: ");
  // Symbol sets come in groups of 20 under letters. Index 59 gives 59 / 20 = 2, letter C, and 59 %
  // 20 + 1 = 20.
  EXPECT_EQ(u8(graphicListNumber(GraphicList::SymbolSets, 0)), "A 1: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::SymbolSets, 19)), "A20: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::SymbolSets, 59)), "C20: ");
  EXPECT_EQ(u8(graphicListNumber(GraphicList::Extra, 7)), "  8: ");
}

struct GraphicListDialog : DisplayDialogs {
  // The file chooser always starts in the same folder, and the dialog receives whatever the script
  // answers.
  GraphicListContext ctx{
      messages.dialogs(), layout, [this](FileChoice& c) { return chooseFilePlain(platform, texts, c, u"/tmp/"); }, {}};
};

TEST_F(GraphicListDialog, ChooseEmptyAndStoreOnlyWhatDiffers) {
  layout.symbolSets[0] = u"North.uz1";
  layout.symbolSets[1] = u"south.uz1";
  layout.symbolSets[2] = u"east.uz1";
  std::vector<std::u16string> lines;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        // Rows 0, 3 and 20 are read as shown: 20 is the first row of group B.
        for (int i : {0, 3, 20}) lines.push_back(c.entryText(kCtlGraphicList, i));
      },
      {A::select(kCtlGraphicList, 21), A::press(kCtlGraphicChoose),  // a file for B 2
       A::select(kCtlGraphicList, 2), A::press(kCtlGraphicClear), A::press(kCtlDialogOk)});
  // Row 21 is B 2. The answer has no extension and its folder is dropped, so "west.uz1" is stored.
  platform.script().answerFile(u"/somewhere/else/west");
  // The first two entries are kept as they are, only differently written.
  layout.symbolSets[0] = u"  north.UZ1";
  ASSERT_TRUE(runGraphicListDialog(ctx, GraphicList::SymbolSets)) << platform.script().describe();
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"A 1:   north.UZ1", u"A 4: (empty)", u"B 1: (empty)"}));
  // The cleaned name equals the stored one apart from its blanks, so the raw text stays.
  EXPECT_EQ(u8(layout.symbolSets[0]), "  north.UZ1");  // same name: not stored again
  EXPECT_EQ(u8(layout.symbolSets[1]), "south.uz1");
  // Clear on row 2 empties it.
  EXPECT_EQ(u8(layout.symbolSets[2]), "");
  EXPECT_EQ(u8(layout.symbolSets[21]), "west.uz1");

  // Nothing that differs: not changed.
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  // No row differs from the layout, so OK returns false.
  EXPECT_FALSE(runGraphicListDialog(ctx, GraphicList::SymbolSets));
}

TEST_F(GraphicListDialog, CancelKeepsTheLayoutsList) {
  layout.extraGraphics[5] = u"keep.uzg";
  // Clear on row 5 and a chosen file for row 6 both happen inside the dialog, and Cancel discards
  // them.
  platform.script().answerDialog({A::select(kCtlGraphicList, 5), A::press(kCtlGraphicClear),
                                  A::select(kCtlGraphicList, 6), A::press(kCtlGraphicChoose),
                                  A::press(kCtlDialogCancel)});
  platform.script().answerFile(u"/x/other.uzg");
  EXPECT_FALSE(runGraphicListDialog(ctx, GraphicList::Extra));
  EXPECT_EQ(u8(layout.extraGraphics[5]), "keep.uzg");
  EXPECT_EQ(u8(layout.extraGraphics[6]), "");
}

}  // namespace
}  // namespace velk
