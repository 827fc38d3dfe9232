// The dialogs of the layout's graphic-file lists (commands 480-483): one
// list box per list with every entry's number and file name. A file is
// chosen for the selected entry or the entry is emptied; OK cleans every
// name and stores the ones that changed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/texts/file_choice.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kGraphicListDialog = 480,
  kHelpGraphicLists = 43034,
};

// Controls of the dialog.
enum : int {
  kCtlGraphicList = 150,
  kCtlGraphicChoose = 120,  // choose a file for the selected entry (also a double click)
  kCtlGraphicClear = 121,   // empty the selected entry
};

// The four lists, by their commands.
enum class GraphicList { First = 480, Pictures = 481, SymbolSets = 482, Extra = 483 };

// The list a command edits, and its entries in the layout.
std::vector<std::u16string>& graphicListEntries(GeneralSettings& layout, GraphicList list);
// The default extension of the list's files, without the point.
std::u16string graphicListExtension(GraphicList list);
// The number shown before entry `index` (0-based): "  1: ", "A 1: " ...
std::u16string graphicListNumber(GraphicList list, int index);

// A name as it is stored: "\", "/" and ":" become blanks, leading blanks
// go, the name ends before the first "," or ";", trailing blanks go, and a
// name without a point gets the default extension. An empty result stays
// empty. At most kMaxListName characters are kept.
std::u16string cleanGraphicFileName(std::u16string_view name, std::u16string_view extension);

struct GraphicListContext {
  DialogFramework& dialogs;
  GeneralSettings& layout;
  ChooseFile chooseFile;  // the program's file dialog; unset: button 120 does nothing
  std::function<void(int topic)> help;
};

// Runs the dialog of a list. True when OK stored at least one entry that
// differs from the layout's (compared ignoring case and leading blanks).
bool runGraphicListDialog(GraphicListContext& ctx, GraphicList list);

}  // namespace velk
