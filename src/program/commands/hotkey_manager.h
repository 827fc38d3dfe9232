// The hot-key manager (command 398): the 105 hot keys in their list order
// with their keys, and the editor that assigns a key to one of them, which
// never gives one key to two commands.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "frame/options/hotkeys.h"

namespace velk {

enum : int {
  kHotKeyManagerDialog = 50,
  kHotKeyEditorDialog = 51,
  kHelpHotKeyManager = 43020,
  kHelpHotKeyEditor = 43021,
};

// Controls of the two dialogs.
enum : int {
  kCtlHotKeyList = 150,    // manager: the list; editor: the key list
  kCtlHotKeyChange = 120,  // manager: edit the selected line
  kCtlHotKeyShift = 160,   // editor: Shift, Ctrl, Alt, left and right Windows key
  kCtlHotKeyLabel = 190,   // editor: the command's description
};

// The keys the editor offers, in list order: none, A-Z, 0-9, F1-F24, the
// numeric keypad 0-9, Space ... Down, the keypad operators and the
// punctuation keys (letters and digits as characters, the rest as virtual
// keys with the mark 128 in the modifiers).
const std::vector<HotKey>& hotKeyEditorKeys();

// Line n (1..105) of the manager: "%3d: " with the line number, the slot's
// description, a tab and the key name, or "---" without a key.
std::u16string hotKeyManagerLine(int line, const HotKeyTable& keys, const TextSource& texts);

struct HotKeyManagerContext {
  DialogFramework& dialogs;
  Messages& messages;
  HotKeyTable& keys;
  std::function<void(int topic)> help;
  std::function<void()> changed;  // a key was assigned or removed (menus show keys)
};

// Runs the manager; returns the framework's result.
int runHotKeyManager(HotKeyManagerContext& ctx);
// Runs the editor for one slot; true when the slot's key changed.
bool runHotKeyEditor(HotKeyManagerContext& ctx, int slot);

}  // namespace velk
