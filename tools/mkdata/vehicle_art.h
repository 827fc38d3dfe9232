// The vehicles of the library: their definitions, texts and pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vehicles/vehicle_file.h"

namespace mk {

enum class VType {
  Steam,
  Tender,
  Diesel,
  Shunter,
  Electric,
  Emu,
  EmuEnd,
  Coach,
  Dining,
  Box,
  Tank,
  Open,
  Flat,
  Hopper,
  Tram,
  Bus,
  Boat
};

struct VehicleDef {
  uint32_t group;  // vehicle number >> 4
  int variant;
  VType type;
  int length, height, width, depth;
  uint32_t body, trim, roof;
  std::string name;      // variant name
  std::string texts[4];  // category, data, operator and era, remark
};

struct GroupDef {
  uint32_t group;
  std::string name;
  std::vector<VehicleDef> variants;
};

// All groups of the library, in ascending group order.
const std::vector<GroupDef>& libraryGroups();

// Draws all pictures of a variant at a zoom into the variant's slot block
// (slot order of the library file) and fills its measures and smoke.
void drawVehicle(const VehicleDef& def, int zoom, velk::VehicleVariant& out);

}  // namespace mk
