/*
 * Tests LayoutCommands, the user-level save, open, new and close commands. They run against a
 * headless platform whose script answers file dialogs and message boxes and records every message
 * shown. The fixture gives each test its own temporary folder as both layout and program folder,
 * then connects texts, messages, LayoutIo and a World to the commands. The tests check backups and
 * the recent list, and the message and text chosen for each open result. They also check that
 * failed opens and saves keep the current layout and its modified mark, and they cover
 * protection-code entry, closing with unread messages, automatic backup and the reporting of load
 * repairs.
 */
#include "layout/layout_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "test_texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

struct Commands : ::testing::Test {
  void SetUp() override {
    // The folder name includes the process id and test name so that runs and tests never share
    // files. It is removed first to clear leftovers.
    dir = fs::temp_directory_path() / ("velk-lc-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    dirs.dirs[kPathLayouts] = dir.string();
    dirs.dirs[kPathProgram] = dir.string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::u16string path(const std::string& n) { return u16((dir / n).string()); }
  bool exists(const std::string& n) { return fs::exists(dir / n); }

  // Text 11060 is the name an unnamed layout carries, as OpenReportsEveryResult checks.
  test::MapTexts texts{{11060, u"(unnamed)"}};
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  fs::path dir;
  PathDirs dirs;
  FileSlots slots;
  LayoutFileSettings settings;
  // Members are built in declaration order, so slots, dirs, settings and world exist before io and
  // cmd, which refer to them.
  LayoutIo io{slots, dirs, settings};
  World world{texts};
  LayoutCommands cmd{world, messages, io};
};

TEST_F(Commands, SaveAsOpenAndBackups) {
  // An unnamed layout always goes through the Save as dialog.
  world.markModified();
  // The scripted answer has no extension, and the saved file gains .nt3.
  platform.script().answerFile(path("net"));
  ASSERT_TRUE(cmd.save());
  EXPECT_TRUE(exists("net.nt3"));
  EXPECT_FALSE(world.file.modified);
  EXPECT_EQ(world.file.name, path("net.nt3"));
  EXPECT_EQ(settings.recentFiles.front(), path("net.nt3"));

  settings.backupCount = 3;
  // With backupCount 3, four more saves leave backups 000 to 002 and never a 003, so the setting
  // caps how many are kept.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(cmd.save());
  EXPECT_TRUE(exists("net.000.nt2"));
  EXPECT_TRUE(exists("net.001.nt2"));
  EXPECT_TRUE(exists("net.002.nt2"));
  EXPECT_FALSE(exists("net.003.nt2"));

  // Save as over an existing file asks first; No keeps everything.
  platform.script().answerFile(path("net.001.nt2"));
  platform.script().answerBox(kBoxNo);
  // Answering No to the overwrite question makes saveAs return false after message 253 is shown.
  EXPECT_FALSE(cmd.saveAs());
  EXPECT_NE(platform.script().findMessage(253), nullptr);

  // Open: the layout comes back, the recent list has it once.
  world.grid.set(5, 5, 0, 1);
  // The cell at (5, 5) is never saved. Answering No discards it, so the reopened layout lacks it.
  // The recent list still holds net.nt3 once, even though the file was both saved and opened.
  world.markModified();
  platform.script().answerFile(path("net.nt3"));
  platform.script().answerBox(kBoxNo);  // do not save the modified layout
  EXPECT_EQ(cmd.open(), 0);
  EXPECT_NE(platform.script().findMessage(299), nullptr);
  EXPECT_EQ(world.grid.get(5, 5, 0), kCellEmpty);
  EXPECT_EQ(std::count(settings.recentFiles.begin(), settings.recentFiles.end(), path("net.nt3")), 1);
}

TEST_F(Commands, OpenReportsEveryResult) {
  { std::ofstream(dir / "bad.nt3", std::ios::binary) << "text\x1a\x38\x4b\xd8\x4e\xd4\x61"; }
  platform.script().answerFile(path("bad.nt3"));
  // These bytes give open result 5, shown as message 108 with text 11112, and the world keeps the
  // unnamed name.
  EXPECT_EQ(cmd.open(), 5);
  EXPECT_TRUE(platform.script().wasShown(108, 11112));
  EXPECT_EQ(world.file.name, u"(unnamed)");

  platform.script().answerFile(path("none.nt3"));
  // A missing file makes open return -1 and shows message 101.
  EXPECT_EQ(cmd.open(), -1);
  EXPECT_NE(platform.script().findMessage(101), nullptr);

  struct Case {
    // Each row maps a load result code to the message number and text id that openResultMessage
    // picks. Several results share text 11113 or 11100.
    int result, number, text;
  } cases[] = {{1, 105, 11103},   {3, 103, 11104},   {6, 104, 11132},   {21, 110, 11100},  {22, 111, 11101},
               {23, 112, 11113},  {34, 116, 8005},   {44, 122, 11114},  {74, 155, 11115},  {181, 177, 11100},
               {182, 117, 11101}, {183, 118, 11113}, {143, 158, 11113}, {213, 183, 11113}, {223, 178, 11113}};
  for (const Case& c : cases) {
    ResultMessage m = openResultMessage(c.result);
    EXPECT_EQ(m.number, c.number) << c.result;
    EXPECT_EQ(m.text, c.text) << c.result;
  }
}

TEST_F(Commands, FailedOpenKeepsTheOpenLayout) {
  // A named, saved layout with track is open.
  world.grid.set(16000, 16000, 0, 7);
  platform.script().answerFile(path("good"));
  ASSERT_TRUE(cmd.saveAs());
  // A layout whose sections are damaged: its body is cut short.
  std::string good;
  {
    std::ifstream in(dir / "good.nt3", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The four bad files are: half of a valid file, random bytes with 0x1A set mid-way, an empty
  // file, and plain text.
  std::ofstream(dir / "cut.nt3", std::ios::binary) << good.substr(0, good.size() / 2);
  std::mt19937 rng(4);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  noise[1500] = 0x1A;
  std::ofstream(dir / "noise.nt3", std::ios::binary) << noise;
  std::ofstream(dir / "empty.nt3", std::ios::binary);
  std::ofstream(dir / "text.nt3") << "just some text\nin a file\n";

  struct Case {
    const char* file;
    int message;  // the message that fits: not a layout, does not exist, damaged
  } cases[] = {{"cut.nt3", 110}, {"noise.nt3", 103}, {"empty.nt3", 103}, {"text.nt3", 103}, {"gone.nt3", 101}};
  for (const Case& c : cases) {
    // The shown list is cleared for each case so findMessage only sees the message from this open.
    platform.script().shown.clear();
    EXPECT_NE(cmd.openFile(path(c.file)), 0) << c.file;
    const ShownItem* m = platform.script().findMessage(c.message);
    ASSERT_NE(m, nullptr) << c.file << "\n" << platform.script().describe();
    EXPECT_NE(u8(m->text).find(c.file), std::string::npos) << u8(m->text);  // names the file
    // The layout that was open is still there, under its name.
    EXPECT_EQ(world.grid.get(16000, 16000, 0), 7) << c.file;
    EXPECT_EQ(world.file.name, path("good.nt3")) << c.file;
    EXPECT_TRUE(world.file.named);
    EXPECT_FALSE(world.file.damaged);
  }
}

TEST_F(Commands, ProtectionCodeGuardsSaving) {
  // A code that is too short shows 275 and one with a stray hyphen shows 277, both with text
  // 11140. A valid lower-case code is accepted and marks the layout modified.
  EXPECT_FALSE(cmd.setProtectionCode(u"short"));
  EXPECT_TRUE(platform.script().wasShown(275, 11140));
  EXPECT_FALSE(cmd.setProtectionCode(u"ABCDEFGH-"));
  EXPECT_TRUE(platform.script().wasShown(277, 11140));
  ASSERT_TRUE(cmd.setProtectionCode(u"abcdefgh"));
  EXPECT_TRUE(world.file.modified);
  platform.script().answerFile(path("p.nt3"));
  ASSERT_TRUE(cmd.save());  // entered in this process: no question

  World other(texts);
  LayoutCommands cmd2(other, messages, io);
  ASSERT_EQ(cmd2.openFile(path("p.nt3")), 0);
  std::vector<std::u16string> typed = {u"ABC", u"ABCDEFGX", u"abcdefgh"};
  size_t next = 0;
  // askCode hands out each typed attempt in turn, then nullopt. The first two attempts fail and
  // show 271 and 274, and the third matches and sets codeEntered.
  cmd2.hooks.askCode = [&]() -> std::optional<std::u16string> {
    if (next < typed.size()) return typed[next++];
    return std::nullopt;
  };
  other.markModified();
  EXPECT_TRUE(cmd2.save());
  EXPECT_TRUE(platform.script().wasShown(271, 11140));
  EXPECT_TRUE(platform.script().wasShown(274, 11140));
  EXPECT_TRUE(other.file.codeEntered);

  World third(texts);
  LayoutCommands cmd3(third, messages, io);
  ASSERT_EQ(cmd3.openFile(path("p.nt3")), 0);
  // A fresh World that opens the file must ask for the code again; an empty optional stands for
  // the user cancelling.
  cmd3.hooks.askCode = []() { return std::optional<std::u16string>(); };
  EXPECT_FALSE(cmd3.save()) << "cancelled code entry refuses";
}

TEST_F(Commands, CloseRequestAndNewLayout) {
  world.grid.set(1, 1, 0, 1);
  world.general.title.assign(5, u'x');
  world.markModified();
  // Cancel on the save question stops newLayout and keeps the block. No discards the changes and
  // resets the title to text 11061.
  platform.script().answerBox(kBoxCancel);
  EXPECT_FALSE(cmd.newLayout());
  EXPECT_EQ(world.grid.blockCount(), 1);
  platform.script().answerBox(kBoxNo);
  EXPECT_TRUE(cmd.newLayout());
  EXPECT_EQ(world.grid.blockCount(), 0);
  EXPECT_FALSE(world.file.modified);
  EXPECT_EQ(world.general.title, texts.text(11061));

  // Unread dispatcher messages: "show" refuses and opens the list.
  bool shown = false;
  cmd.hooks.hasUnreadMessages = [] { return true; };
  // Answer 2 refuses to close and opens the message list, while answer 1 lets closeRequest go
  // ahead.
  cmd.hooks.askCloseWithMessages = [] { return 2; };
  cmd.hooks.showMessageList = [&] { shown = true; };
  EXPECT_FALSE(cmd.closeRequest());
  EXPECT_TRUE(shown);
  cmd.hooks.askCloseWithMessages = [] { return 1; };
  EXPECT_TRUE(cmd.closeRequest());

  // Automatic backup saves a named, modified layout only.
  settings.autoBackupSeconds = 60;
  // autoBackup writes only a named layout. The unnamed one leaves no file, and the named one is
  // saved under its own name and loses the modified mark.
  world.markModified();
  cmd.autoBackup();
  EXPECT_FALSE(fs::exists(dir / "(unnamed)"));
  world.file.name = path("auto.nt3");
  world.file.named = true;
  cmd.autoBackup();
  EXPECT_TRUE(exists("auto.nt3"));
  EXPECT_FALSE(world.file.modified);
}

TEST_F(Commands, FailedSaveKeepsTheModifiedMark) {
  // The folder gone does not exist, so saving fails with message 242 and text 11108, and the
  // modified mark stays set.
  world.file.name = path("gone/x.nt3");
  world.file.named = true;
  settings.backupCount = 0;
  world.markModified();
  EXPECT_FALSE(cmd.save());
  EXPECT_TRUE(platform.script().wasShown(242, 11108));
  EXPECT_TRUE(world.file.modified);

  // Older layouts ask before they are written in the current version.
  world.file.name = path("old.nt3");
  // 14423 is older than the 14432 the file holds after saving. No refuses with message 241, and
  // Yes saves and raises the version.
  world.file.version = 14423;
  platform.script().answerBox(kBoxNo);
  EXPECT_FALSE(cmd.save());
  EXPECT_NE(platform.script().findMessage(241), nullptr);
  platform.script().answerBox(kBoxYes);
  EXPECT_TRUE(cmd.save());
  EXPECT_EQ(world.file.version, 14432);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// A load that repaired the layout says so after opening, with each repair's
// text and count.
TEST_F(Commands, RepairsOfALoadAreReported) {
  platform.script().answerFile(path("r.nt3"));
  // An empty layout is saved first so openFile has a file to read.
  ASSERT_TRUE(cmd.saveAs());
  // The HSTP section's afterLoad hook adds a repair with text 11154 and count 3. Returning 0 keeps
  // the load successful.
  world.section("HSTP")->afterLoad = [](World& w, int) {
    w.file.repairs.push_back(LoadRepair{11154, 3});
    return 0;
  };
  texts.texts[11154] = u"Cells repaired:";
  EXPECT_EQ(cmd.openFile(path("r.nt3")), 0);
  // Message 297 lists each repair as its text, a space and its count.
  const auto* m = platform.script().findMessage(297);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->text.find(u"Cells repaired: 3"), std::u16string::npos);
  // Several repairs are joined with newlines in the order given.
  EXPECT_EQ(repairText(texts, {{11154, 3}, {11154, 1}}), u"Cells repaired: 3\nCells repaired: 1");
}

}  // namespace
}  // namespace velk
