// Filling dialogs from descriptors and reading the input back, run through
// the headless backend as a scripted user.
#include <gtest/gtest.h>

#include "frame/dialogs/dialog_framework.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

// A template with a control of every kind the descriptor items address.
DialogTemplate everyControl() {
  // Template 900 is used by every test here. Its control numbers match the descriptor items,
  // including spin 290 beside edit 140 and spin 340 beside picture 700.
  return TemplateBuilder(900, 300, 200)
      .label(190, 5, 5, 60, 10)
      .label(191, 5, 20, 60, 10)
      .label(192, 5, 35, 60, 10)
      .label(193, 5, 50, 60, 10)
      .listBox(500, 70, 5, 80, 60)
      .listBox(501, 160, 5, 80, 60)
      .edit(140, 5, 70, 60)
      .spin(290, 66, 70)
      .edit(141, 5, 85, 60)
      .edit(142, 5, 100, 60)
      .comboBox(600, 70, 70, 80)
      .comboBox(601, 160, 70, 80)
      .dropList(602, 160, 85, 80, 12, kStyleOwnerDraw)
      .radioButton(400, 5, 120, 60, 10, kStyleGroupStart)
      .radioButton(401, 5, 132, 60, 10)
      .checkBox(402, 70, 120, 60)
      .checkBox(403, 70, 132, 60)
      .picture(700, 160, 100, 20, 20)
      .spin(340, 182, 100)
      .defaultButton(1, 5, 180)
      .button(2, 60, 180)
      .button(8, 115, 180)
      .button(100, 170, 180)
      .build();
}

// Registers template 900 so run and runSimple can show it; the texts supply button captions,
// labels and combo entries.
class FillTest : public ::testing::Test {
 protected:
  FillTest() : dialogs(platform, texts) { dialogs.templates().add(everyControl()); }

  HeadlessPlatform platform;
  test::MapTexts texts{{8100, u"OK"},     {8101, u"Cancel"},    {8104, u"Help"},    {8105, u"Apply"},
                       {8107, u"Close"},  {8300, u"^abcdefgh"}, {5000, u"Caption"}, {5001, u"Name:"},
                       {5002, u"Speed:"}, {5003, u"Red"},       {5004, u"Green"},   {5005, u"Blue"}};
  DialogFramework dialogs;
};

TEST_F(FillTest, FillsEveryItemTypeAndReadsTheInputBack) {
  std::u16string literal = u"literal label";
  std::u16string name = u"   Line 7";
  // Character 24 is shown as "^e" and a caret as "^^". On read-back, "^f" becomes character 25 and
  // "^^" becomes one caret.
  std::u16string escaped = std::u16string(u"a") + char16_t(24) + u"^b";
  std::u16string disabledText = u"fixed";
  std::vector<std::u16string> sorted = {u"beta", u"  Alpha", u"gamma", u"ALPHA2"};
  std::vector<std::u16string> fontOnly = {u"kept"};
  std::u16string comboText = u"x";
  uint32_t colourTexts[] = {5003, 5004, 5005};
  std::vector<std::u16string> comboStrings = {u"one", u"two"};
  std::u16string typed;
  uint32_t symbolWords[] = {7, 9};

  Descriptor d;
  // Focus goes to control 140, as c.focused() checks below.
  d.caption(5000, 42001, 140)
      .label(190, 5001)
      .labelLiteral(191, &literal)
      .labelPlain(192, 0)
      .labelDisabled(193, 5002)
      .okAlt(true)
      .cancel()
      .button8()
      .help()
      .list(500, &sorted, kListSorted | kListDisabled)
      .list(501, &fontOnly, kListFontOnly)
      .edit(140, &name, 6, kEditTrimLeading)
      .edit(141, &escaped, 20, kEditEscaped)
      .edit(142, &disabledText, 20, kEditDisabled | kEditFixedFont)
      .combo(600, &comboText, 10, kComboTextNumbers, colourTexts, 3, 1)
      .combo(601, &typed, 10, 0, &comboStrings, 0)
      .combo(602, nullptr, 0, kComboSymbols | kComboDisabled, symbolWords, 2, 1)
      .radio(400, 5003, kStateChecked)
      .radio(401, 0, kStateDisabled)
      .check(402, 5004, 0)
      .check(403, 5005, kStateChecked | kStateDisabled);

  // Receives onInit's result through Probe. It is 0 here, as in FocusRule when the descriptor
  // names a usable focus control.
  int initResult = -1;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        EXPECT_EQ(c.text(190), u"Name:");
        EXPECT_EQ(c.text(191), u"literal label");
        EXPECT_EQ(c.text(192), u"");
        EXPECT_EQ(c.text(193), u"Speed:");
        EXPECT_FALSE(c.enabled(193));
        // Button 1 takes text 8107 and is disabled by type 8.
        EXPECT_EQ(c.text(1), u"Close");
        EXPECT_FALSE(c.enabled(1));
        EXPECT_EQ(c.text(2), u"Cancel");
        EXPECT_EQ(c.text(8), u"Apply");
        EXPECT_EQ(c.text(100), u"Help");
        // Sorted with leading blanks skipped and case ignored.
        ASSERT_EQ(c.entryCount(500), 4);
        EXPECT_EQ(c.entryText(500, 0), u"  Alpha");
        EXPECT_EQ(c.entryText(500, 1), u"ALPHA2");
        EXPECT_EQ(c.entryText(500, 3), u"gamma");
        EXPECT_FALSE(c.enabled(500));
        EXPECT_EQ(c.entryCount(501), 0);  // flag 2 only sets the font
        // Leading blanks removed, cut to buffer length - 1.
        EXPECT_EQ(c.text(140), u"Line ");
        EXPECT_EQ(c.text(141), u"a^e^^b");
        EXPECT_FALSE(c.enabled(142));
        EXPECT_EQ(c.focused(), 140);
        ASSERT_EQ(c.entryCount(600), 3);
        EXPECT_EQ(c.entryText(600, 2), u"Blue");
        EXPECT_EQ(c.selection(600), 1);
        EXPECT_EQ(c.entryCount(601), 2);
        EXPECT_EQ(c.selection(601), 0);
        // Owner-drawn entries: no text, the symbol word as item data.
        ASSERT_EQ(c.entryCount(602), 2);
        EXPECT_EQ(c.entryText(602, 1), u"");
        EXPECT_EQ(c.entryData(602, 1), 9);
        EXPECT_FALSE(c.enabled(602));
        EXPECT_TRUE(c.checked(400));
        // A radio button with text 0 shows six blanks.
        EXPECT_EQ(c.text(401), u"      ");
        EXPECT_FALSE(c.enabled(401));
        EXPECT_TRUE(c.checked(403));
      },
      {DialogAction::setText(140, u"  Line 12345"), DialogAction::setText(141, u"x^fy^^"), DialogAction::select(600, 2),
       DialogAction::setText(601, u"three"), DialogAction::check(402), DialogAction::uncheck(400),
       DialogAction::press(8)});
  // Overrides onInit only to copy SimpleDialog's result into the test's variable.
  class Probe : public SimpleDialog {
   public:
    Probe(DialogFramework& f, Descriptor& d, int& r) : SimpleDialog(f, d), r_(r) {}
    int onInit(DialogControls& c) override { return r_ = SimpleDialog::onInit(c); }
    int& r_;
  } probe(dialogs, d, initResult);

  EXPECT_EQ(dialogs.run(DialogOwner::Default, 900, &probe), 1);  // button 8 maps to 1
  EXPECT_EQ(initResult, 0);
  EXPECT_EQ(name, u"Lin");  // typed text stops at the limit (5), then loses its blanks
  EXPECT_EQ(escaped, std::u16string(u"x") + char16_t(25) + u"y^");
  EXPECT_EQ(disabledText, u"fixed");
  // Selecting entry 2 writes its text, Blue, into the combo buffer.
  EXPECT_EQ(comboText, u"Blue");
  EXPECT_EQ(d.selected(600), 2);
  EXPECT_EQ(d.selected(601), -1);  // typed over the chosen entry
  EXPECT_EQ(typed, u"three");
  EXPECT_EQ(d.selected(602), 1);
  // Read-back states combine checked (1) and disabled (2). Unchecked radio 400 gives 0, disabled
  // 401 gives 2, checked 402 gives 1 and 403 gives 3.
  EXPECT_EQ(d.state(400), 0);
  EXPECT_EQ(d.state(401), 2);
  EXPECT_EQ(d.state(402), 1);
  EXPECT_EQ(d.state(403), 3);
}

TEST_F(FillTest, AnEndItemEndsTheDescriptor) {
  Descriptor d;
  d.label(190, 5001).end().label(191, 5002).check(402, 5003, kStateChecked);
  // Items after end() stay in storage but are not counted, filled or read back. Index 3 is the
  // check item (label, end, label, check), so its state keeps its built value.
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(d.find(191), nullptr);
  platform.script().answerDialog([](DialogControls& c) {
    EXPECT_EQ(c.text(190), u"Name:");
    EXPECT_EQ(c.text(191), u"");
    EXPECT_FALSE(c.checked(402));
  });
  dialogs.runSimple(DialogOwner::Default, 900, d);
  EXPECT_EQ(d[3].state, kStateChecked);  // not read back either
}

TEST_F(FillTest, FocusRule) {
  struct Case {
    int focus;
    int expectedInit;
    int expectedFocus;
  };
  std::u16string a, b;
  // Edit 140 is disabled. With no focus (-1), onInit returns 1 and no control is focused; 141 is
  // used as given with result 0; asking for 140 moves focus to 141, still with 0.
  for (Case k : {Case{-1, 1, -1}, Case{141, 0, 141}, Case{140, 0, 141}}) {
    SCOPED_TRACE(k.focus);
    Descriptor d;
    d.caption(5000, 0, k.focus).edit(140, &a, 10, kEditDisabled).edit(141, &b, 10, 0);
    int init = -1, focus = -2;
    class Probe : public SimpleDialog {
     public:
      Probe(DialogFramework& f, Descriptor& d, int& i, int& fo) : SimpleDialog(f, d), i_(i), f_(fo) {}
      int onInit(DialogControls& c) override {
        i_ = SimpleDialog::onInit(c);
        f_ = c.focused();
        return i_;
      }
      int &i_, &f_;
    } probe(dialogs, d, init, focus);
    dialogs.run(DialogOwner::Default, 900, &probe);
    EXPECT_EQ(init, k.expectedInit);
    EXPECT_EQ(focus, k.expectedFocus);
  }
}

TEST_F(FillTest, ChooserIsClampedAndSteppedBySpin340) {
  struct Case {
    int32_t current, count, page;
    int32_t wantCurrent, wantPage;
  };
  uint32_t entries[8] = {};
  // With 8 entries the current index is clamped to 0..7 (-5 becomes 0, 12 becomes 7). A page step
  // of 0, or one equal to the count, becomes 1, while 3 and 7 stay.
  for (Case k : {Case{-5, 8, 8, 0, 1}, Case{12, 8, 3, 7, 3}, Case{2, 8, 0, 2, 1}, Case{2, 8, 7, 2, 7}}) {
    Descriptor d;
    d.chooser(700, 0, 0, 0, k.count, k.current, k.page, entries, 0);
    dialogs.runSimple(DialogOwner::Default, 900, d);
    EXPECT_EQ(d[0].current, k.wantCurrent) << k.current << " of " << k.count;
    EXPECT_EQ(d[0].pageStep, k.wantPage) << k.page;
  }

  // Page steps wrap to the other end at the ends; line steps stop there.
  struct Step {
    int code, from, to;
  };
  // On 8 entries with page step 3: codes 0 and 1 step one back or forward and stop at 0 and 7.
  // Codes 2 and 3 page back or forward and stop at the end (2 back to 0, 6 forward to 7), wrapping
  // only from the end itself (0 to 7, 7 to 0). Codes 6 and 7 jump to the first and last entry.
  for (Step s : {Step{0, 0, 0}, Step{1, 7, 7}, Step{1, 3, 4}, Step{2, 0, 7}, Step{2, 2, 0}, Step{3, 7, 0},
                 Step{3, 6, 7}, Step{3, 1, 4}, Step{6, 5, 0}, Step{7, 1, 7}}) {
    Descriptor d;
    d.chooser(700, 0, 0, 0, 8, s.from, 3, entries, 0);
    platform.script().answerDialog({DialogAction::spin(340, s.code), DialogAction::press(1)});
    dialogs.runSimple(DialogOwner::Default, 900, d);
    EXPECT_EQ(d.selected(700), s.to) << "code " << s.code << " from " << s.from;
  }
}

// Reports 4 entries for depots and 0 for every other kind.
class Counts : public DialogCounts {
 public:
  int count(int32_t kind) const override { return kind == kStepDepot ? 4 : 0; }
};

TEST_F(FillTest, SpinRangeComesFromThePairedField) {
  static const Counts counts;
  struct Case {
    uint8_t flags;
    int32_t k1, k2;
    int min, max;
    bool enabled;
  };
  // The framework gets the same counts as the spinRange call, so the spin's enabled state follows
  // the range.
  dialogs.setCounts(&counts);
  // With 4 depots the range is 0..3. With no lines, max is -1 and the spin is disabled. Weekdays
  // give 1..7. An equal pair of kind 3, or no step flag, gives 0..100. The unequal pair 5, 60 is
  // used directly as the range.
  for (Case k : {Case{kEditStepKinds, kStepDepot, kStepDepot, 0, 3, true},
                 Case{kEditStepKinds, kStepLine, kStepLine, 0, -1, false},
                 Case{kEditStepKinds, kStepWeekday, kStepWeekday, 1, 7, true}, Case{kEditStepKinds, 3, 3, 0, 100, true},
                 Case{kEditStepKinds, 5, 60, 5, 60, true}, Case{0, 5, 60, 0, 100, true}}) {
    std::u16string buffer;
    Descriptor d;
    d.edit(140, &buffer, 10, k.flags, k.k1, k.k2);
    StepRange r = spinRange(d.find(140), &counts);
    EXPECT_EQ(r.min, k.min);
    EXPECT_EQ(r.max, k.max);
    platform.script().answerDialog([&](DialogControls& c) { EXPECT_EQ(c.enabled(290), k.enabled) << k.k1; });
    dialogs.runSimple(DialogOwner::Default, 900, d);
  }
}

TEST_F(FillTest, KeysAndSpinsStepTheFieldValue) {
  std::u16string hour = u"20";
  std::u16string times = u"8:30, 9:55";
  Descriptor d;
  d.caption(5000, 0, 140)
      .edit(140, &hour, 3, kEditStepKinds, kStepHour, kStepHour)
      .edit(141, &times, 30, kEditStepKinds, kStepTimeList, kStepTimeList)
      .edit(142, nullptr, 0, 0);
  // Caret 2 sits in "20", and caret 9 sits in "9:55", so only that time in the list changes.
  platform.script().answerDialog({DialogAction::caret(140, 2), DialogAction::key(kKeyPageUp),
                                  DialogAction::spin(290, 1), DialogAction::caret(141, 9),
                                  DialogAction::key(kKeyPageUp), DialogAction::press(1)});
  EXPECT_EQ(dialogs.runSimple(DialogOwner::Default, 900, d), kDialogOk);
  EXPECT_EQ(hour, u"22");  // 20 + 10 stops at 23, the spin's line down gives 22
  // PageUp on the second time takes 9:55 to 9:59 and leaves 8:30 alone.
  EXPECT_EQ(times, u"8:30, 9:59");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Records every symbol and overview-square paint so the test can compare them. Its selection
// colour 0x123456 appears as 0xFF123456 in the pixels.
class RecordingPainter : public SymbolPainter {
 public:
  void paintSymbol(PaintRequest&, int x, int y, uint32_t word, int state, uint8_t flags, int heightOffset) override {
    calls.push_back({x, y, word, state, flags, heightOffset});
  }
  void paintOverviewSquare(PaintRequest&, int, int, int size, uint32_t bits) override {
    squares.push_back({size, bits});
  }
  uint32_t selectionColour() const override { return 0x123456; }
  struct Call {
    int x, y;
    uint32_t word;
    int state;
    uint8_t flags;
    int heightOffset;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::vector<std::pair<int, uint32_t>> squares;
};

TEST(SymbolItems, PaintTheirSymbolWhereTheyBelong) {
  test::MapTexts texts;
  RecordingPainter painter;
  FillContext ctx{texts};
  ctx.painter = &painter;
  // Chooser entry 1 (0x00030202) is painted as word 0x0202 with state 3, as the expected calls
  // show.
  uint32_t entries[] = {0x00020101, 0x00030202};
  uint32_t words[] = {0x01, 0x02, 0x10};
  Descriptor d;
  // The paint item's position 10, 20 is scaled by unitX 2 and unitY 1.5, so it lands at 20, 30.
  d.symbol(700, 0, 0, 0x1234, 5, kPaintFramed)
      .raisedSymbol(701, 0, 0, 6, 0x2345, 1, 0)
      .chooser(702, 0, 0, 0, 2, 1, 1, entries, 0)
      .paint(10, 20, 0x3456, kPaintSmall)
      .combo(600, nullptr, 0, kComboSymbols, words, 3, 0);
  std::vector<uint32_t> pixels(32 * 32);
  // Builds a 32 x 32 request for one control, with an optional entry and its item data, and always
  // marks it selected.
  auto request = [&](int control, int entry = -1, int64_t data = 0) {
    PaintRequest r;
    r.control = control;
    r.width = r.height = 32;
    r.pixels = &pixels;
    r.unitX = 2;
    r.unitY = 1.5;
    r.entry = entry;
    r.data = data;
    r.selected = true;
    return r;
  };
  // Control -1 reaches the paint item, which is not tied to a control.
  for (int control : {700, 701, 702, -1}) {
    PaintRequest r = request(control);
    EXPECT_TRUE(paintSymbolItems(r, d, ctx)) << control;
  }
  EXPECT_EQ(painter.calls, (std::vector<RecordingPainter::Call>{{0, 0, 0x1234, 5, kPaintFramed, 0},
                                                                {0, 0, 0x2345, 1, 0, 6},
                                                                {0, 0, 0x0202, 3, 0, 0},
                                                                {20, 30, 0x3456, 0, kPaintSmall, 0}}));
  // A framed symbol gets a frame around the control.
  PaintRequest framed = request(700);
  paintSymbolItems(framed, d, ctx);
  // The frame is drawn in opaque black, so the corner pixel is 0xFF000000.
  EXPECT_EQ(pixels[0], 0xFF000000u);

  // Owner-drawn combo entries: the value, its paired bit and the value
  // moved to the high byte, on the selection colour when selected.
  for (auto [v, bits] : {std::pair<uint32_t, uint32_t>{0x01, 0x01 | 0x02 | 0x100},
                         {0x02, 0x02 | 0x01 | 0x200},
                         {0x10, 0x10 | 0x20 | 0x1000}}) {
    // Squares come at size 16 for this 32-pixel request. The pairs here are 0x01 with 0x02 and
    // 0x10 with 0x20, and the value shifted left by 8 adds 0x100 or 0x1000.
    PaintRequest r = request(600, 0, v);
    EXPECT_TRUE(paintSymbolItems(r, d, ctx));
    EXPECT_EQ(painter.squares.back(), (std::pair<int, uint32_t>{16, bits})) << v;
    // Pixel (5, 5) carries the selection colour because the request is marked selected.
    EXPECT_EQ(pixels[5 * 32 + 5], 0xFF123456u);
  }
  PaintRequest unknown = request(703);
  // No item addresses control 703, so nothing is painted and the call returns false.
  EXPECT_FALSE(paintSymbolItems(unknown, d, ctx));
}

}  // namespace
}  // namespace velk
