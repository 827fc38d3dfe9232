// The vehicle library file format ("velk.fzg" and add-on vehicle files):
// magic and version, an index of groups, and per group its variants with
// their measures, smoke sources, texts and zoom-1 pictures.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vehicles/bytes.h"

namespace velk {

// Vehicle number bits.
constexpr uint32_t kVehAddOn = 0x80000000u;
constexpr uint32_t kVehGeneric = 0x40000000u;

// Add-on vehicles: file k (1-100), group g (0-9), variant v.
inline uint32_t addOnVehicleNumber(int k, int g, int v) { return kVehAddOn | uint32_t((k - 1) * 160 + g * 16 + v); }
inline int addOnFileNumber(uint32_t number) { return int((number & 0x7FFFFFFFu) / 160 + 1); }
// The group number under which an add-on group is stored in its file (4000-4009).
inline uint32_t addOnFileGroup(uint32_t number) {
  return 4000 + ((number >> 4) & 0x7FFFFFFu) - 10 * uint32_t(addOnFileNumber(number) - 1);
}
// The index key of a vehicle's group in its file.
inline uint32_t vehicleFileKey(uint32_t number) {
  return (number & kVehAddOn) ? addOnFileGroup(number) : (number >> 4);
}
// Result 7 for a number that cannot name a main-library vehicle.
bool validMainVehicleNumber(uint32_t number);

// Picture flags F of a variant.
enum : uint32_t {
  kPicFlagProp8 = 1u << 0,
  kPicFlagProp1 = 1u << 6,
  kPicFlagNoTurnPics = 1u << 7,
  kPicFlagEndSecond = 1u << 8,
  kPicFlagPacked = 1u << 9,
  kPicFlagTurnedSet = 1u << 10,
  kPicFlagStandA = 1u << 11,
  kPicFlagStandB = 1u << 12,
  kPicFlagProp10 = 1u << 15,
};

struct SmokeSource {
  int16_t start = -1;  // -1: no source
  uint8_t height = 0;
  int16_t count = 0;
};

// One picture of a vehicle: pixel values, row by row from the top.
struct VehiclePicture {
  int width = 0, height = 0;
  const uint32_t* pixels = nullptr;
  bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// The sixteen picture slots of a variant at one zoom. Slot sizes at zoom 1:
// 0, 1 side views (length x side height); 2, 4 top views for travel north
// and south (width columns x length/2 rows, the front at the top); 3, 5 end
// views (width x end depth); 6, 7 end views of the turned-round vehicle;
// 8-11 as 0, 1, 2, 4 for the turned-round vehicle; 12-15 standing side
// views. Slots of absent sets point at the base set.
struct PictureSlots {
  std::vector<uint32_t> block;  // all pictures of this zoom
  std::array<VehiclePicture, 16> slot{};
  bool loaded() const { return !block.empty(); }
};

// Which slots a variant stores, in file order, and their sizes.
struct SlotShape {
  int slot;
  int width, height;
};
std::vector<SlotShape> storedSlots(uint32_t pictureFlags, int length, int sideHeight, int width, int endDepth);
size_t pictureCount(uint32_t pictureFlags, int length, int sideHeight, int width, int endDepth);
// Points the 16 slots into the block (stored slots in file order, absent
// slots at their base-set counterpart).
void assignSlots(PictureSlots& p, uint32_t pictureFlags, int length, int sideHeight, int width, int endDepth);
// Which slots hold a picture of their own (bit n for slot n): a slot that
// is empty or shares the pixels of a lower slot (an absent set falling back
// to the base set) is not counted.
uint16_t ownSlots(const PictureSlots& p);

struct VehicleVariant {
  int length = 32, sideHeight = 8, width = 10, endDepth = 6;
  uint8_t index = 0;
  uint16_t flags = 0;
  uint32_t pictureFlags = kPicFlagPacked;
  uint16_t formats[2] = {901, 3};
  std::array<SmokeSource, 3> smoke{};
  std::array<uint32_t, 5> texts{};
  PictureSlots zoom[3];  // zoom 1, 2, 4
  PictureSlots& at(int z) { return zoom[z == 1 ? 0 : z == 2 ? 1 : 2]; }
  const PictureSlots& at(int z) const { return zoom[z == 1 ? 0 : z == 2 ? 1 : 2]; }
};

struct VehicleGroup {
  uint32_t number = 0;  // vehicle number of variant 0 (bits 0-3 clear)
  uint32_t value = 1;
  uint32_t nameText = 0;              // main library
  std::vector<std::u16string> block;  // add-on: name, then five texts per variant
  std::vector<VehicleVariant> variants;
  const VehicleVariant* variant(int index) const;
};

constexpr uint16_t kVehicleFileVersion = 0x3855;

// Reads the group with index key `key` from a library file held in memory.
// Returns 0 and fills `group`, or a result code: 2 read error or group
// mismatch, 4 read error in the index, 5 not in the index, 6 bad magic or
// version, 20-35 and 40 entry checks, 14 out of memory.
int readVehicleGroup(const std::vector<uint8_t>& file, uint32_t key, bool addOn, VehicleGroup& group);

// The keys of the file's index in order (empty on a bad file), and the
// file's version through `version` (0 when unreadable).
std::vector<uint32_t> vehicleFileIndex(const std::vector<uint8_t>& file, int* version = nullptr);

// Writes a library file (version 0x3855) from complete groups. For a main
// file the index key of each group is number >> 4; for an add-on file it is
// 4000 + the group's position (0-9). Zoom-1 pictures are taken from
// variant.zoom[0].block; packed unless the variant's flag bit 9 is clear,
// when they are stored as 8-bit palette indices.
std::vector<uint8_t> writeVehicleFile(const std::vector<VehicleGroup>& groups, bool addOn);

}  // namespace velk
