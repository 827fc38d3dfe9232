// The dialogs of the area-building commands: stored options shown, values
// checked against their ranges (the dialog stays open on a wrong field),
// OK storing the option, Cancel keeping everything.
#include "program/commands/area_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

using A = DialogAction;

// The fixture runs the dialogs without the program: the three text numbers map to short words so
// wasShown can match a message with its text, and the options start at their defaults.
struct AreaDialogs : ::testing::Test {
  test::MapTexts texts{{8006, u"number"}, {20100, u"range"}, {20101, u"rectangle"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  Options options;
  AreaDialogContext ctx{messages.dialogs(), messages, options, {}};
  // Fields of every area dialog are numbered from kCtlAreaField, so field(i) turns a field index
  // into its control id.
  int field(int i) { return kCtlAreaField + i; }
};

TEST_F(AreaDialogs, LineDialogShowsAndStoresBauStrecke) {
  // The stored "3,12,1" must show as width 3, mode 12 and bend checked when the dialog opens.
  ASSERT_TRUE(options.setRaw("BauStrecke", u"3,12,1"));
  platform.script().answerDialog(
      [&](DialogControls& c) {
        EXPECT_EQ(u8(c.text(field(kLineFieldWidth))), "3");
        EXPECT_EQ(u8(c.text(field(kLineFieldMode))), "12");
        EXPECT_TRUE(c.checked(kCtlAreaCheck + kLineCheckBend));
      },
      {A::setText(field(kLineFieldWidth), u"2"), A::setText(field(kLineFieldMode), u" 7 "),
       A::uncheck(kCtlAreaCheck + kLineCheckBend), A::press(kCtlDialogOk)});
  // The mode typed as " 7 " comes back as 7, so spaces around a number are accepted.
  const std::optional<LineParams> p = runLineBuildDialog(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->mode, 7);
  EXPECT_EQ(p->bend, 0);
  EXPECT_EQ(u8(options.raw("BauStrecke")), "2,7,0");
  // A dialog whose values all pass shows no range error on the way to OK.
  EXPECT_EQ(platform.script().findMessage(kErrorAreaRange), nullptr);
}

TEST_F(AreaDialogs, WrongValuesShowTheirMessageAndKeepTheDialogOpen) {
  struct Case {
    int fieldIndex;
    const char16_t* text;
    int message, textNumber;
  };
  // Width 0 and 10 and mode 26 fail the range check with text 20100, while "x" and an empty field
  // fail as not a number with text 8006; mode 24 passes here and is refused only later by the line
  // command.
  const Case cases[] = {
      {kLineFieldWidth, u"0", kErrorAreaRange, 20100},    {kLineFieldWidth, u"10", kErrorAreaRange, 20100},
      {kLineFieldMode, u"26", kErrorAreaRange, 20100},    {kLineFieldMode, u"x", kErrorAreaNotANumber, 8006},
      {kLineFieldWidth, u"", kErrorAreaNotANumber, 8006},
  };
  for (const Case& c : cases) {
    // Clearing the shown list makes wasShown see only what this case showed.
    platform.script().shown.clear();
    // The wrong value refuses OK; the dialog is still open for the Cancel.
    platform.script().answerDialog(
        {A::setText(field(c.fieldIndex), c.text), A::press(kCtlDialogOk), A::press(kCtlDialogCancel)});
    EXPECT_FALSE(runLineBuildDialog(ctx)) << u8(c.text);
    EXPECT_TRUE(platform.script().wasShown(c.message, c.textNumber)) << u8(c.text) << platform.script().describe();
    // "1,5,0" is the default stored option; it stays because every case ends with Cancel after the
    // refused OK.
    EXPECT_EQ(u8(options.raw("BauStrecke")), "1,5,0");
  }
}

TEST_F(AreaDialogs, ConvertDialogShowsKindsFromOneAndKeepsOtherFlagBits) {
  // Stored kinds 2 and 4 are shown as 3 and 5, and flag word 5 has bit 0 (plain) set and bit 1
  // (installations) clear, which the callback checks.
  ASSERT_TRUE(options.setRaw("StrUmb", u"2,4,5"));  // bit 2 is no choice of the dialog
  platform.script().answerDialog(
      [&](DialogControls& c) {
        EXPECT_EQ(u8(c.text(field(kConvertFieldFrom))), "3");
        EXPECT_EQ(u8(c.text(field(kConvertFieldTo))), "5");
        EXPECT_TRUE(c.checked(kCtlAreaCheck + kConvertCheckPlain));
        EXPECT_FALSE(c.checked(kCtlAreaCheck + kConvertCheckInstallations));
      },
      {A::setText(field(kConvertFieldTo), u"14"), A::check(kCtlAreaCheck + kConvertCheckInstallations),
       A::uncheck(kCtlAreaCheck + kConvertCheckPlain), A::press(kCtlDialogOk)});
  const std::optional<ConvertParams> p = runConvertRouteDialog(ctx);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->from, 2);
  EXPECT_EQ(p->to, 13);
  // Typed 14 is stored as 13; clearing plain and setting installations on 5 (binary 101) while
  // keeping bit 2 gives 6 (binary 110).
  EXPECT_EQ(u8(options.raw("StrUmb")), "2,13,6");

  // A flag word of -1 shows the defaults: kind 1 into kind 2, plain track.
  ASSERT_TRUE(options.setRaw("StrUmb", u"9,9,-1"));
  platform.script().answerDialog(
      [&](DialogControls& c) {
        EXPECT_EQ(u8(c.text(field(kConvertFieldFrom))), "1");
        EXPECT_EQ(u8(c.text(field(kConvertFieldTo))), "2");
      },
      {A::setText(field(kConvertFieldFrom), u"15"), A::press(kCtlDialogOk), A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runConvertRouteDialog(ctx));
  EXPECT_EQ(u8(options.raw("StrUmb")), "9,9,-1");
}

TEST_F(AreaDialogs, AreaBuildingDialogTakesTheSelectionAndChecksTheRectangle) {
  std::map<int, std::string> shown;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        // Reads every field from index 0 through kAreaFieldBottom as shown on opening, before any
        // action is played.
        for (int i = 0; i <= kAreaFieldBottom; ++i) shown[i] = u8(c.text(field(i)));
      },
      {A::setText(field(kAreaFieldShares + 2), u"0"), A::setText(field(kAreaFieldCount), u"250"),
       A::setText(field(kAreaFieldRight), u"99"),  // left of the left column: refused
       A::press(kCtlDialogOk), A::setText(field(kAreaFieldRight), u"200"), A::press(kCtlDialogOk)});
  const std::optional<AreaFillParams> p = runAreaBuildingDialog(ctx, std::array<int, 4>{100, 50, 120, 60});
  ASSERT_TRUE(p);
  EXPECT_EQ(shown[kAreaFieldShares], "10");
  EXPECT_EQ(shown[kAreaFieldType], "1");
  EXPECT_EQ(shown[kAreaFieldLeft], "100");
  EXPECT_EQ(shown[kAreaFieldBottom], "60");
  EXPECT_TRUE(platform.script().wasShown(kErrorAreaRange, 20101));
  // The stored option changes only the third share to 0, the count to 250 and the right edge to
  // 200; the other values stay at their defaults.
  EXPECT_EQ(u8(options.raw("BauFlaeche")), "10,10,0,10,10,1,250,20,20,100,50,200,60");
  EXPECT_EQ(p->count, 250);
  EXPECT_EQ(p->x2, 200);

  // Without a selection the stored rectangle is shown; out-of-range sizes refuse.
  platform.script().answerDialog(
      [&](DialogControls& c) { EXPECT_EQ(u8(c.text(field(kAreaFieldLeft))), "100"); },
      {A::setText(field(kAreaFieldWidth), u"31"), A::press(kCtlDialogOk), A::press(kCtlDialogCancel)});
  // With no rectangle passed, the rectangle stored by the previous OK is shown; width 31 is
  // refused with text 20100 and the dialog is cancelled.
  EXPECT_FALSE(runAreaBuildingDialog(ctx));
  EXPECT_TRUE(platform.script().wasShown(kErrorAreaRange, 20100));
}

TEST_F(AreaDialogs, TransferDialogOffersLevelsOnlyWithLevels) {
  platform.script().answerDialog(
      [&](DialogControls& c) {
        EXPECT_FALSE(c.enabled(field(kTransferFieldLevel)));
        EXPECT_EQ(u8(c.text(field(kTransferFieldX))), "4");
      },
      {A::setText(field(kTransferFieldY), u"-3"), A::press(kCtlDialogOk)});
  // Without levels the level field is disabled, and the returned dl is 0 even though the starting
  // choice held 2.
  std::optional<TransferChoice> t = runAreaTransferDialog(ctx, false, TransferChoice{4, 0, 2});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->dx, 4);
  EXPECT_EQ(t->dy, -3);
  EXPECT_EQ(t->dl, 0);

  // With levels the field is enabled; level 5 is refused with the range text, and -2 is accepted
  // on the second OK.
  platform.script().answerDialog([&](DialogControls& c) { EXPECT_TRUE(c.enabled(field(kTransferFieldLevel))); },
                                 {A::setText(field(kTransferFieldLevel), u"5"), A::press(kCtlDialogOk),
                                  A::setText(field(kTransferFieldLevel), u"-2"), A::press(kCtlDialogOk)});
  t = runAreaTransferDialog(ctx, true, TransferChoice{});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->dl, -2);
  EXPECT_TRUE(platform.script().wasShown(kErrorAreaRange, 20100));

  // The first OK with digit 0 does not close the dialog; digit 9 with the landscape box checked is
  // accepted.
  platform.script().answerDialog({A::setText(field(kFillFieldDigit), u"0"), A::press(kCtlDialogOk),
                                  A::setText(field(kFillFieldDigit), u"9"),
                                  A::check(kCtlAreaCheck + kFillCheckLandscape), A::press(kCtlDialogOk)});
  const std::optional<FillChoice> f = runFillSymbolDialog(ctx, FillChoice{});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->digit, 9);
  EXPECT_TRUE(f->replaceLandscape);
}

}  // namespace
}  // namespace velk
