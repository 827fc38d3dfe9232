// The named positions dialog (command 311): the layout's 200 position marks
// with their cell and name; a mark is set to the cursor, named, or gone to.
// The go-to dialog (commands 312 and 582): a cell typed as column, row and
// level.
#pragma once
#include <functional>
#include <optional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kMarksDialog = 311,
  kGoToDialog = 312,
  kHelpMarks = 43100,
  kHelpGoTo = 43101,
};

// Controls of the named positions dialog. The three buttons carry the
// commands of the position manager's popup.
enum : int {
  kCtlMarkList = 150,
  kCtlMarkName = 140,
  kCtlMarkGoTo = 768,    // go to the selected mark (ends the dialog); also a double click
  kCtlMarkSet = 769,     // the selected mark takes the cursor's cell
  kCtlMarkRename = 770,  // the selected mark takes the typed name
};

// Controls of the go-to dialog.
enum : int { kCtlGoX = 140, kCtlGoY = 141, kCtlGoLevel = 142 };

constexpr int kMaxMarkName = 64;

struct PositionDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  GeneralSettings& layout;  // the marks
  GridPos cursor;           // the active view's cursor
  std::function<void(int topic)> help;
};

struct MarksDialogResult {
  std::optional<GridPos> goTo;  // the mark to go to
  bool changed = false;         // a mark was set or renamed (the layout is modified)
};

// The line of mark n in the list: "%3d: %5d %5d %+d  name".
std::u16string markLine(int number, const NamedPosition& mark);

MarksDialogResult runMarksDialog(PositionDialogContext& ctx);
// The cell to go to, or nothing when cancelled.
std::optional<GridPos> runGoToDialog(PositionDialogContext& ctx);

}  // namespace velk
