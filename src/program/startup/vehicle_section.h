// Connects the vehicle library to the layout file: the "ZG" section (the
// vehicles the trains use and the background picture placement) and the
// vehicle check after a layout was read.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace velk {

class World;
struct LayoutIo;
class VehicleData;

// Attaches the vehicle library to the vehicle section of the world's train
// module, and installs the vehicle check into the layout's load and the
// layout's own graphics into what a save embeds.
void installVehicleSection(World& world, LayoutIo& io, VehicleData& vehicles);

}  // namespace velk
