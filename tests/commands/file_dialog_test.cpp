// The common file dialog procedure: where it starts, what it checks in the
// chosen path, which folder it remembers per path kind, and the exists flag.
#include "program/commands/file_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/utf.h"
#include "frame/dialogs/dialog_templates.h"
#include "frame/platform/headless/headless_platform.h"
#include "program/startup/headless_shell.h"
#include "program/startup/program.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary tree named after the process and the test, holding a program
// folder, layout and picture folders, an unrelated folder and one with a blank in its name.
struct FileDialogTest : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("velk-fd-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes anything left by an earlier run before the folders are made.
    fs::remove_all(root);
    for (const char* d : {"prog", "layouts", "pictures", "other", "with blank"}) fs::create_directories(root / d);
    std::ofstream(root / "layouts" / "net.nt3") << "x";
    std::ofstream(root / "other" / "far.nt3") << "x";
    paths.programDir = dir("prog");
    // Layouts start in the layouts folder, and later checks compare paths.layouts with this
    // folder.
    paths.setWorkingDirectories(dir("layouts"));
    paths.pictures = dir("pictures");
    // Records the path kind whose folder the procedure moves.
    proc.directoryChanged = [this](int kind) { changed.push_back(kind); };
  }
  void TearDown() override { fs::remove_all(root); }

  // A folder of the fixture as the path table keeps it, with a trailing '/'.
  std::u16string dir(const std::string& name) { return u16((root / name).string()) + u"/"; }
  // Kind 2 is the one whose folder is paths.layouts, and nt3 is appended to names without an
  // extension.
  FileChoice layoutChoice() {
    FileChoice c;
    c.titleText = 11200;
    c.filterText = 11201;
    c.helpTopic = 42001;
    c.pathKind = 2;
    c.defaultExt = u"nt3";
    return c;
  }
  HeadlessScript& script() { return platform.script(); }
  // Searches newest first. The throw fails the test when no file dialog appeared.
  const ShownItem& lastFileDialog() {
    for (auto it = script().shown.rbegin(); it != script().shown.rend(); ++it)
      if (it->kind == ShownItem::Kind::FileDialog) return *it;
    throw std::runtime_error("no file dialog shown");
  }

  fs::path root;
  test::MapTexts texts{{11200, u"Open layout"}, {11118, u"The folder does not exist"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  PathTable paths;
  Options options;
  FileDialogProcedure proc{messages, paths, options};
  std::vector<int> changed;
};

TEST_F(FileDialogTest, ChosenFileMovesTheKindsFolderForTheNextDialog) {
  FileChoice c = layoutChoice();
  script().answerFile(dir("other") + u"far.nt3");
  ASSERT_EQ(proc.run(c), kFileChosen);
  EXPECT_EQ(lastFileDialog().caption, u"Open layout");
  // The dialog's start folder is reported in its text.
  EXPECT_EQ(lastFileDialog().text, dir("layouts"));  // started in the kind's folder
  EXPECT_EQ(c.fileName, dir("other") + u"far.nt3");
  EXPECT_TRUE(c.exists);
  EXPECT_EQ(paths.layouts, dir("other"));
  // Choosing a file elsewhere moves kind 2's folder and reports kind 2 once.
  EXPECT_EQ(changed, std::vector<int>{2});
  EXPECT_EQ(paths.pictures, dir("pictures")) << "other kinds keep their folders";

  // The next dialog of the kind starts there; the same folder again is no change.
  c = layoutChoice();
  script().answerFile(dir("other") + u"new");
  ASSERT_EQ(proc.run(c), kFileChosen);
  EXPECT_EQ(lastFileDialog().text, dir("other"));
  // A name without an extension gets ".nt3", and the new file does not exist yet.
  EXPECT_EQ(c.fileName, dir("other") + u"new.nt3") << "a name without extension gets the default one";
  EXPECT_FALSE(c.exists);
  EXPECT_EQ(c.filterIndex, 1);
  // Choosing in the folder already remembered does not report a change again.
  EXPECT_EQ(changed.size(), 1u);

  c = layoutChoice();
  script().answerFile(dir("other") + u"notes.txt");
  ASSERT_EQ(proc.run(c), kFileChosen);
  EXPECT_EQ(c.fileName, dir("other") + u"notes.txt");
  // A foreign extension picks filter 2 instead of 1.
  EXPECT_EQ(c.filterIndex, 2);

  // A folder is not a readable file.
  fs::create_directories(root / "other" / "sub.nt3");
  // sub.nt3 is a directory, so it does not count as an existing file.
  c = layoutChoice();
  script().answerFile(dir("other") + u"sub.nt3");
  ASSERT_EQ(proc.run(c), kFileChosen);
  EXPECT_FALSE(c.exists);
}

TEST_F(FileDialogTest, CancelChangesNothing) {
  FileChoice c = layoutChoice();
  // A cancelled dialog leaves the proposed name untouched.
  c.fileName = u"proposed.nt3";
  script().cancelFile();
  EXPECT_EQ(proc.run(c), kFileCancelled);
  EXPECT_EQ(c.fileName, u"proposed.nt3");
  EXPECT_FALSE(c.exists);
  EXPECT_EQ(paths.layouts, dir("layouts"));
  EXPECT_TRUE(changed.empty());
}

TEST_F(FileDialogTest, BlankInThePathWarnsOnlyWhenTheOptionSaysSo) {
  struct Case {
    bool warn;
    const char* folder;
    bool shown;
  } cases[] = {{true, "with blank", true}, {false, "with blank", false}, {true, "other", false}};
  for (const Case& k : cases) {
    script().shown.clear();
    options.warnBlankInFileName = k.warn;
    FileChoice c = layoutChoice();
    script().answerFile(dir(k.folder) + u"a.nt3");
    // The warning does not stop the choice.
    EXPECT_EQ(proc.run(c), kFileChosen) << k.folder;  // only a warning
    EXPECT_EQ(script().wasShown(210, 11144), k.shown) << k.folder << " warn=" << k.warn;
  }
}

TEST_F(FileDialogTest, ForeignFolderIsRefusedWithTheCallersNumber) {
  FileChoice c = layoutChoice();
  // Kind 3 is the pictures folder, and foreignDirError names the message shown for a file outside
  // it.
  c.pathKind = 3;
  c.foreignDirError = 329;
  script().answerFile(dir("other") + u"p.bmp");
  // The refusal shows message 329 with text 11127, cancels, and leaves the pictures folder where
  // it was.
  EXPECT_EQ(proc.run(c), kFileCancelled);
  EXPECT_TRUE(script().wasShown(329, 11127));
  EXPECT_EQ(paths.pictures, dir("pictures"));
  EXPECT_TRUE(changed.empty());

  // The kind's own folder, however it is spelt, is accepted.
  script().answerFile(u16((root / "other" / ".." / "pictures").string()) + u"/p.bmp");
  // The ".." form names the pictures folder and is accepted.
  EXPECT_EQ(proc.run(c), kFileChosen);
  // A symbolic link to the pictures folder is accepted too, so folders are compared after
  // resolving.
  fs::create_symlink(root / "pictures", root / "link");
  script().answerFile(dir("link") + u"p.bmp");
  EXPECT_EQ(proc.run(c), kFileChosen);

  // Without an error number any folder will do.
  c.foreignDirError = 0;
  script().answerFile(dir("other") + u"p.bmp");
  EXPECT_EQ(proc.run(c), kFileChosen);
  EXPECT_EQ(paths.pictures, dir("other"));
}

TEST_F(FileDialogTest, MissingFolderIsReportedAndTheOldFolderKept) {
  FileChoice c = layoutChoice();
  // Even for saving, a folder that does not exist is refused.
  c.save = true;
  script().answerFile(dir("nothere") + u"net.nt3");
  EXPECT_EQ(proc.run(c), kFileCancelled);
  const ShownItem* e = script().findMessage(192);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->message.kind, MessageKind::Error);
  // Text 11118 is followed by the quoted folder, without a trailing slash.
  EXPECT_EQ(e->text, u"The folder does not exist: \"" + u16((root / "nothere").string()) + u"\"");
  EXPECT_EQ(paths.layouts, dir("layouts"));
  EXPECT_TRUE(changed.empty());
}

TEST_F(FileDialogTest, FixedFoldersStartTheDialogButAreNeverMoved) {
  struct Case {
    int kind;
    std::u16string start;
  } cases[] = {{0, dir("prog")},
               {1, dir("prog")},
               {20, dir("prog") + u"zoom1/"},
               {31, dir("prog") + u"zoom4g/"},
               {40, dir("prog") + u"sound/"},
               {100, dir("layouts")}};  // a full path starts in its own folder
  for (const Case& k : cases) {
    EXPECT_EQ(pathKindDirectory(paths, k.kind), k.kind == 100 ? u"" : k.start) << k.kind;
    FileChoice c = layoutChoice();
    c.pathKind = k.kind;
    c.fileName = dir("layouts") + u"net.nt3";
    script().answerFile(dir("other") + u"far.nt3");
    ASSERT_EQ(proc.run(c), kFileChosen) << k.kind;
    // After each choice the fixed folders and the layouts folder stay as they were, and no change
    // is reported.
    EXPECT_EQ(lastFileDialog().text, k.start) << k.kind;
  }
  EXPECT_EQ(paths.programDir, dir("prog"));
  EXPECT_EQ(paths.layouts, dir("layouts"));
  EXPECT_TRUE(changed.empty());

  // Once optionsDir is set, kind 1 follows it. Kind 7 has no folder at all.
  paths.optionsDir = dir("other");
  EXPECT_EQ(pathKindDirectory(paths, 1), dir("other"));
  EXPECT_EQ(pathKindDirectory(paths, 7), u"");
}

// Opens itself again from its initialisation until `open` dialogs are open,
// then runs the file dialog procedure there.
class Nest : public DialogProcedure {
 public:
  // Nest opens copies of itself during initialisation until the chain holds `open` dialogs, and
  // the innermost one runs the file procedure.
  Nest(DialogFramework& f, FileDialogProcedure& p, int open, int& result)
      : f_(f), p_(p), open_(open), result_(result) {}
  int onInit(DialogControls& c) override {
    // depth() counts the dialogs open in the framework, so each level adds one until the target is
    // reached.
    if (f_.depth() + 1 < open_) {
      Nest inner(f_, p_, open_, result_);
      f_.run(DialogOwner::Default, 50, &inner);
    } else {
      FileChoice choice;
      choice.pathKind = 2;
      // The result is stored through the shared reference so the test can read it after the whole
      // chain closes.
      result_ = p_.run(choice);
    }
    // Each level ends itself, so the chain unwinds once the innermost dialog returns.
    c.end(1);
    return 1;
  }
  void onCommand(DialogControls&, int, int) override {}
  void onDestroy(DialogControls&) override {}

 private:
  DialogFramework& f_;
  FileDialogProcedure& p_;
  int open_;
  int& result_;
};

TEST_F(FileDialogTest, NoDialogWhenTenDialogsAreOpen) {
  // Template 50 must exist before the framework can run the Nest dialogs.
  messages.dialogs().templates().add(TemplateBuilder(50, 100, 50).defaultButton(1, 5, 30).build());
  for (int open : {9, 10}) {
    script().shown.clear();
    script().answerFile(dir("other") + u"far.nt3");
    int result = 0;
    Nest outer(messages.dialogs(), proc, open, result);
    messages.dialogs().run(DialogOwner::Default, 50, &outer);
    const bool fileDialogShown = std::any_of(script().shown.begin(), script().shown.end(),
                                             [](const ShownItem& s) { return s.kind == ShownItem::Kind::FileDialog; });
    // With ten dialogs open the procedure cancels without showing a file dialog. With nine it
    // shows one and takes the answer.
    EXPECT_EQ(result, open == 10 ? kFileCancelled : kFileChosen) << open;
    EXPECT_EQ(fileDialogShown, open < 10) << open;
    // The unused file answer is taken off the script so none is left queued.
    if (open == 10) script().next(ScriptedAnswer::Kind::File);  // the unused answer
  }
}

// The program's file commands ask through the procedure, and a remembered
// folder reaches both the layout module and the options file.
TEST_F(FileDialogTest, ProgramCommandsGoThroughTheProcedure) {
  HeadlessShell shell;
  Program program(platform, shell);
  // The fixture's folders replace the program's own before its settings are synced from options.
  program.paths = paths;
  program.syncSettingsFromOptions();

  script().answerFile(dir("other") + u"none");
  EXPECT_TRUE(program.command(257));              // open
  // Message 101 names "none.nt3", so the extension was added before the existence check.
  EXPECT_NE(script().findMessage(101), nullptr);  // not there (after the extension was added)
  EXPECT_NE(script().findMessage(101)->text.find(u"none.nt3"), std::u16string::npos);
  EXPECT_EQ(program.paths.layouts, dir("other"));
  // The layout module's folder table gets the same folder at index 2, as a narrow string with a
  // trailing slash.
  EXPECT_EQ(program.pathDirs.dirs[2], (root / "other").string() + "/");
  // Writing settings back carries the new layouts folder into the options.
  program.syncSettingsToOptions();
  EXPECT_EQ(program.options.pathLayouts, dir("other"));  // written as Pfad_nt3

  script().answerFile(dir("nothere") + u"x.lng");
  EXPECT_TRUE(program.command(464));  // primary language switch
  // The missing folder gives message 192 and the command stops before message 193.
  EXPECT_NE(script().findMessage(192), nullptr);
  EXPECT_EQ(script().findMessage(193), nullptr) << "a refused name is not loaded";
}

}  // namespace
}  // namespace velk
