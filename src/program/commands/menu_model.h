// The main menu: seven popups with their items, each a command id with the
// text numbers of its caption (two for items whose caption follows a state),
// and the sub-popups. Captions come from the language texts; a hot key
// assigned to the command follows its caption after a tab.
#pragma once
#include <string>
#include <vector>

#include "base/text_source.h"
#include "frame/options/hotkeys.h"

namespace velk {

struct MenuEntry {
  int command = 0;     // 0: a sub-popup or a separator
  int caption = 0;     // text number (sub-popup: its caption)
  int altCaption = 0;  // caption of the second state, 0 = none
  bool separator = false;
  std::vector<MenuEntry> children;  // a sub-popup's entries
  // Stands for the list of installed languages, one item each (commands
  // kLanguageFirst + index).
  bool languageList = false;
};

struct MenuPopup {
  int caption = 0;
  std::vector<MenuEntry> entries;
};

// The main menu in its fixed order: file, edit, view, vehicles, options,
// windows, lists and help.
const std::vector<MenuPopup>& mainMenu();

// Undo and redo of layout edits (after the numbers of the command table);
// their keys are fixed: Ctrl+Z and Ctrl+Y.
constexpr int kCommandUndo = 620;
constexpr int kCommandRedo = 621;

// First and last command id of the recent-files items of the file popup.
constexpr int kRecentFirst = 272;
constexpr int kRecentLast = 303;

// Commands of the installed languages in the language and help popup: the
// language of index i (in the order of the installed list) is command
// kLanguageFirst + i.
constexpr int kLanguageFirst = 640;
constexpr int kLanguageLast = 655;

// The name of a key for captions, tooltips and the hot-key manager.
std::u16string keyName(uint8_t modifiers, uint16_t key, const TextSource& texts);

// The caption of a menu item: the text, and when a hot key is assigned to
// the command a tab and the key name.
std::u16string menuCaption(const TextSource& texts, const HotKeyTable& keys, int command, int captionText);
// The same for a caption given as text.
std::u16string menuCaptionOf(const TextSource& texts, const HotKeyTable& keys, int command,
                             const std::u16string& caption);
// The name of the key assigned to a command, empty when none.
std::u16string commandKeyName(const TextSource& texts, const HotKeyTable& keys, int command);

// The caption of recent file i (0-based): "&%c %s" with the digit for i < 10,
// "%d %s" after; every "&" of the path doubled.
std::u16string recentFileCaption(int index, const std::u16string& path);

}  // namespace velk
