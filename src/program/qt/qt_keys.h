// The program's key numbers (the virtual-key numbers that hot keys and the
// options file use) of Qt key presses.
#pragma once

class QKeyEvent;

namespace velk {

// The key number of a key press: letters and digits as their characters,
// keypad keys, function keys, navigation and punctuation keys as virtual
// keys; 0 for keys that have none.
int virtualKeyOf(const QKeyEvent* e);

}  // namespace velk
