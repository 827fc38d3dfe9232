// The main menu's popups in Qt menus: captions from the language texts with
// the hot key after a tab, enabled and checked states from the program, the
// recent files in the file popup. A command the program does not have yet
// is shown disabled.
#pragma once
#include <QMenu>
#include <functional>

#include "program/commands/menu_model.h"

namespace velk {

class Program;

// Fills `menu` (cleared first) with the entries of a popup.
void fillPopup(QMenu& menu, const MenuPopup& popup, const Program& program, const std::function<void(int)>& run);

}  // namespace velk
