// The list of switches (number, control type, position, kind of cell and
// legs) with editing the chosen switch and putting the edit window's cursor
// on it, and the search for switches of a control type from the edit menu.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "installations/rules/cell_search.h"
#include "installations/switches/switch_dialogs.h"

namespace velk {

enum : int {
  kSwitchListDialog = 808,
  kSwitchTypeSearchDialog = 809,
  kHelpSwitchList = 44130,
  kHelpSwitchTypeSearch = 44131,
};

// Controls of the switch list.
enum : int {
  kCtlSwListHeading = 139,
  kCtlSwListRows = 140,
  kCtlSwListEdit = 150,
  kCtlSwListGoTo = 151,
};

// Controls of the switch-type search.
enum : int {
  kCtlSwFindType = 140,
  kCtlSwFindFromStart = 173,
  kCtlSwFindFromCursor = 174,
};

// Messages of the switch-type search.
enum : int { kMessageNoSwitchOfType = 945 };

// Whether a control type has a settings dialog (manual and fixed switches
// have only their type and number).
inline bool switchTypeHasSettings(int type) {
  return validSwitchType(type) && type != kSwitchManual && (type < kSwitchFixed1 || type > kSwitchFixed3);
}

// Edits a switch element: the settings dialog of its control type, or for
// manual and fixed switches the dialog of type and number. True when changed.
bool runEditSwitch(SwitchDialogContext& ctx, int x, int y, int level, int index);

// One row of the list: the number with the letter a..d of a crossing
// sub-element, the control type, the position, the kind of switch and the
// legs as entry > exit 1 / exit 2 [/ exit 3].
std::u16string switchListRow(const TextSource& texts, const SwitchElement& e);

// The list; `goTo` puts the current edit window's cursor on a cell (false
// when there is no edit window). Editing runs the settings dialog of the
// switch's control type, or for manual and fixed switches the dialog of
// type and number. True when the list ended by going to a switch.
bool runSwitchList(SwitchDialogContext& ctx, const std::function<bool(int x, int y, int level)>& goTo);

struct SwitchSearchSettings {
  int type = kSwitchManual;  // a control type
  bool fromCursor = false;
};

// The first switch in search order strictly after `after` (from the
// beginning when none) whose control type is `type`.
std::optional<CellPosition> findSwitchOfType(const Switches& s, int type, const std::optional<CellPosition>& after);

// The dialog and then the search from the cursor or the beginning. After a
// hit the settings start from the cursor, so that the next search goes on
// after the switch found. The hit, or nothing (cancelled, not found).
std::optional<CellPosition> runSwitchTypeSearch(SwitchDialogContext& ctx, SwitchSearchSettings& settings,
                                                const CellPosition& cursor);

}  // namespace velk
