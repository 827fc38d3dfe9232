// Filling the drawing's settings from the options and the clock, as the
// program and velk-cli do.
#pragma once

#include "display/views.h"

namespace velk {

struct Options;
class Clock;

// Colours, the special-colour switches (Schotter, FwH2O, FwBus, Txte) and
// the mark switches (I, Log_P).
void applyOptions(DrawSettings& s, const Options& options);
// Day/night shading and greying below ground, the light state, and the
// time the clock faces show.
void applyClock(DrawSettings& s, const Clock& clock);

}  // namespace velk
