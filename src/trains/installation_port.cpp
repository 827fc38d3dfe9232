/*
 * Copies the table and points each empty entry at one shared default port, so every entry ends up
 * answering.
 */
#include "trains/installation_port.h"

namespace velk {

InstallationAnswers InstallationAnswers::filled() const {
  // The "no element" answers of a layout without installations.
  static InstallationPort none;
  // The static port is built once and shared by every filled table.
  InstallationAnswers a = *this;
  if (!a.switches) a.switches = &none;
  if (!a.signalling) a.signalling = &none;
  if (!a.stops) a.stops = &none;
  if (!a.timePoints) a.timePoints = &none;
  if (!a.bufferStops) a.bufferStops = &none;
  if (!a.speedLimits) a.speedLimits = &none;
  if (!a.reversing) a.reversing = &none;
  if (!a.changers) a.changers = &none;
  if (!a.places) a.places = &none;
  if (!a.clock) a.clock = &none;
  return a;
}

}  // namespace velk
