// Dialogs of the layout and of the program's settings that need no module
// of their own: the layout's general information (command 307: title,
// author, description), the mouse options (393: edge scrolling, dragging,
// cursor set, edge-scroll interval) and the list of the places of time
// points or train changers (423, 424) with Go to and the object's dialog.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kGeneralInfoDialog = 440,
  kMouseOptionsDialog = 441,
  kPlaceListDialog = 442,
  kEnlargedSymbolDialog = 443,
  kHelpGeneralInfo = 42041,
  kHelpMouseOptions = 43037,
  kHelpPlaceList = 42080,
};

// Controls.
enum : int {
  kCtlInfoTitle = 140,
  kCtlInfoAuthor = 141,
  kCtlInfoDescription = 142,
  kCtlMouseEdgeScroll = 160,   // MausRR
  kCtlMouseDragPans = 161,     // MausRD
  kCtlMouseCursorPlain = 170,  // MausCs "M" / "P"
  kCtlMouseCursorCross = 171,
  kCtlMouseInterval = 140,  // MausRBr 10..100
  kCtlPlaceList = 140,
  kCtlPlaceGoTo = 150,
  kCtlPlaceOpen = 151,
  kCtlEnlargedPicture = 180,
};

// The cell at the cursor enlarged (command 497): `pixels` is the cell's
// picture (0xFFRRGGBB rows from the top), shown scaled up by whole steps;
// `caption` names the cell.
void runEnlargedSymbol(DialogFramework& dialogs, const std::u16string& caption, const std::vector<uint32_t>& pixels,
                       int width, int height);

// True when OK changed something (the layout is then marked modified by
// the caller).
bool runGeneralInfoDialog(DialogFramework& dialogs, GeneralSettings& general, const std::function<void(int)>& help);

// True when OK applied the options.
bool runMouseOptionsDialog(DialogFramework& dialogs, Messages& messages, Options& options,
                           const std::function<void(int)>& help);

struct PlaceListRow {
  std::u16string text;
  int x = 0, y = 0, level = 0;
};

struct PlaceListContext {
  DialogFramework& dialogs;
  int captionText = 0;
  // The rows, taken anew after an object's dialog.
  std::function<std::vector<PlaceListRow>()> rows;
  // Puts the current edit window's cursor on the place; false without one.
  std::function<bool(int x, int y, int level)> goTo;
  // The dialog of the object at the place.
  std::function<void(int x, int y, int level)> open;
  std::function<void(int)> help;
};

// The list; true when Go to moved a cursor (the list closes then).
bool runPlaceList(PlaceListContext& ctx);

}  // namespace velk
