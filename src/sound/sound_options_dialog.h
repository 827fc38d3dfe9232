// The sound options dialog (Options menu): all sounds on or off and the
// groups of sounds (option letters H, T, Z or V, A, B, S).
#pragma once
#include <functional>

#include "frame/dialogs/dialog_framework.h"

namespace velk {

enum : int {
  kSoundOptionsDialog = 381,
  kHelpSoundOptions = 43601,
  kCommandSoundOptions = 469,
};

enum : int {
  kCtlSoundOn = 230,
  kCtlSoundUser = 231,
  kCtlSoundEvents = 232,
  kCtlSoundTrainsNone = 233,  // 233..235: none, all trains, the followed train
  kCtlSoundAnimation = 236,
  kCtlSoundCrossings = 237,
  kCtlSoundAlarm = 238,
  kCtlSoundLabel = 239,
};

// Shows the dialog with `on` and `groups` (SoundGroup bits); true when OK
// changed them.
bool runSoundOptionsDialog(DialogFramework& dialogs, bool& on, unsigned& groups,
                           const std::function<void(int topic)>& help);

}  // namespace velk
