// The program object: owns the options, texts, messages, layout, clock and
// vehicle library, runs start-up in its fixed order, the idle step of the
// main loop with its pacer, the run control and the orderly shutdown. The
// window side (status, title, clock and edit windows, timers) is asked
// through a Shell, so the whole sequence runs headless in tests.
#pragma once
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/animations.h"
#include "animation/definitions.h"
#include "animation/display_scene.h"
#include "display/edit_views.h"
#include "display/views.h"
#include "edit/building.h"
#include "edit/edit_log.h"
#include "frame/dialogs/colour_scheme.h"
#include "frame/dialogs/messages.h"
#include "frame/options/cmdline.h"
#include "frame/options/options.h"
#include "frame/options/options_file.h"
#include "frame/options/paths.h"
#include "frame/platform/platform.h"
#include "frame/texts/help.h"
#include "frame/texts/language_files.h"
#include "frame/texts/texts.h"
#include "installations/installations.h"
#include "installations/logpoints/log_dialogs.h"
#include "installations/signals/signal_dialogs.h"
#include "installations/soundpoints/train_sounds.h"
#include "installations/stops/stop_dialog.h"
#include "installations/switches/switch_dialogs.h"
#include "installations/texts/text_overlay.h"
#include "installations/texts/texts.h"
#include "layout/layout_commands.h"
#include "layout/world.h"
#include "program/commands/file_dialog.h"
#include "program/startup/info_boxes.h"
#include "sim/clock.h"
#include "sim/pacer.h"
#include "sim/time_text.h"
#include "sound/sound_recorder.h"
#include "sound/sounds.h"
#include "trains/copy_blocks.h"
#include "trains/graphic_timetable.h"
#include "trains/punctuality.h"
#include "trains/train_drawing.h"
#include "trains/train_system.h"
#include "vehicles/title_pictures.h"
#include "vehicles/vehicle_data.h"

namespace velk {

// What start-up and shutdown ask of the window system.
class Shell {
 public:
  virtual ~Shell() = default;
  // The status window (800 pixels wide), created hidden; false fails start-up.
  virtual bool createStatusWindow() = 0;
  // The four timer threads (pacer 20 ms, animation 50 ms, signal animation
  // 100 ms, backup 1 s); false fails start-up.
  virtual bool startTimers() = 0;
  // Suspends the timers at shutdown.
  virtual void stopTimers() = 0;
  // The title window with its picture; false is init error 13.
  virtual bool createTitleWindow(const TitlePicture& picture) = 0;
  virtual void showStatusWindow() = 0;
  // The first edit window (zoom 1 or 2 from switch Z, 0 = default).
  virtual void openFirstEditWindow(int zoom) = 0;
  // The window title changed (second instance, layout name).
  virtual void updateTitle() = 0;
  // Menus follow the run state.
  virtual void refreshMenus() = 0;
  // The language files changed (and once after start-up): the toolkit's own
  // texts (file dialogs, edit field menus) follow the language the primary
  // file names in text 798.
  virtual void languageChanged() {}
  // Clock fields, alarm field, captions and clock window (kShow... bits).
  virtual void redrawClock(unsigned what) = 0;
  // Shutdown: clock window (state kept), edit windows, help.
  virtual void closeWindowsAtExit() = 0;
  // A dialog or context menu is open (the pacer waits).
  virtual bool modalOpen() const = 0;
  // Command 406: show or close the clock window.
  virtual void toggleClockWindow() {}
  // Command 475: show the graphic timetable window.
  virtual void showGraphicTimetable() {}
  virtual bool clockWindowShown() const { return false; }
  // A window that stays open beside the others (an info point a manually
  // driven train reached).
  virtual void showNote(const std::u16string& /*caption*/, const std::u16string& /*text*/) {}
  // Command 266: the close request, then the end of the program.
  virtual void requestClose() {}
  // Command 405: the status window is arranged anew (wide mode changed).
  // With the edit windows (Arrange) its top goes to the work area's top.
  virtual void arrangeStatusWindow(bool /*toWorkAreaTop*/ = false) {}
  // A display switch changed: the status window and every view are redrawn.
  virtual void redrawAll() {}
  // The bottom edge of the status window on the screen (edit windows are
  // arranged below it); -1 when there is none.
  virtual int statusWindowBottom() const { return -1; }
  // The status window's top-left corner on the screen (kept in the options
  // file); false when there is none.
  virtual bool statusWindowPlace(int& /*left*/, int& /*top*/) const { return false; }
};

// Where and how the process was started.
struct StartEnvironment {
  std::u16string commandLine;       // the whole wide command line, program first
  std::u16string executablePath;    // full path of the program file
  std::u16string currentDirectory;  // with or without a trailing '/'
  bool secondInstance = false;      // the single-instance lock was taken
  int systemLanguage = 0;           // language index of the user's default language
};

// Init error numbers.
enum : int {
  kInitNoMemory = 9,
  kInitTitleFailed = 13,
  kInitGraphicsFm = 21,
  kInitGraphicsFx = 31,
  kInitGraphicsFw = 32,
  kInitTitleMissing = 46,
  kInitTitleIncorrect = 47,
  kInitHelpMissing = 56,
  kInitVehiclesMissing = 67,
};

// Every World made from here on carries the train system (lines, depots,
// trains) and the installations; as the first base it is in place before
// the program's layout.
struct TrainsInEveryWorld {
  TrainsInEveryWorld();
};

// A train's label in a view (option ZugTxte).
struct TrainLabel {
  int x = 0, y = 0;
  std::u16string text;
};

class Program : private TrainsInEveryWorld {
 public:
  Program(Platform& platform, Shell& shell);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform& platform;
  Shell& shell;
  Texts texts;
  Messages messages;
  Options options;
  PathTable paths;
  CommandLine commandLine;
  OptionsFile optionsFile;
  World world;
  // The layout file commands and what they need.
  FileSlots fileSlots;
  PathDirs pathDirs;
  LayoutFileSettings fileSettings;
  LayoutIo layoutIo;
  LayoutCommands layoutCommands;
  // Every command that asks for a file name goes through this procedure; it
  // remembers the chosen folder per path kind in `paths`.
  FileDialogProcedure fileDialog{messages, paths, options};
  Clock clock;
  TimeText timeText;
  // Created by the data load (they need the program directory).
  std::unique_ptr<VehicleData> vehicles;
  std::unique_ptr<HelpSystem> help;
  // The layout's installations (switches, signals, stops, speed limits,
  // buffer stops) and the options they follow.
  Installations& installations();
  void applyInstallationOptions();
  // The layout's trains, lines and depots.
  TrainSystem& trains();
  const TrainSystem& trains() const;
  // The train on the active view's cursor cell, or null.
  Train* trainAtCursor() const;
  // The cursor frame a view shows over its picture; false for none.
  bool cursorFrame(int slot, int& left, int& top, int& width, int& height) const;
  // The train labels a view shows: text centred on (x, y) in its pixels.
  std::vector<TrainLabel> trainLabels(int slot) const;
  // The layout texts a track view shows (option Txte), cell by cell.
  std::vector<TextCellLabel> textLabels(int slot) const;
  // The caption of a context-menu command (with its hot key): texts and
  // info points "new" or "edit", the log point with its name.
  std::u16string contextMenuCaption(int command, int captionText) const;
  // The layout's texts and info points.
  LayoutNotes& notes();
  const LayoutNotes& notes() const;
  // The drawing of the layout and its edit windows (after the data load).
  std::unique_ptr<Display> display;
  std::unique_ptr<EditViews> views;
  std::unique_ptr<TrainPainter> trainPainter;  // the trains in the track views
  std::unique_ptr<EditLog> editLog;            // every edit of the layout, with undo
  // Animated symbols (program_animations.cpp): the definitions of velk.vkm
  // and of the layout's add-on symbol files, and the running instances.
  AnimationDefinitions animationDefinitions;
  std::unique_ptr<DisplayScene> animationScene;
  std::unique_ptr<AnimationList> animations;
  // Reads the definitions again: velk.vkm as well when `all`, else the
  // add-on files only (after a layout was opened or its list changed).
  void loadAnimationDefinitions(bool all);
  // The option letter "U" of Anima: symbols showing the time follow the clock.
  bool timeSymbolsShown() const;
  InfoBoxes infoBoxes;
  Pacer pacer;
  // The sound list, the sound options and the requests (program_sounds.cpp);
  // without a player of the platform the requests go to the recorder.
  Sounds sounds;
  SoundRecorder soundRecorder;
  std::unique_ptr<TrainSounds> trainSounds;
  // What the run records for the graphic timetable window (command 475):
  // the trains' passages at their places, and the departures at time
  // points against their slots.
  std::unique_ptr<GraphicTimetable> graphicTimetable;
  std::unique_ptr<Punctuality> punctuality;
  // Puts the current edit window's cursor on a cell; false without one.
  bool showCell(int x, int y, int level);
  // Opens the train form of a train (nothing when it is gone).
  void editTrain(uint32_t homeLine, int32_t number);
  // How audible a cell is from the open views: 1 in view, 2 near, 0 not.
  int soundVisibility(int x, int y, int level) const;
  // The sound options into the sound module.
  void applySoundOptions();
  // A refused user action: the user-action sound (slot 0) when sounds and
  // that group are on and the slot has a sound, else the system beep.
  void refusalSound();
  TitlePicture title;

  // Process state.
  int languageIndex = 0;
  bool secondInstance = false;
  int titleState = 0;  // 0 none, 1 title shown (runs when closed), 2 title shown, stays in STOP
  std::time_t startTime = 0;
  int vehicleWarning = 0;   // 6: graphics partly damaged, warning 96
  uint32_t titleTicks = 0;  // tick count when the title window opened
  bool started = false;

  // Written by the timer threads, read and cleared by the idle step.
  std::atomic<bool> animationRequest{false};
  std::atomic<int> signalAnimationCount{0};
  std::atomic<int> backupCountdown{0};

  // Steps that later modules provide. Each is optional; a missing one is
  // skipped. They run at their place in start-up, the idle step or shutdown.
  struct Modules {
    std::function<int()> loadVehicles;              // replaces the graphics and vehicle load (0 or e of 20 + e)
    std::function<void(World&)> buildStartExample;  // start example near the grid centre
    std::function<void()> reattachTrains;           // trains back on their grid cells
    std::function<void()> loadSounds;               // sound module and velk.skf
    std::function<void()> animateSymbols;           // 50 ms animation of symbol areas
    // A phase sound of an animated symbol (sound number, cell); the sound
    // module plays it with its distance grade.
    std::function<void(int sound, int x, int y, int level)> playAnimationSound;
    // Sounds are on and animated symbols may sound (the sound options).
    std::function<bool()> animationSoundsWanted;
    std::function<void()> animateSignals;  // 100 ms signal animation
    std::function<void()> followStep;      // view following a train
    std::function<void()> dragScrollStep;  // edge scrolling while dragging
    std::function<void()> releaseModules;  // every module's memory
  } modules;

  // --- start-up ---
  // The whole start-up order. False: the process ends (exit code 0).
  bool start(const StartEnvironment& env);
  // The file test; 0 or the first missing file's init error.
  int fileTest() const;
  // The data load; 0 or an init error.
  int loadData();
  // The init-error box. True when start-up continues (Yes to 56 or 67).
  bool reportInitError(int number);

  // --- title window ---
  // Any key, click, command or the 15 s timer.
  void titleClosed();

  // --- main loop ---
  bool busyLooping() const { return started && clock.busyLoop(); }
  void idleStep();
  // The pacer message; returns the idle steps run.
  int pacerMessage();
  // Run control: 0 toggle, 1 STOP, 2 run.
  int runControl(int mode);

  // --- shutdown ---
  // The close request (save a modified layout first); true: close.
  bool closeRequest();
  // Writes the options, closes windows and releases the modules; the exit code.
  int shutdown();
  // Usage-time message body.
  std::u16string usageTimeText(std::time_t now) const;

  // Runs a command of the clock, the run control and the layout file;
  // false when the id belongs to another module.
  bool command(int id);
  // True when command() runs this id (the menus offer only these).
  bool handles(int id) const;
  // True when a two-state menu item shows its second caption (STOP while
  // stopped, "close the clock window" while it is shown).
  bool secondCaptionState(int id) const;
  // Opens an edit window (mode 0 as saved, 1 track view zoom 1, 2 zoom 2);
  // a failure is reported with its message. Returns the view's result.
  int openEditWindow(int mode);
  // A key in the active edit window: a hot key runs its command, F1 opens
  // the view's help, the character after a prefix key does its step. `key`
  // is the character of a letter or digit, else the key number; true when
  // the key was used.
  bool viewKey(uint8_t modifiers, uint16_t key, char16_t character);
  // Menu states of a command: enabled (a command the program does not have
  // yet is shown disabled) and checked.
  bool commandEnabled(int id) const;
  bool commandChecked(int id) const;
  // The options' drawing settings and the clock reach the views.
  void applyDrawSettings();
  // The state of a display switch (a toggle button of the status window);
  // nullopt for a command that is not (yet) a switch of the program.
  std::optional<bool> toggleState(int id) const;
  // The recent files the file popup lists (commands 272 + index); an empty
  // entry is not offered.
  std::vector<std::u16string> recentFiles() const;
  // The languages installed beside the program (found at start-up), which
  // the language and help popup offers (commands kLanguageFirst + index).
  const std::vector<InstalledLanguage>& installedLanguages() const { return installedLanguages_; }
  // Switches both language files to installed language i and refreshes the
  // title, the menus and the views; false when it failed (the messages are
  // shown).
  bool switchToInstalledLanguage(size_t i);
  // The options' directories and file settings into the path table and the
  // layout commands, and back.
  void syncSettingsFromOptions();
  void syncSettingsToOptions();
  // Shows the help topic n (F1, Help buttons).
  void showHelp(int topic);
  // F1 in an open menu: the topic of the open context menu (0: none, the
  // menus page); Shift+F1: the help index.
  void showMenuHelp(bool index, int contextTopic);

  // The building tools: the current choice (read from option N when first
  // used), the text of status field 1 or 2, and a printable character typed
  // in the active view (a digit builds, a letter chooses a page); true when
  // the character was used.
  BuildingState& buildingState();
  const BuildingState& buildingState() const;
  std::u16string buildingFieldText(int field) const;
  bool buildKey(char16_t character);
  bool buildDigit(int digit, bool advance);
  // Mouse building with the symbol bar's entry 0-9 (-1: off).
  void chooseMouseSymbol(int entry);
  void endMouseBuilding();
  int mouseBuildingEntry() const { return mouseEntry_; }
  // The symbol bar's picture of a digit (a cell at `zoom` 1 or 2: 2 for a
  // screen of twice the pixel density); false when the page has no symbol
  // for it.
  bool symbolBarPicture(int digit, std::vector<uint32_t>& pixels, int& width, int& height, int zoom = 1) const;
  // The icon of a building-choice field of the status window (29-34).
  bool choiceIconPicture(int field, std::vector<uint32_t>& pixels, int& width, int& height, int zoom = 1) const;

  // The window title: "(2) " for a second instance, then the program name.
  std::u16string windowTitle() const;

 private:
  void loadLanguagesFromOptions(bool firstStart);
  std::vector<InstalledLanguage> installedLanguages_;
  void registerCommands();
  void registerViewCommands();
  void registerEditCommands();
  void registerDialogCommands();
  void registerTrainCommands();
  void installFollowing();
  void followControlledTrain();
  bool followKey(int slot, uint16_t key, char16_t character);
  void registerBuildingCommands();
  void buildingChanged();
  void registerInterchangeCommands();
  void createEditLog();
  bool selectionBox(CopyBox& box);
  bool copySelectionToClipboard(const CopyBox& box);
  void deleteSelection(const CopyBox& box, bool cut);
  void pasteClipboard();
  void createViews();
  void installAnimations();
  void installTrains();
  // The sounds (program_sounds.cpp).
  void installSounds();
  void loadSounds();
  bool openSoundPointDialog(int x, int y, int level);
  // The installations (program_installations.cpp).
  void installInstallations();
  void attachInstallationCells();
  bool installationDialogOpen();
  void registerInstallationCommands();
  SwitchDialogContext switchDialogContext();
  SignalDialogContext signalDialogContext();
  StopDialogContext stopDialogContext(const RuleTextContext& rules);
  void installationsChanged();
  void recordInstallationSections();
  bool createInstallationObjects(unsigned kinds, int x, int y, int level);
  // The object action's dialog on an installation cell; false when the
  // cell has none.
  bool openInstallationAt(int x, int y, int level);
  bool runTrainChangingDialogs(unsigned kinds, int x, int y, int level);
  // The log points and the log (program_logging.cpp).
  LogPoints& logPoints();
  void installLogging();
  void applyLogOptions();
  void endLogAtExit();
  void registerLoggingCommands();
  LogDialogContext logDialogContext();
  // The object action on a log point's cell: true when it was handled (the
  // log point's dialog, or the user stopped), false to go on with the
  // cell's installation.
  bool openLogPointAt(int x, int y, int level);
  std::optional<bool> loggingCommandEnabled(int id) const;
  // Texts and info points (program_texts.cpp).
  void installNotes();
  void attachNoteCells();
  void registerNoteCommands();
  // The text dialog (308) and the info dialog (309) at the active view's
  // cursor, each one undo step.
  void editTextAtCursor();
  void editInfoAtCursor();
  std::unique_ptr<RuleTextContext> ruleTextForDialogs_;
  std::unique_ptr<SwitchTextContext> switchTextForDialogs_;
  StopDialogMemory stopMemory_;
  void saveViewSettings();
  void openFirstEditWindow(int zoom);

  // Dialogs take their colours from the options' colour table.
  struct OptionsColours : ColourLookup {
    explicit OptionsColours(const Options& o) : options(o) {}
    uint32_t colour(int n) const override {
      return n >= 0 && n < kColourCount ? options.colours[static_cast<size_t>(n)] : 0;
    }
    const Options& options;
  } colours_{options};

  std::map<int, std::function<void()>> commands_;
  BuildingState building_;
  bool buildingRead_ = false;
  int mouseEntry_ = -1, lastMouseEntry_ = -1;
  uint32_t lastEdgeStep_ = 0;
  // Commands run so far (the idle step tells edits from simulation by it).
  uint64_t commandsRun_ = 0;
  void reloadBackupCountdown();

  std::unique_ptr<GeneralOwners> owners_;  // the clock's share of the general section
};

}  // namespace velk
