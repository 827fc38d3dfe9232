// Modal dialogs. A dialog is a template (which controls, where), a procedure
// (what happens: init, commands, destruction) and usually a descriptor that
// the procedure fills the controls from. Templates and procedures live in
// the core; a backend builds real controls from the template and hands the
// procedure a DialogControls to work through.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/platform/font_chooser.h"

namespace velk {

enum class ControlKind {
  Label,  // static text
  Frame,  // group box
  Button,
  DefaultButton,
  Edit,
  ListBox,
  ComboBox,  // editable drop-down list
  DropList,  // drop-down list without edit part
  CheckBox,
  RadioButton,
  Spin,     // up/down arrows paired with a field
  Picture,  // owner-drawn area (symbols)
  Icon,     // the standard icon of a message box (by the message kind)
};

// Control style bits.
enum : uint32_t {
  kStyleMultiline = 1,  // edit field with several lines
  kStyleReadOnly = 2,
  kStyleSorted = 4,        // list sorted by the control itself (rarely used)
  kStyleFixedFont = 8,     // fixed-pitch font
  kStyleOwnerDraw = 16,    // entries painted by the core (symbol combos)
  kStyleTabStops = 32,     // list box: the text after a tab is a column at the right
  kStyleHorizontal = 64,   // spin control lying horizontally
  kStyleGroupStart = 128,  // first radio button of a group
  kStyleGrow = 256,        // label whose height grows to fit its text (the
                           // dialog grows with it; controls below move down)
  kStyleHidden = 512,      // not shown until the procedure shows it
  kStyleButtonRow = 1024,  // button of the dialog's bottom row: the backend
                           // lines the visible ones up at the right edge in
                           // template order (help, id 100, at the left)
  kStyleNoPrefix = 2048,   // label whose '&' is shown as is (no mnemonic)
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units (4 per char width, 8 per line)
  uint32_t style = 0;
  std::u16string text;  // placeholder text; the procedure sets the real one
};

struct DialogTemplate {
  int number = 0;
  int width = 0, height = 0;  // dialog units
  std::u16string caption;
  std::vector<ControlTemplate> controls;
};

// Fonts of the program that controls may use.
enum class DialogFont { Default, Dialog, Fixed, Proportional };

class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual bool has(int id) const = 0;
  virtual void setCaption(const std::u16string& text) = 0;
  virtual void setText(int id, const std::u16string& text) = 0;
  virtual std::u16string text(int id) const = 0;
  virtual void setTextLimit(int id, int characters) = 0;
  virtual void selectAllText(int id) = 0;
  virtual int caretPosition(int id) const = 0;
  virtual void setFont(int id, DialogFont font) = 0;
  virtual void setEnabled(int id, bool enabled) = 0;
  virtual bool enabled(int id) const = 0;
  virtual void setChecked(int id, bool checked) = 0;
  virtual bool checked(int id) const = 0;
  // List boxes and combo boxes.
  virtual void clearEntries(int id) = 0;
  virtual int addEntry(int id, const std::u16string& text, int64_t data = 0) = 0;  // index or -1
  virtual int entryCount(int id) const = 0;
  virtual std::u16string entryText(int id, int index) const = 0;
  virtual int64_t entryData(int id, int index) const = 0;
  virtual void select(int id, int index) = 0;  // -1 clears the selection
  virtual int selection(int id) const = 0;
  virtual void focus(int id) = 0;
  virtual int focused() const = 0;
  virtual void repaint(int id) = 0;  // -1: the whole dialog
  virtual void end(int code) = 0;

  // Places the caret of an edit field (and clears its selection).
  virtual void setCaretPosition(int id, int position) { (void)id, (void)position; }
  virtual void setVisible(int id, bool visible) { (void)id, (void)visible; }
  virtual bool visible(int id) const { return has(id); }
  // Shows a control's text in one of the program's fonts (a sample line).
  virtual void setCustomFont(int id, const FontSpec& font) { (void)id, (void)font; }
  // The range and position of a spin control (min > max: empty range).
  virtual void setSpinRange(int id, int min, int max, int position) { (void)id, (void)min, (void)max, (void)position; }
  // The control after id in tab order (template order, wrapping), skipping
  // disabled and hidden controls and labels; -1 when there is none.
  virtual int nextTabControl(int id) const {
    (void)id;
    return -1;
  }
};

// Painting of owner-drawn controls and symbol items is done by the core into
// a pixel buffer that the backend puts on screen.
struct PaintRequest {
  int control = -1;                         // -1: the dialog's client area
  int width = 0, height = 0;                // pixels
  std::vector<uint32_t>* pixels = nullptr;  // 0xAARRGGBB, width*height; starts transparent
  // Pixels per dialog unit, to place items given in dialog units.
  double unitX = 1.5, unitY = 1.625;
  // Owner-drawn list entries: the entry (-1: none), its item data, whether it
  // is selected or focused, and whether it is drawn in a combo box's edit
  // part rather than in its list.
  int entry = -1;
  int64_t data = 0;
  bool selected = false;
  bool focusFrame = false;
  bool editPart = false;
};

class DialogProcedure {
 public:
  virtual ~DialogProcedure() = default;
  // Returns 1 when the system should choose the focus, 0 when the procedure did.
  virtual int onInit(DialogControls& controls) = 0;
  // A button, a menu-like command, or a notification (code) from a control.
  virtual void onCommand(DialogControls& controls, int id, int code) = 0;
  // Called when the dialog goes away, whatever its result.
  virtual void onDestroy(DialogControls& controls) = 0;
  // Keys forwarded to the topmost dialog (1026: any key, 1027: value
  // stepping keys). Returns true when handled.
  virtual bool onKey(DialogControls& controls, int message, int key) {
    (void)controls, (void)message, (void)key;
    return false;
  }
  // A spin control was scrolled: code is the scroll code (0 line up, 1 line
  // down, 2 page up, 3 page down, 4 thumb position, 6 top, 7 bottom).
  virtual void onSpin(DialogControls& controls, int spin, int code, int position) {
    (void)controls, (void)spin, (void)code, (void)position;
  }
  // Owner-drawn content; false when the procedure draws nothing there.
  virtual bool onPaint(DialogControls& controls, PaintRequest& request) {
    (void)controls, (void)request;
    return false;
  }
  virtual int helpTopic() const { return 0; }
};

// What a message box shown through a dialog is about, so that a scripted
// backend can record "message 212 with text 11119".
enum class MessageKind { None, Error, Warning, Question, Notice };

struct MessageInfo {
  MessageKind kind = MessageKind::None;
  int number = 0;
  int textNumber = 0;  // 0 when the text was given already formatted
};

// The control-colour requests of a dialog; the colour scheme answers them by
// control number.
enum class ColourRequest { Dialog, Static, ListBox, Edit, MessageBox, Button };

// Colours as 0xRRGGBB.
struct ControlColours {
  bool text = false, background = false;  // false: the system's own
  uint32_t textRgb = 0, backgroundRgb = 0;
};

// Who owns a dialog window.
enum class DialogOwner {
  Default,  // the topmost dialog, else the current edit window, else the status window
  TopDialog,
  EditWindow,
  StatusWindow,
  Desktop,
};

// Modifier bits of forwarded keys.
enum : int { kModCtrl = 1, kModShift = 2, kModAlt = 4 };

struct DialogRun {
  const DialogTemplate* dialog = nullptr;
  DialogProcedure* procedure = nullptr;
  MessageInfo message;
  DialogOwner owner = DialogOwner::Default;
  int ownerEditWindow = -1;  // slot of the owning edit window, when it owns
  // Keys typed in the dialog (virtual-key numbers, kMod* bits) go here first;
  // true swallows the key. The framework handles help keys and value
  // stepping there.
  std::function<bool(DialogControls&, int key, int modifiers)> keyHook;
  // Colours of a control, asked when the backend paints it; unset: the
  // system's colours everywhere.
  std::function<ControlColours(ColourRequest, int control)> colours;
};

const char* messageKindName(MessageKind kind);

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Runs the dialog modally; returns the code passed to end(), or 2 (cancel)
  // when the user closed it. Returns -1 when it could not be created.
  virtual int run(DialogRun& run) = 0;
};

}  // namespace velk
