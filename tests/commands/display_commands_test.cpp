// The display options (340), scale (388) and graphic-file list (480-483)
// commands of the program on its start example, run as the menu runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/commands/dialog_fields.h"
#include "app/commands/display_dialogs.h"
#include "app/commands/graphic_lists.h"
#include "app/platform/headless/headless_platform.h"
#include "app/startup/program.h"
#include "base/utf.h"
#include "trains/train_system.h"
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
    dir = fs::temp_directory_path() / ("velk-display-" + std::to_string(::getpid()));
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

struct DisplayCommands : ::testing::Test {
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
  const View& view() { return *program.display->view(program.views->active()); }
  GridPos cursor() { return GridPos{view().cursorX, view().cursorY, view().level}; }
};

TEST_F(DisplayCommands, DisplayOptionsReachTheDrawingAndTheSelection) {
  ASSERT_TRUE(program.display->settings.infoMarks);
  ASSERT_FALSE(program.views->selection().visible);
  platform.script().answerDialog({A::uncheck(kCtlShowInfoMarks), A::check(kCtlSelectionShown),
                                  A::setText(kCtlFrameRate, u"12"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(340));
  EXPECT_FALSE(program.options.infoMarks);
  EXPECT_FALSE(program.display->settings.infoMarks);
  EXPECT_TRUE(program.views->selection().visible);
  EXPECT_EQ(program.options.frameRate, 12);
  EXPECT_TRUE(program.commandChecked(539));
}

TEST_F(DisplayCommands, ScaleMarksTheLayoutAndReachesTheTrains) {
  ASSERT_GE(program.trains().trainCount(), 1);
  Train& t = *program.trains().trains().front();
  t.speed = 100000;
  program.world.file.modified = false;
  platform.script().answerDialog({A::setText(kCtlScale, u"32"), A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(388));
  EXPECT_EQ(program.world.general.scale, 32u);
  EXPECT_TRUE(program.world.file.modified);
  EXPECT_EQ(t.cellInterval, 450000000 / 32 / 100000);

  // The same scale again changes nothing.
  program.world.file.modified = false;
  platform.script().answerDialog({A::press(kCtlDialogOk)});
  ASSERT_TRUE(program.command(388));
  EXPECT_FALSE(program.world.file.modified);
}

TEST_F(DisplayCommands, EachListCommandEditsItsList) {
  struct Case {
    int command;
    std::vector<std::u16string>* list;
    const char* stored;
  };
  GeneralSettings& g = program.world.general;
  const Case cases[] = {{480, &g.vehicleGraphics, "a.uzg"}, {481, &g.pictureFiles, "a.nfz"},
                        {482, &g.symbolSets, "a.uz1"}, {483, &g.extraGraphics, "a.uzg"}};
  for (const Case& c : cases) {
    program.world.file.modified = false;
    platform.script().answerDialog({A::select(kCtlGraphicList, 1), A::press(kCtlGraphicChoose), A::press(kCtlDialogOk)});
    platform.script().answerFile(u16((files.dir / "a").string()));
    ASSERT_TRUE(program.command(c.command));
    EXPECT_EQ(u8((*c.list)[1]), c.stored) << c.command << platform.script().describe();
    EXPECT_TRUE(program.world.file.modified) << c.command;
  }
}

}  // namespace
}  // namespace velk
