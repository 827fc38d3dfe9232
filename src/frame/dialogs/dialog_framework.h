// The dialog framework: runs dialogs by template number with the open-dialog
// stack (at most ten nested), maps their results, forwards keys to the
// topmost dialog, answers control colours by the colour scheme, and shows the
// program's message boxes. SimpleDialog is the generic procedure for dialogs
// without logic of their own (message boxes included).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "frame/dialogs/colour_scheme.h"
#include "frame/dialogs/descriptor.h"
#include "frame/dialogs/dialog_fill.h"
#include "frame/dialogs/dialog_templates.h"
#include "frame/dialogs/value_stepping.h"
#include "frame/platform/platform.h"

namespace velk {

// Result codes of a run.
enum : int {
  kDialogCancel = 1,  // cancel, closed, refused, or any unlisted code
  kDialogOk = 2,
  kDialogYes = 3,
  kDialogNo = 4,
};

// The code a dialog ended with, as the caller sees it: 1 (OK) -> 2,
// 6 (yes) -> 3, 7 (no) -> 4; 103..105, 120..137 and 590 unchanged;
// anything else -> 1.
int mapDialogResult(int code);

// Message-box flags.
enum : unsigned {
  kBoxQuestion = 1,     // template 2: Yes and No
  kBoxWithCancel = 2,   // a question with Cancel as well
  kBoxNoNumber = 0x80,  // caption without the message number
};

// Messages that keys reach the topmost dialog with.
enum : int { kMessageKey = 1026, kMessageStepKey = 1027 };

class DialogFramework {
 public:
  static constexpr int kMaxOpen = 10;

  DialogFramework(Platform& platform, const TextSource& texts);
  DialogFramework(const DialogFramework&) = delete;
  DialogFramework& operator=(const DialogFramework&) = delete;

  Platform& platform() { return platform_; }
  const TextSource& texts() const { return texts_; }
  DialogTemplates& templates() { return templates_; }

  // Providers the other modules plug in (each may stay unset).
  void setColours(const ColourLookup* colours) { colours_ = colours; }
  void setCounts(const DialogCounts* counts) { counts_ = counts; }
  void setPainter(SymbolPainter* painter) { painter_ = painter; }
  // Help: a topic (command 100 in a dialog, the Help button of a message
  // box) and the index (Shift+F1).
  std::function<void(int topic)> onHelp;
  std::function<void()> onHelpIndex;
  // The windows that can own a dialog: the current edit window (-1: none)
  // and whether the status window exists. Unset: no edit window, a status
  // window.
  std::function<int()> currentEditWindow;
  std::function<bool()> statusWindowExists;
  // Called with true when the first dialog opens and false when the last
  // one closes (the status window refuses mouse activation meanwhile).
  std::function<void(bool)> onOpenChanged;

  // Runs template `templateNumber` modally with `procedure`. Refused (1)
  // without template or procedure, without an owner window, or when ten
  // dialogs are open. Otherwise the mapped result (mapDialogResult).
  int run(DialogOwner owner, int templateNumber, DialogProcedure* procedure, MessageInfo message = {});
  // Runs the template with the generic procedure over `descriptor`.
  int runSimple(DialogOwner owner, int templateNumber, Descriptor& descriptor);

  // The message-box core: the caption gets " <text 8040><number>" unless
  // kBoxNoNumber; help topic 50000 + number; kBoxQuestion runs template 2
  // (Yes, No, with kBoxWithCancel also Cancel), otherwise template 1 (OK).
  // Returns the mapped result: 2 OK, 3 yes, 4 no, 1 anything else.
  int messageBox(const std::u16string& caption, const std::u16string& text, int number, unsigned flags,
                 MessageInfo message = {});

  // Descriptor routines with this framework's texts, counts and painter.
  // fill also records the dialog at the current nesting level.
  int fill(DialogControls& controls, Descriptor& d);
  void readBack(DialogControls& controls, Descriptor& d);
  bool stepValue(DialogControls& controls, Descriptor& d, int key);
  void scrollSpin(DialogControls& controls, Descriptor& d, int spin, int code, int position);
  bool paint(PaintRequest& request, const Descriptor& d);
  void showHelp(int topic);

  // The colours of a control by the colour scheme, as RGB; nothing when no
  // colour table is plugged in.
  ControlColours colours(ColourRequest request, int control) const;

  // A key typed in the topmost dialog (virtual-key number, kMod* bits).
  // Help keys: F1 -> command 100, Ctrl+F1 -> command 99, Shift+F1 -> the
  // help index. Up, Down, Page Up, Page Down reach the procedure as message
  // 1027 (value stepping), the other forwarded keys (F2..F12, Insert, Delete,
  // Home, A..Z) as 1026. While capturing keys (hot-key editor) every key
  // goes as 1026. True when the key is used up.
  bool forwardKey(DialogControls& controls, DialogProcedure& procedure, int key, int modifiers);
  // The same for the topmost open dialog (keys that reach the program
  // outside it); false when no dialog is open or it was not filled yet.
  bool forwardKeyToTopmost(int key, int modifiers);
  // Set by a dialog that captures every key.
  bool capturingKeys = false;

  int depth() const { return static_cast<int>(stack_.size()) - 1; }  // -1: none open
  bool anyOpen() const { return !stack_.empty(); }
  // The controls of the topmost dialog (once it was filled), or null.
  DialogControls* topmost() const;
  // The brush colours (0, 18, 11, 73, 9) while a dialog is open.
  const std::optional<std::array<uint32_t, 5>>& brushes() const { return brushes_; }

 private:
  struct Level {
    DialogProcedure* procedure = nullptr;
    DialogControls* controls = nullptr;
  };
  int runInternal(DialogOwner owner, int templateNumber, DialogProcedure* procedure, MessageInfo message,
                  bool messageBox);
  FillContext context() const;

  Platform& platform_;
  const TextSource& texts_;
  DialogTemplates templates_;
  const ColourLookup* colours_ = nullptr;
  const DialogCounts* counts_ = nullptr;
  SymbolPainter* painter_ = nullptr;
  std::vector<Level> stack_;
  std::optional<std::array<uint32_t, 5>> brushes_;
};

// The generic dialog procedure: fills on init, reads back on destruction,
// ends on commands 1, 2, 6, 7, 8, 103..105 and 120..137, opens the header's
// help topic on command 100, steps values on keys and spins, paints symbol
// items.
class SimpleDialog : public DialogProcedure {
 public:
  SimpleDialog(DialogFramework& framework, Descriptor& descriptor) : fw_(framework), d_(descriptor) {}
  int onInit(DialogControls& controls) override;
  void onCommand(DialogControls& controls, int id, int code) override;
  void onDestroy(DialogControls& controls) override;
  bool onKey(DialogControls& controls, int message, int key) override;
  void onSpin(DialogControls& controls, int spin, int code, int position) override;
  bool onPaint(DialogControls& controls, PaintRequest& request) override;
  int helpTopic() const override;

  static bool endsDialog(int command);

 protected:
  DialogFramework& fw_;
  Descriptor& d_;
};

}  // namespace velk
