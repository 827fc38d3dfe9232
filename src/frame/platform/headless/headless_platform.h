// The scripted backend: answers message boxes, dialogs and file dialogs from
// a queue of answers and records everything that was shown, so a test (or
// velk-cli with an answer file) can drive the program and assert what the
// user would have seen.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/platform/platform.h"

namespace velk {

// One step a scripted user takes inside a dialog.
struct DialogAction {
  enum class Kind { SetText, Check, Uncheck, Select, Press, Key, Spin, Caret } kind = Kind::Press;
  int control = 0;
  std::u16string text;  // SetText
  // Select: entry index; Key: virtual-key code; Press: notification code;
  // Spin: scroll code (0 up, 1 down, 2 page up, 3 page down, 6 top, 7 bottom);
  // Caret: caret position in the field.
  int value = 0;
  int modifiers = 0;  // Key: kModCtrl, kModShift, kModAlt

  static DialogAction setText(int control, std::u16string text) {
    return {Kind::SetText, control, std::move(text), 0, 0};
  }
  static DialogAction check(int control) { return {Kind::Check, control, {}, 0, 0}; }
  static DialogAction uncheck(int control) { return {Kind::Uncheck, control, {}, 0, 0}; }
  static DialogAction select(int control, int index) { return {Kind::Select, control, {}, index, 0}; }
  static DialogAction press(int control) { return {Kind::Press, control, {}, 0, 0}; }
  static DialogAction key(int key, int modifiers = 0) { return {Kind::Key, 0, {}, key, modifiers}; }
  static DialogAction spin(int control, int code) { return {Kind::Spin, control, {}, code, 0}; }
  static DialogAction caret(int control, int position) { return {Kind::Caret, control, {}, position, 0}; }
};

// An answer for the next box or dialog shown.
struct ScriptedAnswer {
  enum class Kind { Box, Dialog, File, Font } kind = Kind::Box;
  int button = 1;                                // Box: BoxResult or dialog button id (1 OK, 6 yes, 7 no, 2 cancel)
  std::vector<DialogAction> actions;             // Dialog: done in order; then closed with cancel unless ended
  std::optional<std::u16string> file;            // File: chosen path; empty optional = cancel
  std::optional<FontSpec> font;                  // Font: the chosen font; empty optional = cancel
  std::function<void(DialogControls&)> inspect;  // Dialog: called after init, before the actions
};

// A record of something shown to the user.
struct ShownItem {
  enum class Kind { SystemBox, Dialog, FileDialog, HelpIndex, HelpTopic, FontDialog } kind = Kind::Dialog;
  int templateNumber = 0;
  MessageInfo message;
  std::u16string caption;
  std::u16string text;                     // system box text, or the dialog's label texts joined by "\n"
  std::map<int, std::u16string> controls;  // dialog: text of every control after init
  std::map<int, std::u16string> after;     // dialog: text of every control when it ended
  std::set<int> disabled;                  // dialog: controls disabled when it ended
  std::map<int, FontSpec> fonts;           // dialog: controls shown in one of the program's fonts
  int focus = -1;                          // dialog: the control that had the focus when it ended
  int result = 0;                          // the raw code the dialog ended with
  // Font dialog: the font it started on (face in `caption`), whether only
  // fixed-pitch faces were offered, the size limits and the help topic.
  FontSpec font;
  bool fixedOnly = false;
  int minPoints = 0, maxPoints = 0, helpTopic = 0;
};

// A step a scripted user takes in the program after start-up: a key in
// the active edit window ("Ctrl+K", "Right", "B"), a click in a view
// (view 1-6, pixel x, y, button "left" or "right"), a command id.
struct ProgramStep {
  enum class Kind { Key, Click, Command } kind = Kind::Command;
  std::string key;
  int view = 1, x = 0, y = 0;
  bool right = false;
  int command = 0;
};

class HeadlessScript {
 public:
  // The program steps of an answer file ("key", "click", "command" lines),
  // in their order.
  std::vector<ProgramStep> steps;
  void answerBox(int button);                            // next box: press this button
  void answerDialog(std::vector<DialogAction> actions);  // next dialog
  void answerDialog(std::function<void(DialogControls&)> inspect, std::vector<DialogAction> actions = {});
  void answerFile(std::u16string path);  // next file dialog chooses this
  void cancelFile();
  // Next font dialog: choose this font (its size is kept within the
  // dialog's limits, as the real dialog offers no other sizes), or cancel.
  void answerFont(FontSpec font);
  void cancelFont();

  // Reads an answer file: one answer per line.
  //   box ok|yes|no|cancel|<number>
  //   file <path> | file cancel
  //   font <points> [bold] [italic] <face name> | font cancel
  //   dialog [set <id> "<text>"] [check <id>] [uncheck <id>] [select <id> <index>]
  //          [caret <id> <position>] [key|shift+key|ctrl+key up|down|pageup|pagedown|f1|<code>]
  //          [spin <id> up|down|pageup|pagedown|top|bottom] [press <id>] ...
  // Blank lines and lines starting with '#' are skipped. A dialog left open
  // after its actions is closed as the close box does (cancel). Returns an
  // error text, empty on success.
  std::string load(const std::string& content);
  // load() on the content of a file; the error names the file.
  std::string loadFile(const std::string& path);

  std::optional<ScriptedAnswer> next(ScriptedAnswer::Kind kind);
  bool empty() const { return answers_.empty(); }

  std::vector<ShownItem> shown;
  // The first shown message with that number, or nullptr.
  const ShownItem* findMessage(int number) const;
  // True when message `number` with text `textNumber` was shown.
  bool wasShown(int number, int textNumber) const;
  std::string describe() const;  // all shown items, one per line (for test failures and velk-cli)

 private:
  std::deque<ScriptedAnswer> answers_;
};

// Takes "--answers FILE" (or "--answers=FILE") out of a command's arguments
// and loads FILE into the script. Returns an error text, empty when there
// was no such option or the file loaded.
std::string takeAnswersOption(std::vector<std::string>& args, HeadlessScript& script);

// Edit windows in memory: each has a client size (default 800 x 600) and
// records what was asked of it.
class HeadlessViewHost : public ViewHost {
 public:
  struct Window {
    bool open = false;
    WindowRect rect;
    int width = 800, height = 600;
    bool scrollBars = true;
    int scrollX = 0, scrollY = 0;
    int presents = 0;
    std::u16string title;
  };
  std::array<Window, 6> windows;
  int width = 800, height = 600;  // client size of new windows
  int active = -1;
  bool failCreate = false;

  bool createView(int slot, const WindowRect& rect) override;
  void destroyView(int slot) override;
  void clientSize(int slot, int& w, int& h) override;
  WindowRect normalRect(int slot) override;
  void present(int slot) override;
  void setScrollBars(int slot, bool shown, int x, int y) override;
  void setTitle(int slot, const std::u16string& title) override;
  void activate(int slot) override;
  void setRect(int slot, const WindowRect& rect) override;

 private:
  Window* at(int slot) { return slot >= 0 && slot < 6 ? &windows[static_cast<size_t>(slot)] : nullptr; }
};

class HeadlessPlatform : public Platform,
                         private MessageBoxHost,
                         private DialogHost,
                         private FileDialogHost,
                         private FontChooser,
                         private HelpViewer,
                         private SystemServices {
 public:
  HeadlessPlatform();
  HeadlessScript& script() { return script_; }

  MessageBoxHost& boxes() override { return *this; }
  DialogHost& dialogs() override { return *this; }
  FileDialogHost& files() override { return *this; }
  FontChooser& fonts() override { return *this; }
  HelpViewer& help() override { return *this; }
  SystemServices& system() override { return *this; }
  ViewHost& views() override { return viewHost; }
  bool headless() const override { return true; }

  HeadlessViewHost viewHost;

  // Controllable system state.
  uint32_t ticks = 0;         // tickCount() returns this
  bool pendingInput = false;  // inputPending() returns and clears this
  int language = 0;
  LocaleInfo localeInfo;
  ScreenRect area{0, 0, 1920, 1040};
  std::u16string clipboard;
  int beeps = 0;
  bool helpFileReadable = true;  // what showIndex/showTopic report

 private:
  int show(const SystemBox& box) override;
  int run(DialogRun& run) override;
  bool run(FileDialogRequest& request) override;
  std::optional<FontSpec> chooseFont(const FontSpec& current, bool fixedOnly, int minPoints, int maxPoints,
                                     int helpTopic) override;
  bool showIndex(const std::u16string& helpFile) override;
  bool showTopic(const std::u16string& helpFile, const std::u16string& page) override;
  bool canRead(const std::u16string& helpFile) override;
  void closeAll() override {}
  uint32_t tickCount() override { return ticks; }
  bool inputPending() override;
  int userLanguage() override { return language; }
  LocaleInfo locale() override { return localeInfo; }
  ScreenRect workArea() override { return area; }
  void beep() override { ++beeps; }
  std::u16string clipboardText() override { return clipboard; }
  bool setClipboardText(const std::u16string& text) override {
    clipboard = text;
    return true;
  }

  HeadlessScript script_;
};

}  // namespace velk
