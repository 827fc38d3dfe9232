// The searches of the edit menu (commands 325-327): the text search over the
// layout's named objects and the symbol search over the grid. Both walk the
// layout in one order (levels 0 down to -4, rows top to bottom, cells left
// to right) and, from the cursor, start strictly after the cursor's cell, so
// repeating a search moves on to the next hit instead of finding the object
// under the cursor again. The dialogs keep their choices in the options `E`,
// `SuchText0..19` and `SuchSym`.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/char_folding.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/options.h"
#include "layout/general.h"

namespace velk {

enum : int {
  kDialogTextSearch = 18,
  kDialogSymbolSearch = 20,
  kHelpTextSearch = 43102,
  kHelpSymbolSearch = 43103,
};

// Controls of the text search dialog.
enum : int {
  kCtlSearchText = 140,   // editable combo box with the last 20 texts
  kCtlSearchCase = 160,   // match case
  kCtlSearchFold = 161,   // equivalent characters
  kCtlSearchWords = 162,  // whole words
  kCtlSearchTexts = 170,  // objects: layout texts
  kCtlSearchInfo = 171,   //          info points
  kCtlSearchNames = 172,  //          names of the position marks
  kCtlSearchFromStart = 173,
  kCtlSearchFromCursor = 174,
};

// Controls of the symbol search dialog (start radios as above).
enum : int {
  kCtlSymbolWord = 140,       // the symbol word in hexadecimal
  kCtlSymbolAllLevels = 160,  // unchecked: only the cursor's level
  kCtlSymbolAtCursor = 120,   // takes the cursor cell's symbol into the field
};

// The object kinds of the text search, as letters of option E.
enum : char16_t { kObjectsTexts = u'T', kObjectsInfo = u'I', kObjectsNames = u'N' };

struct TextSearchSettings {
  std::u16string text;
  char16_t objects = kObjectsTexts;
  bool fromCursor = false;
  bool matchCase = false, fold = false, wholeWords = false;
};
// Option E: the objects letter, "A" (from the beginning) or "P" (from the
// cursor), then "G", "D", "W" for the three check boxes that are set.
TextSearchSettings textSearchFromOption(const std::u16string& e);
std::u16string textSearchOption(const TextSearchSettings& s);

struct SymbolSearchSettings {
  // The empty cell's word (0xC000): none chosen yet. Word 0 is a track form.
  uint16_t word = 0xC000;
  bool fromCursor = false;
  bool allLevels = true;
};
// Option SuchSym: "%04X,<A|P><G|E>" (G all levels, E the cursor's level);
// anything else gives the defaults.
SymbolSearchSettings symbolSearchFromOption(const std::u16string& s);
std::u16string symbolSearchOption(const SymbolSearchSettings& s);

// The order every search walks the layout in.
int64_t searchOrder(const GridPos& p);

// A text of the layout with the cell it belongs to.
struct TextObject {
  GridPos pos;
  std::u16string text;
};

// The first object, in search order strictly after `after` (from the
// beginning when none), whose text contains the pattern.
std::optional<GridPos> findText(const std::vector<TextObject>& objects, const TextSearchSettings& s,
                                const std::optional<GridPos>& after, const CharFolding* folding);

struct SearchContext {
  DialogFramework& dialogs;
  Messages& messages;
  Options& options;
  GridPos cursor;                        // the active view's cursor
  const CharFolding* folding = nullptr;  // the character equivalences
  // The texts of each kind of object; a kind without provider does not
  // exist in this layout yet and cannot be chosen.
  std::function<std::vector<TextObject>()> layoutTexts{}, infoPoints{}, markNames{};
  // The first cell holding `word`, in search order strictly after `after`
  // (from the beginning when none), on `level` only when given.
  std::function<std::optional<GridPos>(uint16_t word, const std::optional<GridPos>& after, std::optional<int> level)>
      findSymbol{};
  uint16_t symbolAtCursor = 0xC000;  // the empty cell: nothing to take
  // The info box shown while searching (label, title); may stay unset.
  std::function<void(int label, int title)> openInfo{};
  std::function<void()> closeInfo{};
  std::function<void(int topic)> help{};
};

enum class LastSearch { None, Text, Symbol };

// Runs the dialog and then the search; the hit, or nothing (cancelled, not
// found). The choices go into the options; `ran` tells whether the dialog
// was confirmed and the search ran.
std::optional<GridPos> runTextSearch(SearchContext& ctx, bool* ran = nullptr);
std::optional<GridPos> runSymbolSearch(SearchContext& ctx, bool* ran = nullptr);
// The search of the options again, from the cursor, without its dialog.
std::optional<GridPos> repeatSearch(SearchContext& ctx, LastSearch last);

}  // namespace velk
