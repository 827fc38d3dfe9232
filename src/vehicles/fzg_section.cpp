/*
 * Reads and writes the bytes of the vehicle section, all little-endian, and deals with the vehicle
 * list once a layout has been read. readFzgSection reads the count and the vehicle numbers in 16
 * or 32 bits, depending on the layout version, and reads the background placement only from
 * version 0x3839 on. writeFzgSection always writes the newest form. checkLayoutVehicles later
 * loads the vehicles in the list that readFzgSection filled, then empties it.
 */
#include "vehicles/fzg_section.h"

#include <new>

#include "vehicles/vehicle_library.h"

namespace velk {

namespace {
bool readU16(SectionReader& in, uint32_t& v) {
  uint8_t b[2];
  if (!in.read(b, 2)) return false;
  // The first byte is the low byte; the bytes 0x34 0x12 give 0x1234.
  v = b[0] | (b[1] << 8);
  return true;
}
bool readU32(SectionReader& in, uint32_t& v) {
  uint8_t b[4];
  if (!in.read(b, 4)) return false;
  v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}
void put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(v & 0xFF);
  o.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xFF);
}
}  // namespace

SectionRead readFzgSection(SectionReader& in, uint32_t version, FzgSection& out) {
  uint32_t tag, count;
  if (!readU16(in, tag)) return kSectionReadError;
  if (tag != kFzgTag) return kSectionInvalid;
  // From version 0x3821 on, the count and every vehicle number take 32 bits; older layouts use 16
  // bits. The writer always uses the 32-bit form.
  bool wide = version >= 0x3821;
  if (!(wide ? readU32(in, count) : readU16(in, count))) return kSectionReadError;
  try {
    out.vehicles.clear();
    // The reservation is capped so that a corrupt count cannot force one huge allocation up front.
    // The loop still stops at the first failed read.
    out.vehicles.reserve(count < 1000000 ? count : 0);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v;
      if (!(wide ? readU32(in, v) : readU16(in, v))) return kSectionReadError;
      out.vehicles.push_back(v);
    }
  } catch (const std::bad_alloc&) {
    return kSectionNoMemory;
  }
  // Older layouts carry no placement, so out.background keeps whatever value it held before the
  // call.
  if (version >= 0x3839) {
    uint32_t sub, ignored, c, r, w, h;
    if (!readU32(in, sub)) return kSectionReadError;
    if (sub != 1) return kSectionInvalid;
    if (!readU32(in, ignored) || !readU32(in, c) || !readU32(in, r) || !readU32(in, w) || !readU32(in, h))
      return kSectionReadError;
    // Width and height are read as signed values, so zero and any value with the top bit set are
    // both rejected.
    if (int32_t(w) <= 0 || int32_t(h) <= 0) return kSectionInvalid;
    std::u16string name;
    for (;;) {
      uint32_t ch;
      if (!readU16(in, ch)) return kSectionReadError;
      if (ch == 0) break;
      // At most 259 characters may come before the terminating zero.
      if (name.size() >= 259) return kSectionInvalid;
      name.push_back(char16_t(ch));
    }
    out.background = {c, r, w, h, name};
  }
  return kSectionOk;
}

bool writeFzgSection(SectionWriter& out, const std::vector<uint32_t>& vehicles, const BackgroundPlacement& bg) {
  std::vector<uint8_t> b;
  put16(b, kFzgTag);
  put32(b, uint32_t(vehicles.size()));
  for (uint32_t v : vehicles) put32(b, v);
  put32(b, 1);
  put32(b, 0);
  put32(b, bg.column);
  put32(b, bg.row);
  // A zero size is written as 1 so that the reader's check for a size above zero passes.
  put32(b, bg.width ? bg.width : 1);
  put32(b, bg.height ? bg.height : 1);
  // The name is cut to the same 259 characters that the reader accepts.
  std::u16string name = bg.file.substr(0, 259);
  for (char16_t c : name) put16(b, c);
  put16(b, 0);
  return out.write(b.data(), b.size());
}

int checkLayoutVehicles(VehicleLibrary& library, FzgSection& section, uint32_t version) {
  int result = 0;
  if (version > 0x3820) {
    bool mainMissing = false, addOnMissing = false;
    for (uint32_t v : section.vehicles) {
      if (v & kVehGeneric) continue;  // generic vehicles have no library entry
      // The list holds the vehicles themselves; their groups are loaded.
      int rc = library.loadVehicle(v & ~0xFu);
      // A return of 4 stops the loop at once and gives 3, even if missing vehicles were already
      // found.
      if (rc == 4) {
        result = 3;
        break;
      }
      if (rc == 1) mainMissing = true;
      if (rc == 2) addOnMissing = true;
    }
    // A missing main-library vehicle takes precedence over a missing add-on vehicle.
    if (result == 0) result = mainMissing ? 1 : addOnMissing ? 2 : 0;
  }
  // The list is emptied in every case, including layouts too old to be checked.
  section.vehicles.clear();
  section.vehicles.shrink_to_fit();
  return result;
}

void clearVehicles(VehicleLibrary& library, FzgSection& section) {
  // Resets the list and the placement to their defaults.
  section = FzgSection{};
  section.background.file.clear();
  library.unloadAll();
}

}  // namespace velk
