// Running dialogs: the nesting limit, result mapping, the owner rule, keys
// forwarded to the topmost dialog, colours and the message boxes.
#include "frame/dialogs/dialog_framework.h"

#include <gtest/gtest.h>

#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

// Text numbers the framework looks up: captions join a kind word, a space, the 8040 prefix and the
// message number, so 8000 with 212 becomes "Error No. 212"; 8100 to 8104 label the box buttons and
// 11119 is a message body.
test::MapTexts standardTexts() {
  return {{8000, u"Error"},  {8010, u"Question"}, {8020, u"Warning"}, {8040, u"No. "}, {8100, u"OK"},
          {8101, u"Cancel"}, {8102, u"Yes"},      {8103, u"No"},      {8104, u"Help"}, {11119, u"Disk full."}};
}

class FrameworkTest : public ::testing::Test {
 protected:
  // platform and texts are declared before dialogs, so both are built before the framework takes
  // them by reference; template 50, with edit 140 and default button 1, is the one the dialog
  // tests run.
  FrameworkTest() : dialogs(platform, texts) {
    dialogs.templates().add(TemplateBuilder(50, 100, 50).edit(140, 5, 5, 50).defaultButton(1, 5, 30).build());
  }
  HeadlessPlatform platform;
  test::MapTexts texts = standardTexts();
  DialogFramework dialogs;
};

TEST(DialogResult, MapsCodesAsCallersExpect) {
  struct Case {
    int code, result;
  };
  // Codes 6 and 7 become 3 and 4, and 1 becomes 2; 103 to 105, 120 to 137 and 590 pass through;
  // the neighbours 102, 106, 119 and 138, as well as 0, negatives, 2 and 8, all fall to 1.
  for (Case c : {Case{1, 2}, Case{6, 3}, Case{7, 4}, Case{2, 1}, Case{8, 1}, Case{0, 1}, Case{-1, 1}, Case{102, 1},
                 Case{103, 103}, Case{105, 105}, Case{106, 1}, Case{119, 1}, Case{120, 120}, Case{137, 137},
                 Case{138, 1}, Case{590, 590}})
    EXPECT_EQ(mapDialogResult(c.code), c.result) << c.code;
}

// Opens itself again from its initialisation, as deep as the framework lets it.
class Nesting : public DialogProcedure {
 public:
  Nesting(DialogFramework& f, std::vector<int>& results, std::vector<int>& depths)
      : f_(f), results_(results), depths_(depths) {}
  // The depth is recorded before nesting, so levels 0 to 9 are logged; the refused eleventh
  // returns first, which puts Cancel at the front of results and the outermost inner OK at its
  // back.
  int onInit(DialogControls& c) override {
    depths_.push_back(f_.depth());
    // inner lives on this frame, and run returns before the frame ends, so the framework never
    // holds it after it is gone.
    Nesting inner(f_, results_, depths_);
    results_.push_back(f_.run(DialogOwner::Default, 50, &inner));
    // Ending from onInit makes each level return OK; a dialog left open comes back as Cancel
    // instead.
    c.end(1);
    return 1;
  }
  void onCommand(DialogControls&, int, int) override {}
  void onDestroy(DialogControls&) override {}

 private:
  DialogFramework& f_;
  std::vector<int>& results_;
  std::vector<int>& depths_;
};

TEST_F(FrameworkTest, AtMostTenDialogsAreOpen) {
  std::vector<int> results, depths;
  bool opened = false, closed = false;
  // One flag per direction, so the test sees that both the open and the close notifications fired.
  dialogs.onOpenChanged = [&](bool open) { (open ? opened : closed) = true; };
  Nesting outer(dialogs, results, depths);
  EXPECT_EQ(dialogs.run(DialogOwner::Default, 50, &outer), kDialogOk);
  ASSERT_EQ(depths.size(), 10u);
  EXPECT_EQ(depths.front(), 0);
  EXPECT_EQ(depths.back(), 9);
  ASSERT_EQ(results.size(), 10u);
  EXPECT_EQ(results.front(), kDialogCancel);  // the eleventh is refused
  EXPECT_EQ(results.back(), kDialogOk);
  // -1 means no dialog is open; the first dialog reports depth 0.
  EXPECT_EQ(dialogs.depth(), -1);
  EXPECT_TRUE(opened && closed);
  // Brushes exist only while a dialog is open and are gone once the last one closes.
  EXPECT_FALSE(dialogs.brushes().has_value());
}

TEST_F(FrameworkTest, RefusesWithoutTemplateProcedureOrOwner) {
  Descriptor d;
  SimpleDialog proc(dialogs, d);
  // 4711 names no registered template, and a null procedure is refused as well; neither shows
  // anything.
  EXPECT_EQ(dialogs.run(DialogOwner::Default, 4711, &proc), kDialogCancel);
  EXPECT_EQ(dialogs.run(DialogOwner::Default, 50, nullptr), kDialogCancel);
  EXPECT_TRUE(platform.script().shown.empty());

  // Without edit window and status window only message boxes appear (on the desktop).
  dialogs.statusWindowExists = [] { return false; };
  platform.script().answerBox(1);
  EXPECT_EQ(dialogs.run(DialogOwner::Default, 50, &proc), kDialogCancel);
  EXPECT_TRUE(platform.script().shown.empty());
  Messages messages(dialogs);
  messages.error(212, 11119);
  EXPECT_TRUE(platform.script().wasShown(212, 11119));
}

TEST_F(FrameworkTest, DialogLeftOpenIsCancelledAndStillReadBack) {
  std::u16string text = u"old";
  Descriptor d;
  d.edit(140, &text, 10, 0);
  // The script types into edit 140 but presses no button, so the dialog stays open and run reports
  // Cancel.
  platform.script().answerDialog({DialogAction::setText(140, u"typed")});
  EXPECT_EQ(dialogs.runSimple(DialogOwner::Default, 50, d), kDialogCancel);
  // Edits are copied back into the bound string even on Cancel.
  EXPECT_EQ(text, u"typed");  // read back whatever the result; callers use it only after OK
  ASSERT_EQ(platform.script().shown.size(), 1u);
  EXPECT_EQ(platform.script().shown[0].templateNumber, 50);
}

TEST_F(FrameworkTest, HelpKeysAndForwardedKeys) {
  std::vector<int> topics;
  int indexShown = 0;
  dialogs.onHelp = [&](int t) { topics.push_back(t); };
  dialogs.onHelpIndex = [&] { ++indexShown; };
  class Recorder : public SimpleDialog {
   public:
    using SimpleDialog::SimpleDialog;
    bool onKey(DialogControls& c, int message, int key) override {
      seen.push_back({message, key});
      return SimpleDialog::onKey(c, message, key);
    }
    void onCommand(DialogControls& c, int id, int code) override {
      commands.push_back(id);
      SimpleDialog::onCommand(c, id, code);
    }
    std::vector<std::pair<int, int>> seen;
    std::vector<int> commands;
  };
  Descriptor d;
  // The caption's second argument, 42017, is the topic that F1 reports to onHelp.
  d.caption(0, 42017, -1);
  Recorder proc(dialogs, d);
  // Outside any dialog nothing receives the key and the call returns false; inside the scripted
  // callback the same call returns true.
  EXPECT_FALSE(dialogs.forwardKeyToTopmost(kKeyF1, 0));  // no dialog open
  platform.script().answerDialog(
      [&](DialogControls&) { EXPECT_TRUE(dialogs.forwardKeyToTopmost(kKeyF1, 0)); },
      {DialogAction::key(kKeyF1), DialogAction::key(kKeyF1, kModShift), DialogAction::key(kKeyF1, kModCtrl),
       DialogAction::key(kKeyPageDown), DialogAction::key('Q'), DialogAction::key(0x0D)});
  dialogs.run(DialogOwner::Default, 50, &proc);
  // The help keys and Enter are handled by the framework and surface as commands; only PageDown
  // and 'Q' reach onKey, with messages 1027 and 1026.
  EXPECT_EQ(topics, (std::vector<int>{42017, 42017}));
  EXPECT_EQ(indexShown, 1);
  EXPECT_EQ(proc.commands, (std::vector<int>{100, 100, 99, 2}));
  EXPECT_EQ(proc.seen, (std::vector<std::pair<int, int>>{{1027, kKeyPageDown}, {1026, 'Q'}}));
}

TEST(ColourScheme, ByRequestAndControlNumber) {
  struct Case {
    ColourRequest request;
    int control;
    int text, background;
  };
  // The pairs test range edges: 279 and 1076 are inside, while 280 and 1075 get -1 for both
  // colours; 140 and 1167 share 72 and 73.
  const Case cases[] = {
      {ColourRequest::Static, 190, 8, 9},    {ColourRequest::Static, 279, 8, 9},
      {ColourRequest::Static, 280, -1, -1},  {ColourRequest::Static, 509, 8, 9},
      {ColourRequest::Static, 1075, -1, -1}, {ColourRequest::Static, 1076, 8, 9},
      {ColourRequest::Static, 1088, 8, 9},   {ColourRequest::Static, 140, 72, 73},
      {ColourRequest::Static, 1167, 72, 73}, {ColourRequest::Static, 1120, 16, 18},
      {ColourRequest::Static, 1151, 16, 18}, {ColourRequest::Static, 1000, -1, -1},
      {ColourRequest::ListBox, 7, 16, 18},   {ColourRequest::Edit, 140, 10, 11},
      {ColourRequest::Button, 1, 8, 9},
  };
  for (const Case& c : cases) {
    SchemeColours s = colourScheme(c.request, c.control);
    EXPECT_EQ(s.text, c.text) << c.control;
    EXPECT_EQ(s.background, c.background) << c.control;
  }
  EXPECT_EQ(colourScheme(ColourRequest::Dialog, 0).brush, 0);
  EXPECT_EQ(colourScheme(ColourRequest::MessageBox, 0).brush, 11);
}

class Palette : public ColourLookup {
 public:
  // Colour n becomes n in every byte, so 72 yields 0x484848 and 18 yields 0x121212, which is where
  // the expected values come from.
  uint32_t colour(int n) const override { return 0x010101u * static_cast<uint32_t>(n); }
};

TEST_F(FrameworkTest, ColoursAndBrushesWhileADialogIsOpen) {
  // With no lookup set, no colour value is produced.
  EXPECT_FALSE(dialogs.colours(ColourRequest::Edit, 140).text);  // no colour table plugged in
  Palette palette;
  dialogs.setColours(&palette);
  // Control 150 falls in the 72 and 73 scheme of 140 and 1167.
  ControlColours c = dialogs.colours(ColourRequest::Static, 150);
  EXPECT_EQ(c.textRgb, 0x484848u);
  EXPECT_EQ(c.backgroundRgb, 0x494949u);
  EXPECT_FALSE(dialogs.brushes().has_value());
  std::optional<std::array<uint32_t, 5>> during;
  platform.script().answerDialog([&](DialogControls&) { during = dialogs.brushes(); });
  Descriptor d;
  dialogs.runSimple(DialogOwner::Default, 50, d);
  ASSERT_TRUE(during.has_value());
  // Entry 1 of the five brushes is colour 18, the list-box background of the scheme.
  EXPECT_EQ((*during)[1], 0x121212u);  // colour 18
  EXPECT_FALSE(dialogs.brushes().has_value());
}

TEST_F(FrameworkTest, MessageBoxCaptionsButtonsAndResults) {
  std::vector<int> topics;
  dialogs.onHelp = [&](int t) { topics.push_back(t); };
  Messages m(dialogs);
  auto& script = platform.script();

  // Button 100 asks for help, reported as 50000 plus the message number (50212), before 1 (OK)
  // closes the box.
  script.answerDialog({DialogAction::press(100), DialogAction::press(1)});
  m.error(212, 11119);
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_TRUE(script.wasShown(212, 11119));
  // Error boxes use template 1, and questions use template 2.
  EXPECT_EQ(script.shown[0].templateNumber, 1);
  EXPECT_EQ(script.shown[0].caption, u"Error No. 212");
  EXPECT_EQ(script.shown[0].text, u"Disk full.");
  EXPECT_EQ(script.shown[0].controls.at(1), u"OK");
  EXPECT_EQ(topics, std::vector<int>{50212});

  m.warning(7, u"formatted");
  EXPECT_EQ(script.shown.back().caption, u"Warning No. 7");
  EXPECT_EQ(script.shown.back().message.kind, MessageKind::Warning);

  // Questions: yes 3, no 4, closed or cancelled 1; Cancel only when asked for.
  struct Case {
    unsigned flags;
    int answer;  // 0: no answer scripted (closed)
    int result;
    bool cancelShown;
  };
  // The answers follow mapDialogResult: 6 to 3, 7 to 4, and 2 or no answer to 1; button 2 (Cancel)
  // is visible only with kQuestionCancel.
  for (Case c : {Case{0, 6, 3, false}, Case{0, 7, 4, false}, Case{0, 0, 1, false}, Case{kQuestionCancel, 2, 1, true},
                 Case{kQuestionCancel, 6, 3, true}}) {
    bool cancelVisible = false;
    std::vector<DialogAction> press;
    if (c.answer) press.push_back(DialogAction::press(c.answer));
    // The callback runs once the box is up, before the scripted presses, so it sees the initial
    // visibility.
    script.answerDialog([&](DialogControls& dc) { cancelVisible = dc.visible(2); }, press);
    EXPECT_EQ(m.question(30, 11119, c.flags), c.result) << c.answer;
    EXPECT_EQ(cancelVisible, c.cancelShown) << c.flags;
  }
  EXPECT_EQ(script.shown.back().caption, u"Question No. 30");
  EXPECT_EQ(script.shown.back().templateNumber, 2);

  // Flag 0x80: the caption without the number.
  m.question(31, u"Save?", kQuestionNoNumber);
  EXPECT_EQ(script.shown.back().caption, u"Question");
  // 8020 is taken as the whole caption, so no number follows it.
  m.questionWithCaption(32, 8020, u"Search again?");
  EXPECT_EQ(script.shown.back().caption, u"Warning");
}

TEST_F(FrameworkTest, TraceIsASystemBoxThatPausesTheSimulation) {
  Messages m(dialogs);
  std::vector<bool> calls;
  m.onTraceShown = [&](bool shown) { calls.push_back(shown); };
  // The internal error appears as a system box captioned "Trace", with onTraceShown called true
  // before it and false after.
  m.internalError(u"MISC.StrStr2().Bufsize error");
  ASSERT_EQ(platform.script().shown.size(), 1u);
  EXPECT_EQ(platform.script().shown[0].kind, ShownItem::Kind::SystemBox);
  EXPECT_EQ(platform.script().shown[0].caption, u"Trace");
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace velk
