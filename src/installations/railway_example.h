// The start example: a single-track line round a rectangle with one
// passing loop. Two trains of line S1 run round it in opposite directions
// and meet in the loop: switches send each direction to its own loop track,
// each track has a stop and an exit signal, and a signal installation with
// room for one train keeps the single track to one train at a time (an
// exit signal adds the train to it, a contact at the far end of the loop
// takes it off again).
#pragma once

namespace velk {

class Installations;
class TrainSystem;
class VehicleLibrary;

// Builds the example into an empty layout: 0 done, 1 a part could not be
// made. `library` (may be null) gives the vehicles' real lengths.
int buildRailwayExample(TrainSystem& trains, Installations& inst, VehicleLibrary* library = nullptr);

}  // namespace velk
