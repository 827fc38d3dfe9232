// The four clock dialogs of the options menu: speed, set clock, alarm, day
// and night. Each checks its fields on OK, reports a refused field with its
// message and stays open with the focus on that field.
#pragma once
#include <functional>

#include "frame/platform/dialog_host.h"

namespace velk {

class Clock;
class Messages;
class Platform;
class TimeText;
class TextSource;

// Template numbers.
enum : int {
  kSpeedDialog = 40,
  kSetClockDialog = 41,
  kAlarmDialog = 42,
  kDayNightDialog = 43,
};

// Control numbers shared by the clock dialogs.
enum : int {
  kCtlOk = 1,
  kCtlCancel = 2,
  kCtlHelp = 100,
  kCtlField0 = 140,  // edit fields 140..147
  kCtlCheck0 = 160,  // check boxes 160, 161
  kCtlLabel0 = 190,  // labels 190..197
};

const DialogTemplate& clockDialogTemplate(int number);

struct ClockDialogContext {
  Platform& platform;
  Messages& messages;
  const TextSource& texts;
  const TimeText& timeText;
  Clock& clock;
  std::function<void()> layoutModified;  // a day-and-night time changed
  std::function<void(int)> help;         // help topic of the dialog
};

// Each returns the dialog framework's result: kDialogOk (2) when applied,
// kDialogCancel (1) when cancelled or not shown.
int runSpeedDialog(ClockDialogContext& ctx);
int runSetClockDialog(ClockDialogContext& ctx);
int runAlarmDialog(ClockDialogContext& ctx);
int runDayNightDialog(ClockDialogContext& ctx);

}  // namespace velk
