// The switch dialogs: the decision a user makes for a train under manual
// switching, a new switch on a cell (type and number), renumbering a cell,
// and the settings of each control type (counting, random, by category, by
// signal state, by rule lists) with the checks and messages of each.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/switches/switches.h"
#include "sim/time_text.h"

namespace velk {

enum : int {
  kSwitchManualDialog = 800,
  kSwitchTypeDialog = 801,
  kSwitchRenumberDialog = 802,
  kSwitchCountingDialog = 803,
  kSwitchRandomDialog = 804,
  kSwitchCategoryDialog = 805,
  kSwitchSignalDialog = 806,
  kSwitchRulesDialog = 807,
  kHelpSwitchManual = 44100,
  kHelpSwitchType = 44101,
  kHelpSwitchRenumber = 44102,
  kHelpSwitchSettings = 44103,  // + control type
};

// Controls.
enum : int {
  kCtlSwInfo = 140,
  kCtlSwExit1 = 141,  // radio buttons exit 1..3
  kCtlSwEndManual = 150,
  kCtlSwStopAsking = 151,
  kCtlSwPause = 152,
  kCtlSwTypeList = 160,
  kCtlSwNumber = 161,
  kCtlSwForm = 162,
  kCtlSwIndex = 163,    // crossing cells: the sub-element 1..4 (its entry is that leg)
  kCtlSwWeight1 = 170,  // weights 1..3
  kCtlSwPassed = 173,
  kCtlSwResetTime1 = 174,    // reset entries: time 174..176
  kCtlSwResetPassed1 = 177,  // and trains counted at that time 177..179
  // Per exit k (0..2): category letters of groups 1..3 at 180 + 8k + 0..2,
  // state check boxes for bits 1, 4, 2, 8 at 180 + 8k + 3..6.
  kCtlSwCategory = 180,
  kCtlSwExpression1 = 220,  // expressions 220..222
  kCtlSwConflict = 223,     // conflict check boxes 223..228: bits 1, 2, 4, 0x10, 0x20, 0x40
  kCtlSwList1 = 230,        // rule lists 230..232, depot target lists 233..235
  kCtlSwCopy = 236,
  kCtlSwPaste = 237,
};

struct SwitchDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Switches& switches;
  const TimeText& time;
  // Rule-list and expression texts; may be null when no such dialog is run.
  const SwitchTextContext* text = nullptr;
  std::function<void(int topic)> help;
  // After switches changed (the views redraw).
  std::function<void()> changed;
  // While the decision dialog is open the edit window shows the switch's
  // level when the option to follow levels is set: returns the former level.
  std::function<int(int level)> showLevel;
  std::function<void(int level)> restoreLevel;
  // The clipboard for the settings copy (data type V); paste also accepts R.
  std::function<void(const std::vector<std::u16string>& lines)> copySettings;
  std::function<std::vector<std::u16string>()> pasteSettings;
};

// The decision for a train under manual switching (Switches::askManual).
ManualSwitchChoice runManualSwitchDialog(SwitchDialogContext& ctx, const ManualSwitchQuestion& q);
// A new switch element on the cell (index 0; crossing cells choose their
// sub-element): true when created. Failure shows message 801.
bool runNewSwitch(SwitchDialogContext& ctx, int x, int y, int level);
// Gives every element of the cell a new number.
bool runRenumberSwitch(SwitchDialogContext& ctx, int x, int y, int level);
// The settings dialog of the element's control type; true when changed.
// Manual and fixed switches have no settings (false).
bool runSwitchSettings(SwitchDialogContext& ctx, int x, int y, int level, int index);

}  // namespace velk
