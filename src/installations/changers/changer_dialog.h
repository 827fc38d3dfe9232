// The changer dialog: the changer's name, the directions it acts for and
// its rule list (the first rule that matches a passing train is applied).
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/dialog_fields.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/changers/changers.h"

namespace velk {

enum : int {
  kChangerDialog = 378,
  kHelpChanger = 43570,
};

// Controls of the changer dialog.
enum : int {
  kCtlChangerName = 200,
  kCtlChangerDirFirst = 201,  // the two directions of the cell's track
  kCtlChangerDirSecond = 202,
  kCtlChangerRules = 203,
  kCtlChangerCaption = 204,  // labels 204..206
  kCtlChangerCopy = 207,     // settings copy (data type D)
  kCtlChangerPaste = 208,    // paste of a copy of type T, D or A
};

struct ChangerDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  TrainChangers& changers;
  // The rule-list text forms in dialog mode (messages set).
  const RuleTextContext& rules;
  std::function<void(int topic)> help;
  // After a changer changed (the views redraw the cell).
  std::function<void()> changed;
  SettingsClipboard clipboard;
};

// Opens the dialog for the changer on the cell (a new changer when the
// cell has none). False when nothing changed or the cell is no changer cell.
bool runChangerDialog(ChangerDialogContext& ctx, int x, int y, int level);

}  // namespace velk
