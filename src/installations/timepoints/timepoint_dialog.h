// The time-point dialog: the point's name (renaming all its places or
// moving this place to another point), which trains it holds (rule list),
// what the others do, its queue capacity, reset times and speed limit, and
// for this place its directions and departure signal. The schedule is kept
// as it is (it travels with the settings copy).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "frame/dialogs/dialog_fields.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/timepoints/timepoints.h"

namespace velk {

class TimeText;

enum : int {
  kTimePointDialog = 364,
  kHelpTimePoint = 43572,
};

// Controls of the time-point dialog.
enum : int {
  kCtlTpName = 200,
  kCtlTpCapacity = 201,
  kCtlTpLimit = 202,
  kCtlTpSignal = 203,
  kCtlTpRules = 204,
  kCtlTpReset = 205,  // 205..210: the six reset times
  kCtlTpPass = 211,   // radio 211..214: pass, halt, close up behind halted, behind all
  kCtlTpNoMissed = 215,
  kCtlTpNoLate = 216,
  kCtlTpQueuedPass = 217,
  kCtlTpDwellArrival = 218,
  kCtlTpMark = 219,
  kCtlTpDirection = 220,  // 220..227: direction codes 0..7 (those of the cell shown)
  kCtlTpLabel = 230,      // labels 230..236
  kCtlTpDay = 240,        // the day whose departures are shown
  kCtlTpSchedule = 241,   // its 24 hour lines
  kCtlTpScheduleLabel = 242,
  kCtlTpQueueLength = 243,  // the missed departures kept
  kCtlTpCopy = 244,         // settings copy (data type T)
  kCtlTpPaste = 245,        // paste of a copy of type T, D or A
};

struct TimePointDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  TimePoints& points;
  const RuleTextContext& rules;
  const TimeText& time;
  std::function<void(int topic)> help;
  std::function<void()> changed;
  // The signal element of a name that can govern a departure, 0 none; and
  // the name of an element.
  std::function<uint32_t(std::u16string_view name)> findDepartureSignal;
  std::function<std::u16string(uint32_t signal)> signalName;
  SettingsClipboard clipboard;
};

// Opens the dialog for the place on the cell (a new place when the cell has
// none). False when nothing changed or the cell is no time-point cell.
bool runTimePointDialog(TimePointDialogContext& ctx, int x, int y, int level);

}  // namespace velk
