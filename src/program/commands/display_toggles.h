// The display switches behind the status window's toggle buttons (commands
// 534-556): options of the options file and the layout's background flag.
// Each command turns its switch over; the state tells the buttons how to
// look. Day and night (536) belongs to the clock, the trains (537), the
// background mode (535) and the selection (539) to their modules.
#pragma once
#include <optional>

#include "frame/options/options.h"
#include "layout/general.h"

namespace velk {

// True for the toggle commands this module carries out.
bool isDisplayToggle(int command);

// The switch's state (on = the button pressed); nullopt for a command that
// is no toggle of this module. `general` may be null (no layout).
std::optional<bool> displayToggleState(int command, const Options& options, const GeneralSettings* general);

// Turns the switch over; false when the command is none of this module's
// or its switch lives in the layout and there is none.
bool applyDisplayToggle(int command, Options& options, GeneralSettings* general);

// The train-label bits of option ZugTxte as the views draw them (0x01 the
// line and number, 0x02 the seconds a waiting train has waited, either one
// turns the labels on; 0x20 in overviews too), kept as a hexadecimal number.
unsigned trainLabelBits(const Options& options);
void setTrainLabelBits(Options& options, unsigned bits);
// The longest train label in characters (option ZugTxteZei, 0..255).
int trainLabelLength(const Options& options);

}  // namespace velk
