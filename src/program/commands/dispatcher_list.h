// The dispatcher message list (command 430): the recorded messages with
// their day, time, lines, train number and text; going to a message's place
// in the current edit window, deleting one or all, the help of a kind, the
// copy of all rows to the clipboard. The options dialog (448) and the three
// kind settings dialogs (449, 451, 450), kept in the options file under
// DispNAllg and DispNn.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "trains/dispatcher.h"
#include "trains/lines.h"

namespace velk {

enum : int {
  kDispatcherListDialog = 300,
  kDispatcherOptionsDialog = 301,
  kDispatcherKindsDialog = 302,
  kDispatcherCloseDialog = 303,
  kHelpDispatcherList = 43500,
  kHelpDispatcherOptions = 43501,
  kHelpDispatcherKinds = 43502,
  kHelpDispatcherKindBase = 45500,  // + kind: the page of a message kind
};

// Controls of the list.
enum : int {
  kCtlDispList = 140,
  kCtlDispGoTo = 150,
  kCtlDispDelete = 151,
  kCtlDispClear = 152,
  kCtlDispKindHelp = 153,
  kCtlDispCopy = 154,
  kCtlDispOptions = 155,
  kCtlDispKinds1 = 156,  // movement and installations
  kCtlDispKinds2 = 157,  // coupling, reversing points, train changers
  kCtlDispKinds3 = 158,  // depots, timetables, time points
};

// Controls of the options dialog.
enum : int {
  kCtlDispStopEvery = 160,  // radio: every message, marked kinds, none
  kCtlDispStopMarked = 161,
  kCtlDispStopNone = 162,
  kCtlDispStopFull = 163,
  kCtlDispSound = 164,
  kCtlDispLongWaitLabel = 165,  // minutes after which a waiting train is reported
  kCtlDispLongWait = 166,
};

// Controls of a kinds dialog: row r has the label 200 + r and the radio
// buttons 220 + 3r (not recorded), 221 + 3r (recorded), 222 + 3r (recorded
// and stop).
constexpr int kCtlKindLabel = 200;
constexpr int kCtlKindRadio = 220;

// The kinds of the three settings dialogs (groups 0, 1, 2 = commands 449,
// 450, 451).
const std::vector<int>& dispatcherKindGroup(int group);

struct DispatcherListContext {
  DialogFramework& dialogs;
  Messages& messages;
  Dispatcher& dispatcher;
  const LineTable& lines;
  Options& options;
  // The depot track at a place (kind 10), empty when none.
  std::function<std::u16string(int x, int y, int level)> depotAt;
  // Puts the current edit window's cursor on the place, centred; false when
  // no edit window is open.
  std::function<bool(int x, int y, int level)> goTo;
  std::function<void(int topic)> help;
  // The envelope indicator of the status window is redrawn.
  std::function<void()> redrawIndicator;
};

// One row of the list (and of the copy): the day relative to the oldest
// message, the day name, the time, home and current line, the number and
// the text.
std::u16string dispatcherRow(const DispatcherListContext& ctx, const DispatcherMessage& m, int oldestDay);

// Warning 605 when the list is empty; otherwise the list dialog.
void runDispatcherList(DispatcherListContext& ctx);
// Question 298 before a layout with unread messages is closed: 1 close
// anyway, 2 show the list (the close is refused), 0 cancelled.
int askCloseWithUnreadMessages(DialogFramework& dialogs);
// True when OK applied (the settings go to the options too).
bool runDispatcherOptions(DispatcherListContext& ctx);
bool runDispatcherKinds(DispatcherListContext& ctx, int group);

// The settings between the dispatcher and the options (keys DispNAllg,
// DispNn); malformed option values leave the defaults.
void dispatcherSettingsFromOptions(Dispatcher& d, const Options& o);
void dispatcherSettingsToOptions(const Dispatcher& d, Options& o);

// The envelope of status field 28: 0 no messages, 1 some (all read), 2 some
// with unread ones, 3 a full list.
int dispatcherIndicator(const Dispatcher& d);

}  // namespace velk
