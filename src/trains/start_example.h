// The start example: a small closed loop near the grid centre with a depot
// track, one line and two trains that run round it, built through the
// ordinary insertion calls.
#pragma once
#include <cstdint>
#include <string_view>

namespace velk {

class TrainSystem;
class VehicleLibrary;
class World;

// Builds the example into an empty layout (its vehicles read from the
// library when given, with their lengths; else standard lengths) and clears the modified
// mark. Returns 0, or 1 when a part could not be built.
int buildStartExample(TrainSystem& trains, VehicleLibrary* library = nullptr);

// The example `velk-cli example` writes: the builder a fuller module
// registers (the railway with installations), else buildStartExample.
using ExampleBuilder = int (*)(World& world, VehicleLibrary* library);
void setExampleBuilder(ExampleBuilder builder);
int buildExample(World& world, VehicleLibrary* library = nullptr);

// A field of `loops` loops of w x h cells, each with its own yard and
// `trainsPerLoop` trains of one line (soak runs and benchmarks).
int buildLoopField(TrainSystem& trains, int loops, int trainsPerLoop, int w, int h, VehicleLibrary* library = nullptr);

}  // namespace velk
