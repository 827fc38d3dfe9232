// The train options (command 397): the labels drawn over the trains in
// the edit windows (what they show, in which views, how long they may be)
// and the brake factor that sets how fast the simulation runs at every
// speed step.
#pragma once
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"

namespace velk {

enum : int {
  kTrainOptionsDialog = 447,
  kHelpTrainOptions = 43039,
};

// Controls.
enum : int {
  kCtlTrainLabelLine = 160,      // ZugTxte 0x01: line name and number
  kCtlTrainLabelWaiting = 161,   // ZugTxte 0x02: the seconds a waiting train has waited
  kCtlTrainLabelOverview = 162,  // ZugTxte 0x20: in overviews too
  kCtlTrainLabelLength = 140,    // ZugTxteZei 0..255
  kCtlTrainBrakeFactor = 141,    // BremsF 1..5000
};

// True when OK applied the options (the caller passes the brake factor on
// to the clock and shows the views again).
bool runTrainOptionsDialog(DialogFramework& dialogs, Messages& messages, Options& options);

}  // namespace velk
