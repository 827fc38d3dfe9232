// The sound point dialog: what a passing train does (horn, horn with a
// wait, bell for its length, endless bell, bell stop), the directions the
// point acts for and which trains (all, those a rule list selects, all but
// those). A point with neither horn nor bell is refused.
#pragma once
#include <functional>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/soundpoints/soundpoints.h"

namespace velk {

enum : int {
  kSoundPointDialog = 380,
  kHelpSoundPoint = 43600,
};

// Controls of the sound point dialog.
enum : int {
  kCtlSoundHorn = 210,  // 210..212: none, horn, horn and wait
  kCtlSoundBell = 213,  // 213..216: none, for its length, stop, endless
  kCtlSoundDirFirst = 217,
  kCtlSoundDirSecond = 218,
  kCtlSoundTrains = 219,  // 219..221: all, only selected, all but selected
  kCtlSoundRules = 222,
  kCtlSoundCaption = 223,  // labels 223..226
};

struct SoundPointDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  SoundPoints& points;
  const RuleTextContext& rules;
  std::function<void(int topic)> help;
  std::function<void()> changed;
};

// Opens the dialog for the point on the cell (a new one when the cell has
// none). False when cancelled or the cell is no sound-point cell.
bool runSoundPointDialog(SoundPointDialogContext& ctx, int x, int y, int level);

}  // namespace velk
