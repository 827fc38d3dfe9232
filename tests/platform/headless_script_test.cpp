// The scripted user of the headless backend: answer files, the queue, and
// what gets recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "frame/platform/headless/headless_platform.h"

namespace velk {
namespace {

// Records the commands and keys it receives; ends on buttons 1, 2, 6, 7.
class Recorder : public DialogProcedure {
 public:
  // Sets the caption and label text that the record of this run later reports, as shown[3].caption
  // and shown[3].text in the first test.
  int onInit(DialogControls& c) override {
    c.setCaption(u"Recorder");
    c.setText(10, u"Label");
    return 1;
  }
  // Logs every command as id/code, but only ids 1, 2, 6 and 7 end the dialog. A scripted press of
  // any other control (400, 500, 121) is logged and the dialog stays open for the next action.
  void onCommand(DialogControls& c, int id, int code) override {
    log += "cmd " + std::to_string(id) + "/" + std::to_string(code) + ";";
    if (id == 1 || id == 2 || id == 6 || id == 7) c.end(id);
  }
  // Reads the edit at destroy time, so the test sees the text the scripted set action left in
  // control 140.
  void onDestroy(DialogControls& c) override { finalText = c.text(140); }
  // Logs message/key together with the caret position of control 140, which shows that the caret
  // action ran before both keys (both at 1).
  bool onKey(DialogControls& c, int message, int key) override {
    log +=
        "key " + std::to_string(message) + "/" + std::to_string(key) + "@" + std::to_string(c.caretPosition(140)) + ";";
    return true;
  }
  void onSpin(DialogControls&, int spin, int code, int) override {
    log += "spin " + std::to_string(spin) + "/" + std::to_string(code) + ";";
  }
  std::string log;
  std::u16string finalText;
};

// Builds dialog 77 with a label, an edit, a check box, a list box and a default button; these ids
// are the ones Recorder and the answer file touch.
DialogTemplate recorderTemplate() {
  DialogTemplate t;
  t.number = 77;
  for (auto [id, kind] : {std::pair{10, ControlKind::Label},
                          {140, ControlKind::Edit},
                          {400, ControlKind::CheckBox},
                          {500, ControlKind::ListBox},
                          {1, ControlKind::DefaultButton}}) {
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    t.controls.push_back(c);
  }
  return t;
}

// Runs the dialog through the platform's dialog service and returns its end code: 6 after a
// scripted press 6, or 2 when no answer is queued.
int runRecorder(HeadlessPlatform& p, Recorder& r) {
  DialogTemplate t = recorderTemplate();
  DialogRun run;
  run.dialog = &t;
  run.procedure = &r;
  return p.dialogs().run(run);
}

TEST(AnswerFile, ParsesEveryKindOfAnswer) {
  HeadlessPlatform p;
  HeadlessScript& s = p.script();
  // The loader skips lines starting with #, blank lines and leading spaces, takes a CRLF ending,
  // and keeps the space inside the file path; an empty string means success.
  ASSERT_EQ(s.load("# answers for a test\r\n"
                   "\n"
                   "box yes\n"
                   "  file /tmp/some layout.nt3\n"
                   "file cancel\n"
                   "dialog set 140 \"a b\" caret 140 1 key pageup ctrl+key f1 spin 290 bottom check 400 "
                   "select 500 2 press 6\n"
                   "box 121\n"),
            "");
  // Answers are taken in queue order: box yes answers this box, then come the two file answers,
  // the dialog, and box 121.
  EXPECT_EQ(p.boxes().show(SystemBox{u"c", u"t", BoxIcon::Question, BoxButtons::YesNo}), kBoxYes);

  FileDialogRequest f;
  // The file answer fills fileName and makes run return true; the following file cancel makes it
  // return false.
  EXPECT_TRUE(p.files().run(f));
  EXPECT_EQ(f.fileName, u"/tmp/some layout.nt3");
  EXPECT_FALSE(p.files().run(f));

  Recorder r;
  EXPECT_EQ(runRecorder(p, r), 6);
  // The actions run in file order. key pageup arrives as message 1027 code 33 and ctrl+key f1 as
  // 1026/112; spin bottom is code 7; check and select come as commands with codes 0 and 1.
  EXPECT_EQ(r.log, "key 1027/33@1;key 1026/112@1;spin 290/7;cmd 400/0;cmd 500/1;cmd 6/0;");
  EXPECT_EQ(r.finalText, u"a b");

  // A box answer given as a number presses that button of a dialog.
  Recorder r2;
  // box 121 given to a dialog presses control 121, which Recorder only logs. With the queue then
  // empty, the dialog is closed as cancel (2).
  EXPECT_EQ(runRecorder(p, r2), 2);
  EXPECT_EQ(r2.log, "cmd 121/0;cmd 2/0;");
  EXPECT_TRUE(s.empty());

  // Every shown item is recorded, answered or not: the box, two file dialogs, then the two
  // dialogs, so index 3 is the first Recorder run.
  ASSERT_EQ(s.shown.size(), 5u);
  EXPECT_EQ(s.shown[3].caption, u"Recorder");
  EXPECT_EQ(s.shown[3].text, u"Label");
  // after holds the control texts as they were when the dialog closed.
  EXPECT_EQ(s.shown[3].after.at(140), u"a b");
  EXPECT_EQ(s.shown[3].result, 6);
}

TEST(AnswerFile, ReportsTheFaultyLine) {
  struct Case {
    const char* content;
    const char* error;
  };
  // Each error names the 1-based line, and blank lines are counted, as the last two cases show.
  const Case cases[] = {
      {"box ok\nbox maybe\n", "line 2: box needs ok, yes, no, cancel or a number"},
      {"file\n", "line 1: file needs a path or cancel"},
      {"dialog press\n", "line 1: press needs a control number"},
      {"dialog set x \"t\"\n", "line 1: set needs a control number"},
      {"dialog key sideways\n", "line 1: key needs up, down, pageup, pagedown, f1 or a key code"},
      {"dialog spin 290 left\n", "line 1: spin needs a control and up, down, pageup, pagedown, top or bottom"},
      {"dialog wave 3\n", "line 1: unknown dialog action 'wave'"},
      {"\n\nclick 1\n", "line 3: click needs VIEW (1-6) X Y"},
      {"\n\nwave 1\n", "line 3: unknown answer 'wave'"},
  };
  for (const Case& c : cases) {
    HeadlessScript s;
    EXPECT_EQ(s.load(c.content), c.error) << c.content;
  }
  HeadlessScript s;
  std::string missing = "/nonexistent/answers.txt";
  // An unreadable path is reported without any line prefix.
  EXPECT_EQ(s.loadFile(missing), "cannot read the answer file " + missing);
}

TEST(AnswerFile, LoadsFromAFile) {
  std::string path = ::testing::TempDir() + "velk_answers.txt";
  {
    std::ofstream out(path);
    out << "box no\nbogus\n";
  }
  HeadlessScript s;
  // Errors found in a file are prefixed with its path.
  EXPECT_EQ(s.loadFile(path), path + ": line 2: unknown answer 'bogus'");
  std::remove(path.c_str());
}

TEST(AnswerFile, TakenFromTheCommandLine) {
  std::string path = ::testing::TempDir() + "velk_cli_answers.txt";
  {
    std::ofstream out(path);
    out << "box yes\n";
  }
  struct Case {
    std::vector<std::string> args, rest;
    std::string error;
    bool loaded;
  };
  // The option and its value are removed from args in both the separate and the = form, even when
  // loading fails; a missing value leaves args untouched and reports an error.
  const Case cases[] = {
      {{"check", "--answers", path, "a.nt3"}, {"check", "a.nt3"}, "", true},
      {{"--answers=" + path, "check"}, {"check"}, "", true},
      {{"check", "a.nt3"}, {"check", "a.nt3"}, "", false},
      {{"check", "--answers"}, {"check", "--answers"}, "--answers needs a file name", false},
      {{"--answers", "/nonexistent/a.txt"}, {}, "cannot read the answer file /nonexistent/a.txt", false},
  };
  for (const Case& c : cases) {
    HeadlessScript s;
    std::vector<std::string> args = c.args;
    EXPECT_EQ(takeAnswersOption(args, s), c.error);
    EXPECT_EQ(args, c.rest);
    // A loaded file leaves the queue non-empty, which is how each case tells that loading
    // happened.
    EXPECT_EQ(!s.empty(), c.loaded);
  }
  std::remove(path.c_str());
}

TEST(HeadlessPlatform, UnscriptedIsClosedAndEverythingIsRecorded) {
  HeadlessPlatform p;
  Recorder r;
  // With nothing queued, a dialog closes as cancel, an Ok box gives Ok, a YesNoCancel box gives
  // Cancel and a file dialog fails; all four are still recorded in shown.
  EXPECT_EQ(runRecorder(p, r), 2);
  EXPECT_EQ(r.log, "cmd 2/0;");  // closed like the close box: the procedure sees cancel
  EXPECT_EQ(p.boxes().show(SystemBox{u"c", u"t", BoxIcon::None, BoxButtons::Ok}), kBoxOk);
  EXPECT_EQ(p.boxes().show(SystemBox{u"c", u"t", BoxIcon::None, BoxButtons::YesNoCancel}), kBoxCancel);
  FileDialogRequest f;
  EXPECT_FALSE(p.files().run(f));
  EXPECT_EQ(p.script().shown.size(), 4u);

  // A file answer waits for a file dialog: it does not answer a box.
  p.script().answerFile(u"/x.nt3");
  // The box falls back to its unscripted answer (No for YesNo) and leaves the file answer queued.
  EXPECT_EQ(p.boxes().show(SystemBox{u"c", u"t", BoxIcon::None, BoxButtons::YesNo}), kBoxNo);
  EXPECT_FALSE(p.script().empty());
}

}  // namespace
}  // namespace velk
