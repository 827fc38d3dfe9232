// The signal dialogs: the list of signal installations (new, edit, delete,
// set the count to 0 or to the capacity), the installation dialog (name,
// capacity, threshold, count, comment and timer with its schedule, copied
// and pasted as data type A) and the element dialog of a signal cell.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/rules/rule_list.h"
#include "installations/signals/signals.h"

namespace velk {

enum : int {
  kSignalListDialog = 430,
  kSignalInstallationDialog = 431,
  kSignalElementDialog = 432,
  kHelpSignalList = 43540,
  kHelpSignalInstallation = 43541,
  kHelpSignalElement = 43542,
};

// Controls of the list.
enum : int {
  kCtlSigList = 140,
  kCtlSigNew = 150,
  kCtlSigEdit = 151,
  kCtlSigDelete = 152,
  kCtlSigEmpty = 153,
  kCtlSigFill = 154,
};

// Controls of the installation dialog.
enum : int {
  kCtlSigName = 180,
  kCtlSigCapacity = 181,
  kCtlSigThreshold = 182,
  kCtlSigCount = 183,
  kCtlSigComment = 184,
  kCtlSigTimer = 185,
  kCtlSigAdds = 186,
  kCtlSigDuration = 187,
  kCtlSigDay = 188,
  kCtlSigSchedule = 189,
  kCtlSigCopy = 190,
  kCtlSigPaste = 191,
};

// Controls of the element dialog.
enum : int {
  kCtlElemName = 200,
  kCtlElemForm = 201,
  kCtlElemExpression = 202,
  kCtlElemLink = 203,
  kCtlElemCaution = 204,
  kCtlElemLimitOn = 205,
  kCtlElemLimit = 206,
  kCtlElemListA = 207,
  kCtlElemListB = 208,
  kCtlElemDelays = 209,
  kCtlElemDelayA = 210,
  kCtlElemDelayB = 211,
  kCtlElemUnits = 212,
  kCtlElemHidden = 213,
  kCtlElemOpposite = 214,
  kCtlElemRulesOn = 215,
  kCtlElemRulesNot = 216,
  kCtlElemRules = 217,
  kCtlElemDepotsOn = 218,
  kCtlElemDepotsNot = 219,
  kCtlElemDepots = 220,
};

struct SignalDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Signals& signals;
  // The rule-list text forms in dialog mode (its messages set); without
  // it the rule list field is left as it is.
  const RuleTextContext* rules = nullptr;
  std::function<void(int topic)> help;
  // After signals changed (the views are redrawn).
  std::function<void()> changed;
  // The clipboard of the timer settings copy: puts the lines as data type
  // A; takes the lines of a copy of type A, T or D (false when there is none).
  std::function<void(const std::vector<std::u16string>& lines)> copyTimer;
  std::function<bool(char& type, std::vector<std::u16string>& lines)> pasteTimer;
};

// One row of the list: name, count, capacity, threshold, state, elements using it.
std::u16string signalListRow(const SignalDialogContext& ctx, const SignalInstallation& i);

void runSignalInstallationList(SignalDialogContext& ctx);
// number 0: a new installation (its number in *created). True when saved.
bool runSignalInstallation(SignalDialogContext& ctx, uint32_t number, uint32_t* created = nullptr);
// The element on a signal cell; true when it was changed.
bool runSignalElement(SignalDialogContext& ctx, int x, int y, int level);

}  // namespace velk
