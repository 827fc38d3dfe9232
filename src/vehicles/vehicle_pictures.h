// The larger vehicle pictures for zoom 2 and 4: one file per vehicle in
// "zoom2/" or "zoom4/" ("%05d-%02d.fz2"), or a combined file "velk.fz2" /
// "velk.fz4" (tag "FZX") holding many vehicles.
//
// Combined file layout (all little-endian):
//   text header ending with 0x1A; "FZX" and '0' + zoom;
//   u32 entry count; per entry: u8 key length, the key "%2d-%2d" (group,
//   variant) as 8-bit characters, u32 offset and u32 length of the entry's
//   data in the file;
//   the entries' data: each a complete per-vehicle picture file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vehicles/vehicle_file.h"

namespace velk {

class VehicleLibrary;

// Reads a per-vehicle picture file of `zoom` for `variant` into `out` (the
// variant's slots for that zoom). 0 or a result code: 3 tag, 4 zoom, 5-8
// size mismatch, 9 truncated, 12 flag missing, 21-25 version.
int readVehiclePictureFile(const std::vector<uint8_t>& file, int zoom, const VehicleVariant& variant,
                           PictureSlots& out);
// Writes a per-vehicle picture file (version 901, sub-version 3) from the
// variant's pictures at `zoom` (its zoom slot block, stored in slot order).
std::vector<uint8_t> writeVehiclePictureFile(int zoom, const VehicleVariant& variant);

struct FzxEntry {
  uint32_t group;  // vehicle number >> 4
  int variant;
  std::vector<uint8_t> data;  // a per-vehicle picture file
};
std::vector<uint8_t> writeFzxFile(int zoom, const std::vector<FzxEntry>& entries);
// The data of one entry, false when absent or the file is damaged.
bool findFzxEntry(const std::vector<uint8_t>& file, int zoom, uint32_t group, int variant, std::vector<uint8_t>& out);

// File name of a main-library vehicle's pictures: "%05d-%02d.fzZ".
std::string vehiclePictureName(uint32_t vehicleNumber, int zoom);

// Loads the zoom-2 or zoom-4 pictures of every variant of a loaded group
// (main library: from "zoomZ/" of the library's program directory, then
// the combined file). A variant without a usable file keeps empty slots.
// Returns the number of variants that got pictures; failures are added to
// `errors` as (vehicle number, code).
int loadVehiclePictures(VehicleLibrary& library, uint32_t group, int zoom,
                        std::vector<std::pair<uint32_t, int>>* errors = nullptr);

}  // namespace velk
