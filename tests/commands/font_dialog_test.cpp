// The font dialog: sample lines in the program's fonts, a font changed
// through the (scripted) system font dialog with its size limits, the
// fixed-pitch buttons, and the reset.
#include "program/commands/font_dialog.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// Fixture whose headless platform plays back scripted answers and records everything it shows.
// context() builds a fresh FontDialogContext from the dialogs, the options and the platform fonts,
// leaving its last member empty; results are read back from options after a run. shown(kind)
// returns pointers into the script's shown record in display order, so call it only after the run
// has finished adding to that record.
struct FontDialogTest : ::testing::Test {
  test::MapTexts texts;
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  FontDialogContext context() { return {messages.dialogs(), options, platform.fonts(), {}}; }
  std::vector<const ShownItem*> shown(ShownItem::Kind kind) {
    std::vector<const ShownItem*> out;
    for (const ShownItem& s : platform.script().shown)
      if (s.kind == kind) out.push_back(&s);
    return out;
  }
};

TEST_F(FontDialogTest, SampleLinesShowEachFontInItself) {
  options.fonts[4].face = u"Serif Test";
  // values[0] is the height that fontPoints converts, and values[2] is the weight; 700 is what the
  // answer file's "bold" produces.
  options.fonts[4].values = {-13, 0, 700, 1, 0, 0};
  auto ctx = context();
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  // OK with nothing changed returns false.
  EXPECT_FALSE(runFontDialog(ctx));
  const auto dialogs = shown(ShownItem::Kind::Dialog);
  ASSERT_EQ(dialogs.size(), 1u);
  const ShownItem& d = *dialogs[0];
  EXPECT_EQ(d.templateNumber, kFontDialog);
  for (int i = 0; i < kFontCount; ++i) {
    const FontSetting& f = options.fonts[size_t(i)];
    // Each sample control i shows the face, a space and the sample text, and is drawn in
    // fontSpecOf of that same setting.
    EXPECT_EQ(d.controls.at(kCtlFontSample + i), f.face + u" " + kFontSampleText) << i;
    ASSERT_TRUE(d.fonts.count(kCtlFontSample + i)) << i;
    EXPECT_EQ(d.fonts.at(kCtlFontSample + i), fontSpecOf(f)) << i;
  }
  EXPECT_EQ(u8(d.controls.at(kCtlFontSample + 4)), "Serif Test ABCD ÄÖÜČŁØ äöüßčłø àéó АБВГДЕЖЗ Ωω");
}

// The answers are used in queue order: change slot 2, answer the chooser, the dialog reopens,
// change slot 6, answer again, the dialog reopens, OK. The chooser's limits are 4 to 14 points, so
// 20 points is lowered to 14 and a height of -2, far below 4 points, is raised to 4. Slot 0 is
// never touched and keeps its default.
TEST_F(FontDialogTest, AChosenFontIsStoredWithinTheSizeLimitsAndShownAgain) {
  const FontSetting before = options.fonts[2];
  auto ctx = context();
  FontSpec wanted{u"Mono Test", {fontHeightForPoints(20), 0, 700, 0, 0, 0}};
  platform.script().answerDialog({A::press(kCtlFontChange + 2)});
  platform.script().answerFont(wanted);
  platform.script().answerDialog({A::press(kCtlFontChange + 6)});
  platform.script().answerFont(FontSpec{u"Tiny Test", {-2, 0, 400, 0, 0, 0}});
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  // Returns true because options changed; describe() prints the script on failure.
  EXPECT_TRUE(runFontDialog(ctx)) << platform.script().describe();

  EXPECT_EQ(options.fonts[2].face, u"Mono Test");
  EXPECT_EQ(options.fonts[2].values[0], fontHeightForPoints(14));  // 20 points brought to 14
  EXPECT_EQ(options.fonts[2].values[2], 700);
  EXPECT_EQ(fontPoints(fontSpecOf(options.fonts[6])), 4);
  EXPECT_EQ(options.fonts[6].face, u"Tiny Test");
  EXPECT_EQ(options.fonts[0], Options().fonts[0]);

  const auto choosers = shown(ShownItem::Kind::FontDialog);
  ASSERT_EQ(choosers.size(), 2u);
  EXPECT_EQ(choosers[0]->font, fontSpecOf(before));  // started on the current font
  EXPECT_EQ(choosers[0]->minPoints, 4);
  EXPECT_EQ(choosers[0]->maxPoints, 14);
  EXPECT_EQ(choosers[0]->helpTopic, kHelpFontDialog);
  // The dialog opened again after each change, showing the new font.
  const auto dialogs = shown(ShownItem::Kind::Dialog);
  // Three showings: the first, then one after each of the two font changes.
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[1]->controls.at(kCtlFontSample + 2), std::u16string(u"Mono Test ") + kFontSampleText);
  EXPECT_EQ(dialogs[1]->fonts.at(kCtlFontSample + 2).face, u"Mono Test");
}

// Each change button is pressed in turn and its chooser is cancelled, and then the dialog is
// cancelled. Only offsets 3 and 5 from kCtlFontChange request fixed-pitch faces, and every chooser
// opens on the current font of its slot.
TEST_F(FontDialogTest, OnlyButtons123And125OfferFixedPitchFacesOnly) {
  auto ctx = context();
  for (int b = kCtlFontChange; b < kCtlFontChange + kFontCount; ++b) {
    platform.script().answerDialog({A::press(b)});
    platform.script().cancelFont();
  }
  platform.script().answerDialog({A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runFontDialog(ctx));  // every choice cancelled
  const auto choosers = shown(ShownItem::Kind::FontDialog);
  ASSERT_EQ(choosers.size(), size_t(kFontCount));
  for (int i = 0; i < kFontCount; ++i) {
    EXPECT_EQ(choosers[size_t(i)]->fixedOnly, i == 3 || i == 5) << "button " << kCtlFontChange + i;
    EXPECT_EQ(choosers[size_t(i)]->font, fontSpecOf(options.fonts[size_t(i)]));
  }
  // Cancelled choosers leave every font at its default.
  EXPECT_EQ(options.fonts, Options().fonts);
}

// Reset is applied at once and the dialog reopens with the defaults, so the run returns true even
// though it then ends with Cancel. A second reset with the defaults already in place changes
// nothing, so that run returns false.
TEST_F(FontDialogTest, ResetPutsEveryFontBack) {
  for (FontSetting& f : options.fonts) f = FontSetting{u"Changed", {-15, 0, 300, 0, 1, 0}};
  auto ctx = context();
  platform.script().answerDialog({A::press(kCtlFontReset)});
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_EQ(c.text(kCtlFontSample).rfind(u"Changed", 0), std::u16string::npos); },
      {A::press(kCtlDialogCancel)});
  EXPECT_TRUE(runFontDialog(ctx));
  EXPECT_EQ(options.fonts, Options().fonts);
  // Nothing more to put back: unchanged.
  platform.script().answerDialog({A::press(kCtlFontReset)});
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  EXPECT_FALSE(runFontDialog(ctx));
}

TEST(FontSizes, PointsAndPixels) {
  // A negative height -11 gives 8 points; a positive height 16 gives 12. The sign selects a
  // different conversion.
  EXPECT_EQ(fontPoints(FontSpec{u"x", {-11, 0, 400, 0, 0, 0}}), 8);
  EXPECT_EQ(fontPoints(FontSpec{u"x", {16, 0, 400, 0, 0, 0}}), 12);
  // fontHeightForPoints and fontPoints must round-trip across the whole 4 to 14 range.
  for (int pt = 4; pt <= 14; ++pt) EXPECT_EQ(fontPoints(FontSpec{u"x", {fontHeightForPoints(pt)}}), pt) << pt;
  // A height of 0 (the face's own size) is left alone.
  EXPECT_EQ(clampFontSize(FontSpec{u"x", {0}}, 4, 14).values[0], 0);
  // -40 is above the 14-point limit and is replaced by the 14-point height.
  EXPECT_EQ(clampFontSize(FontSpec{u"x", {-40}}, 4, 14).values[0], fontHeightForPoints(14));
}

// The answer file's font lines.
TEST(FontSizes, AnswerFileFontLines) {
  // load returns an empty string on success and error text otherwise. "font N [bold] face" yields
  // one font answer, and "font cancel" yields an answer whose font is empty. A non-numeric size or
  // a missing face is rejected.
  HeadlessScript script;
  EXPECT_EQ(script.load("font 10 bold \"DejaVu Serif\"\nfont cancel\n"), "");
  auto a = script.next(ScriptedAnswer::Kind::Font);
  ASSERT_TRUE(a && a->font);
  EXPECT_EQ(a->font->face, u"DejaVu Serif");
  EXPECT_EQ(a->font->values[2], 700);
  EXPECT_EQ(fontPoints(*a->font), 10);
  a = script.next(ScriptedAnswer::Kind::Font);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->font);
  EXPECT_NE(script.load("font big Serif"), "");
  EXPECT_NE(script.load("font 10"), "");
}

}  // namespace
}  // namespace velk
