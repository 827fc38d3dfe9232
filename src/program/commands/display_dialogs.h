// The display options dialog (command 340) and the scale dialog (command
// 388). The display options are the switches behind the status window's
// toggle buttons, the shown-or-hidden switches of hidden installations, the
// train labels and the frame rate; the scale is the layout's cells per
// kilometre, which sets how fast trains cross a cell.
#pragma once
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kDisplayOptionsDialog = 72,
  kScaleDialog = 388,
  kHelpDisplayOptions = 43032,
  kHelpScale = 43033,
};

// Controls of the display options dialog.
enum : int {
  kCtlFrameRate = 140,
  kCtlShowInfoMarks = 160,   // I
  kCtlShowLogMarks = 161,    // Log_P
  kCtlShowContacts = 162,    // the first letter of H
  kCtlShowChangers = 163,    // Lwx
  kCtlShowReversing = 164,   // Rangp
  kCtlShowTexts = 165,       // Txte
  kCtlShowBallast = 166,     // Schotter
  kCtlShowWater = 167,       // FwH2O
  kCtlShowBus = 168,         // FwBus
  kCtlAnimations = 169,      // Anima: all on or all off
  kCtlSelectionShown = 170,  // the selection's visibility
  kCtlHiddenSignals = 171,   // Sige "A"
  kCtlHiddenLimits = 172,    // Lfst "A"
  kCtlHiddenStops = 173,     // AnzHst "A"
  kCtlLabelLine = 174,       // ZugTxte 0x01
  kCtlLabelNumber = 175,     // ZugTxte 0x02
  kCtlLabelWaiting = 176,    // ZugTxte 0x20
};

// Controls of the scale dialog.
enum : int { kCtlScale = 140 };

// Messages of the scale dialog.
enum : int {
  kErrorNotANumber = 291,  // text 8006
  kErrorScaleRange = 294,  // text 18779
  kTextScaleRange = 18779,
  kScaleMin = 2,
  kScaleMax = 90,
};

struct DisplayDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  Options& options;
  bool selectionVisible = false;  // in: shown now; out: as chosen
  std::function<void(int topic)> help;
};

// True when OK applied the choices to the options (and selectionVisible).
// A frame rate outside 1..60 or no number keeps the current rate.
bool runDisplayOptionsDialog(DisplayDialogContext& ctx);

struct ScaleDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  GeneralSettings& layout;
  std::function<void(int topic)> help;
};

// True when OK stored a scale that differs from the layout's. A value that
// is no number or lies outside 2..90 shows its message and keeps the
// dialog open on the field.
bool runScaleDialog(ScaleDialogContext& ctx);

}  // namespace velk
