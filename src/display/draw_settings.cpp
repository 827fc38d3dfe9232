/*
 * Fills draw settings from two sources: the program options and the clock. Each raw option is
 * compared with one fixed letter, so any other value, including an absent one, switches that
 * feature off.
 */
#include "display/draw_settings.h"

#include "frame/options/options.h"
#include "sim/clock.h"

namespace velk {

void applyOptions(DrawSettings& s, const Options& o) {
  s.colours.setAll(o.colours);
  s.special.ballast = o.raw("Schotter") == u"S";
  s.special.water = o.raw("FwH2O") == u"W";
  s.special.bus = o.raw("FwBus") == u"B";
  s.special.objectTexts = o.raw("Txte") == u"T";
  s.infoMarks = o.infoMarks;
  s.logMarks = o.raw("Log_P") == u"M";
}

void applyClock(DrawSettings& s, const Clock& c) {
  s.shading = (c.dayNight.flags & DayNight::kSimulated) != 0;
  s.greyBelowGround = (c.dayNight.flags & DayNight::kOption2) != 0;
  s.light = LightState{c.dayNight.light, c.dayNight.progress, c.dayNight.length};
  s.hours = c.hours;
  s.minutes = c.minutes;
  s.seconds = c.seconds;
}

}  // namespace velk
