#include "program/startup/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "base/utf.h"
#include "edit/paste_dialog.h"
#include "frame/options/file_util.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/texts/language_files.h"
#include "installations/installations.h"
#include "installations/texts/text_dialogs.h"
#include "layout/layout_file.h"
#include "program/commands/dispatcher_list.h"
#include "program/commands/layout_dialogs.h"
#include "program/commands/menu_model.h"
#include "program/commands/train_dialogs.h"
#include "program/commands/train_options.h"
#include "program/startup/info_dialogs.h"
#include "program/startup/instance_lock.h"
#include "vehicles/title_pictures.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Records what start-up and shutdown asked of the window side.
struct FakeShell : Shell {
  std::vector<std::string> calls;
  bool statusOk = true, timersOk = true, titleOk = true, modal = false;
  unsigned redrawn = 0;
  bool createStatusWindow() override { return calls.push_back("status"), statusOk; }
  bool startTimers() override { return calls.push_back("timers"), timersOk; }
  void stopTimers() override { calls.push_back("stop timers"); }
  bool createTitleWindow(const TitlePicture&) override { return calls.push_back("title"), titleOk; }
  void showStatusWindow() override { calls.push_back("show status"); }
  void openFirstEditWindow(int zoom) override { calls.push_back("edit " + std::to_string(zoom)); }
  void updateTitle() override {}
  void refreshMenus() override {}
  void redrawClock(unsigned what) override { redrawn |= what; }
  void closeWindowsAtExit() override { calls.push_back("close windows"); }
  bool modalOpen() const override { return modal; }
  bool called(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// A program directory with the files start-up needs.
struct ProgramDir {
  fs::path dir;
  ProgramDir() {
    dir = fs::temp_directory_path() / ("velk-spine-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    fs::create_directories(dir);
    // Keep the user's own settings folder out of the tests.
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    write("velk.lng",
          "1000\tfirst\n1360\tUsed %ld:%02ld:%02ld#n\n1361\tBye\n1362\tUsage\n8040\tNo.\n"
          "11119\tOptions file damaged\n11120\tCannot write %s%s\n11143\tSecond instance\n.\n");
    write("velk.lnv", "40000\tsecondary\n.\n");
    for (const char* f : {"velk.html", "velk.fzg", "velk.fm1", "velk.fx1", "velk.fw1"}) write(f, "x");
    write("velk.lnx",
          "\xEF\xBB\xBF"
          "a: \xC3\xA4\n");
    write("velk.vkm", "; a lake\nxd=0,b=1,yd=0,h=1,st=2,sym=55566\n0,1,1,0\n1,1,1,7\nEND\n");
    writeTitle();
  }
  void writeTitle() {
    TitlePicture t;
    t.width = 2;
    t.height = 2;
    t.pixels = {1, 2, 3, 4};
    const std::vector<uint8_t> bytes = writeTitlePictures({t});
    write("velk.tbd", std::string(bytes.begin(), bytes.end()));
  }
  ~ProgramDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  void remove(const std::string& name) { fs::remove(dir / name); }
  std::u16string exe() const { return u16((dir / "velk").string()); }
};

struct StartFixture : ::testing::Test {
  ProgramDir files;
  HeadlessPlatform platform;
  FakeShell shell;
  std::unique_ptr<Program> program;
  void SetUp() override { program = make(); }
  std::unique_ptr<Program> make() {
    auto p = std::make_unique<Program>(platform, shell);
    p->modules.loadVehicles = [] { return 0; };
    return p;
  }
  bool start(const std::string& switches, bool second = false) {
    StartEnvironment env;
    env.commandLine = u16("velk " + switches);
    env.executablePath = files.exe();
    env.currentDirectory = u16(files.dir.string());
    env.secondInstance = second;
    return program->start(env);
  }
  std::string shown() { return platform.script().describe(); }
};

using StartUp = StartFixture;

TEST_F(StartUp, TitleThenRunning) {
  ASSERT_TRUE(start("")) << shown();
  EXPECT_EQ(program->titleState, 1);
  EXPECT_TRUE(shell.called("title"));
  EXPECT_FALSE(shell.called("edit 0"));
  EXPECT_FALSE(program->clock.running());  // STOP while the title shows
  program->titleClosed();
  EXPECT_EQ(program->titleState, 0);
  EXPECT_TRUE(program->clock.running());
  EXPECT_TRUE(shell.called("show status"));
  EXPECT_TRUE(shell.called("edit 0"));
  EXPECT_TRUE(fileExists(u16((files.dir / "velk.ini").string())));  // first start writes the defaults
}

TEST_F(StartUp, SwitchesQAndStop) {
  struct Case {
    const char* line;
    int titleState;
    bool running, edit;
  } cases[] = {
      {"/Q /STOP", 0, false, true},
      {"-q", 0, true, true},
      {"/STOP", 2, false, false},
      {"/Z=N2 /Q", 0, true, true},
  };
  for (const Case& c : cases) {
    shell.calls.clear();
    program = make();
    ASSERT_TRUE(start(c.line)) << c.line << shown();
    EXPECT_EQ(program->titleState, c.titleState) << c.line;
    EXPECT_EQ(program->clock.running(), c.running) << c.line;
    EXPECT_EQ(shell.called("edit 0") || shell.called("edit 2"), c.edit) << c.line;
    if (c.titleState == 2) {
      program->titleClosed();  // stays in STOP
      EXPECT_FALSE(program->clock.running());
      EXPECT_TRUE(shell.called("edit 0"));
    }
  }
}

TEST_F(StartUp, LayoutNamedOnTheCommandLine) {
  // A file name means no title and no start example; a file that cannot be
  // opened is reported by the open command and start-up goes on.
  ASSERT_TRUE(start("nosuch.nt3")) << shown();
  EXPECT_EQ(program->titleState, 0);
  EXPECT_TRUE(program->clock.running());
  EXPECT_TRUE(shell.called("edit 0"));
  EXPECT_FALSE(platform.script().shown.empty());
  EXPECT_FALSE(program->world.file.modified);
}

TEST_F(StartUp, LanguageFileNamedInTheOptionsWarnsLikeTheLanguageCommand) {
  // The options name a primary file that lacks texts of the installed one:
  // warning 580 as when the user switches to it, and a file with invalid
  // entries is refused with its error; the default stays in use.
  files.write("velk.ini", "[VELK_386]\r\nSprache_P=\"short.lng\"\r\nSprache_F=\"bad.lnv\"\r\n");
  files.write("short.lng", "1000\tfirst\n.\n");
  files.write("bad.lnv", "40000\tone\n39999\tdown\n.\n");
  ASSERT_TRUE(start("/Q /STOP", true)) << shown();
  EXPECT_NE(platform.script().findMessage(580), nullptr) << shown();
  EXPECT_NE(platform.script().findMessage(kErrorLanguageWrong), nullptr) << shown();
  EXPECT_EQ(program->texts.text(40000), u"secondary");
}

// The languages installed beside the program: a pair velk_XX.lng and
// velk_XX.lnv each, named by its text 799. /LD starts in German, the
// language list of the Options menu switches with one click, and the files in
// use are kept in the options file for the next start.
TEST_F(StartUp, LanguagesOfTheCommandLineTheMenuAndTheOptionsFile) {
  const std::string english =
      "799\tEnglish\n1000\tfirst\n1360\tUsed %ld:%02ld:%02ld#n\n1361\tBye\n1362\tUsage\n"
      "8040\tNo.\n11119\tOptions file damaged\n11120\tCannot write %s%s\n"
      "11143\tSecond instance\n.\n";
  const std::string german =
      "799\tDeutsch\n1000\terster\n1360\tBenutzt %ld:%02ld:%02ld#n\n1361\tTschuess\n"
      "1362\tNutzung\n8040\tNr.\n11119\tOptionsdatei defekt\n11120\tNicht geschrieben %s%s\n"
      "11143\tZweite Kopie\n.\n";
  files.write("velk.lng", english);
  files.write("velk_de.lng", german);
  files.write("velk_de.lnv", "40000\tsekundaer\n.\n");
  files.write("velk_nl.lng", english);  // no secondary file: not offered
  const fs::path ini = files.dir / "velk.ini";
  // Neither a missing text (580) nor a refused file (193-195).
  auto noLanguageMessage = [&] {
    for (int m : {580, 193, 194, 195})
      if (platform.script().findMessage(m)) return false;
    return true;
  };

  ASSERT_TRUE(start("/Q /STOP /LD")) << shown();
  EXPECT_TRUE(noLanguageMessage()) << shown();
  EXPECT_EQ(program->texts.text(1000), u"erster");
  EXPECT_EQ(program->texts.text(40000), u"sekundaer");
  const std::vector<InstalledLanguage>& installed = program->installedLanguages();
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(installed[0].name, u"English");
  EXPECT_EQ(installed[0].primary, u"velk.lng");
  EXPECT_EQ(installed[1].name, u"Deutsch");
  EXPECT_EQ(installed[1].secondary, u"velk_de.lnv");
  EXPECT_FALSE(program->commandChecked(kLanguageFirst));
  EXPECT_TRUE(program->commandChecked(kLanguageFirst + 1));
  EXPECT_FALSE(program->commandChecked(kLanguageFirst + 2));  // nothing there

  // One click on English switches both files; the next click on German back.
  ASSERT_TRUE(program->command(kLanguageFirst));
  EXPECT_EQ(program->texts.text(1000), u"first");
  EXPECT_EQ(program->texts.text(40000), u"secondary");
  EXPECT_TRUE(program->commandChecked(kLanguageFirst));
  EXPECT_FALSE(program->switchToInstalledLanguage(7));  // out of the list: nothing changes
  EXPECT_EQ(program->texts.text(1000), u"first");
  ASSERT_TRUE(program->command(kLanguageFirst + 1));
  EXPECT_EQ(program->texts.text(1000), u"erster");
  EXPECT_TRUE(noLanguageMessage()) << shown();
  EXPECT_EQ(program->shutdown(), 0);

  // The options file keeps German: the next start without a switch is in
  // German, and /LE starts in English (kept again in its turn).
  IniFile file;
  ASSERT_EQ(IniFile::load(u16(ini.string()), file), 0);
  Options o;
  ASSERT_EQ(o.read(file), kOptionsOk);
  EXPECT_EQ(o.primaryLanguageFile, u"velk_de.lng");
  EXPECT_EQ(o.secondaryLanguageFile, u"velk_de.lnv");
  program = make();
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  EXPECT_EQ(program->texts.text(1000), u"erster");
  program = make();
  ASSERT_TRUE(start("/Q /STOP /LE")) << shown();
  EXPECT_EQ(program->texts.text(1000), u"first");
  EXPECT_EQ(program->shutdown(), 0);
  program = make();
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  EXPECT_EQ(program->texts.text(1000), u"first");
  // A language without files (/LPL) keeps the files of the options.
  program = make();
  ASSERT_TRUE(start("/Q /STOP /LPL")) << shown();
  EXPECT_EQ(program->texts.text(1000), u"first");
  EXPECT_TRUE(noLanguageMessage()) << shown();
}

// On the first start (no options file yet) the system's language chooses
// the language files; once the options file exists, it decides.
TEST_F(StartUp, SystemLanguageChoosesTheFilesOnTheFirstStartOnly) {
  files.write("velk.lng", "799\tEnglish\n1000\tfirst\n.\n");
  files.write("velk_de.lng", "799\tDeutsch\n1000\terster\n.\n");
  files.write("velk_de.lnv", "40000\tsekundaer\n.\n");
  auto startIn = [&](int systemLanguage) {
    program = make();
    StartEnvironment env;
    env.commandLine = u"velk /Q /STOP";
    env.executablePath = files.exe();
    env.currentDirectory = u16(files.dir.string());
    env.systemLanguage = systemLanguage;
    return program->start(env);
  };
  ASSERT_TRUE(startIn(1)) << shown();
  EXPECT_EQ(program->texts.text(1000), u"erster");
  // The options file written at the first start names the English files
  // (it was written before the choice); the user's choice is kept at exit.
  program->command(kLanguageFirst);
  EXPECT_EQ(program->shutdown(), 0);
  ASSERT_TRUE(startIn(1)) << shown();
  EXPECT_EQ(program->texts.text(1000), u"first");
  // A system in a language without files starts in English.
  fs::remove(files.dir / "velk.ini");
  ASSERT_TRUE(startIn(4)) << shown();
  EXPECT_EQ(program->texts.text(1000), u"first");
}

TEST_F(StartUp, WrongParametersEndStartUp) {
  EXPECT_FALSE(start("/Q /TNR=2"));
  ASSERT_EQ(platform.script().shown.size(), 1u);
  EXPECT_EQ(platform.script().shown[0].kind, ShownItem::Kind::SystemBox);
  EXPECT_FALSE(shell.called("title"));
}

TEST_F(StartUp, MissingFilesAndTheirInitErrors) {
  struct Case {
    const char* missing;
    const char* switches;
    int answer;  // for the box
    bool starts;
    const char* caption;
    const char* text;
  } cases[] = {
      {"velk.html", "/Q", kBoxYes, true,
       "Initialization error #56:", "File not found: velk.html\r\nTry to start, anyhow?"},
      {"velk.html", "/Q", kBoxNo, false, "Initialization error #56:", "File not found: velk.html"},
      {"velk.fzg", "/Q", kBoxYes, true, "Initialization error #67:", "Try to start, anyhow?"},
      {"velk.fm1", "/Q", kBoxOk, false, "Initialization error #21:", "File not found: velk.fm1\r\nprogram canceled"},
      {"velk.fx1", "/Q", kBoxOk, false, "Initialization error #31:", "File not found: velk.fx1"},
      {"velk.fw1", "/Q", kBoxOk, false, "Initialization error #32:", "File not found: velk.fw1"},
      {"velk.tbd", "/Q", kBoxOk, false, "Initialization error #46:", "File not found: velk.tbd"},
      {"velk.tbd", "/Q /NFC", kBoxOk, true, "", ""},  // no test, no title: starts
      {"velk.tbd", "/NFC", kBoxOk, false, "Initialization error #46:", "program canceled"},  // the title needs it
      {"velk.lng", "/Q /NFC", kBoxOk, false,
       "Initialization error #71:", "File not found: velk.lng\r\nprogram canceled"},
      {"velk.lnv", "/Q /NFC", kBoxOk, false, "Initialization error #74:", "File not found: velk.lnv"},
  };
  for (const Case& c : cases) {
    ProgramDir fresh;
    fresh.remove(c.missing);
    HeadlessPlatform p;
    FakeShell s;
    Program prog(p, s);
    prog.modules.loadVehicles = [] { return 0; };
    p.script().answerBox(c.answer);
    StartEnvironment env;
    env.commandLine = u16(std::string("velk ") + c.switches);
    env.executablePath = fresh.exe();
    env.currentDirectory = u16(fresh.dir.string());
    EXPECT_EQ(prog.start(env), c.starts) << c.missing << " " << c.switches << "\n" << p.script().describe();
    if (*c.caption) {
      ASSERT_FALSE(p.script().shown.empty()) << c.missing;
      const ShownItem& box = p.script().shown[0];
      EXPECT_EQ(box.kind, ShownItem::Kind::SystemBox);
      EXPECT_EQ(u8(box.caption), c.caption);
      EXPECT_NE(u8(box.text).find(c.text), std::string::npos) << u8(box.text);
    } else {
      for (const ShownItem& i : p.script().shown) EXPECT_NE(i.kind, ShownItem::Kind::SystemBox) << u8(i.text);
    }
  }
}

TEST_F(StartUp, VehicleAndTitleFailures) {
  struct Case {
    int vehicles;
    const char* caption;
    bool starts;
  } cases[] = {{4, "Initialization error #24:", false}, {5, "Initialization error #25:", false}, {6, "", true}};
  for (const Case& c : cases) {
    HeadlessPlatform p;
    FakeShell s;
    Program prog(p, s);
    int released = 0;
    prog.modules.loadVehicles = [&] { return c.vehicles; };
    prog.modules.releaseModules = [&] { ++released; };
    StartEnvironment env;
    env.commandLine = u"velk /Q";
    env.executablePath = files.exe();
    env.currentDirectory = u16(files.dir.string());
    EXPECT_EQ(prog.start(env), c.starts);
    if (!c.starts) {
      EXPECT_EQ(u8(p.script().shown.at(0).caption), c.caption);
      EXPECT_EQ(released, 1);  // every module's memory released after the report
    } else {
      EXPECT_TRUE(p.script().wasShown(96, 1520)) << p.script().describe();
    }
  }
  files.write("velk.tbd", "not a title file");
  program = make();
  EXPECT_FALSE(start(""));
  EXPECT_NE(shown().find("Initialization error #47:"), std::string::npos) << shown();
  shell.titleOk = false;
  files.writeTitle();
  program = make();
  platform.script().shown.clear();
  EXPECT_FALSE(start(""));
  EXPECT_NE(shown().find("Initialization error #13:"), std::string::npos) << shown();
}

TEST_F(StartUp, ShellFailuresEndSilently) {
  shell.statusOk = false;
  EXPECT_FALSE(start("/Q"));
  shell.statusOk = true;
  shell.timersOk = false;
  program = make();
  EXPECT_FALSE(start("/Q"));
  EXPECT_TRUE(platform.script().shown.empty());
}

using Shutdown = StartFixture;

TEST_F(Shutdown, WritesOptionsUnlessSecondInstance) {
  ASSERT_TRUE(start("/Q")) << shown();
  const fs::path ini = files.dir / "velk.ini";
  fs::remove(ini);
  program->clock.set_brake_factor(900);
  EXPECT_EQ(program->shutdown(), 0);
  ASSERT_TRUE(fs::exists(ini));
  // The written file reads back with the brake factor.
  IniFile file;
  ASSERT_EQ(IniFile::load(u16(ini.string()), file), 0);
  Options o;
  EXPECT_EQ(o.read(file), kOptionsOk);
  EXPECT_EQ(o.brakeFactor, 900);
  const std::vector<std::string> tail(shell.calls.end() - 2, shell.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"stop timers", "close windows"}));

  // A second instance leaves the file alone and says so.
  fs::remove(ini);
  platform.script().shown.clear();
  program = make();
  ASSERT_TRUE(start("/Q", true)) << shown();
  EXPECT_EQ(program->windowTitle().substr(0, 3), u"(2)");
  EXPECT_EQ(program->shutdown(), 0);
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_TRUE(platform.script().wasShown(211, 11143)) << shown();
}

TEST_F(Shutdown, WriteFailureAndUsageTime) {
  ASSERT_TRUE(start("/Q")) << shown();
  program->options.usageTimeAtExit = true;
  program->paths.optionsDir = u16((files.dir / "velk.html").string()) + u"/";  // a file, not a folder
  EXPECT_EQ(program->shutdown(), 0);
  EXPECT_TRUE(platform.script().findMessage(213)) << shown();
  EXPECT_NE(u8(platform.script().findMessage(213)->text).find("Cannot write"), std::string::npos);
  EXPECT_EQ(u8(platform.script().shown.back().caption), "Usage");
  EXPECT_EQ(u8(program->usageTimeText(program->startTime + 1503)), "Bye");
  EXPECT_EQ(u8(program->usageTimeText(program->startTime + 3725)), "Used 1:02:05\r\nBye");
}

TEST_F(Shutdown, DamagedOptionsFileIsReportedAndRewritten) {
  files.write("velk.ini", "[VELK_386]\nBremsF=9999\n");
  ASSERT_TRUE(start("/Q")) << shown();
  EXPECT_TRUE(platform.script().findMessage(212)) << shown();
  IniFile file;
  ASSERT_EQ(IniFile::load(u16((files.dir / "velk.ini").string()), file), 0);
  Options o;
  EXPECT_EQ(o.read(file), kOptionsOk);  // rewritten with valid values
}

using MainLoop = StartFixture;

TEST_F(MainLoop, IdleStepPacerAndTraceBox) {
  ASSERT_TRUE(start("/Q")) << shown();
  program->clock.set_speed(1);
  const int before = program->clock.hundredths;
  platform.ticks += 1000;
  EXPECT_EQ(program->pacerMessage(), 20);  // capped at 200 ms: 10 periods of 2
  EXPECT_EQ(program->clock.hundredths, before + 20);
  shell.modal = true;
  platform.ticks += 20;
  EXPECT_EQ(program->pacerMessage(), 0);
  shell.modal = false;

  // Animation requests from the timer threads are served once.
  int symbols = 0, signals = 0;
  program->modules.animateSymbols = [&] { ++symbols; };
  program->modules.animateSignals = [&] { ++signals; };
  program->animationRequest = true;
  program->signalAnimationCount = 3;
  program->idleStep();
  program->idleStep();
  EXPECT_EQ(symbols, 1);
  EXPECT_EQ(signals, 1);
  // The backup countdown runs out: the backup runs (here: nothing to save)
  // and the countdown starts again, but not while a dialog is open.
  program->options.autoSaveSeconds = 100;
  program->backupCountdown = 0;
  shell.modal = true;
  program->idleStep();
  EXPECT_EQ(program->backupCountdown, 0);
  shell.modal = false;
  program->idleStep();
  EXPECT_EQ(program->backupCountdown, 100);

  // The trace box pauses the simulation and restores it.
  bool runningInside = true;
  platform.script().answerBox(kBoxOk);
  program->messages.onTraceShown = [&, old = program->messages.onTraceShown](bool on) {
    old(on);
    if (on) runningInside = program->clock.running();
  };
  program->messages.internalError(u"MISC.StrStr2().Bufsize error");
  EXPECT_FALSE(runningInside);
  EXPECT_TRUE(program->clock.running());

  EXPECT_EQ(program->runControl(0), 0);
  EXPECT_FALSE(program->clock.running());
  EXPECT_TRUE(shell.redrawn & kShowAlarm);
}

TEST_F(MainLoop, ClockCommandsAndTheBusyLoop) {
  ASSERT_TRUE(start("/Q")) << shown();
  // The speed dialog (command 385) at step 20 turns the busy loop on, where
  // the pacer steps aside.
  DialogAction set{DialogAction::Kind::SetText, 140, u"20", 0}, ok{DialogAction::Kind::Press, 1, u"", 0};
  platform.script().answerDialog({set, ok});
  EXPECT_TRUE(program->command(385));
  EXPECT_EQ(program->clock.speed(), 20);
  EXPECT_TRUE(program->busyLooping());
  platform.ticks += 100;
  EXPECT_EQ(program->pacerMessage(), 0);
  EXPECT_TRUE(program->command(581));  // one step slower
  EXPECT_EQ(program->clock.speed(), 19);
  EXPECT_FALSE(program->busyLooping());  // timing mode T: paced again
  EXPECT_TRUE(program->command(384));    // run / STOP
  EXPECT_FALSE(program->clock.running());
  EXPECT_FALSE(program->command(9999));  // no such command
}

TEST(InstanceLock, SecondHolderIsSecondInstance) {
  const std::string path = (fs::temp_directory_path() / ("velk-lock-" + std::to_string(::getpid()))).string();
  InstanceLock first, second;
  EXPECT_TRUE(first.acquire(path));
  EXPECT_TRUE(first.held());
  EXPECT_FALSE(second.acquire(path));
  first.release();
  EXPECT_TRUE(second.acquire(path));
  second.release();
  fs::remove(path);
}

TEST(InfoBoxes, LimitSizeAndStack) {
  struct View : InfoBoxView {
    std::vector<std::string> log;
    bool create(int i, const InfoBox&) override { return log.push_back("create " + std::to_string(i)), true; }
    void update(int i, const InfoBox& b) override {
      log.push_back("update " + std::to_string(i) + " " + u8(b.variable));
    }
    void destroy(int i) override { log.push_back("destroy " + std::to_string(i)); }
    void repaint(int i, const InfoBox&) override { log.push_back("repaint " + std::to_string(i)); }
    void restoreFocus() override { log.push_back("focus"); }
  } view;
  struct Texts8060 : TextSource {
    std::u16string text(uint32_t) const override { return u"Escape cancels this operation now"; }  // 33 characters
  } texts;
  InfoBoxes boxes(texts);
  boxes.setView(&view);
  boxes.screenRect = [] { return ScreenRect{0, 0, 400, 300}; };
  boxes.ownerRect = [] { return ScreenRect{-200, 100, 100, 300}; };
  EXPECT_EQ(boxes.open(u"Loading", u"", 4, false), 0);
  EXPECT_EQ(boxes.box(0).rect.width(), (7 + 4 + 11) * 8);
  EXPECT_EQ(boxes.box(0).rect.height(), 96);
  EXPECT_EQ(boxes.box(0).rect.left, 0);  // not left of the screen
  EXPECT_EQ(boxes.box(0).variableX, 7 * 8 + 48);
  EXPECT_EQ(boxes.open(u"Search", u"", 0, true), 1);
  EXPECT_EQ(boxes.box(1).rect.width(), 33 * 8 + 64);  // the cancel line needs more
  EXPECT_EQ(boxes.box(1).labelY, 16);
  EXPECT_EQ(boxes.open(std::u16string(60, u'x'), u"", 0, false), 2);
  EXPECT_EQ(boxes.box(2).rect.width(), 400 - 48);  // at most the screen less 48
  EXPECT_EQ(boxes.open(u"Fourth", u"", 0, false), -1);
  boxes.update(u"42%");
  boxes.close();
  boxes.cancel();
  EXPECT_TRUE(boxes.cancelled());
  EXPECT_EQ(view.log, (std::vector<std::string>{"create 0", "create 1", "create 2", "update 2 42%", "destroy 2",
                                                "repaint 1", "focus"}));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST_F(StartUp, RecentFilesAreListedAndOpenedByTheirCommand) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  files.write("a.nt3", std::string("velk\x1A\x41\x4B\xD8\x4E\xD4\x00", 11));  // version 0x4100: too new
  const std::u16string existing = u16((files.dir / "a.nt3").string());
  const std::u16string gone = u16((files.dir / "gone.nt3").string());
  program->fileSettings.recentFiles = {gone, existing, existing + u"x"};

  program->options.recentTest = true;
  program->options.recentCount = 2;
  EXPECT_EQ(program->recentFiles(), (std::vector<std::u16string>{u"", existing}));  // at most two; gone ones hidden
  program->options.recentTest = false;
  EXPECT_EQ(program->recentFiles(), (std::vector<std::u16string>{gone, existing}));

  platform.script().shown.clear();
  EXPECT_TRUE(program->command(273));                          // the second entry
  EXPECT_TRUE(platform.script().findMessage(108)) << shown();  // it was read: too new
  platform.script().shown.clear();
  EXPECT_TRUE(program->command(274));  // beyond DateiZahl: nothing happens
  EXPECT_TRUE(platform.script().shown.empty()) << shown();
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST_F(StartUp, StatusInformationListsTheLayoutAndCopiesItsLines) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  program->world.grid.set(16000, 16001, 0, 3);
  program->world.grid.recomputeExtent();
  const std::vector<std::u16string> lines = statusInformationLines(*program);
  std::u16string all;
  for (const auto& l : lines) all += l + u"\n";
  EXPECT_NE(all.find(u"16000, 16001, 0"), std::u16string::npos) << u8(all);
  EXPECT_NE(all.find(program->world.file.name), std::u16string::npos);
  platform.script().answerDialog({DialogAction::press(kCtlInfoCopy), DialogAction::press(1)});
  ASSERT_TRUE(program->command(417));
  EXPECT_NE(platform.system().clipboardText().find(u"16000, 16001, 0"), std::u16string::npos);
  platform.script().answerDialog({DialogAction::press(1)});
  EXPECT_TRUE(program->command(416));
}

// The block commands on the start example's bottom side: copy puts the area on
// the clipboard, delete asks and clears it, undo and redo (also by Ctrl+Z
// and Ctrl+Y) restore and clear it again, and a paste at the cursor builds
// the copied row elsewhere as one more undoable step.
// Save as writes the layout the program shows, with its trains, lines,
// depots and installations: a fresh reader gets them all back.
TEST_F(StartUp, SaveAsKeepsTrainsAndInstallations) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  const std::string path = (files.dir / "saved.nt3").string();
  platform.script().answerFile(u16(path));
  ASSERT_TRUE(program->command(259));
  World back(program->texts);
  LoadReport report;
  ASSERT_EQ(readLayout(back, program->layoutIo, path, report), 0) << shown();
  ASSERT_NE(trainsOf(back), nullptr);
  EXPECT_EQ(trainsOf(back)->trainCount(), program->trains().trainCount());
  EXPECT_EQ(trainsOf(back)->depots.count(), program->trains().depots.count());
  ASSERT_NE(installationsOf(back), nullptr);
  EXPECT_EQ(installationsOf(back)->objectCount(), program->installations().objectCount());
  EXPECT_GT(program->installations().objectCount(), 0u);
}

TEST_F(StartUp, BlockCommandsUndoAndRedo) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  ASSERT_TRUE(program->views && program->views->count() == 1);
  const TrackGrid& g = program->world.grid;
  // The bottom side of the start example: track with a stop, the level
  // crossing, its contacts and a horn point.
  const int y = 16389, x0 = 16366, x1 = 16401;
  auto row = [&](int at) {
    std::vector<uint16_t> r;
    for (int x = x0; x <= x1; ++x) r.push_back(g.get(x, at, 0));
    return r;
  };
  const std::vector<uint16_t> track = row(y);
  ASSERT_NE(track.front(), kCellEmpty);
  const std::vector<uint16_t> empty(track.size(), kCellEmpty);

  EXPECT_FALSE(program->commandEnabled(322));  // no selection yet
  ASSERT_EQ(program->views->setSelection(GridPos{x0, y, 0}, GridPos{x1, y, 0}, true), 0);
  EXPECT_TRUE(program->commandEnabled(322));
  EXPECT_FALSE(program->commandEnabled(kCommandUndo));

  ASSERT_TRUE(program->command(322));
  EXPECT_EQ(platform.system().clipboardText().rfind(u"KXVELK_COPY", 0), 0u);

  platform.script().answerBox(kBoxNo);  // the question before deleting
  ASSERT_TRUE(program->command(324));
  EXPECT_EQ(row(y), track);
  platform.script().answerBox(kBoxYes);
  ASSERT_TRUE(program->command(324));
  EXPECT_TRUE(platform.script().findMessage(565)) << shown();
  EXPECT_EQ(row(y), empty);
  EXPECT_TRUE(program->commandEnabled(kCommandUndo));

  EXPECT_TRUE(program->viewKey(kHotCtrl, u'Z', 0));
  EXPECT_EQ(row(y), track);
  EXPECT_TRUE(program->commandEnabled(kCommandRedo));
  EXPECT_TRUE(program->viewKey(kHotCtrl, u'Y', 0));
  EXPECT_EQ(row(y), empty);
  ASSERT_TRUE(program->command(kCommandUndo));
  EXPECT_EQ(row(y), track);

  // The copy pasted ten rows lower, then taken back.
  ASSERT_TRUE(program->views->setViewCursor(0, x0, y + 10, 0));
  ASSERT_TRUE(program->command(323));
  EXPECT_EQ(row(y + 10), track);
  ASSERT_TRUE(program->command(kCommandUndo));
  EXPECT_EQ(row(y + 10), empty);

  // A clipboard that holds no area is refused and changes nothing.
  platform.system().setClipboardText(u"hello");
  ASSERT_TRUE(program->command(323));
  EXPECT_TRUE(platform.script().findMessage(616)) << shown();
  EXPECT_EQ(row(y + 10), empty);
  // Opening another layout forgets the steps.
  EXPECT_TRUE(program->commandEnabled(kCommandRedo));
  program->layoutCommands.hooks.redraw(true);
  EXPECT_FALSE(program->commandEnabled(kCommandRedo));
}

// A switch whose list is too long for a copy line: copy, cut and the
// level move refuse with message 615, the clipboard keeps what it held and
// the layout is as it was. A damaged clipboard text is refused with 926.
TEST_F(StartUp, BlocksThatCannotBeCopiedWholeAreNeitherCutNorMoved) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  Installations& inst = program->installations();
  ASSERT_GT(inst.switches.size(), 0u);
  const SwitchElement& e = *inst.switches.elements().front();
  const int x = e.x, y = e.y;
  ASSERT_EQ(inst.switches.setType(x, y, 0, 0, kSwitchRules1), 0);
  std::vector<uint32_t> many;
  for (int i = 0; i < 700; ++i) many.insert(many.end(), {program->trains().depots.depots().front().id, 1});
  ASSERT_EQ(inst.switches.setRuleLists(x, y, 0, 0, {}, {many, {}, {}}), 0);
  // The objects and the cells around the switch, down to level -1.
  auto state = [&] {
    std::string out = inst.dumpJson();
    for (int l = 0; l >= -1; --l)
      for (int cx = x - 2; cx <= x + 2; ++cx) out += "," + std::to_string(program->world.grid.get(cx, y, l));
    return out;
  };
  const std::string before = state();
  ASSERT_EQ(program->views->setSelection(GridPos{x - 1, y, 0}, GridPos{x + 1, y, 0}, true), 0);
  for (int command : {322, 321, 511}) {
    platform.system().setClipboardText(u"kept");
    platform.script().shown.clear();
    ASSERT_TRUE(program->command(command)) << command;
    EXPECT_TRUE(platform.script().findMessage(615)) << command << shown();
    EXPECT_EQ(platform.system().clipboardText(), u"kept") << command;
    EXPECT_EQ(state(), before) << command;
    EXPECT_NE(inst.switches.find(x, y, 0, 0), nullptr) << command;
  }
  // A paste whose switch block is damaged writes nothing and says so.
  platform.system().setClipboardText(
      u"KXVELK_COPY v=3861-0000 dtyp=N\r\n100,100,0,100,100,0\r\n1\r\n"
      u"WEI_A\r\nzz\r\nWEI_E\r\n\r\n");
  ASSERT_TRUE(program->views->setViewCursor(0, 200, 200, 0));
  ASSERT_TRUE(program->command(323));
  EXPECT_TRUE(platform.script().findMessage(926)) << shown();
  EXPECT_EQ(program->world.grid.get(200, 200, 0), kCellEmpty);
  EXPECT_FALSE(program->commandEnabled(kCommandUndo));

  // A line the layout lacks is asked about (text 12125) before the paste
  // writes: skipped, the layout has no such line; created, it has.
  const std::u16string withLine =
      u"KXVELK_COPY v=3861-0000 dtyp=N\r\n100,100,0,100,100,0\r\n1\r\n"
      u"LIN_A\r\n\"Z9\",0\r\nLIN_E\r\n\r\n";
  for (int button : {kCtlNewLineSkip, kCtlNewLineCreate}) {
    platform.system().setClipboardText(withLine);
    platform.script().answerDialog({DialogAction::press(button)});
    ASSERT_TRUE(program->command(323));
    EXPECT_EQ(program->trains().lines.find(u"Z9") > 0, button == kCtlNewLineCreate) << shown();
    EXPECT_EQ(program->world.grid.get(200, 200, 0), 1);
  }
}

// Taking manual control of the train at the cursor makes the view follow
// it as it runs; a key pauses the following, Esc resumes it, and closing
// the follow view releases the train.
TEST_F(StartUp, AViewFollowsTheTrainUnderManualControl) {
  ASSERT_TRUE(start("/Q")) << shown();
  ASSERT_TRUE(program->views && program->views->count() == 1);
  TrainSystem& trains = program->trains();
  const Train& t = *trains.trains().front();
  int guard = 0;
  while ((t.cells.empty() || !t.cells.front().covers()) && ++guard < 100000) program->idleStep();
  ASSERT_TRUE(t.cells.front().covers());
  const View& v = *program->display->view(0);
  EXPECT_FALSE(program->commandEnabled(505));
  ASSERT_TRUE(program->views->setViewCursor(0, t.cells.front().x, t.cells.front().y, t.cells.front().level));
  ASSERT_TRUE(program->commandEnabled(504));
  ASSERT_TRUE(program->command(504));
  EXPECT_EQ(trains.controlledTrain(), &t);
  EXPECT_EQ(program->views->followSlot(), 0);

  // The cursor stays on the head while the train runs several cells.
  const int startX = t.cells.front().x;
  for (guard = 0; t.cells.front().x == startX && guard < 100000; ++guard) program->idleStep();
  program->idleStep();
  EXPECT_EQ(v.cursorX, t.cells.front().x);
  EXPECT_EQ(v.cursorY, t.cells.front().y);

  // A key pauses: the train runs on without the view.
  program->viewKey(0, 0x41, u'a');
  EXPECT_TRUE(program->views->followPaused());
  const int pausedX = v.cursorX;
  for (guard = 0; t.cells.front().x == pausedX && guard < 100000; ++guard) program->idleStep();
  EXPECT_EQ(v.cursorX, pausedX);
  EXPECT_TRUE(program->viewKey(0, 0x1B, 0));  // Esc
  EXPECT_FALSE(program->views->followPaused());
  EXPECT_EQ(v.cursorX, t.cells.front().x);

  // Closing the follow view releases the train.
  program->views->closeView(0);
  EXPECT_EQ(trains.controlledTrain(), nullptr);
  EXPECT_FALSE(t.flags & kTrainManual);
}

// Mouse building: the symbol bar's entry is built on every cell the left
// button goes down on or drags over, as one undo step per cell; another
// command ends it.
TEST_F(StartUp, MouseBuildingBuildsWhereTheButtonGoes) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  ASSERT_TRUE(program->views && program->views->count() == 1);
  const View& v = *program->display->view(0);
  const TrackGrid& g = program->world.grid;
  // Pixels of two neighbouring cells in the view's top row.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(program->views->cellAt(0, 8, 4, x0, y0));
  ASSERT_TRUE(program->views->cellAt(0, 8 + 32 * v.zoom, 4, x1, y1));
  ASSERT_EQ(g.get(x0, y0, 0), kCellEmpty);
  ASSERT_EQ(g.get(x1, y1, 0), kCellEmpty);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(program->symbolBarPicture(1, px, w, h));
  EXPECT_EQ(int(px.size()), w * h);

  program->chooseMouseSymbol(1);
  EXPECT_EQ(program->mouseBuildingEntry(), 1);
  program->views->mouseDown(0, 8, 4);
  program->views->mouseMove(0, 8 + 32 * v.zoom, 4, true, true);
  program->views->mouseUp(0, 8 + 32 * v.zoom, 4);
  EXPECT_NE(g.get(x0, y0, 0), kCellEmpty);
  EXPECT_NE(g.get(x1, y1, 0), kCellEmpty);
  ASSERT_TRUE(program->command(kCommandUndo));  // a command ends mouse building
  EXPECT_EQ(g.get(x1, y1, 0), kCellEmpty);
  EXPECT_EQ(program->mouseBuildingEntry(), -1);
  // Without mouse building a click only moves the cursor.
  program->views->mouseDown(0, 8 + 32 * v.zoom, 4);
  program->views->mouseUp(0, 8 + 32 * v.zoom, 4);
  EXPECT_EQ(g.get(x1, y1, 0), kCellEmpty);
  EXPECT_EQ(v.cursorX, x1);
}

TEST_F(StartUp, FrameRateUpAndDownStayInRange) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  struct Case {
    int from, command, to;
  };
  const Case cases[] = {{25, 578, 26}, {25, 579, 24}, {60, 578, 60}, {1, 579, 1}};
  for (const Case& c : cases) {
    program->options.frameRate = c.from;
    ASSERT_TRUE(program->command(c.command));
    EXPECT_EQ(program->options.frameRate, c.to) << c.from << " " << c.command;
  }
}

// The object action (a double click) on a train opens the train form; on
// an empty cell it is not offered.
TEST_F(StartUp, ObjectActionOnATrainOpensItsForm) {
  ASSERT_TRUE(start("/Q")) << shown();
  ASSERT_TRUE(program->views && program->views->count() == 1);
  const Train& t = *program->trains().trains().front();
  int guard = 0;
  while ((t.cells.empty() || !t.cells.front().covers()) && ++guard < 100000) program->idleStep();
  ASSERT_TRUE(t.cells.front().covers());
  ASSERT_TRUE(program->views->setViewCursor(0, t.cells.front().x, t.cells.front().y - 3, 0));
  EXPECT_FALSE(program->commandEnabled(576));
  ASSERT_TRUE(program->views->setViewCursor(0, t.cells.front().x, t.cells.front().y, 0));
  EXPECT_TRUE(program->commandEnabled(576));
  platform.script().shown.clear();
  ASSERT_TRUE(program->command(576));
  bool formShown = false;
  for (const ShownItem& item : platform.script().shown) formShown |= item.templateNumber == kTrainFormDialog;
  EXPECT_TRUE(formShown) << shown();
}

// The object action on a cell with an info point opens the info dialog,
// on a cell with a layout text the text dialog.
TEST_F(StartUp, ObjectActionOnNotesOpensTheirDialogs) {
  ASSERT_TRUE(start("/Q")) << shown();
  ASSERT_TRUE(program->views && program->views->count() == 1);
  const int x = 16300, y = 16300;
  ASSERT_TRUE(program->views->setViewCursor(0, x, y, 0));
  EXPECT_FALSE(program->commandEnabled(576));
  ASSERT_EQ(program->notes().texts.set(x, y, 0, u"Quay", 0x80000001u, 0x80000001u), 1);
  EXPECT_TRUE(program->commandEnabled(576));
  auto shownTemplate = [&](int number) {
    for (const ShownItem& item : platform.script().shown)
      if (item.templateNumber == number) return true;
    return false;
  };
  platform.script().shown.clear();
  ASSERT_TRUE(program->command(576));
  EXPECT_TRUE(shownTemplate(kLayoutTextDialog)) << shown();
  ASSERT_EQ(program->notes().info.set(x, y, 0, u"The quay"), 0);
  platform.script().shown.clear();
  ASSERT_TRUE(program->command(576));
  EXPECT_TRUE(shownTemplate(kInfoDialog)) << shown();
}

// The context menu's captions follow what lies at the cursor: "edit" for a
// text and an info point, the log point with its name.
TEST_F(StartUp, ContextMenuCaptionsNameWhatLiesAtTheCursor) {
  ASSERT_TRUE(start("/Q")) << shown();
  const int x = 16300, y = 16300;
  ASSERT_TRUE(program->views->setViewCursor(0, x, y, 0));
  const std::u16string newLog = program->contextMenuCaption(500, 1266);
  EXPECT_EQ(newLog.substr(0, newLog.find(u'\t')), program->texts.text(1266));
  LogPoint p;
  p.x = x;
  p.y = y;
  p.name = u"  Quay";
  p.flags = 1;
  ASSERT_NE(logPointsOf(program->world), nullptr);
  ASSERT_EQ(logPointsOf(program->world)->create(p), 0);
  const std::u16string named = program->contextMenuCaption(500, 1266);
  EXPECT_EQ(named.substr(0, named.find(u'\t')), program->texts.text(1267) + u" \"Quay\"");
  EXPECT_EQ(program->contextMenuCaption(498, 1262).substr(0, 4), program->texts.text(1262).substr(0, 4));
  ASSERT_EQ(program->notes().texts.set(x, y, 0, u"Quay", 0x80000001u, 0x80000001u), 1);
  const std::u16string edit = program->contextMenuCaption(498, 1262);
  EXPECT_EQ(edit.substr(0, edit.find(u'\t')), program->texts.text(1263));
}

// Train labels (option ZugTxte): the line and number at the head cell of
// each train in a track view, cut to ZugTxteZei characters; none when off.
TEST_F(StartUp, TrainLabelsAtTheHeadCells) {
  ASSERT_TRUE(start("/Q")) << shown();
  const Train& t = *program->trains().trains().front();
  int guard = 0;
  while ((t.cells.empty() || !t.cells.front().covers()) && ++guard < 100000) program->idleStep();
  ASSERT_TRUE(program->views->setViewCursor(0, t.cells.front().x, t.cells.front().y, 0));
  program->options.setRaw("ZugTxte", u"0");
  EXPECT_TRUE(program->trainLabels(0).empty());
  program->options.setRaw("ZugTxte", u"1");
  program->options.setRaw("ZugTxteZei", u"8");
  std::vector<TrainLabel> labels = program->trainLabels(0);
  ASSERT_FALSE(labels.empty());
  bool found = false;
  for (const TrainLabel& l : labels) found |= l.text == u"S1 " + std::u16string(1, char16_t(u'0' + t.number)) + u".";
  EXPECT_TRUE(found);
  program->options.setRaw("ZugTxteZei", u"2");
  for (const TrainLabel& l : program->trainLabels(0)) EXPECT_EQ(l.text.size(), 2u);
  // Overviews only with bit 0x20.
  ASSERT_TRUE(program->command(349));
  EXPECT_TRUE(program->trainLabels(0).empty());
  program->options.setRaw("ZugTxte", u"21");
  EXPECT_FALSE(program->trainLabels(0).empty());
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Animated symbols: velk.vkm is read at start, a lake built in the view
// animates in the idle step while the option is on, its phase sounds go to
// the sound hook, and switching every animation off empties the list.
TEST_F(StartUp, AnimatedSymbolsRunInTheIdleStep) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  ASSERT_EQ(program->animationDefinitions.size(), 1u);
  ASSERT_TRUE(program->views && program->views->count() == 1);
  int x = 0, y = 0;
  ASSERT_TRUE(program->views->cellAt(0, 40, 40, x, y));
  std::vector<std::tuple<int, int, int, int>> sounds;
  // The sound options decide whether phases sound: off by default ("A" of
  // RadauOpt), asked for here.
  ASSERT_TRUE(program->modules.animationSoundsWanted);
  EXPECT_FALSE(program->modules.animationSoundsWanted());
  program->modules.animationSoundsWanted = [] { return true; };
  program->modules.playAnimationSound = [&](int s, int cx, int cy, int l) { sounds.emplace_back(s, cx, cy, l); };
  ASSERT_EQ(program->editLog->setCell(x, y, 0, 55566), 0);
  ASSERT_EQ(program->animations->size(), 1u);
  CellLook look;
  std::set<int> pictures;
  for (int i = 0; i < 12; ++i) {
    program->animationRequest = true;
    program->idleStep();
    ASSERT_TRUE(program->animations->look(x, y, 0, 55566, look));
    pictures.insert(look.variant);
  }
  EXPECT_EQ(pictures, (std::set<int>{0, 1}));
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds[0], std::make_tuple(7, x, y, 0));

  ASSERT_TRUE(program->command(534));  // every animation off
  EXPECT_FALSE(program->options.anyAnimation());
  EXPECT_EQ(program->animations->size(), 0u);
  program->animationRequest = true;
  program->idleStep();
  EXPECT_EQ(program->animations->size(), 0u);
}

// Opening a layout reads the definition file beside each of its add-on
// symbol files (the symbols numbered within the file's range of codes);
// the program's own definitions stay.
TEST_F(StartUp, OpeningALayoutReadsItsAddOnDefinitions) {
  files.write("pack.vkm", "xd=0,b=1,yd=0,h=1,st=1,sym=7\n4,2,2,0\n");
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  {
    World other(program->texts);
    other.general.vehicleGraphics[2] = u"pack.uzg";
    std::vector<uint8_t> bytes;
    ASSERT_EQ(writeLayoutMemory(other, bytes), 0);
    std::ofstream((files.dir / "addon.nt3").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ASSERT_EQ(program->layoutCommands.openFile(u16((files.dir / "addon.nt3").string())), 0) << shown();
  ASSERT_EQ(program->animationDefinitions.size(), 2u) << u8(program->world.general.vehicleGraphics[2]) << shown();
  EXPECT_TRUE(program->animationDefinitions.defines(55566));
  EXPECT_TRUE(program->animationDefinitions.defines(0xD900 + 2 * 90 + 7));
  // A new layout has no add-on files: only the program's definitions.
  ASSERT_TRUE(program->command(256));
  EXPECT_EQ(program->animationDefinitions.size(), 1u);
}

TEST_F(StartUp, MissingOrFaultyAnimationFileIsReported) {
  struct Case {
    const char* content;  // nullptr: no file
    int message;
    const char* line;
  } cases[] = {
      {nullptr, 545, ""},
      {"xd=0,b=1,yd=0,h=1,st=1,sym=55566\n0,1,1,0\nxd=9\n", 546, "3"},
      {"xd=0,b=1,yd=0,h=1,st=1,sym=55566\n100,1,1,0\n", 547, "2"},
  };
  for (const Case& c : cases) {
    ProgramDir fresh;
    if (c.content)
      fresh.write("velk.vkm", c.content);
    else
      fresh.remove("velk.vkm");
    HeadlessPlatform p;
    FakeShell s;
    Program prog(p, s);
    prog.modules.loadVehicles = [] { return 0; };
    StartEnvironment env;
    env.commandLine = u16("velk /Q /STOP");
    env.executablePath = fresh.exe();
    env.currentDirectory = u16(fresh.dir.string());
    ASSERT_TRUE(prog.start(env)) << p.script().describe();  // the program runs without animations
    bool found = false;
    for (const ShownItem& i : p.script().shown)
      if (i.message.number == c.message) {
        found = true;
        EXPECT_NE(u8(i.text).find("velk.vkm"), std::string::npos) << u8(i.text);
        if (*c.line) {
          EXPECT_NE(u8(i.text).find(std::string(" ") + c.line), std::string::npos) << u8(i.text);
        }
      }
    EXPECT_TRUE(found) << c.message << "\n" << p.script().describe();
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The start example untouched: running trains, switches, signals and time
// points change no part of the layout that asks to be saved.
TEST_F(StartUp, RunningTheStartExampleIsNoEdit) {
  ASSERT_TRUE(start("/Q")) << shown();
  ASSERT_FALSE(program->world.file.modified);
  const int32_t minutesBefore = program->clock.elapsed_minutes;
  for (int i = 0; i < 40000; ++i) program->idleStep();
  ASSERT_GE(program->clock.elapsed_minutes, minutesBefore + 5);
  EXPECT_FALSE(program->world.file.modified);
  // Nor does a correct railway report anything to the dispatcher (the time
  // point's rule gives no new number: the trains keep theirs).
  EXPECT_TRUE(program->trains().dispatcher.messages().empty()) << program->trains().dispatcher.messages().front().kind;
  platform.script().shown.clear();
  EXPECT_TRUE(program->closeRequest());
  EXPECT_EQ(platform.script().findMessage(299), nullptr) << shown();
}

// A layout that fails to open leaves the open one as it was, changes the
// user chose not to save included: they still count as unsaved.
TEST_F(StartUp, AFailedOpenKeepsTheChangesUnsaved) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  const View& v = *program->display->view(0);
  const int x = v.cursorX, y = v.cursorY + 12, level = v.level;
  ASSERT_TRUE(program->views->setViewCursor(0, x, y, level));
  ASSERT_TRUE(program->buildDigit(1, false));
  const uint16_t built = program->world.grid.get(x, y, level);
  ASSERT_NE(built, kCellEmpty);
  ASSERT_TRUE(program->world.file.modified);
  files.write("broken.nt3", std::string("velk\x1A\x38\x4B\xD8\x4E\x60garbage", 17));
  platform.script().shown.clear();
  platform.script().answerBox(kBoxNo);  // question 299: do not save
  EXPECT_GT(program->layoutCommands.openFile(u16((files.dir / "broken.nt3").string())), 0);
  EXPECT_TRUE(platform.script().findMessage(299)) << shown();
  EXPECT_EQ(program->world.grid.get(x, y, level), built);
  EXPECT_TRUE(program->world.file.modified);
  // Quitting now asks again; Cancel keeps the program.
  platform.script().shown.clear();
  platform.script().answerBox(kBoxCancel);
  EXPECT_FALSE(program->closeRequest());
  EXPECT_TRUE(platform.script().findMessage(299)) << shown();
}

// The selection is saved with the layout, with its active flag, and comes
// back when the layout is opened.
TEST_F(StartUp, TheSelectionComesBackWithTheLayout) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  const GridPos a{16370, 16380, 0}, b{16390, 16385, -1};
  ASSERT_EQ(program->views->setSelection(a, b, true), 0);
  const std::string path = (files.dir / "marked.nt3").string();
  platform.script().answerFile(u16(path));
  ASSERT_TRUE(program->command(259));
  // Another selection, hidden, before the file is opened again.
  ASSERT_EQ(program->views->setSelection(GridPos{100, 100, 0}, GridPos{110, 110, 0}, false), 0);
  program->views->selectionVisibility(kSelHide);
  auto opened = [&] {
    const int r = program->layoutCommands.openFile(u16(path));
    return r == 0 || r == 6;  // 6: vehicles this test's program lacks
  };
  ASSERT_TRUE(opened()) << shown();
  const Selection& s = program->views->selection();
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.first, a);
  EXPECT_EQ(s.second, b);
  EXPECT_TRUE(program->display->settings.selection.on);
  EXPECT_TRUE(program->commandEnabled(322));  // copy: a visible selection
  // Saved hidden, it stays hidden (its corners still come back).
  program->views->selectionVisibility(kSelHide);
  platform.script().answerFile(u16(path));
  platform.script().answerBox(kBoxYes);  // replace the file
  ASSERT_TRUE(program->command(259));
  ASSERT_EQ(program->views->setSelection(GridPos{100, 100, 0}, GridPos{110, 110, 0}, true), 0);
  ASSERT_TRUE(opened()) << shown();
  EXPECT_FALSE(program->views->selection().visible);
  EXPECT_EQ(program->views->selection().first, a);
  EXPECT_FALSE(program->commandEnabled(322));
}

// Closing the layout (here: quitting) with unread dispatcher messages asks
// question 298 first: Cancel refuses, "show" opens the list and refuses,
// "close anyway" goes on.
TEST_F(StartUp, UnreadDispatcherMessagesAskBeforeClosing) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  Dispatcher& d = program->trains().dispatcher;
  d.settings[1] = 1;
  ASSERT_EQ(d.post(1, 16384, 16384, 0, 1, 0, 0, 0), 0);
  ASSERT_TRUE(d.unread());
  auto asked298 = [&] {
    for (const ShownItem& i : platform.script().shown)
      if (i.templateNumber == kDispatcherCloseDialog && u8(i.caption).find("298") != std::string::npos) return true;
    return false;
  };
  platform.script().shown.clear();
  platform.script().answerDialog({DialogAction::press(2)});
  EXPECT_FALSE(program->closeRequest());
  EXPECT_TRUE(asked298()) << shown();
  EXPECT_TRUE(d.unread());

  platform.script().shown.clear();
  platform.script().answerDialog({DialogAction::press(121)});  // show the messages
  platform.script().answerDialog({DialogAction::press(2)});    // the list, closed
  EXPECT_FALSE(program->closeRequest());
  bool listShown = false;
  for (const ShownItem& i : platform.script().shown) listShown |= i.templateNumber == kDispatcherListDialog;
  EXPECT_TRUE(listShown) << shown();
  EXPECT_FALSE(d.unread());
  // Read now: no question.
  platform.script().shown.clear();
  EXPECT_TRUE(program->closeRequest());
  EXPECT_FALSE(asked298()) << shown();

  ASSERT_EQ(d.post(1, 16385, 16384, 0, 1, 0, 0, 0), 0);
  platform.script().shown.clear();
  platform.script().answerDialog({DialogAction::press(120)});  // close anyway
  EXPECT_TRUE(program->closeRequest());
  EXPECT_TRUE(asked298()) << shown();
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// View -> landscape and scroll bars name what the command will do for the
// current window: "Hide ..." while they are shown, "Show ..." when not.
TEST_F(StartUp, ViewMenuCaptionsFollowTheWindow) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  const View& v = *program->display->view(0);
  for (int id : {338, 339}) {
    const bool shownNow = id == 338 ? v.landscape : v.scrollBars;
    EXPECT_EQ(program->secondCaptionState(id), shownNow) << id;
    ASSERT_TRUE(program->command(id));
    EXPECT_EQ(id == 338 ? v.landscape : v.scrollBars, !shownNow) << id;
    EXPECT_EQ(program->secondCaptionState(id), !shownNow) << id;
  }
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Commands that have their dialogs now: general information (307), the
// mouse options (393), the time point and train changer lists (423, 424),
// copy here (508) and release the train (503).
TEST_F(StartUp, LayoutInformationMouseOptionsAndPlaceLists) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  ASSERT_FALSE(program->world.file.modified);
  // 307: the texts reach the layout and mark it modified; Cancel keeps them.
  platform.script().answerDialog({DialogAction::setText(kCtlInfoTitle, u"Test line"),
                                  DialogAction::setText(kCtlInfoAuthor, u"Me"),
                                  DialogAction::setText(kCtlInfoDescription, u"Two\r\nlines"), DialogAction::press(1)});
  ASSERT_TRUE(program->commandEnabled(307));
  ASSERT_TRUE(program->command(307));
  EXPECT_EQ(program->world.general.title, u"Test line");
  EXPECT_EQ(program->world.general.author, u"Me");
  EXPECT_TRUE(program->world.file.modified);
  platform.script().answerDialog({DialogAction::setText(kCtlInfoTitle, u"Other"), DialogAction::press(2)});
  ASSERT_TRUE(program->command(307));
  EXPECT_EQ(program->world.general.title, u"Test line");

  // 393: an interval out of range is refused with its message, then taken.
  platform.script().shown.clear();
  platform.script().answerDialog({DialogAction::uncheck(kCtlMouseEdgeScroll), DialogAction::check(kCtlMouseCursorCross),
                                  DialogAction::setText(kCtlMouseInterval, u"5"), DialogAction::press(1),
                                  DialogAction::setText(kCtlMouseInterval, u"80"), DialogAction::press(1)});
  ASSERT_TRUE(program->commandEnabled(393));
  ASSERT_TRUE(program->command(393));
  EXPECT_TRUE(platform.script().findMessage(376)) << shown();
  EXPECT_EQ(program->options.edgeScrollMs, 80);
  EXPECT_EQ(program->options.raw("MausRR"), u"0");
  EXPECT_EQ(program->options.cursorSet, u'P');

  // 423: the start example's time point is listed; Go to puts the cursor on it.
  const Installations& inst = program->installations();
  ASSERT_GT(inst.timePoints.size(), 0u);
  EXPECT_TRUE(program->commandEnabled(423));
  EXPECT_EQ(program->commandEnabled(424), inst.changers.size() > 0);
  const TpPlace& place = inst.timePoints.points().front().places.front();
  std::vector<std::u16string> listed;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        for (int i = 0; i < c.entryCount(kCtlPlaceList); ++i) listed.push_back(c.entryText(kCtlPlaceList, i));
      },
      {DialogAction::select(kCtlPlaceList, 0), DialogAction::press(kCtlPlaceGoTo)});
  ASSERT_TRUE(program->command(423));
  ASSERT_FALSE(listed.empty());
  EXPECT_NE(listed.front().find(inst.timePoints.points().front().name), std::u16string::npos);
  const View& v = *program->display->view(0);
  EXPECT_EQ(v.cursorX, place.x);
  EXPECT_EQ(v.cursorY, place.y);

  // 508: the cell at the cursor goes to the clipboard as a block.
  platform.system().setClipboardText(u"");
  ASSERT_TRUE(program->commandEnabled(508));
  ASSERT_TRUE(program->command(508));
  EXPECT_FALSE(platform.system().clipboardText().empty());
  // 497: the cell at the cursor enlarged; painted from the view's cell.
  ASSERT_TRUE(program->commandEnabled(497));
  platform.script().shown.clear();
  platform.script().answerDialog({DialogAction::press(2)});
  ASSERT_TRUE(program->command(497));
  bool enlarged = false;
  for (const ShownItem& i : platform.script().shown) enlarged |= i.templateNumber == kEnlargedSymbolDialog;
  EXPECT_TRUE(enlarged) << shown();
  // 304: the building page chosen from the list of every page.
  ASSERT_TRUE(program->commandEnabled(304));
  const BuildingState before = program->buildingState();
  platform.script().answerDialog({DialogAction::select(140, 3), DialogAction::press(1)});
  ASSERT_TRUE(program->command(304));
  EXPECT_TRUE(program->buildingState().set != before.set ||
              program->buildingState().currentPage() != before.currentPage());
  // 503 and 497: only with a train, or a symbol, at the cursor.
  ASSERT_TRUE(program->views->setViewCursor(0, 100, 100, 0));
  EXPECT_FALSE(program->commandEnabled(503));
  EXPECT_FALSE(program->commandEnabled(497));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The train options (397): every field shows the options, OK writes them
// back (the options file keeps them), Cancel leaves them, and each has its
// effect: the labels over the trains and the clock's brake factor.
TEST_F(StartUp, TrainOptionsShowWriteBackAndTakeEffect) {
  ASSERT_TRUE(start("/Q /STOP")) << shown();
  Options& o = program->options;
  ASSERT_TRUE(o.setRaw("ZugTxte", u"21"));  // line and number, overviews too
  ASSERT_TRUE(o.setRaw("ZugTxteZei", u"12"));
  o.brakeFactor = 700;
  program->clock.set_brake_factor(700);
  ASSERT_TRUE(program->commandEnabled(397));

  // Shown as they are; Cancel keeps everything.
  bool line = false, waiting = true, overview = false;
  std::u16string length, brake;
  platform.script().answerDialog(
      [&](DialogControls& c) {
        line = c.checked(kCtlTrainLabelLine);
        waiting = c.checked(kCtlTrainLabelWaiting);
        overview = c.checked(kCtlTrainLabelOverview);
        length = c.text(kCtlTrainLabelLength);
        brake = c.text(kCtlTrainBrakeFactor);
      },
      {DialogAction::uncheck(kCtlTrainLabelLine), DialogAction::setText(kCtlTrainLabelLength, u"3"),
       DialogAction::setText(kCtlTrainBrakeFactor, u"100"), DialogAction::press(2)});
  ASSERT_TRUE(program->command(397));
  EXPECT_TRUE(line);
  EXPECT_FALSE(waiting);
  EXPECT_TRUE(overview);
  EXPECT_EQ(length, u"12");
  EXPECT_EQ(brake, u"700");
  EXPECT_EQ(o.raw("ZugTxte"), u"21");
  EXPECT_EQ(o.raw("ZugTxteZei"), u"12");
  EXPECT_EQ(o.brakeFactor, 700);
  EXPECT_EQ(program->clock.get_brake_factor(), 700);

  // Values out of range are refused with a message and the dialog stays.
  platform.script().shown.clear();
  platform.script().answerDialog(
      {DialogAction::uncheck(kCtlTrainLabelOverview), DialogAction::check(kCtlTrainLabelWaiting),
       DialogAction::setText(kCtlTrainLabelLength, u"256"), DialogAction::press(1),
       DialogAction::setText(kCtlTrainLabelLength, u"5"), DialogAction::setText(kCtlTrainBrakeFactor, u"0"),
       DialogAction::press(1), DialogAction::setText(kCtlTrainBrakeFactor, u"5001"), DialogAction::press(1),
       DialogAction::setText(kCtlTrainBrakeFactor, u" 900 "), DialogAction::press(1)});
  ASSERT_TRUE(program->command(397));
  int refusals = 0;
  for (const ShownItem& s : platform.script().shown)
    refusals += s.message.kind != MessageKind::None && s.message.number == 376;
  EXPECT_EQ(refusals, 3) << shown();
  EXPECT_TRUE(platform.script().wasShown(376, 18895)) << shown();  // the label length
  EXPECT_TRUE(platform.script().wasShown(376, 18896)) << shown();  // the brake factor
  EXPECT_EQ(o.raw("ZugTxte"), u"3");
  EXPECT_EQ(o.raw("ZugTxteZei"), u"5");
  EXPECT_EQ(o.brakeFactor, 900);
  EXPECT_EQ(program->clock.get_brake_factor(), 900);
  // The options file keeps them.
  Options back;
  ASSERT_EQ(back.read(IniFile::parse(o.fileText(program->texts))), kOptionsOk);
  EXPECT_EQ(back.raw("ZugTxte"), u"3");
  EXPECT_EQ(back.raw("ZugTxteZei"), u"5");
  EXPECT_EQ(back.brakeFactor, 900);

  // The labels: cut to the longest label, only in track views now.
  ASSERT_GT(program->trains().trainCount(), 0);
  const Train& t = *program->trains().trains().front();
  program->runControl(2);  // running
  for (int guard = 0; (t.cells.empty() || !t.cells.front().covers()) && guard < 100000; ++guard) program->idleStep();
  ASSERT_FALSE(t.cells.empty());
  ASSERT_TRUE(program->views->setViewCursor(0, t.cells.front().x, t.cells.front().y, t.cells.front().level));
  const std::vector<TrainLabel> labels = program->trainLabels(0);
  ASSERT_FALSE(labels.empty()) << "no train in the first view";
  for (const TrainLabel& l : labels) EXPECT_LE(l.text.size(), 5u);
  ASSERT_TRUE(program->command(349));  // overview zoom 1
  EXPECT_TRUE(program->trainLabels(0).empty());
  platform.script().answerDialog({DialogAction::check(kCtlTrainLabelOverview), DialogAction::press(1)});
  ASSERT_TRUE(program->command(397));
  EXPECT_FALSE(program->trainLabels(0).empty());
  // Neither label box: no labels at all.
  ASSERT_TRUE(program->command(348));  // track view zoom 1
  platform.script().answerDialog({DialogAction::uncheck(kCtlTrainLabelLine),
                                  DialogAction::uncheck(kCtlTrainLabelWaiting), DialogAction::press(1)});
  ASSERT_TRUE(program->command(397));
  EXPECT_TRUE(program->trainLabels(0).empty());
  EXPECT_EQ(o.raw("ZugTxte"), u"20");
}

}  // namespace
}  // namespace velk
