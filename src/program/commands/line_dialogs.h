// The line dialogs (commands 305 and 422): the list of lines in table order
// with their usage counts, and from it a new line, renaming or moving a
// line, its free text and deleting a line that no train uses.
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "trains/train_system.h"

namespace velk {

enum : int {
  kLineListDialog = 320,
  kLineNewDialog = 321,
  kLineRenameDialog = 322,
  kLineTextDialog = 323,
  kHelpLineList = 43520,
  kHelpLineNew = 43521,
  kHelpLineRename = 43522,
  kHelpLineText = 43523,
};

// Controls of the list.
enum : int {
  kCtlLinList = 140,
  kCtlLinHeader = 141,
  kCtlLinRename = 150,
  kCtlLinNew = 151,
  kCtlLinDelete = 152,
  kCtlLinText = 153,
};

// Controls of the new-line and rename dialogs.
enum : int {
  kCtlLinName = 160,
  kCtlLinBehind = 161,
  kCtlLinStay = 162,  // radio: stay, one up, one down, behind the line in kCtlLinBehind
  kCtlLinUp = 163,
  kCtlLinDown = 164,
  kCtlLinBehindChoice = 165,
  kCtlLinTextEdit = 170,
};

struct LineDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  TrainSystem& trains;
  std::function<void(int topic)> help;
  // After the table changed (views and train lists are redrawn).
  std::function<void()> changed;
};

// One row of the list: the name padded to 12, the counts of trains with
// this home line, of those stored as it, of those running as another line,
// of other trains running as it on the layout, and of the trains on the
// layout that run as it.
std::u16string lineListRow(const TrainSystem& trains, uint32_t id);

void runLineList(LineDialogContext& ctx);
// The new-line dialog with the insert-behind line preset; the new id, 0
// when cancelled.
uint32_t runNewLine(LineDialogContext& ctx, uint32_t behind);
// True when the line was renamed or moved.
bool runRenameLine(LineDialogContext& ctx, uint32_t id);
// True when the text was stored.
bool runLineText(LineDialogContext& ctx, uint32_t id);
// Deletes the line; a line that trains use is refused with message 382.
bool deleteLineChecked(LineDialogContext& ctx, uint32_t id);

}  // namespace velk
