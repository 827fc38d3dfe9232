/*
 * Drives the whole program around one Program object that owns the platform links, texts, options,
 * world, clock and layout I/O. The constructor wires callbacks between those parts, and start()
 * then runs the start-up: command line, paths, required-file checks, loadData, the title window,
 * and the start example or a layout named on the command line. Commands live in a table of
 * id-to-lambda entries filled by registerCommands and run through command(). idleStep advances the
 * clock, animations and automatic backups. syncSettingsFromOptions and syncSettingsToOptions move
 * settings between the options and the live objects, and shutdown saves them.
 */
#include "program/startup/program.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/format.h"
#include "base/utf.h"
#include "frame/options/file_util.h"
#include "frame/texts/builtin_texts.h"
#include "frame/texts/file_choice.h"
#include "frame/texts/language_files.h"
#include "installations/installations.h"
#include "layout/layout_file.h"
#include "program/commands/display_toggles.h"
#include "program/commands/hotkey_manager.h"
#include "program/commands/menu_model.h"
#include "program/commands/options_dialogs.h"
#include "program/startup/code_dialog.h"
#include "program/startup/info_dialogs.h"
#include "program/startup/vehicle_section.h"
#include "sim/clock_dialogs.h"
#include "trains/start_example.h"

namespace velk {

namespace {

// The folder the file dialogs start in: where the program was started,
// unless the user may not write there (a program folder started from a
// launcher); then the user's home folder.
std::u16string workingDirectory(const std::u16string& current) {
  std::u16string dir = withSlash(current);
  if (directoryWritable(dir)) return dir;
  const char* home = std::getenv("HOME");
  // The home folder is used only when it is writable. Otherwise the unwritable start folder is
  // still returned, so a folder always comes back.
  if (home && *home && directoryWritable(utf8ToUtf16(home))) return withSlash(utf8ToUtf16(home));
  return dir;
}

}  // namespace

namespace {

// The layout's general section carries the clock's state: speed, time,
// alarm, day and night, weekday handling, and where the active edit window
// looks.
class ClockOwner : public GeneralOwners {
 public:
  // Each method checks views_, because the edit views do not exist until createViews runs in
  // loadData.
  explicit ClockOwner(Clock& clock, std::unique_ptr<EditViews>& views) : clock_(clock), views_(views) {}
  void captureViews(GeneralSettings& g) override {
    if (views_) views_->capture(g);
  }
  void applyMarkedArea(const GeneralSettings& g) override {
    if (views_) views_->restoreSelection(g);
  }
  void currentViewSize(int& w, int& h) override {
    // With no views yet, the size reported is 0 by 0.
    w = h = 0;
    if (views_) views_->activeSizeInCells(w, h);
  }
  void applyClock(const GeneralSettings& g) override {
    // Starts from the clock's reset state, so any field the layout carries out of range keeps or
    // falls back to a default rather than aborting the load.
    clock_.reset();
    // A speed step outside 1..20 leaves the speed that reset() gave.
    if (g.speedStep >= 1 && g.speedStep <= 20) clock_.set_speed(g.speedStep);
    // A weekday outside 1..7 becomes 1. Hours, minutes and seconds out of range become 0.
    clock_.day_of_week = g.weekday >= 1 && g.weekday <= 7 ? g.weekday : 1;
    clock_.hours = g.hour < 24 ? g.hour : 0;
    clock_.minutes = g.minute < 60 ? g.minute : 0;
    clock_.seconds = g.second < 60 ? g.second : 0;
    // Milliseconds are turned into hundredths and capped. For example, 450 ms gives 45, and 5000
    // ms gives 500, which is capped to 99.
    clock_.hundredths = static_cast<uint8_t>(std::min<uint32_t>(g.milliseconds / 10, 99));
    clock_.alignPhases();
    clock_.elapsed_minutes = static_cast<int32_t>(g.dayCount);
    clock_.day_fixed = (g.flags & kFlagWeekdayFixed) ? 1 : 0;
    clock_.alarm.hour = g.alarmHour;
    clock_.alarm.minute = g.alarmMinute;
    // An alarm weekday above 7 becomes 0.
    clock_.alarm.day = g.alarmWeekday <= 7 ? g.alarmWeekday : 0;
    clock_.alarm.skip = static_cast<int32_t>(g.alarmRepeat);
    // An invalid alarm hour or minute replaces the whole alarm, including its day and repeat
    // count, with a default Alarm.
    if (clock_.alarm.hour > 23 || clock_.alarm.minute > 59) clock_.alarm = Alarm{};
    DayNight& d = clock_.dayNight;
    // The layout's two day-and-night flag bits map one to one onto the DayNight bits; any other
    // DayNight bits are cleared here.
    d.flags = ((g.flags & kFlagDayNight) ? DayNight::kSimulated : 0u) |
              ((g.flags & kFlagDayNight2) ? DayNight::kOption2 : 0u);
    d.dawn = g.dawnBegins;
    d.day = g.dayBegins;
    d.dusk = g.duskBegins;
    d.night = g.nightBegins;
    // Runs once all four phase times and the flags are set, so the step works on the loaded
    // values.
    clock_.day_night_step();
  }
  void captureClock(GeneralSettings& g) override {
    g.speedStep = static_cast<uint8_t>(clock_.speed());
    g.weekday = clock_.day_of_week;
    g.hour = clock_.hours;
    g.minute = clock_.minutes;
    g.second = clock_.seconds;
    // Hundredths are stored back as milliseconds, so a round trip drops the units digit: 457 ms
    // reads as 45 and is written as 450.
    g.milliseconds = clock_.hundredths * 10u;
    g.dayCount = static_cast<uint32_t>(clock_.elapsed_minutes);
    // Only the three clock-related bits are replaced; every other bit of the layout's flags is
    // kept.
    g.flags = (g.flags & ~(kFlagWeekdayFixed | kFlagDayNight | kFlagDayNight2)) |
              (clock_.day_fixed ? kFlagWeekdayFixed : 0u) |
              ((clock_.dayNight.flags & DayNight::kSimulated) ? kFlagDayNight : 0u) |
              ((clock_.dayNight.flags & DayNight::kOption2) ? kFlagDayNight2 : 0u);
    g.alarmHour = clock_.alarm.hour;
    g.alarmMinute = clock_.alarm.minute;
    g.alarmWeekday = clock_.alarm.day;
    g.alarmRepeat = static_cast<uint32_t>(clock_.alarm.skip);
    g.dawnBegins = clock_.dayNight.dawn;
    g.dayBegins = clock_.dayNight.day;
    g.duskBegins = clock_.dayNight.dusk;
    g.nightBegins = clock_.dayNight.night;
  }

 private:
  Clock& clock_;
  // Holds a reference to the owning pointer rather than to the EditViews. Views created after this
  // owner was made are therefore reached through it.
  std::unique_ptr<EditViews>& views_;
};

// The pacer's view of the program.
class ProgramPacerHost : public PacerHost {
 public:
  // pacerMessage builds one of these on the stack for each message, so it only lives as long as
  // that call.
  explicit ProgramPacerHost(Program& p) : p_(p) {}
  bool running() const override { return p_.clock.running(); }
  bool busyLooping() const override { return p_.busyLooping(); }
  bool modalOpen() const override { return p_.shell.modalOpen(); }
  int speedStep() const override { return p_.clock.speed(); }
  int brakeFactor() const override { return p_.clock.get_brake_factor(); }
  void idleStep() override { p_.idleStep(); }
  bool inputPending() override { return p_.platform.system().inputPending(); }

 private:
  Program& p_;
};

// Wraps a name in double quotes for warning texts.
std::u16string quoted(const std::u16string& s) { return u"\"" + s + u"\""; }

}  // namespace

// Every callback installed here captures this, so the clock, layout I/O, file dialog and messages
// call back into this object for as long as they keep those hooks.
Program::Program(Platform& platform_, Shell& shell_)
    : platform(platform_),
      shell(shell_),
      messages(platform_, texts),
      optionsFile(options, paths, messages, texts),
      world(texts),
      layoutIo(fileSlots, pathDirs, fileSettings),
      layoutCommands(world, messages, layoutIo),
      timeText(texts, &messages),
      infoBoxes(texts) {
  registerCommands();
  installSounds();
  platform.files().onHelp = [this](int topic) { showHelp(topic); };
  messages.dialogs().setColours(&colours_);
  owners_ = std::make_unique<ClockOwner>(clock, views);
  // The world gets a raw pointer to owners_; the destructor clears it again.
  world.setOwners(owners_.get());
  clock.messages = &messages;
  clock.forceRunning(true);
  clock.hooks.redraw = [this](unsigned what) { shell.redrawClock(what); };
  clock.hooks.runningChanged = [this] { shell.refreshMenus(); };
  // Command 387 is the alarm dialog registered in registerCommands, so the clock opens it through
  // the ordinary command path.
  clock.hooks.openAlarmDialog = [this] { command(387); };
  // An info box shows the file and the bytes so far while a layout is read
  // or written.
  layoutIo.onBegin = [this](bool reading, const std::string& path) {
    // With no slash in the path, rfind returns npos and npos + 1 wraps to 0, so the whole path is
    // shown as the name.
    const std::u16string name = utf8ToUtf16(path.substr(path.rfind('/') + 1));
    if (reading)
      infoBoxes.open(texts.text(11202) + u" " + name, texts.text(11002), 12, false);
    else
      infoBoxes.open(texts.text(11001), texts.text(11000), 12, false);
  };
  layoutIo.progress = [this](uint64_t bytes) { infoBoxes.update(format(texts.text(10000), bytes)); };
  layoutIo.onEnd = [this] { infoBoxes.close(); };
  LayoutCommandHooks& lh = layoutCommands.hooks;
  lh.askCode = [this] { return askProtectionCode(messages.dialogs(), false); };
  lh.stopSimulation = [this] { return clock.set_running(1) == 0; };
  lh.startSimulation = [this] { clock.set_running(2); };
  lh.reloadBackupCountdown = [this] { reloadBackupCountdown(); };
  lh.updateTitle = [this] { shell.updateTitle(); };
  // A folder the file dialog remembers reaches the layout module's copy of
  // the path table at once.
  fileDialog.directoryChanged = [this](int kind) {
    // Only the seven path kinds 0..6 are copied; any other kind is ignored.
    if (kind >= 0 && kind < 7) pathDirs.dirs[kind] = utf16ToUtf8(pathKindDirectory(paths, kind));
  };
  lh.chooseFile = fileDialog.chooser();
  clock.hooks.simulatedSecond = [this] {
    // This decrement feeds the countdown that idleStep checks for automatic backups.
    if (options.autoSaveSimulatedTime) --backupCountdown;
  };
  // The simulation pauses while an internal error box is shown.
  messages.onTraceShown = [this, wasRunning = false](bool shown) mutable {
    if (shown) {
      wasRunning = clock.running();
      clock.forceRunning(false);
    } else {
      clock.forceRunning(wasRunning);
    }
  };
}

// Detaches the world from the ClockOwner, so the world keeps no pointer to it once it is destroyed
// with the program.
Program::~Program() { world.setOwners(nullptr); }

std::u16string Program::windowTitle() const {
  // The second instance is marked with "(2)". The file name is added only when the layout has one.
  std::u16string title = secondInstance ? u"(2) velk" : u"velk";
  if (world.file.named) title += u" - " + fileNameOf(world.file.name);
  return title;
}

// ---------------------------------------------------------------- start-up

bool Program::start(const StartEnvironment& env) {
  secondInstance = env.secondInstance;
  if (!shell.createStatusWindow()) return false;
  languageIndex = env.systemLanguage;
  // Timers start before the program is fully set up. pacerMessage ignores them until started is
  // set at the end of start().
  if (!shell.startTimers()) return false;
  pacer.reset(platform.system().tickCount());

  commandLine = parseCommandLine(env.commandLine, platform, languageIndex);
  if (commandLine.error()) return false;
  // A language given on the command line replaces the system language. It also decides the
  // language of the built-in texts that reportInitError shows.
  if (commandLine.language >= 0) languageIndex = commandLine.language;

  paths.setWorkingDirectories(workingDirectory(env.currentDirectory));
  paths.setProgram(env.executablePath);
  if (commandLine.flags & kCmdOptionsFile) paths.setOptionsFile(commandLine.optionsFile);

  // Each missing required file shows its error box. Start-up continues only if reportInitError
  // returns true, which happens only for the two errors that ask and get Yes.
  if (!(commandLine.flags & kCmdNoFileTest)) {
    for (const VehicleData::RequiredFile& f : VehicleData::requiredFiles()) {
      if (fileExists(paths.programDir + utf8ToUtf16(f.name))) continue;
      if (!reportInitError(f.initError)) return false;
    }
  }

  // A load error ends start-up unless the user chooses to go on.
  if (const int e = loadData(); e != 0 && !reportInitError(e)) return false;
  shell.updateTitle();
  shell.languageChanged();

  if (commandLine.flags & kCmdNoTitle) {
    titleState = 0;
    shell.showStatusWindow();
  } else {
    // titleClosed uses this value: state 1 forces the clock to run when the title closes, and
    // state 2 does not.
    titleState = (commandLine.flags & kCmdStartStop) ? 2 : 1;
    const int r = loadTitlePicture(utf16ToUtf8(paths.programDir) + "velk.tbd", commandLine.titleNumber, title);
    if (r != 0) {
      // Result 1 maps to the missing error, 3 to the incorrect error, and any other nonzero result
      // to the failed error. Unlike the data errors, each of these ends start-up whatever the user
      // answers.
      reportInitError(r == 1 ? kInitTitleMissing : r == 3 ? kInitTitleIncorrect : kInitTitleFailed);
      return false;
    }
    if (!shell.createTitleWindow(title)) {
      reportInitError(kInitTitleFailed);
      return false;
    }
    titleTicks = platform.system().tickCount();
  }

  if (!(commandLine.flags & kCmdNoStartExample)) {
    if (modules.buildStartExample) modules.buildStartExample(world);
    // Building the example is not an edit, so it does not ask to be saved later.
    world.file.modified = false;
  }
  if (commandLine.flags & kCmdFileName) {
    // The layouts folder becomes the start folder and is copied into pathDirs, so the layout
    // module sees it before the file is opened.
    paths.layouts = withSlash(env.currentDirectory);
    pathDirs.dirs[kPathLayouts] = utf16ToUtf8(paths.layouts);
    layoutCommands.openFile(commandLine.layoutFile);
    world.grid.clearChanged();
    if (modules.reattachTrains) modules.reattachTrains();
    shell.updateTitle();
  }
  if ((commandLine.flags & kCmdStartStop) || titleState != 0) clock.set_running(1);
  // When a title window is shown, titleClosed opens the first edit window instead.
  if (titleState == 0) openFirstEditWindow(commandLine.zoom);
  started = true;
  return true;
}

// Returns 0 on success or an init error number for reportInitError.
int Program::loadData() {
  startTime = std::time(nullptr);

  if (int e = languageInitError(texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, paths.programDir),
                                LanguageKind::Primary))
    return e;
  if (int e = languageInitError(texts.loadLanguageFile(u"velk.lnv", LanguageKind::Secondary, paths.programDir),
                                LanguageKind::Secondary))
    return e;
  // An invalid grid returns 1. No case in reportInitError matches 1, so it is shown with the
  // out-of-memory text.
  if (!world.grid.valid()) return 1;

  // Graphics of zoom 1 and the start-up vehicles, with an info box while it reads.
  help = std::make_unique<HelpSystem>(platform, messages, paths.programDir);
  help->attach(messages.dialogs());  // Help buttons and F1 in every dialog
  vehicles = std::make_unique<VehicleData>(utf16ToUtf8(paths.programDir));
  vehicles->setUserDir(userDataDir());
  vehicles->library.attachUi(platform, messages, texts);
  int e = 0;
  // A module loader, when set, replaces the built-in load and its progress box.
  if (modules.loadVehicles) {
    e = modules.loadVehicles();
  } else {
    const int box = infoBoxes.open(texts.text(5621), u"", 8, false);
    e = vehicles->load([this](int n) { infoBoxes.update(format(u"%d", n)); });
    // The box is closed only if it actually opened.
    if (box >= 0) infoBoxes.close();
  }
  // Result 6 is only a warning and is shown after the views exist. Any other error is offset by
  // 20: for example, 1 becomes 21 (velk.fm1 not found) and 4 becomes 24 (velk.fzg incorrect).
  if (e == 6)
    vehicleWarning = 6;
  else if (e != 0)
    return 20 + e;

  // The world's sections are in place since it was made (the modules of
  // trains and installations registered theirs then); the vehicles section
  // needs the library.
  installVehicleSection(world, layoutIo, *vehicles);
  installTrains();
  // Defaults are set first so the options file only overrides what it contains. A result of 1 from
  // locateAndRead marks the first start.
  options.resetToDefaults(&texts);  // hot-key letters come from texts 920 and 921
  const bool firstStart = optionsFile.locateAndRead(secondInstance) == 1;  // no options file yet
  syncSettingsFromOptions();
  loadLanguagesFromOptions(firstStart);
  help->setFileName(options.helpFile);

  // Character equivalences for searching.
  const std::u16string lnx = u"velk.lnx";
  // A missing or unreadable equivalence file only warns; loading continues.
  const int lx = texts.equivalences().load(utf16ToUtf8(paths.programDir + lnx));
  if (lx == kLoadNotFound)
    messages.warning(583, texts.text(3613) + u": " + quoted(lnx));
  else if (lx != kLoadOk)
    messages.warning(584, texts.text(3614) + u": " + quoted(lnx));

  world.reset();  // the general settings' defaults (the clock among them)
  createViews();
  // The vehicle warning noted above is reported here, once the views exist.
  if (vehicleWarning == 6) messages.warning(96, 1520);
  if (modules.loadSounds) modules.loadSounds();
  return 0;
}

bool Program::reportInitError(int number) {
  const int lang = languageIndex;
  // Built-in texts are used because the language files may not have loaded. The language chosen is
  // the system or command-line language.
  auto line = [&](int row, const std::u16string& name) { return builtinText(row, lang) + u" " + name; };
  std::u16string body;
  switch (number) {
    case 24: body = line(kBuiltinFileIncorrect, u"velk.fzg"); break;
    case 21: body = line(kBuiltinFileNotFound, u"velk.fm1"); break;
    case 31: body = line(kBuiltinFileNotFound, u"velk.fx1"); break;
    case 32: body = line(kBuiltinFileNotFound, u"velk.fw1"); break;
    case 46: body = line(kBuiltinFileNotFound, u"velk.tbd"); break;
    case 47:
    case 48: body = line(kBuiltinFileIncorrect, u"velk.tbd"); break;
    case 56: body = line(kBuiltinFileNotFound, u"velk.html"); break;
    case 67: body = line(kBuiltinFileNotFound, u"velk.fzg"); break;
    case 71: body = line(kBuiltinFileNotFound, texts.fileName(LanguageKind::Primary)); break;
    case 72:
    case 73: body = line(kBuiltinFileIncorrect, texts.fileName(LanguageKind::Primary)); break;
    case 74: body = line(kBuiltinFileNotFound, texts.fileName(LanguageKind::Secondary)); break;
    case 75:
    case 76: body = line(kBuiltinFileIncorrect, texts.fileName(LanguageKind::Secondary)); break;
    case 80: body = builtinText(kBuiltinNeedPentiumPro, lang); break;
    // Any number not listed, such as 1 from an invalid grid, shows the out-of-memory text.
    default: body = builtinText(kBuiltinOutOfMemory, lang); break;
  }
  SystemBox box;
  box.caption = format(builtinText(kBuiltinInitErrorCaption, lang), number);
  box.icon = BoxIcon::Hand;
  box.owned = false;
  // Only the missing help file and the missing vehicles offer Yes and No. Every other error has
  // only OK, and start-up is cancelled.
  const bool ask = number == kInitHelpMissing || number == kInitVehiclesMissing;
  box.text = body + builtinText(ask ? kBuiltinTryAnyhow : kBuiltinCanceled, lang);
  box.buttons = ask ? BoxButtons::YesNo : BoxButtons::Ok;
  const int answer = platform.boxes().show(box);
  if (ask && answer == kBoxYes) return true;
  // Every path that ends start-up releases the modules and unloads the vehicle library before
  // returning false.
  if (modules.releaseModules) modules.releaseModules();
  if (vehicles) vehicles->library.unloadAll();
  return false;
}

// ------------------------------------------------------------- options file

void Program::syncSettingsFromOptions() {
  // Called after the options file is read and after the options dialogs close. It pushes the
  // options into the clock, paths, pathDirs and file settings.
  applyOptionPaths(options, paths);
  clock.set_brake_factor(options.brakeFactor);
  // 'V' selects free timing; any other letter selects paced timing.
  clock.setTimingMode(options.timingMode == u'V' ? TimingMode::Free : TimingMode::Paced);
  timeText.separator = options.timeSeparator;
  pathDirs.dirs[kPathProgram] = utf16ToUtf8(paths.programDir);
  pathDirs.dirs[kPathOptions] = utf16ToUtf8(paths.optionsDir);
  pathDirs.dirs[kPathLayouts] = utf16ToUtf8(paths.layouts);
  pathDirs.dirs[kPathPictures] = utf16ToUtf8(paths.pictures);
  pathDirs.dirs[kPathExport] = utf16ToUtf8(paths.dataExport);
  pathDirs.dirs[kPathLogs] = utf16ToUtf8(paths.logs);
  pathDirs.dirs[kPathVxa] = utf16ToUtf8(paths.vxa);
  // Embedded graphics go to the user's data folder: an installed program's
  // folder is not writable.
  layoutIo.extractDir = userDataDir();
  fileSettings.backupCount = options.backupCount;
  fileSettings.autoBackupSeconds = options.autoSaveSeconds;
  fileSettings.autoBackupModifiedOnly = options.autoSaveOnlyModified;
  fileSettings.autoBackupSimulated = options.autoSaveSimulatedTime;
  fileSettings.extractOverwrite = options.extractAlways;
  fileSettings.warnBlankName = options.warnBlankInFileName;
  fileSettings.recentFiles.clear();
  // Empty entries are dropped, so the file settings hold a compact list.
  for (const std::u16string& f : options.recentFiles)
    if (!f.empty()) fileSettings.recentFiles.push_back(f);
  // Restarts the backup countdown with the interval that was just set.
  reloadBackupCountdown();
}

void Program::syncSettingsToOptions() {
  options.brakeFactor = clock.get_brake_factor();
  // The reverse of the mapping in syncSettingsFromOptions: free timing is written as 'V' and paced
  // timing as 'T'.
  options.timingMode = clock.timingMode() == TimingMode::Free ? u'V' : u'T';
  options.primaryLanguageFile = texts.fileName(LanguageKind::Primary);
  options.secondaryLanguageFile = texts.fileName(LanguageKind::Secondary);
  // The layouts folder is read back from pathDirs, because the layout module and the file dialog
  // update that copy.
  paths.layouts = withSlash(utf8ToUtf16(pathDirs.dirs[kPathLayouts]));
  storeOptionPaths(paths, options);
  // All slots are cleared first. At most as many files as options.recentFiles holds are copied,
  // and any extra entries are lost.
  options.recentFiles.fill(u"");
  for (size_t i = 0; i < fileSettings.recentFiles.size() && i < options.recentFiles.size(); ++i)
    options.recentFiles[i] = fileSettings.recentFiles[i];
  saveViewSettings();
  int left = 0, top = 0;
  // The stored position stays unchanged when the shell reports no status window position.
  if (shell.statusWindowPlace(left, top)) {
    options.statusLeft = left;
    options.statusTop = top;
  }
}

void Program::reloadBackupCountdown() {
  // An interval of 0 or less sets INT_MAX, so the per-second decrements do not bring idleStep's
  // zero check into play.
  backupCountdown = options.autoSaveSeconds > 0 ? options.autoSaveSeconds : INT_MAX;
}

void Program::loadLanguagesFromOptions(bool firstStart) {
  // A failure keeps the default file and its name, with the warnings and
  // errors the language command shows.
  LanguageFiles files(texts, paths.programDir);
  installedLanguages_ = files.installed();
  files.loadNamed(options.primaryLanguageFile, options.secondaryLanguageFile, &messages);
  // A language switch of the command line (/LD, /LE ...) starts in that
  // language when its files are installed, and so does the language of the
  // system on the first start (no options file yet). The files in use go
  // into the options file with the other settings.
  const int wanted = commandLine.language >= 0 ? commandLine.language : firstStart ? languageIndex : -1;
  if (wanted < 0) return;
  // Installed languages are matched by their primary file name. The first match ends the search
  // even when the switch fails, and the options change only on success.
  const std::u16string primary = languageFileNames(wanted).first;
  for (const InstalledLanguage& l : installedLanguages_) {
    if (l.primary != primary) continue;
    if (files.switchLanguage(l, messages)) {
      options.primaryLanguageFile = texts.fileName(LanguageKind::Primary);
      options.secondaryLanguageFile = texts.fileName(LanguageKind::Secondary);
    }
    break;
  }
}

bool Program::switchToInstalledLanguage(size_t i) {
  // An index past the installed list changes nothing.
  if (i >= installedLanguages_.size()) return false;
  const bool done = LanguageFiles(texts, paths.programDir).switchLanguage(installedLanguages_[i], messages);
  // A half-done switch (the primary file loaded, the secondary refused)
  // has changed texts too: everything is shown anew either way.
  syncSettingsToOptions();
  shell.languageChanged();
  shell.updateTitle();
  shell.refreshMenus();
  shell.redrawClock(~0u);
  return done;
}

// ------------------------------------------------------------ title window

void Program::titleClosed() {
  const int old = titleState;
  // Makes a repeated close harmless.
  if (old == 0) return;
  titleState = 0;
  shell.showStatusWindow();
  openFirstEditWindow(commandLine.zoom);
  // The clock is forced to run only when the title was shown without the start/stop switch.
  if (old == 1) {
    clock.forceRunning(true);
    shell.refreshMenus();
    shell.redrawClock(kShowAllClock | kShowAlarm);
  }
}

// --------------------------------------------------------------- main loop

void Program::idleStep() {
  // What the simulation and the animations change (counts, switch
  // positions, timers, trains) is no edit: the layout keeps the modified
  // mark it had, unless the user ran a command meanwhile (a dialog opened
  // from inside a step).
  const bool modifiedBefore = world.file.modified;
  // command() increments this count, so a command run from a dialog opened inside this step shows
  // up as a change.
  const uint64_t commandsBefore = commandsRun_;
  // A switch decision dialog opened inside a clock step: no tick meanwhile.
  if (clock.running() && !installationDialogOpen()) clock.clock_tick();
  // exchange clears each request in the same step it is read, so a request made between steps is
  // served exactly once.
  if (animationRequest.exchange(false) && modules.animateSymbols) modules.animateSymbols();
  if (signalAnimationCount.exchange(0) != 0 && modules.animateSignals) modules.animateSignals();
  // A step without an edit and without a command gets back the unmodified mark it had before.
  if (!modifiedBefore && commandsRun_ == commandsBefore) world.file.modified = false;
  // While a modal window is open, the countdown stays at or below zero. The backup then runs at
  // the first idle step after the window closes, with the countdown restarted first.
  if (backupCountdown <= 0 && !shell.modalOpen()) {
    reloadBackupCountdown();
    layoutCommands.autoBackup();
  }
  if (modules.followStep) modules.followStep();
  if (modules.dragScrollStep) modules.dragScrollStep();
}

int Program::pacerMessage() {
  // started is false before start() finishes and again after shutdown.
  if (!started) return 0;  // timers may fire inside boxes shown during start-up
  ProgramPacerHost host(*this);
  return pacer.onMessage(platform.system().tickCount(), host);
}

int Program::runControl(int mode) { return clock.set_running(mode); }

// ---------------------------------------------------------------- shutdown

void Program::showHelp(int topic) {
  // help is created in loadData; any earlier request is ignored.
  if (help) help->showTopic(topic);
}

void Program::showMenuHelp(bool index, int contextTopic) {
  if (help) help->request(index ? kHelpRequestIndex : kHelpRequestContextMenu, contextTopic);
}

void Program::registerCommands() {
  registerViewCommands();
  registerEditCommands();
  registerDialogCommands();
  registerTrainCommands();
  registerBuildingCommands();
  registerInstallationCommands();
  registerLoggingCommands();
  registerNoteCommands();
  registerInterchangeCommands();
  // Turns a clock dialog function into a command. Each run builds a fresh context whose callbacks
  // mark the layout modified and show help.
  auto clockDialog = [this](int (*run)(ClockDialogContext&)) {
    return [this, run] {
      ClockDialogContext ctx{platform,
                             messages,
                             texts,
                             timeText,
                             clock,
                             [this] { world.markModified(); },
                             [this](int topic) { showHelp(topic); }};
      run(ctx);
    };
  };
  auto languageSwitch = [this](LanguageKind kind) {
    return [this, kind] {
      LanguageFiles files(texts, paths.programDir);
      if (!files.choose(kind, platform, messages, fileDialog.chooser())) return;
      syncSettingsToOptions();
      shell.languageChanged();
      shell.updateTitle();
      shell.refreshMenus();
      shell.redrawClock(~0u);
    };
  };
  // Language command i switches to installed language i. An index with no installed language is
  // ignored by switchToInstalledLanguage.
  for (int i = 0; i <= kLanguageLast - kLanguageFirst; ++i)
    commands_[kLanguageFirst + i] = [this, i] { switchToInstalledLanguage(static_cast<size_t>(i)); };
  for (int i = 0; i <= kRecentLast - kRecentFirst; ++i) {
    // The list is read when the command runs. For example, the third recent-file command does
    // nothing while only two entries exist.
    commands_[kRecentFirst + i] = [this, i] {
      const std::vector<std::u16string> recent = recentFiles();
      if (i < static_cast<int>(recent.size()) && !recent[i].empty()) layoutCommands.openFile(recent[i]);
    };
  }
  commands_.insert({
      {256, [this] { layoutCommands.newLayout(); }},
      {257, [this] { layoutCommands.open(); }},
      {258, [this] { layoutCommands.save(); }},
      {259, [this] { layoutCommands.saveAs(); }},
      {265,
       [this] {
         if (!layoutCommands.codeGuard()) return;  // a protected layout asks for its code first
         if (auto typed = askProtectionCode(messages.dialogs(), true)) layoutCommands.setProtectionCode(*typed);
       }},
      {266, [this] { shell.requestClose(); }},
      {384, [this] { runControl(0); }},
      {385, clockDialog(runSpeedDialog)},
      {386, clockDialog(runSetClockDialog)},
      {387, clockDialog(runAlarmDialog)},
      {433, clockDialog(runDayNightDialog)},
      {399,
       [this] {
         // Synchronises before saving, so the file gets the current clock, paths, recent files and
         // view settings.
         syncSettingsToOptions();
         optionsFile.saveNow(secondInstance);
       }},
      {406, [this] { shell.toggleClockWindow(); }},
      {475, [this] { shell.showGraphicTimetable(); }},
      {416, [this] { runAbout(*this); }},
      {417, [this] { runStatusInformation(*this); }},
      {418, [this] { showHelp(40056); }},
      {419, [this] { showHelp(40050); }},
      {420,
       [this] {
         if (help) help->showIndex();
       }},
      {464, languageSwitch(LanguageKind::Primary)},
      {465, languageSwitch(LanguageKind::Secondary)},
      {466,
       [this] {
         if (help && help->chooseFile(texts, fileDialog.chooser())) syncSettingsToOptions();
       }},
      // Frame rate up and down (1..60 frames a second).
      {578,
       [this] {
         // The frame rate stays within 1..60: at 60 the command leaves it unchanged.
         options.frameRate = std::min(60, options.frameRate + 1);
         shell.redrawAll();
       }},
      {579,
       [this] {
         options.frameRate = std::max(1, options.frameRate - 1);
         shell.redrawAll();
       }},
      {580, [this] { clock.set_speed(-1); }},
      {581, [this] { clock.set_speed(-2); }},
      {398,
       [this] {
         HotKeyManagerContext ctx{messages.dialogs(), messages, options.hotKeys, [this](int topic) { showHelp(topic); },
                                  [this] { shell.refreshMenus(); }};
         runHotKeyManager(ctx);
       }},
      {390,
       [this] {
         OptionsDialogContext ctx{messages.dialogs(), messages, options, &world.general,
                                  [this](int topic) { showHelp(topic); }};
         // A cancelled dialog changes nothing and triggers no redraw.
         if (!runGeneralOptionsDialog(ctx)) return;
         syncSettingsFromOptions();
         shell.redrawAll();
       }},
      {391,
       [this] {
         OptionsDialogContext ctx{messages.dialogs(), messages, options, &world.general,
                                  [this](int topic) { showHelp(topic); }};
         // Kept to compare after the dialog, since only a change to the layout's flags is an edit
         // of the layout.
         const uint32_t flags = world.general.flags;
         if (!runFileOptionsDialog(ctx)) return;
         if (world.general.flags != flags) world.markModified();  // the embedded-files switch
         syncSettingsFromOptions();
         shell.refreshMenus();
       }},
      {405,
       [this] {
         options.statusWide = !options.statusWide;
         shell.arrangeStatusWindow();
       }},
      {536,
       [this] {
         // Day and night belongs to the clock; the layout keeps it.
         clock.dayNight.flags ^= DayNight::kSimulated;
         // With simulation switched off, the light level returns to 0 before the step recomputes.
         if (!(clock.dayNight.flags & DayNight::kSimulated)) clock.dayNight.light = 0;
         clock.day_night_step();
         world.markModified();
         shell.redrawAll();
       }},
  });
  // The display switches of the status window's toggle buttons.
  for (int id = 534; id <= 556; ++id) {
    // Only ids in 534..556 that isDisplayToggle accepts get a command.
    if (!isDisplayToggle(id)) continue;
    commands_[id] = [this, id] {
      // A toggle that reports no change triggers no redraw.
      if (!applyDisplayToggle(id, options, &world.general)) return;
      if (id == 548) world.markModified();
      shell.redrawAll();
    };
  }
}

bool Program::handles(int id) const { return commands_.count(id) != 0; }

std::vector<std::u16string> Program::recentFiles() const {
  // The file popup lists the first DateiZahl entries; with DateiTest only
  // those that still exist.
  std::vector<std::u16string> out;
  const auto& list = fileSettings.recentFiles;
  for (size_t i = 0; i < list.size() && static_cast<int>(i) < options.recentCount; ++i) {
    const std::u16string& path = list[i];
    // Paths of 260 characters or more, and missing files when testing is on, become empty entries
    // rather than being dropped. Entry i therefore still matches recent command i.
    if (path.empty() || path.size() >= 260)
      out.emplace_back();
    else if (options.recentTest && !fileReadable(path))
      out.emplace_back();
    else
      out.push_back(path);
  }
  return out;
}

std::u16string Program::contextMenuCaption(int command, int captionText) const {
  if (command == 498 || command == 499)
    return menuCaption(texts, options.hotKeys, command, secondCaptionState(command) ? captionText + 1 : captionText);
  if (command == 500) {
    const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
    const LogPoints* log = logPointsOf(world);
    if (const LogPoint* p = v && log ? log->at(v->cursorX, v->cursorY, v->level) : nullptr) {
      std::u16string name = p->name;
      const size_t first = name.find_first_not_of(u' ');
      // Leading spaces are removed; a name made only of spaces becomes empty.
      name.erase(0, first == std::u16string::npos ? name.size() : first);
      // The name goes in after the caption, before the hot key.
      std::u16string caption = menuCaption(texts, options.hotKeys, command, 1267);
      const size_t tab = caption.find(u'\t');
      // The name goes before the hot-key part. For example, caption "Open\tF5" with name A gives
      // Open "A" followed by the original \tF5. A caption without a tab gets no hot-key part.
      const std::u16string named = format(u"%s \"%s\"", caption.substr(0, tab), name);
      return tab == std::u16string::npos ? named : named + caption.substr(tab);
    }
  }
  return menuCaption(texts, options.hotKeys, command, captionText);
}

// Chooses between a command's two captions. Ids not handled here ask the display toggles, and an
// unknown id gives false.
bool Program::secondCaptionState(int id) const {
  switch (id) {
    case 384: return !clock.running();
    case 406: return shell.clockWindowShown();
    case 405: return options.statusWide;
    case 338:
    case 339: {
      // "Hide ..." while the current window shows its landscape or bars.
      const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
      return v && (id == 338 ? v->landscape : v->scrollBars);
    }
    case 536: return (clock.dayNight.flags & DayNight::kSimulated) != 0;
    case 498:
    case 499: {
      // The context menu offers to edit what lies at the cursor.
      const View* v = views && views->active() >= 0 ? display->view(views->active()) : nullptr;
      if (!v) return false;
      if (id == 498) return notes().texts.runAt(v->cursorX, v->cursorY, v->level) != nullptr;
      return notes().info.at(v->cursorX, v->cursorY, v->level) != nullptr;
    }
    default: return displayToggleState(id, options, &world.general).value_or(false);
  }
}

std::optional<bool> Program::toggleState(int id) const {
  // Unregistered ids have no state. Day and night are read from the clock, not from the display
  // toggles.
  if (!handles(id)) return std::nullopt;
  if (id == 536) return (clock.dayNight.flags & DayNight::kSimulated) != 0;
  return displayToggleState(id, options, &world.general);
}

bool Program::command(int id) {
  auto it = commands_.find(id);
  if (it == commands_.end()) return false;
  // Every command but the moves, zooms, levels and building choices ends
  // mouse building.
  const bool keeps = (id >= 562 && id <= 574) || id == 341 || id == 342 || (id >= 592 && id <= 604) || id == 606 ||
                     id == 607 || id == 336 || id == 337 || (id >= 578 && id <= 581);
  if (!keeps) endMouseBuilding();
  // Counted before the command runs, so idleStep sees commands run from inside a step.
  ++commandsRun_;
  it->second();
  return true;
}

bool Program::closeRequest() { return layoutCommands.closeRequest(); }

int Program::shutdown() {
  endLogAtExit();
  // Options are synchronised and saved before the timers stop and the windows close.
  syncSettingsToOptions();
  optionsFile.saveAtExit(secondInstance);
  shell.stopTimers();
  shell.closeWindowsAtExit();
  if (help) help->closeAll();
  while (infoBoxes.count() > 0) infoBoxes.close();
  if (options.usageTimeAtExit) {
    SystemBox box;
    box.caption = texts.text(1362);
    box.text = usageTimeText(std::time(nullptr));
    box.buttons = BoxButtons::Ok;
    box.owned = false;
    platform.boxes().show(box);
  }
  if (modules.releaseModules) modules.releaseModules();
  if (vehicles) vehicles->library.unloadAll();
  // From here on, pacerMessage ignores timer messages again.
  started = false;
  return 0;
}

std::u16string Program::usageTimeText(std::time_t now) const {
  const long elapsed = static_cast<long>(now - startTime);
  std::u16string text;
  // Under 1504 seconds, only the closing text is shown. For example, 3725 seconds formats as 1
  // hour, 2 minutes and 5 seconds.
  if (elapsed >= 1504) text = format(texts.text(1360), elapsed / 3600, elapsed / 60 % 60, elapsed % 60);
  return text + texts.text(1361);
}

TrainsInEveryWorld::TrainsInEveryWorld() { attachInstallationsToEveryWorld(); }

TrainSystem& Program::trains() { return *trainsOf(world); }
// trainsOf takes a non-const World, hence the cast for the const accessor.
const TrainSystem& Program::trains() const { return *trainsOf(const_cast<World&>(world)); }

// This runs from loadData after the vehicles are loaded, since the hooks set here use
// vehicles->library.
void Program::installTrains() {
  TrainSystem& t = trains();
  t.attachClock(clock);
  installInstallations();
  installLogging();
  installNotes();
  // Recorded from the start, whether the window is open or not.
  graphicTimetable = std::make_unique<GraphicTimetable>(t);
  punctuality = std::make_unique<Punctuality>(t);
  // The lambda ignores its World argument and builds into the program's own world.
  modules.buildStartExample = [this](World&) { buildExample(world, &vehicles->library); };
  modules.reattachTrains = [this] { trains().reattachTrains(); };
  // After a load: the vehicle check of the library and of the trains.
  auto vehicleCheck = layoutIo.completeVehiclesAndTrains;
  layoutIo.completeVehiclesAndTrains = [this, vehicleCheck](World& w, int version) {
    const int e = vehicleCheck ? vehicleCheck(w, version) : 0;
    if (e != 3) trains().checkVehicles(vehicles->library);
    return e;
  };
}

}  // namespace velk
