// The program started headless on its start example (switches /Q /STOP),
// from a temporary program directory with the files start-up needs: the
// fixture of the tests that run menu commands through the program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "program/startup/program.h"
#include "vehicles/title_pictures.h"

namespace velk::test {

// Every window, timer and redraw hook is a no-op. Those that report success return true, so
// start-up can continue headless.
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

// A program directory with the files start-up needs, removed afterwards.
struct StartupDir {
  std::filesystem::path dir;
  StartupDir() {
    // The process id plus a per-process counter gives each fixture its own directory, even when
    // test processes run side by side.
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("velk-started-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The two text tables hold one numbered entry each, closed by a "." line; the files in the
    // loop below get the single placeholder byte "x".
    write("velk.lng", "1000\tfirst\n.\n");
    write("velk.lnv", "40000\tsecondary\n.\n");
    for (const char* f : {"velk.html", "velk.fzg", "velk.fm1", "velk.fx1", "velk.fw1"}) write(f, "x");
    // The file begins with a UTF-8 byte-order mark, then one line.
    write("velk.lnx",
          "\xEF\xBB\xBF"
          "a: \xC3\xA4\n");
    // A 1x1 picture with one pixel, serialized by `writeTitlePictures` and written as binary.
    TitlePicture t;
    t.width = 1;
    t.height = 1;
    t.pixels = {1};
    const std::vector<uint8_t> bytes = writeTitlePictures({t});
    write("velk.tbd", std::string(bytes.begin(), bytes.end()));
  }
  ~StartupDir() {
    std::error_code ec;
    // This `error_code` overload reports failure through `ec` instead of throwing, so a directory
    // that cannot be removed never throws out of the destructor.
    std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // start-up reads it.
    std::ofstream(dir / name, std::ios::binary) << content;
  }
};

struct StartedProgram : ::testing::Test {
  // `files` is declared first, so the directory and its files exist before `program` is
  // constructed from `platform` and `shell`.
  StartupDir files;
  HeadlessPlatform platform;
  QuietShell shell;
  Program program{platform, shell};
  void SetUp() override {
    // The vehicle loader is replaced by one that returns 0 without loading anything.
    program.modules.loadVehicles = [] { return 0; };
    StartEnvironment env;
    env.commandLine = u"velk /Q /STOP";
    // The executable path points into the temporary directory that holds the start-up files.
    env.executablePath = u16((files.dir / "velk").string());
    env.currentDirectory = u16(files.dir.string());
    ASSERT_TRUE(program.start(env)) << platform.script().describe();
    ASSERT_EQ(program.views->count(), 1);
  }
  const View& view() { return *program.display->view(program.views->active()); }
  // The position is built from the active view's cursor and level.
  GridPos cursor() { return GridPos{view().cursorX, view().cursorY, view().level}; }
};

}  // namespace velk::test
