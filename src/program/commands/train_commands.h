// The train commands beside the train form: splitting a train, choosing
// the part that stays under manual control after a split, putting trains on
// the layout, sending them to their depot, deleting them, manual control by
// line and number, and the train table.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "program/commands/train_dialogs.h"

namespace velk {

enum : int {
  kSplitDialog = 343,
  kControlPartDialog = 344,
  kPutOnLayoutDialog = 345,
  kSendToDepotDialog = 346,
  kDeleteTrainsDialog = 347,
  kManualControlDialog = 348,
  kTrainTableDialog = 349,
  kHelpSplit = 43513,
  kHelpControlPart = 43514,
  kHelpPutOnLayout = 43515,
  kHelpSendToDepot = 43516,
  kHelpDeleteTrains = 43517,
  kHelpManualControl = 43518,
  kHelpTrainTable = 43519,
};

// Controls of the split dialog.
enum : int { kCtlSplitIndex = 140, kCtlSplitHint = 141 };  // hints 141..143
// Controls of the control-part dialog.
enum : int {
  kCtlPartFirst = 140,
  kCtlPartSecond = 141,
  kCtlPartNeither = 142,
  kCtlPartPictureA = 143,
  kCtlPartPictureB = 144
};
// Controls of the line-and-number command dialogs.
enum : int {
  kCtlCmdLine = 140,
  kCtlCmdNumber = 141,
  kCtlCmdBox = 142,       // marker box, or "trains on the layout too"
  kCtlCmdSwitches = 143,  // manual control: decide at every switch
  kCtlCmdNoSwitches = 144,
  kCtlCmdFollow = 145,  // manual control: the edit window follows the train
  kCtlCmdRelease = 146,
};
// Controls of the train table.
enum : int {
  kCtlTableList = 140,
  kCtlTablePattern = 141,
  kCtlTableDepot = 142,
  kCtlTableApply = 143,
  kCtlTablePage = 144,
  kCtlTableEdit = 145,
  kCtlTableShow = 146,
  kCtlTableManual = 147,
  kCtlTableNew = 148,
};

// The program-lifetime fields of the command dialogs.
struct TrainCommandFields {
  std::u16string line, number;
  bool marker = false, onLayoutToo = false;
  bool switches = true, follow = true;
};
TrainCommandFields& trainCommandFields();

struct TrainCommandContext {
  TrainDialogContext& train;
  TrainCommandFields& fields;
  // Manual control: whether the edit window follows the controlled train.
  std::function<void(bool follow)> follow;
  // The train table: shows the cell in the current edit window; false when
  // there is none.
  std::function<bool(int x, int y, int level)> show;
};

// The split dialog; true when the train was divided (it is gone then).
bool runSplitDialog(TrainDialogContext& ctx, Train& train);
// After a split of a controlled train: which part stays under manual
// control. Returns `defaultPart` when the dialog is closed.
Train* chooseControlPart(TrainDialogContext& ctx, Train& first, Train& second, Train* defaultPart);

void runPutOnLayout(TrainCommandContext& ctx);
void runSendToDepot(TrainCommandContext& ctx);
void runDeleteTrains(TrainCommandContext& ctx);
void runManualControl(TrainCommandContext& ctx);

// The train table's filters.
struct TrainTableFilter {
  std::u16string pattern;  // up to 12 characters, '?' any, '*' the rest; empty: all
  bool homeLine = true, currentLine = true;
  uint16_t depot = 0;  // 0: any
  int track = 0;       // 0: any track of the depot
  uint32_t days = 0x7F;
  uint32_t vehicle = 0;  // 0: any
};
bool linePatternMatches(std::u16string_view pattern, std::u16string_view name);
// The weekly minutes a train spends on the layout over the selected days;
// -1 when it has no timetable entries.
int weeklyLayoutMinutes(const Train& t, uint32_t days);
// The table's title and its rows (page 1 or 2), with the trains shown.
struct TrainTableRows {
  std::u16string title;
  std::vector<std::u16string> rows;
  std::vector<const Train*> trains;
};
TrainTableRows trainTableRows(const TrainDialogContext& ctx, const TrainTableFilter& filter, int page);
void runTrainTable(TrainCommandContext& ctx, const TrainTableFilter& filter);

}  // namespace velk
