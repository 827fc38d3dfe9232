// The line and depot commands of the program (305, 422, 421) on its start
// example, each through the command the menu runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/commands/depot_dialogs.h"
#include "app/commands/line_dialogs.h"
#include "app/platform/headless/headless_platform.h"
#include "app/startup/program.h"
#include "base/utf.h"
#include "vehicles/title_pictures.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using A = DialogAction;

struct QuietShell : Shell {
  bool createStatusWindow() override { return true; }
  bool startTimers() override { return true; }
  void stopTimers() override {}
  bool createTitleWindow(const TitlePicture&) override { return true; }
  void showStatusWindow() override {}
  void openFirstEditWindow(int) override {}
  void updateTitle() override {}
  void refreshMenus() override {}
  void redrawClock(unsigned) override {}
  void closeWindowsAtExit() override {}
  bool modalOpen() const override { return false; }
};

// A program directory with the files start-up needs.
struct ProgramDir {
  fs::path dir;
  ProgramDir() {
    dir = fs::temp_directory_path() / ("velk-linedepot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    write("velk.lng", "1000\tfirst\n.\n");
    write("velk.lnv", "40000\tsecondary\n.\n");
    for (const char* f : {"velk.html", "velk.fzg", "velk.fm1", "velk.fx1", "velk.fw1"}) write(f, "x");
    write("velk.lnx", "\xEF\xBB\xBF" "a: \xC3\xA4\n");
    TitlePicture t;
    t.width = 1;
    t.height = 1;
    t.pixels = {1};
    const std::vector<uint8_t> bytes = writeTitlePictures({t});
    write("velk.tbd", std::string(bytes.begin(), bytes.end()));
  }
  ~ProgramDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& content) { std::ofstream(dir / name, std::ios::binary) << content; }
};

struct LineDepotCommands : ::testing::Test {
  ProgramDir files;
  HeadlessPlatform platform;
  QuietShell shell;
  Program program{platform, shell};
  void SetUp() override {
    program.modules.loadVehicles = [] { return 0; };
    StartEnvironment env;
    env.commandLine = u"velk /Q /STOP";
    env.executablePath = u16((files.dir / "velk").string());
    env.currentDirectory = u16(files.dir.string());
    ASSERT_TRUE(program.start(env)) << platform.script().describe();
    ASSERT_EQ(program.views->count(), 1);
  }
  TrainSystem& trains() { return *trainsOf(program.world); }
  int shownCount(int templateNumber) {
    int n = 0;
    for (const ShownItem& s : platform.script().shown) n += s.templateNumber == templateNumber;
    return n;
  }
};

TEST_F(LineDepotCommands, BothLineCommandsOpenTheListAndANewLineMarksTheLayout) {
  const int before = trains().lines.count();
  ASSERT_GT(before, 0);
  program.world.file.modified = false;
  platform.script().answerDialog([&](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlLinList), before); },
                                 {A::select(kCtlLinList, 0), A::press(kCtlLinNew)});
  platform.script().answerDialog({A::setText(kCtlLinName, u"X7"), A::press(1)});
  ASSERT_TRUE(program.command(305));
  EXPECT_EQ(trains().lines.count(), before + 1);
  EXPECT_EQ(u8(trains().lines.lines()[1].name), "X7");
  EXPECT_TRUE(program.world.file.modified);
  ASSERT_TRUE(program.command(422));
  EXPECT_EQ(shownCount(kLineListDialog), 2);
}

TEST_F(LineDepotCommands, DepotListUsesTheEditWindowsCursor) {
  ASSERT_GT(trains().depots.trackCount(), 0);
  const Depot& d = trains().depots.depots().front();
  const DepotTrack& t = d.tracks.front();
  // The cursor on the start example's depot track: a new track there is
  // refused, editing it from the list works.
  ASSERT_TRUE(program.views->setViewCursor(program.views->active(), t.x, t.y, t.level));
  platform.script().answerDialog([&](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlDepList), trains().depots.trackCount()); },
                                 {A::press(kCtlDepNew), A::select(kCtlDepList, 0), A::press(kCtlDepEdit)});
  platform.script().answerBox(1);  // the message
  platform.script().answerDialog({A::setText(kCtlDepSpeed, u"15"), A::press(1)});
  ASSERT_TRUE(program.command(421));
  EXPECT_TRUE(platform.script().wasShown(391, 19811)) << platform.script().describe();
  EXPECT_EQ(d.tracks.front().speed, 15000);
}

}  // namespace
}  // namespace velk
