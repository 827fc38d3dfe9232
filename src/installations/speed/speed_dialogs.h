// The dialogs of speed-limit installations (one speed for every train, or
// a table of ten categories by three groups whose empty fields take the
// value of a neighbour; the group-3 table for marked trains; a rule list;
// the directions; hiding) and of buffer stops (the turn-around time).
#pragma once
#include <array>
#include <functional>
#include <string>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/speed/speed.h"

namespace velk {

enum : int {
  kSpeedLimitDialog = 361,
  kBufferStopDialog = 362,
  kHelpSpeedLimit = 43561,
  kHelpBufferStop = 43562,
};

// Controls of the speed-limit dialog.
enum : int {
  kCtlLimitOne = 200,    // radio: one speed for all
  kCtlLimitTable = 201,  // radio: the table
  kCtlLimitAll = 202,    // the one speed (km/h)
  kCtlLimitSpeed = 210,  // 210 + 10 * (group - 1) + (category - 1): the table (km/h)
  kCtlLimitStateGroup3 = 240,
  kCtlLimitDepotGroup3 = 241,
  kCtlLimitHidden = 242,
  kCtlLimitRulesNone = 243,  // radio: no rule list, only matching, not matching
  kCtlLimitRulesOnly = 244,
  kCtlLimitRulesNot = 245,
  kCtlLimitRules = 246,
  kCtlLimitDirFirst = 247,
  kCtlLimitDirSecond = 248,
  kCtlLimitLabel = 250,  // labels 250..265
};

// Controls of the buffer-stop dialog.
enum : int { kCtlBufferTime = 200, kCtlBufferLabel = 201 };

struct SpeedDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  SpeedLimits& limits;
  BufferStops& buffers;
  // The rule-list text forms in dialog mode (messages set).
  const RuleTextContext& rules;
  std::function<void(int topic)> help;
  // After an installation changed (the views redraw the cell).
  std::function<void()> changed;
};

// The speed table from its thirty fields (km/h, whole numbers 0..600): an
// empty field takes the value of the category before it in its group; the
// first category of group 1 must be given, that of group 2 takes group 1's,
// that of group 3 group 2's. Returns false at the first field that must be
// given and does not parse or lies outside 0..600 (its group and category
// index in `group`, `category`, 0-based).
using SpeedFields = std::array<std::array<std::u16string, 10>, 3>;
bool readSpeedTable(const SpeedFields& fields, std::array<std::array<uint32_t, 10>, 3>& out, int& group, int& category);

// Opens the dialog for the installation on the cell (a new one when it has
// none). False when nothing changed or the cell is no speed-limit cell.
bool runSpeedLimitDialog(SpeedDialogContext& ctx, int x, int y, int level);
// The same for a buffer stop.
bool runBufferStopDialog(SpeedDialogContext& ctx, int x, int y, int level);

}  // namespace velk
