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

// Replaces the vehicle section of world.sections by the vehicle module's
// reader and writer, and installs the vehicle check into the layout's load.
// `usedVehicles` lists the vehicle numbers the trains use (written with the
// section); empty when there are no trains.
void installVehicleSection(World& world, LayoutIo& io, VehicleData& vehicles,
                           std::function<std::vector<uint32_t>()> usedVehicles = {});

}  // namespace velk
