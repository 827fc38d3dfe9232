// The reversing point dialog: the type (act on selected trains only, or on
// every train not excluded), the directions, the action (reverse, park for
// coupling, split) with its options and waits, hiding, and the four lists.
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/dialog_fields.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/reversing/reversing.h"

namespace velk {

enum : int {
  kReversingDialog = 379,
  kReversingManualDialog = 810,
  kHelpReversingManual = 43573,
  kHelpReversing = 43571,
};

// Controls of the reversing point dialog.
enum : int {
  kCtlRpSelectedOnly = 200,  // radio: type 31, type 32
  kCtlRpAllButExcluded = 201,
  kCtlRpDirFirst = 202,
  kCtlRpDirSecond = 203,
  kCtlRpReverse = 204,  // radio: reverse, park, split
  kCtlRpPark = 205,
  kCtlRpSplit = 206,
  kCtlRpGoOn = 207,          // 0x20: go on when the train cannot be split
  kCtlRpRearNumber = 208,    // 0x08: the rear part keeps the number
  kCtlRpReverseFirst = 209,  // 0x100: reverse before parking
  kCtlRpKeepConsist = 210,   // 0x200
  kCtlRpHidden = 211,
  kCtlRpSplitIndex = 212,
  kCtlRpReverseWait = 213,
  kCtlRpFrontWait = 214,
  kCtlRpRearWait = 215,
  kCtlRpParkDelay = 216,
  kCtlRpList1 = 217,    // 217..220: lists 1..4
  kCtlRpCaption = 221,  // labels 221..230
  kCtlRpCopy = 231,     // settings copy (data type R)
  kCtlRpPaste = 232,    // paste of a copy of type R or V
};

struct ReversingDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  ReversingPoints& points;
  // The rule-list text forms in dialog mode (messages set).
  const RuleTextContext& rules;
  // The depot list text forms; `read` shows its own messages.
  const DepotListTexts& depots;
  std::function<void(int topic)> help;
  std::function<void()> changed;
  SettingsClipboard clipboard;
};

// Opens the dialog for the point on the cell (a new point of type 32 when
// the cell has none). False when nothing changed or the cell is no
// reversing-point cell.
bool runReversingDialog(ReversingDialogContext& ctx, int x, int y, int level);

// The decision for a train under manual switching at a reversing point
// (ReversingPoints::askManual): pass, act keeping the consist (when
// offered), act as the point is set, or the manual-control commands.
// Closing the dialog acts as the point is set.
ReversingChoice runReversingManualDialog(DialogFramework& dialogs, const ReversingQuestion& q,
                                         const std::function<void(int topic)>& help);

}  // namespace velk
