// The list of signal elements (name, kind, position, state, expression) with
// editing the chosen element and putting the edit window's cursor on it, and
// the search for signal elements by name and kind from the edit menu.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "installations/rules/cell_search.h"
#include "installations/signals/signal_dialogs.h"

namespace velk {

enum : int {
  kSignalElementListDialog = 433,
  kSignalElementSearchDialog = 434,
  kHelpSignalElementList = 43543,
  kHelpSignalElementSearch = 43544,
};

// Controls of the element list.
enum : int {
  kCtlElemListHeading = 139,
  kCtlElemListRows = 140,
  kCtlElemListEdit = 150,
  kCtlElemListGoTo = 151,
};

// Controls of the element search.
enum : int {
  kCtlElemFindName = 140,
  kCtlElemFindKind = 141,
  kCtlElemFindFromStart = 173,
  kCtlElemFindFromCursor = 174,
};

// Messages of the element search.
enum : int { kMessageNoSignalElement = 944 };

// One row of the list: name, kind, position, state of the cell's aspect
// (go, caution, stop; "-" for contacts and cells without a signal symbol)
// and the expression in text form; distant and combined signals add the
// linked element after ">".
std::u16string signalElementRow(const TextSource& texts, const Signals& s, const SignalElement& e);

// The list; `goTo` puts the current edit window's cursor on a cell (false
// when there is no edit window). Editing runs the element dialog. True when
// the list ended by going to an element.
bool runSignalElementList(SignalDialogContext& ctx, const std::function<bool(int x, int y, int level)>& goTo);

struct ElementSearchSettings {
  std::u16string name;  // a part of the name, case ignored; empty: every name
  int kind = 0;         // a SignalKind; 0 every kind
  bool fromCursor = false;
};

// The first element in search order strictly after `after` (from the
// beginning when none) that matches.
std::optional<CellPosition> findSignalElement(const Signals& s, const ElementSearchSettings& settings,
                                              const std::optional<CellPosition>& after);

// The dialog and then the search from the cursor or the beginning. After a
// hit the settings start from the cursor, so that the next search goes on
// after the element found. The hit, or nothing (cancelled, not found).
std::optional<CellPosition> runSignalElementSearch(SignalDialogContext& ctx, ElementSearchSettings& settings,
                                                   const CellPosition& cursor);

}  // namespace velk
