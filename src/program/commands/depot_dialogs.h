// The depot dialogs (command 421): the list of every depot track, a new
// track on the depot symbol at the edit window's cursor, a track's exit
// direction, leaving speed and options, renaming a depot and deleting a
// track that no train needs.
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "sim/time_text.h"
#include "trains/train_system.h"

namespace velk {

enum : int {
  kDepotListDialog = 330,
  kDepotTrackDialog = 331,
  kDepotRenameDialog = 332,
  kHelpDepotList = 43530,
  kHelpDepotTrack = 43531,
  kHelpDepotRename = 43532,
};

// Controls of the list.
enum : int {
  kCtlDepList = 140,
  kCtlDepHeader = 141,
  kCtlDepNew = 150,
  kCtlDepEdit = 151,
  kCtlDepRename = 152,
  kCtlDepDelete = 153,
};

// Controls of the track dialog: the option check boxes are 200 + the bit's
// place in kDepotOptionBits.
enum : int {
  kCtlDepName = 180,
  kCtlDepNumber = 181,
  kCtlDepPosition = 182,
  kCtlDepDirFirst = 183,  // radio: the two directions of the cell's symbol
  kCtlDepDirSecond = 184,
  kCtlDepSpeed = 185,
  kCtlDepOption = 200,
  kCtlDepNewName = 186,  // rename dialog
};

// The option bits in the order of their check boxes.
constexpr uint32_t kDepotOptionBits[7] = {kTrackCountVehicles, kTrackKeepLine,     kTrackKeepGroup,
                                          kTrackKeepCategory,  kTrackOnlyTargeted, kTrackOnlyWithTarget,
                                          kTrackPassThrough};

struct DepotDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  TrainSystem& trains;
  const TimeText& time;
  std::function<void(int topic)> help;
  // After depots changed (the views are redrawn).
  std::function<void()> changed;
  // The cursor cell of the current edit window; false when none is open.
  std::function<bool(int& x, int& y, int& level)> cursor;
};

// One row of the list: "name:nn", short name, position, exit direction,
// leaving speed (km/h, "---" none) and the option bits.
std::u16string depotListRow(const DepotDialogContext& ctx, const Depot& d, const DepotTrack& t);

void runDepotList(DepotDialogContext& ctx);
// A new track on the cursor cell; true when created (or moved there).
bool runNewDepotTrack(DepotDialogContext& ctx);
// True when the track's values were changed.
bool runEditDepotTrack(DepotDialogContext& ctx, uint16_t depot, int track);
bool runRenameDepot(DepotDialogContext& ctx, uint16_t depot);
// Deletes the track; refusals show message 393 with the reason.
bool deleteDepotTrackChecked(DepotDialogContext& ctx, uint16_t depot, int track);

}  // namespace velk
