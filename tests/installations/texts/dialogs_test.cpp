// The text and info dialogs run headless, the clipboard form of the text
// dialog, and the info texts in the installation tables of the list export.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/installations.h"
#include "installations/texts/text_dialogs.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;
// A cell position that the dialog tests use throughout.
constexpr int kX = 0x4000, kY = 0x4000;
// The clipboard header that readPastedText compares against, and which the text dialog's copies
// are read against.
const std::u16string kHeader = u"KXVELK_COPY v=3861-0000 dtyp=X";

struct NoteDialogs : ::testing::Test {
  NoteDialogs() {
    // ctx.copy and ctx.paste go through the fixture's clipboard vector. Both contexts count
    // changes in the same counter.
    ctx.changed = [this] { ++changes; };
    ctx.copy = [this](const std::vector<std::u16string>& lines) { clipboard = lines; };
    ctx.paste = [this] { return clipboard; };
    ictx.changed = [this] { ++changes; };
  }
  test::MapTexts texts{{23200, u"Text at %i,%i,%+i"}, {23208, u"Info at %i,%i,%+i"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  World world{texts};
  LayoutTexts layoutTexts{world};
  InfoPoints info{world};
  std::vector<std::u16string> clipboard;
  int changes = 0;
  TextDialogContext ctx{messages.dialogs(), messages, layoutTexts, {}, {}, {}, {}, kHeader};
  InfoDialogContext ictx{messages.dialogs(), messages, info, {}, {}};
};

TEST_F(NoteDialogs, TheTextDialogWritesReadsAndEmptiesTheTail) {
  // Each scripted answer is used by the next dialog that opens. Pressing 1 accepts and
  // runTextDialog returns true, and pressing 2 makes it return false.
  platform.script().answerDialog({A::setText(kCtlTextText, u"Nordhafen"), A::setText(kCtlTextColour, u"ff0000"),
                                  A::check(kCtlTextColourFixed), A::setText(kCtlTextBack, u"FFFFE0"), A::press(1)});
  ASSERT_TRUE(runTextDialog(ctx, kX, kY, 0)) << platform.script().describe();
  const TextRun* r = layoutTexts.runAt(kX, kY, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->chars, u"Nordhafen   ");
  // Colour ff0000 with the fixed box checked is stored as 0x40FF0000.
  EXPECT_EQ(r->textColour, 0x40FF0000u);
  EXPECT_EQ(r->backColour, 0xFFFFE0u);
  EXPECT_EQ(changes, 1);
  // Opened again it shows the text and colours; a shorter text empties the
  // cells behind it, empty colour fields give the defaults.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(c.text(kCtlTextText), u"Nordhafen");
        EXPECT_EQ(c.text(kCtlTextColour), u"FF0000");
        EXPECT_TRUE(c.checked(kCtlTextColourFixed));
        EXPECT_FALSE(c.checked(kCtlTextBackFixed));
      },
      {A::setText(kCtlTextText, u"Nord"), A::setText(kCtlTextColour, u""), A::setText(kCtlTextBack, u" "),
       A::press(1)});
  ASSERT_TRUE(runTextDialog(ctx, kX, kY, 0));
  r = layoutTexts.runAt(kX, kY, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->chars, u"Nord");
  EXPECT_EQ(r->textColour, kTextColourDefault);
  EXPECT_EQ(r->backColour, kTextColourDefault);
  // The shorter text leaves no run at the next cell, where the old text went on.
  EXPECT_EQ(layoutTexts.runAt(kX + 1, kY, 0), nullptr);
}

TEST_F(NoteDialogs, TheLeftButtonMovesTheStartOneCellLeft) {
  layoutTexts.writeFrom(kX, kY, 0, u"Halt", 0, 0xFF, kTextColourDefault);
  // Two answers: the first presses the left button, and the dialog opens again with the same text,
  // where 1 is then pressed.
  platform.script().answerDialog({A::press(kCtlTextLeft)});
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.text(kCtlTextText), u"Halt"); }, {A::press(1)});
  ASSERT_TRUE(runTextDialog(ctx, kX, kY, 0)) << platform.script().describe();
  const TextRun* r = layoutTexts.runAt(kX - 1, kY, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, kX - 1);
  EXPECT_EQ(r->chars, u"Halt");  // the old cell is empty now
  EXPECT_EQ(r->textColour, 0xFFu);
}

TEST_F(NoteDialogs, RefusalsAndTheRightEdge) {
  // A colour that is not six hexadecimal digits: 371, the dialog stays.
  for (const char16_t* bad : {u"12345", u"GG0000", u"1234567"}) {
    // Pressing 1 shows message 371 and the dialog stays open, so 2 then cancels it. The shown list
    // is cleared before the next colour is tried.
    platform.script().answerDialog(
        {A::setText(kCtlTextText, u"x"), A::setText(kCtlTextBack, bad), A::press(1), A::press(2)});
    EXPECT_FALSE(runTextDialog(ctx, kX, kY, 0));
    EXPECT_TRUE(platform.script().wasShown(371, 23211)) << u8(bad);
    platform.script().shown.clear();
  }
  EXPECT_EQ(layoutTexts.size(), 0u);
  // The right edge of the layout cuts the text with 364.
  platform.script().answerDialog({A::setText(kCtlTextText, u"abcdefghijkl"), A::press(1)});
  // Starting one cell before kGridMax, only eight characters are kept, and message 364 is shown.
  EXPECT_TRUE(runTextDialog(ctx, kGridMax - 1, kY, 0));
  EXPECT_TRUE(platform.script().wasShown(364, 18050));
  EXPECT_EQ(layoutTexts.runAt(kGridMax, kY, 0)->chars, u"abcdefgh");
}

TEST_F(NoteDialogs, CopyAndPasteCarryTheColours) {
  // A backslash is written as \005c. Colours are written as hexadecimal, with the default as
  // 80000001.
  EXPECT_EQ(textCopyLines(u"a\\b", 0x40FF0000, kTextColourDefault),
            (std::vector<std::u16string>{u"a\\005cb", u"40ff0000,80000001"}));
  struct Case {
    std::vector<std::u16string> lines;
    std::optional<std::u16string> text;
    bool colours;
  } cases[] = {
      {{kHeader, u"a\\005cb", u"40ff0000,80000001"}, u"a\\b", true},
      {{u"plain \\005c text"}, u"plain \\005c text", false},  // plain text is not unescaped
      {{u"plain", u"ff,12"}, u"plain", true},
      {{u"plain", u"no colours"}, u"plain", false},
      {{u"KXVELK_COPY v=3861-0000 dtyp=N", u"1,1"}, std::nullopt, false},  // an area copy
      {{}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<PastedText> p = readPastedText(c.lines, kHeader);
    ASSERT_EQ(p.has_value(), c.text.has_value());
    if (!p) continue;
    EXPECT_EQ(p->text, *c.text);
    EXPECT_EQ(p->colours.has_value(), c.colours) << u8(p->text);
  }
  // Through the dialog: copied from one cell, pasted at another.
  platform.script().answerDialog({A::setText(kCtlTextText, u"Kai, Nord"), A::setText(kCtlTextColour, u"0000FF"),
                                  A::press(kCtlTextCopy), A::press(2)});
  EXPECT_FALSE(runTextDialog(ctx, kX, kY, 0));
  ASSERT_EQ(clipboard.size(), 2u);
  // The dialog's copy holds no header. With the header put in front, the paste reads the second
  // line as colours.
  clipboard.insert(clipboard.begin(), kHeader);
  platform.script().answerDialog({A::press(kCtlTextPaste), A::press(1)});
  EXPECT_TRUE(runTextDialog(ctx, kX, kY + 1, 0));
  EXPECT_EQ(layoutTexts.runAt(kX, kY + 1, 0)->chars, u"Kai, Nord   ");
  EXPECT_EQ(layoutTexts.runAt(kX, kY + 1, 0)->textColour, 0x0000FFu);
  clipboard.clear();
  // An empty clipboard shows message 372 when pasting.
  platform.script().answerDialog({A::press(kCtlTextPaste), A::press(2)});
  runTextDialog(ctx, kX, kY + 2, 0);
  EXPECT_TRUE(platform.script().wasShown(372, 23212));
}

TEST_F(NoteDialogs, TheInfoDialogCreatesEditsAndDeletes) {
  platform.script().answerDialog(
      {A::setText(kCtlInfoText, u"Points to the harbour\r\nclosed on Sundays"), A::press(1)});
  // Info points here are placed at level -1.
  ASSERT_TRUE(runInfoDialog(ictx, kX, kY, -1)) << platform.script().describe();
  ASSERT_NE(info.at(kX, kY, -1), nullptr);
  EXPECT_EQ(info.at(kX, kY, -1)->text, u"Points to the harbour\r\nclosed on Sundays");
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(c.text(kCtlInfoText), u"Points to the harbour\r\nclosed on Sundays");
        EXPECT_TRUE(c.enabled(kCtlInfoDelete));
      },
      {A::press(kCtlInfoDelete)});
  ASSERT_TRUE(runInfoDialog(ictx, kX, kY, -1));
  EXPECT_EQ(info.at(kX, kY, -1), nullptr);
  // Cancel changes nothing; a new point cannot be deleted.
  platform.script().answerDialog([](DialogControls& c) { EXPECT_FALSE(c.enabled(kCtlInfoDelete)); },
                                 {A::setText(kCtlInfoText, u"x"), A::press(2)});
  EXPECT_FALSE(runInfoDialog(ictx, kX, kY, -1));
  EXPECT_EQ(info.size(), 0u);
  // One change for the create and one for the delete. The cancelled dialog adds none.
  EXPECT_EQ(changes, 2);
}

// With the texts bit, each object of an installation table is followed by
// the info text of its cell.
TEST(NoteLists, InstallationTablesShowTheInfoTextOfTheCell) {
  attachInstallationsToEveryWorld();
  test::MapTexts texts{{3820, u"Info: "},
                       {9520, u"Changer "},
                       {9521, u"\r\nAt:"},
                       {9524, u"Rules: none\r\n"},
                       {9600, u"CHANGERS: %u\r\n"}};
  World world{texts};
  Installations& inst = *installationsOf(world);
  LayoutNotes& notes = *notesOf(world);
  // Both cells get symbol 202 before changers are created there.
  world.grid.set(kX, kY, 0, 202);  // a changer cell
  world.grid.set(kX + 1, kY, 0, 202);
  ASSERT_EQ(inst.changers.create(kX, kY, 0, 0, 0xC, u"W1"), 0);
  ASSERT_EQ(inst.changers.create(kX + 1, kY, 0, 0, 0xC, u"W2"), 0);
  notes.info.set(kX, kY, 0, u"Harbour branch");
  // 0x400 adds each cell's info text after its entry. With 0x100 alone no info text appears.
  const std::u16string with = inst.listTables(0x100 | 0x400, texts);
  EXPECT_NE(with.find(u"Info: Harbour branch\r\n"), std::u16string::npos) << u8(with);
  // The first and last "Info: " are at the same place, so only W1's entry has one.
  EXPECT_EQ(with.find(u"Info: "), with.rfind(u"Info: "));  // W2's cell has none
  EXPECT_EQ(inst.listTables(0x100, texts).find(u"Harbour"), std::u16string::npos);
}

}  // namespace
}  // namespace velk
