// The log point dialog (name, the directions of the trains logged, what
// is logged, switched off; an empty name deletes the point) and the log
// options dialog (what the log holds, its encoding, column separator and
// comment character).
#pragma once
#include <functional>
#include <string>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/logpoints/log_points.h"

namespace velk {

enum : int {
  kLogPointDialog = 310,
  kLogOptionsDialog = 396,
  kLogPointListDialog = 429,
  kHelpLogPoint = 43580,
  kHelpLogOptions = 43581,
  kHelpLogPointList = 43582,
};

// Controls of the log point list.
enum : int {
  kCtlLogListHeading = 200,
  kCtlLogListRows = 201,
  kCtlLogListEdit = 202,
  kCtlLogListGoTo = 203,
  kCtlLogListOnOff = 204,
};

// Controls of the log point dialog.
enum : int {
  kCtlLogName = 200,
  kCtlLogDirFirst = 201,  // 201..208: direction bits 1, 2, 4 ... 128
  kCtlLogEnter = 210,     // 210..214: flags 0x01, 0x02, 0x04, 0x08, 0x10
  kCtlLogLabel = 220,     // labels 220..223
};

// Controls of the log options dialog.
enum : int {
  kCtlLogOptPoints = 200,
  kCtlLogOptStatus = 201,
  kCtlLogOptInstallations = 202,
  kCtlLogOptEncoding = 203,
  kCtlLogOptSeparator = 204,
  kCtlLogOptComment = 205,
  kCtlLogOptLabel = 210,  // labels 210..214
};

// Messages of the log options dialog.
enum : int { kMsgLogSeparator = 366, kMsgLogComment = 367 };

struct LogDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  LogPoints& points;
  std::function<void(int topic)> help;
  // After a point or the options changed (views redraw; options are saved).
  std::function<void()> changed;
};

// The dialog of the log point on the cell (a new one when it has none).
// True when a point was created, changed or deleted.
bool runLogPointDialog(LogDialogContext& ctx, int x, int y, int level);
// The log options; true when they changed (a running log has ended).
bool runLogOptionsDialog(LogDialogContext& ctx);
// The list of log points: edit one, switch it on or off, or put the
// cursor on it (`goTo`, which ends the list when it succeeds). True when
// the cursor went to a point.
bool runLogPointList(LogDialogContext& ctx, const std::function<bool(int x, int y, int level)>& goTo);
// A row of the list: name, position and whether the point is on.
std::u16string logPointRow(const TextSource& texts, const LogPoint& p);

}  // namespace velk
