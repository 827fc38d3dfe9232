// The stop dialog: which trains stop (categories of group 1, the other
// groups, depot runs, trains in the timetable state, a rule list), for
// which directions, closing up, the speed limit they take on, the signal
// element that governs the departure, the dwell time list and hiding.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/stops/stops.h"

namespace velk {

enum : int {
  kStopDialog = 360,
  kHelpStop = 43560,
};

// Controls of the stop dialog.
enum : int {
  kCtlStopCategory = 200,  // 200..209: categories 1..10
  kCtlStopOtherGroups = 210,
  kCtlStopDepotRuns = 211,
  kCtlStopStateTrains = 212,
  kCtlStopHidden = 213,
  kCtlStopCloseNone = 214,  // radio: no closing up, behind halted, behind all
  kCtlStopCloseHalted = 215,
  kCtlStopCloseAll = 216,
  kCtlStopDirFirst = 217,  // the two directions of the cell's track
  kCtlStopDirSecond = 218,
  kCtlStopLimit = 219,
  kCtlStopSignal = 220,
  kCtlStopDwells = 221,
  kCtlStopRulesNone = 222,  // radio: no rule list, only matching, not matching
  kCtlStopRulesOnly = 223,
  kCtlStopRulesNot = 224,
  kCtlStopRules = 225,
  kCtlStopCaption = 226,  // labels 226..230
};

// The values the dialog started a new stop with last ("Store_Hst=H").
struct StopDialogMemory {
  bool any = false;
  uint32_t categories = 0, flags = 0;
  int32_t limit = 0;
  uint32_t departureSignal = 0;
};

struct StopDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Stops& stops;
  // The rule-list text forms in dialog mode (messages set).
  const RuleTextContext& rules;
  std::function<void(int topic)> help;
  // After a stop changed (the views redraw the cell).
  std::function<void()> changed;
  // The signal element of a name that can govern a departure (main,
  // combined or level-crossing signal), 0 when there is none; and the name
  // of an element.
  std::function<uint32_t(std::u16string_view name)> findDepartureSignal;
  std::function<std::u16string(uint32_t signal)> signalName;
  // "Store_Hst": new stops start with the values last entered.
  bool storeLast = true;
  StopDialogMemory last;
};

// The dwell list as typed: "30s:1,60s:3" (the unit letter is the first
// character of text 17180).
std::u16string dwellText(const std::vector<DwellPair>& dwells, const TextSource& texts);
// Reads a typed dwell list: 0, or the message that refuses it (350 more
// than 50 items, 351 an item that does not parse, 352 a dwell time outside
// 0..960, 353 a weight outside 1..100, 354 a dwell time given twice, with
// that time in `bad`).
int readDwellText(std::u16string_view text, const TextSource& texts, std::vector<DwellPair>& out, int& bad);

// Opens the dialog for the stop on the cell (a new stop when the cell has
// none). False when nothing changed or the cell is no stop cell.
bool runStopDialog(StopDialogContext& ctx, int x, int y, int level);

}  // namespace velk
