// The start example: a loop with a wye to a terminus. Line S1 runs round
// the loop and leaves the time point "Halt" on its slots; line S2 turns
// off at the junction, reverses at the terminus "Brook End" and comes back
// by the other leg of the wye; its train leaves the depot "Shed" and
// returns to it by its timetable. A level crossing with its light, bell
// and horn point, a stop "Mill", animated scenery and the places' names
// complete it. Everything is made through the ordinary insertion calls.
#pragma once

#include "layout/general.h"

namespace velk {

class Installations;
class TrainSystem;
class VehicleLibrary;

// Where the example's parts lie (all on level 0). Trains run clockwise
// round the loop: east on its top side, west on its bottom side.
struct RailwayExamplePlaces {
  int left, top, right, bottom;  // the loop's sides
  GridPos junction;              // line S2 turns off here, up-right into the wye
  GridPos wye;                   // trains back from Brook End go on down-right here
  GridPos merge;                 // ... and join the loop again here
  GridPos branchSignal;          // main signal: one train at a time beyond it
  GridPos branchCleared;         // contact: the train is back on the loop
  GridPos brookEnd;              // the terminus stop; its buffer stop east of it
  GridPos bufferStop;
  GridPos halt;      // time point of line S1
  GridPos mill;      // stop
  GridPos crossing;  // level-crossing light of the road "Mill Lane"
  GridPos approach;  // contact that closes the crossing
  GridPos cleared;   // contact that opens it again
  GridPos horn;      // sound point: trains sound their horn
  GridPos shed;      // depot track
};
const RailwayExamplePlaces& railwayExamplePlaces();

// Builds the example into an empty layout: 0 done, 1 a part could not be
// made. `library` (may be null) gives the vehicles' real lengths.
int buildRailwayExample(TrainSystem& trains, Installations& inst, VehicleLibrary* library = nullptr);

}  // namespace velk
